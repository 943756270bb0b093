/*
 * Tests the vocal balance detector with a fake separator, so that the loudness of both stems is
 * known in advance. The fixture feeds a sine mix block by block; the separator ignores its samples
 * and hands out two synthetic stems, and the collector gathers the published results.
 * OracleBalance rebuilds the stems from the same sample indices and measures them with libebur128.
 * Through the shared SeparatorControl a test can change the stems, stop the output or read the
 * call counts while the detector owns the separator.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/meters/ChannelBufferLayout.h"
#include "dsp/meters/VocalsLUFSDetector.h"
#include "tools/testsupport/AllocationCounter.h"

#include "tools/testsupport/TestElementHost.h"
#include "ResultCollector.h"
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;

// Two stereo sines; the same samples for the separator and the oracle.
struct Stems {
    // Peaks of 10^(-20/20) = 0.1 and about 0.05, so the default stems lie 6 dB apart.
    float firstDb = -20.0f;
    float secondDb = -26.0f;
    float firstHz = 1000.0f;
    float secondHz = 440.0f;

    float First(std::uint64_t n) const { return Sine(firstDb, firstHz, n); }
    float Second(std::uint64_t n) const { return Sine(secondDb, secondHz, n); }
    // Depends only on the absolute sample index, so separator and oracle get identical samples.
    // The phase is computed in double because float would lose precision as n grows.
    static float Sine(float db, float hz, std::uint64_t n)
    {
        return std::pow(10.0f, db / 20.0f) *
               static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(n) / kRate));
    }
};

// Stands in for the source separation: hands out the two synthetic stems, block by block,
// whatever it is given (or nothing at all when told so).
struct SeparatorControl {
    Stems stems;
    bool emit = true;
    int processCalls = 0;
    int resets = 0;
    // Frames handed out so far. It stands still while emit is false, so it is also the length the
    // oracle has to measure.
    std::uint64_t position = 0;
};

class TestSeparator final : public DSP::VocalSeparator {
public:
    // Each buffer holds two channels of 8192 samples one after the other, so a block may have at
    // most 8192 frames.
    explicit TestSeparator(SeparatorControl& control) : m_control(control), m_a(2 * 8192), m_b(2 * 8192) {}

    void Process(const DSP::MultichannelBufferView<const float>& stereo, Sink& sink) override
    {
        ++m_control.processCalls;
        if (!m_control.emit) {
            return;
        }
        const std::uint32_t n = stereo.frames;
        for (std::uint32_t i = 0; i < n; ++i) {
            m_a[i] = m_a[8192 + i] = m_control.stems.First(m_control.position + i);
            m_b[i] = m_b[8192 + i] = m_control.stems.Second(m_control.position + i);
        }
        m_control.position += n;
        const float* a[2] = {m_a.data(), m_a.data() + 8192};
        const float* b[2] = {m_b.data(), m_b.data() + 8192};
        sink.OnFirstOutput(DSP::MultichannelBufferView<const float>(2, n, a));
        sink.OnSecondOutput(DSP::MultichannelBufferView<const float>(2, n, b));
    }
    void Reset() override { ++m_control.resets; }
    std::uint32_t GetMemoryRequirement() const override { return 0; }

private:
    SeparatorControl& m_control;
    std::vector<float> m_a, m_b;
};

class VocalsDetectorTest : public ::testing::Test {
protected:
    VocalsDetectorTest()
        : detector(&host, kRate, DSP::kConfigStereo, "Vocals LUFS Detector",
                   [this](float, std::uint32_t, DSP::ElementHost*) {
                       return std::make_unique<TestSeparator>(control);
                   }),
          collector(*detector.GetResultDelegate())
    {
    }

    void Enable(bool on)
    {
        detector.SetParamValueByID(DSP::UIThread, "ProcessingEnabled", DSP::ParamValue(on));
    }

    // The input only decides whether the mix is loud or silent; the stems do not depend on it. The
    // sine runs on across the blocks of one call and starts again at phase zero in the next.
    void Process(int blocks, float level)
    {
        std::vector<float> left(kBlock), right(kBlock);
        for (int b = 0; b < blocks; ++b) {
            for (std::uint32_t i = 0; i < kBlock; ++i) {
                left[i] = right[i] = level * static_cast<float>(std::sin(0.05 * (i + b * kBlock)));
            }
            float* channels[2] = {left.data(), right.data()};
            detector.ProcessInPlace(kBlock, channels);
            detector.ServiceCommandQueues();
            detector.SyncParamChanges();
        }
    }

    // The loudness difference of the two stems by libebur128 after the same number of frames.
    double OracleBalance(std::uint64_t frames) const
    {
        double shortTerm[2] = {0.0, 0.0};
        for (int which = 0; which < 2; ++which) {
            ebur128_state* st = ebur128_init(2, static_cast<unsigned long>(kRate), EBUR128_MODE_S);
            std::vector<float> interleaved(2 * kBlock);
            // Adds whole blocks, so a count that is not a multiple of 512 would be rounded up.
            for (std::uint64_t start = 0; start < frames; start += kBlock) {
                for (std::uint32_t i = 0; i < kBlock; ++i) {
                    const float v =
                        which == 0 ? control.stems.First(start + i) : control.stems.Second(start + i);
                    interleaved[2 * i] = interleaved[2 * i + 1] = v;
                }
                ebur128_add_frames_float(st, interleaved.data(), kBlock);
            }
            ebur128_loudness_shortterm(st, &shortTerm[which]);
            ebur128_destroy(&st);
        }
        return shortTerm[0] - shortTerm[1];
    }

    // The order matters, as members are built top down and destroyed bottom up: the detector takes
    // a pointer to host and its separator refers to control, so both come before it, and the
    // collector, which attaches to the detector's delegate, comes last.
    XqTest::TestElementHost host;
    SeparatorControl control;
    PlumblineDSP::VocalsLUFSDetector detector;
    MeterTest::ResultCollector collector;
};

} // namespace

TEST_F(VocalsDetectorTest, OffByDefaultPostsNothing)
{
    Process(20, 0.3f);
    EXPECT_TRUE(collector.results.empty());
    EXPECT_EQ(control.processCalls, 0);
}

TEST_F(VocalsDetectorTest, AcceptedBalanceEqualsLibebur128ShortTermDifference)
{
    Enable(true);
    // 4 * 48000 / 512 = 375 blocks, or four seconds, enough to fill the 3-second short-term
    // window.
    const int blocks = static_cast<int>(4 * kRate / kBlock);
    Process(blocks, 0.3f);
    ASSERT_EQ(collector.results.size(), static_cast<std::size_t>(blocks));
    const MeterTest::Published& last = collector.results.back();
    EXPECT_TRUE(last.valid);
    EXPECT_EQ(last.frames, kBlock);
    EXPECT_NEAR(last.value, OracleBalance(control.position), 0.2);
    // K-weighting treats 1000 Hz and 440 Hz slightly differently, so the loudness difference is
    // not exactly 6.
    EXPECT_NEAR(last.value, 6.0, 1.0); // about the 6 dB level difference of the stems
}

TEST_F(VocalsDetectorTest, SilenceKeepsLastBalanceAndFlagsInvalid)
{
    Enable(true);
    Process(200, 0.3f);
    Process(60, 0.0f); // the 40 ms input smoother falls below -65 dB within about half a second
    // Read only after the 60 silent blocks (0.64 s), because the balance may still change while
    // the smoother decays.
    const float measured = collector.results.back().value;
    ASSERT_FALSE(collector.results.back().valid);
    control.stems.firstDb = -10.0f; // a new balance that silence must not take over
    const std::size_t before = collector.results.size();
    Process(50, 0.0f);
    for (std::size_t i = before; i < collector.results.size(); ++i) {
        EXPECT_FALSE(collector.results[i].valid) << i;
        EXPECT_EQ(collector.results[i].value, measured) << i;
    }
}

TEST_F(VocalsDetectorTest, RejectedMeasurementIsInvalidWhateverTheInput)
{
    control.stems.firstDb = -60.0f; // 34 dB below the second stem
    Enable(true);
    Process(50, 0.3f);
    ASSERT_EQ(collector.results.size(), 50u);
    // The input is loud, yet the refused balance of about -34 dB must neither replace the initial
    // 0 nor count as valid.
    for (const MeterTest::Published& p : collector.results) {
        EXPECT_FALSE(p.valid);
        EXPECT_EQ(p.value, 0.0f);
    }
}

TEST_F(VocalsDetectorTest, NoNewMeasurementKeepsValueFlaggedByInput)
{
    control.emit = false;
    Enable(true);
    Process(10, 0.3f);
    ASSERT_EQ(collector.results.size(), 10u);
    EXPECT_EQ(collector.results.back().value, 0.0f);
    // The separator exists but gives nothing new, so the loud input alone makes the initial 0
    // valid.
    EXPECT_TRUE(collector.results.back().valid);
}

TEST_F(VocalsDetectorTest, SwitchingResetsDetectorButKeepsLastBalance)
{
    Enable(true);
    Process(200, 0.3f);
    const float measured = detector.GetLastBalance();
    // The balance starts at 0, so a measured 0 could not show later that the value was kept.
    ASSERT_NE(measured, 0.0f);
    const int resets = control.resets;
    Enable(false);
    Process(1, 0.3f);
    Enable(true);
    // Without stems the last block cannot replace the balance, so the published value must date
    // from before the switch.
    control.emit = false;
    Process(1, 0.3f);
    // At least one reset for switching off and one for switching on again.
    EXPECT_GE(control.resets, resets + 2);
    EXPECT_FALSE(host.latencyNotifications.empty());
    EXPECT_EQ(host.latencyNotifications.back(), 0u);
    EXPECT_EQ(collector.results.back().value, measured);
}

TEST_F(VocalsDetectorTest, StoppedTransportSkipsEverything)
{
    Enable(true);
    // The detector is on and the input is loud, so the playback state alone must hold it back.
    for (std::int32_t state : {1, 4}) {
        host.playbackState = state;
        Process(5, 0.3f);
    }
    EXPECT_TRUE(collector.results.empty());
    EXPECT_EQ(control.processCalls, 0);
}

TEST_F(VocalsDetectorTest, CopyFromPoolAndNoAllocation)
{
    Enable(true);
    Process(2, 0.3f);
    // 2 x 512 x 4 + 2 x 8 + 12 bytes for a 512-frame stereo block.
    EXPECT_EQ(DSP::ChannelBufferBytes(2, 512), 4124u);
    std::vector<float> left(kBlock, 0.1f), right(kBlock, 0.1f);
    const std::vector<float> original = left;
    float* channels[2] = {left.data(), right.data()};
    std::size_t allocations = 0;
    {
        // ProcessInPlace is called directly because the Process helper allocates its own vectors.
        // The count is read before the checks so that they cannot add to it.
        XqTest::AllocationCounter counter;
        detector.ProcessInPlace(kBlock, channels);
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    // The detector only listens: the audio must stay unchanged, and what it borrows from the pool
    // must be back after the block.
    EXPECT_EQ(left, original);
    EXPECT_EQ(host.PoolInUse(), 0u);
    EXPECT_EQ(host.heapFallbacks, 0);
}

// No separator (no runtime or no model): a loud mix must not show the initial 0 dB as valid.
TEST(VocalsDetectorAbsentTest, WithoutSeparatorNothingIsValid)
{
    XqTest::TestElementHost host;
    PlumblineDSP::VocalsLUFSDetector detector(&host, kRate, DSP::kConfigStereo, "Vocals LUFS Detector",
                                              [](float, std::uint32_t, DSP::ElementHost*) { return nullptr; });
    MeterTest::ResultCollector collector(*detector.GetResultDelegate());
    detector.SetParamValueByID(DSP::UIThread, "ProcessingEnabled", DSP::ParamValue(true));
    detector.SyncParamChanges();
    std::vector<float> left(kBlock, 0.3f), right(kBlock, -0.3f);
    float* channels[2] = {left.data(), right.data()};
    for (int b = 0; b < 10; ++b) {
        detector.ProcessInPlace(kBlock, channels);
        detector.ServiceCommandQueues();
    }
    // A result is still published for each block, but unlike a separator that stays silent, a
    // missing one makes it invalid despite the loud input.
    ASSERT_EQ(collector.results.size(), 10u);
    for (const MeterTest::Published& p : collector.results)
        EXPECT_FALSE(p.valid);
}
