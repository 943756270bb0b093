#include "tasks/AdaptiveRateController.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace AdaptiveRateControllerTests {

namespace {

TEST(AdaptiveRateController, WarmUpKeepsTheNominalRateFor61Updates)
{
    auto controller = AdaptiveRateController::ForProducer(60.0f, 0.05f);
    for (int i = 0; i < 61; ++i) {
        controller.Update(i % 2 == 0 ? 0u : 1000u);
        ASSERT_EQ(controller.GetRate(), 60.0f) << "update " << i;
    }
    controller.Update(0);
    EXPECT_LT(controller.GetRate(), 60.0f + 1e-3f); // the 62nd update is the first that counts
}

TEST(AdaptiveRateController, BacklogAtTargetKeepsTheRate)
{
    auto controller = AdaptiveRateController::ForProducer(60.0f, 0.05f);
    for (int i = 0; i < 2000; ++i) {
        controller.Update(3);
        ASSERT_EQ(controller.GetRate(), 60.0f);
    }
}

TEST(AdaptiveRateController, EmptyQueueRaisesTheProducerRateAfterTheSmoothedBacklogDecays)
{
    auto controller = AdaptiveRateController::ForProducer(60.0f, 0.05f);
    for (int i = 0; i < 61; ++i) {
        controller.Update(0);
    }
    // s decays from 3 by (1 - c) per update: below 1.5 after about 166, below 0.75 after about 333.
    const double keep = std::exp(-1.0 / 240.0);
    int firstRise = -1;
    int full = -1;
    for (int i = 1; i <= 400; ++i) {
        controller.Update(0);
        if (firstRise < 0 && controller.GetRate() > 60.0f) {
            firstRise = i;
        }
        if (full < 0 && controller.GetRate() == 96.0f) {
            full = i;
        }
    }
    EXPECT_NEAR(firstRise, std::ceil(std::log(0.5) / std::log(keep)), 1.0);
    EXPECT_NEAR(full, std::ceil(std::log(0.25) / std::log(keep)), 1.0);
    EXPECT_EQ(controller.GetRate(), 96.0f);
}

TEST(AdaptiveRateController, FullQueueSettlesAtTheBoundsOfEachSide)
{
    auto producer = AdaptiveRateController::ForProducer(100.0f, 0.05f);
    auto consumer = AdaptiveRateController::ForConsumer(100.0f, 0.05f);
    for (int i = 0; i < 3000; ++i) {
        producer.Update(50);
        consumer.Update(50);
    }
    EXPECT_FLOAT_EQ(producer.GetRate(), 40.0f);
    EXPECT_FLOAT_EQ(consumer.GetRate(), 160.0f);

    consumer.Reset();
    EXPECT_EQ(consumer.GetRate(), 100.0f);
    for (int i = 0; i < 61; ++i) {
        consumer.Update(50);
        ASSERT_EQ(consumer.GetRate(), 100.0f);
    }
}

TEST(AdaptiveRateController, ZeroRateGivesZeroWithoutDividingByZero)
{
    auto controller = AdaptiveRateController::ForProducer(0.0f, 0.05f);
    for (int i = 0; i < 500; ++i) {
        controller.Update(i < 300 ? 0u : 5u);
        ASSERT_EQ(controller.GetRate(), 0.0f);
    }
    auto consumer = AdaptiveRateController::ForConsumer(50.0f, 0.0f);
    for (int i = 0; i < 500; ++i) {
        consumer.Update(i < 300 ? 0u : 5u);
        ASSERT_TRUE(std::isfinite(consumer.GetRate()));
    }
    EXPECT_FLOAT_EQ(consumer.GetRate(), 80.0f);
}

TEST(AdaptiveRateController, UpdateDoesNotAllocate)
{
    auto controller = AdaptiveRateController::ForConsumer(100.0f, 0.05f);
    XqTest::AllocationCounter counter;
    for (int i = 0; i < 1000; ++i) {
        controller.Update(static_cast<std::uint32_t>(i % 9));
        (void)controller.GetRate();
    }
    EXPECT_EQ(counter.Count(), 0u);
}

std::string Hex(float v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%a", static_cast<double>(v));
    return buffer;
}

// Long runs of both sides, with resets and reconfigurations, against a float32 numpy model.
TEST(AdaptiveRateController, MatchesAnIndependentModelOverLongRuns)
{
    std::mt19937 random(20240611);
    std::ostringstream commands;
    std::vector<std::string> outputs;
    std::unique_ptr<AdaptiveRateController> controller;
    auto configure = [&](bool producer, float rate, float target) {
        commands << "configure " << (producer ? 1 : 0) << ' ' << Hex(rate) << ' ' << Hex(target) << '\n';
        if (!controller) {
            controller = std::make_unique<AdaptiveRateController>(AdaptiveRateController::Params(producer));
        }
        if (producer) {
            *controller = AdaptiveRateController::ForProducer(rate, target);
        } else {
            *controller = AdaptiveRateController::ForConsumer(rate, target);
        }
        outputs.push_back(Hex(controller->GetRate()));
    };
    const struct {
        bool producer;
        float rate;
        float target;
    } runs[] = {{true, 60.0f, 0.05f}, {false, 100.0f, 0.05f}, {true, 144.0f, 0.05f}, {false, 30.0f, 0.2f}};
    for (const auto& run : runs) {
        configure(run.producer, run.rate, run.target);
        const float expected = run.rate * run.target;
        for (int i = 0; i < 6000; ++i) {
            // Wandering backlog around, below and above the target, with bursts.
            const double phase = std::sin(i / 400.0);
            double mean = expected * (1.0 + 1.2 * phase);
            std::poisson_distribution<int> arrivals(std::max(0.0, mean));
            std::uint32_t queued = static_cast<std::uint32_t>(arrivals(random));
            if (i % 997 == 0) {
                queued += 40;
            }
            commands << "update " << queued << '\n';
            controller->Update(queued);
            outputs.push_back(Hex(controller->GetRate()));
            if (i == 3000) {
                commands << "reset\n";
                controller->Reset();
                outputs.push_back(Hex(controller->GetRate()));
            }
        }
    }
    auto result = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/rate_controller_model.py", {}, commands.str());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    std::size_t index = 0;
    std::size_t mismatches = 0;
    while (std::getline(lines, line)) {
        ASSERT_LT(index, outputs.size());
        const float model = std::strtof(line.c_str(), nullptr);
        const float ours = std::strtof(outputs[index].c_str(), nullptr);
        if (model != ours) {
            if (++mismatches < 5) {
                ADD_FAILURE() << "step " << index << ": model " << model << " ours " << ours;
            }
        }
        ++index;
    }
    EXPECT_EQ(index, outputs.size());
    EXPECT_EQ(mismatches, 0u);
}

} // namespace

} // namespace AdaptiveRateControllerTests
