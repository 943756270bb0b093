#include "controller/Crc16.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// Each thread owns its own signals and parameters; what they share is one lifetime token, whose
// reference counts are the only state two threads may touch at once.
TEST(ControllerThreaded, SignalsOnTwoThreadsTrackedBySharedToken)
{
    Trackable shared;
    std::atomic<int> total{0};
    auto work = [&] {
        Signal<int> signal;
        Controller::FloatParamMemory param(0.0f, {0.0f, 1000.0f});
        int local = 0;
        signal.Connect(shared, [&local](int v) { local += v; });
        param.GetValueChangedSignal().Connect(shared, [&local](const float&) { ++local; });
        for (int i = 0; i < 20000; ++i) {
            signal.Emit(1);
            param.SetValue(static_cast<float>(i % 1000));
        }
        total += local;
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(2 * (20000 + 19999), total.load()) << "the first set equals the initial value";
}

// A parameter built on one thread and handed over (with a proper hand-off) to another.
TEST(ControllerThreaded, ParameterHandedOverBetweenThreads)
{
    auto param = std::make_unique<Controller::BoolParamMemory>(false);
    Trackable t;
    int heard = 0;
    param->GetValueChangedSignal().Connect(t, [&](const bool&) { ++heard; });
    std::thread worker([&] {
        for (int i = 0; i < 1000; ++i)
            param->SetValue(i % 2 == 0);
    });
    worker.join();
    param->SetValue(false);
    EXPECT_EQ(1000, heard);
}

TEST(ControllerThreaded, ChecksumsFromManyThreads)
{
    std::vector<std::uint8_t> bytes(4096);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7);
    const std::uint16_t expected = Util::Crc16(bytes.data(), bytes.size());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int k = 0; k < 4; ++k)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i)
                if (Util::Crc16(bytes.data(), bytes.size()) != expected)
                    ++mismatches;
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(0, mismatches.load());
}

} // namespace
