/*
 * Runs reference measurements as tasks in a synchronous queue and checks what their handles
 * deliver. A launcher gets the queue and a reader of a small stereo cache; the test then waits for
 * the queue, asks the handle for its result and checks the pointer for null before reading through
 * it. The last test needs no queue: it feeds score lists straight to the choice of an instrument
 * class.
 */
#include "targets/ReferenceAnalysisTasks.h"

#include "PluginCore/Plugin/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

using Referencing::RunReaderTaskAsync;

// The channels are constant and exactly opposite, 0.25 and -0.25, so their mean is zero in every
// frame while their difference is not. The expectations of the launcher test rest on this.
std::shared_ptr<Tavi::AudioCacheReader> StereoReader(std::size_t frames)
{
    auto cache = std::make_shared<Tavi::AudioCache>(44100.0f, DSP::kConfigStereo, static_cast<std::int64_t>(frames));
    std::vector<float> left(frames, 0.25f);
    std::vector<float> right(frames, -0.25f);
    const float* pointers[] = {left.data(), right.data()};
    cache->Append(DSP::MultichannelBufferView<const float>(2, static_cast<std::uint32_t>(frames), pointers), 0);
    return std::make_shared<Tavi::AudioCacheReader>(std::move(cache));
}

TEST(ReferenceAnalysisTasks, MeasuringRunsWithDenormalsFlushedAndLeavesTheThreadAsItWas)
{
    // Synchronous queues only: pool threads in this test program would upset its forking death
    // tests; the threaded handle is tested with the task queue itself.
    {
        Util::TaskQueue queue(true);
        // Exceptions masked, nothing flushed: what a thread starts with.
        const std::uint32_t saved = FloatingPointMode::Read();
        FloatingPointMode::Write(0x1F80);
        // Read back after the write, so the later comparison uses what the thread really holds,
        // not the constant.
        const std::uint32_t before = FloatingPointMode::Read();
        auto handle = RunReaderTaskAsync(queue, StereoReader(16), [](const Tavi::AudioCacheReader&,
                                                                       const Tavi::CancelStatusFunction&) {
            // The mode itself is the task's result, which shows the state in the middle of the
            // measurement. The check after the wait then reads the same thread again and must find
            // the earlier mode.
            return FloatingPointMode::Read();
        });
        queue.WaitForAll();
        const std::uint32_t* inside = handle->TryGetResult();
        ASSERT_NE(inside, nullptr);
        EXPECT_EQ(*inside & FloatingPointMode::kProcessingBits, FloatingPointMode::kProcessingBits);
        EXPECT_EQ(FloatingPointMode::Read(), before);
        FloatingPointMode::Write(saved);
    }
}

TEST(ReferenceAnalysisTasks, LaunchersDeliverTheirMeasurements)
{
    Util::TaskQueue queue(true);
    auto imager = Referencing::runCalculateImagerTargetAsync(queue, StereoReader(44100));
    auto curve = Referencing::runExtractCurveAsync(queue, StereoReader(44100));
    auto meters = Referencing::runVeltraneMetersAsync(queue, StereoReader(44100));
    auto punch = Referencing::runCalculatePunchTargetAsync(queue, StereoReader(44100));
    queue.WaitForAll();
    ASSERT_NE(imager->TryGetResult(), nullptr);
    // Opposite channels: the wide limit wherever the crossover passes the constant.
    EXPECT_EQ(imager->TryGetResult()->midSideRatios[0], 0.001f);
    ASSERT_NE(curve->TryGetResult(), nullptr);
    // The mean of opposite channels is silence, which counts no spectrum frames.
    EXPECT_FALSE(curve->TryGetResult()->has_value());
    ASSERT_NE(meters->TryGetResult(), nullptr);
    // Opposite channels correlate at -1, which counts in the lowest bin.
    EXPECT_EQ(meters->TryGetResult()->GetCorrelationProfile(), std::make_pair(0.0001f, 0.0009f));
    ASSERT_NE(punch->TryGetResult(), nullptr);
    EXPECT_LT((*punch->TryGetResult())[0], 1.0f) << "a learned value, not the cancelled default";
}

TEST(ReferenceAnalysisTasks, InstrumentChoice)
{
    struct Case {
        std::vector<float> scores;
        Referencing::InstrumentClass expected;
    };
    // The scores count in groups. In the first row 0.3 is the highest single score, but the five
    // 0.1 from index 5 on add up to 0.5 and give Other. In the third, 0.05 + 0.3 at indices 2 and
    // 3 make 0.35 and beat the 0.3 at index 1. The fourth is a tie at 0.5, which goes to Piano.
    const Case cases[] = {
        {{0.3f, 0.1f, 0.05f, 0.05f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f}, Referencing::InstrumentClass::Other},
        {{0.6f, 0.05f, 0.0f, 0.0f, 0.0f, 0.07f, 0.07f, 0.07f, 0.07f, 0.07f}, Referencing::InstrumentClass::Voice},
        {{0.1f, 0.3f, 0.05f, 0.3f, 0.1f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, Referencing::InstrumentClass::Guitar},
        {{0.0f, 0.0f, 0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 0.0f}, Referencing::InstrumentClass::Piano},
        {{}, Referencing::InstrumentClass::Voice},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Referencing::ChooseInstrumentClass(c.scores), c.expected) << c.scores.size();
    }
}

} // namespace
