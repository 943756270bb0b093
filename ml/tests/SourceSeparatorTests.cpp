/*
 * Drives the separator with a fake model runner whose stem fractions, output names, failures and
 * delay are set by configuration, so the right output can be worked out by hand. A separator is
 * built from one configuration, given its options, then streamed: RunInPlace feeds it uneven
 * blocks, and DelayError has numpy compare the result with the input shifted by the latency.
 * Further tests cover refused settings, failing windows and allocations. The installed runner
 * factory is shared state that outlasts a separator, so the test that sets it clears it again.
 */
#include "ml/SourceSeparator.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/NumpyOracle.h"

#include "FakeSeparationRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

using namespace SourceSepTFLite;
using Options = SourceSeparator::ProcessingOptions;

namespace {

// Small transforms keep the tests quick: 512-point FFT, hop 128 at 44.1 kHz.
SourceSeparator::ModelOptions SmallModel(const FakeRunnerConfig& config)
{
    // A hop is a quarter of the transform. The output names come from the runner's own
    // configuration because the separator looks its outputs up by name.
    SourceSeparator::ModelOptions model;
    model.fftSize = 512;
    model.hopSize = 128;
    model.outputTensorNames = config.names;
    return model;
}

std::unique_ptr<SourceSeparator> MakeSeparator(const FakeRunnerConfig& config, std::int32_t channels,
                                               float rate = 44100.0f)
{
    return std::make_unique<SourceSeparator>(rate, channels, SmallModel(config),
                                             std::make_unique<FakeSeparationRunner>(config));
}

std::vector<std::vector<float>> Noise(std::int32_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 random(seed);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    std::vector<std::vector<float>> audio(static_cast<std::size_t>(channels), std::vector<float>(frames));
    for (auto& channel : audio)
        for (float& v : channel)
            v = gauss(random);
    return audio;
}

// In place, in blocks of irregular lengths.
void RunInPlace(SourceSeparator& separator, std::vector<std::vector<float>>& audio)
{
    const std::size_t frames = audio[0].size();
    // One round is 1539 frames, 3 more than 12 hops of 128, so block edges drift against the hops.
    // The lengths cover less than a hop, exactly one, and more than a whole transform.
    const std::size_t lengths[] = {1, 333, 128, 1000, 77};
    std::size_t at = 0;
    for (std::size_t i = 0; at < frames; ++i) {
        const std::size_t n = std::min(lengths[i % 5], frames - at);
        // Room for eight channels; a wider signal would write past the array.
        float* pointers[8];
        for (std::size_t c = 0; c < audio.size(); ++c)
            pointers[c] = audio[c].data() + at;
        separator.ProcessInPlace(DSP::MultichannelBufferView<float>(static_cast<std::uint32_t>(audio.size()),
                                                                    static_cast<std::uint32_t>(n), pointers));
        at += n;
    }
}

// Error of output against input delayed by `latency`, in dB of the input, and the output's peak
// before the latency.
std::vector<double> DelayError(const std::vector<float>& input, const std::vector<float>& output, std::int32_t latency)
{
    // The 1e-30 keeps the logarithm finite when the match is exact. The input must not be silent,
    // and the latency must lie between 1 and the frame count less one, or a mean, ratio or peak is
    // undefined.
    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
x, y, d = L[0], L[1], int(L[2][0])
e = y[d:] - x[:len(x) - d]
out([20 * np.log10(np.sqrt(np.mean(e ** 2)) / np.sqrt(np.mean(x ** 2)) + 1e-30), np.max(np.abs(y[:d]))])
)";
    return XqTest::RunNumberOracle(
        script, XqTest::NumberLines({std::vector<double>(input.begin(), input.end()),
                                     std::vector<double>(output.begin(), output.end()), {double(latency)}}));
}

} // namespace

TEST(SourceSeparatorThreaded, MasksThatSumToOneGiveTheInputDelayedByTheLatency)
{
    struct Case {
        const char* name;
        Options options;
        std::int32_t channels;
        std::int32_t modelValues;
        std::int32_t latency; // L + window delay, counted here from the sizes
    };
    Options two;
    two.modelInstances = 2;
    Options three;
    three.modelInstances = 3;
    three.maxInstanceStagger = 3;
    Options flat = two;
    flat.varyInstancePitch = false;
    Options crossfade;
    crossfade.crossfadeWindows = true;
    crossfade.windowAdvance = 0.75f;
    Options reconstruct;
    reconstruct.reconstructPhase = true;
    reconstruct.lookAheadFrames = 2;
    reconstruct.reconstructionIterations = 3;
    // One instance gives 512 + 512 = 1024 frames of latency and several give 512 + 1024 = 1536.
    // Phase reconstruction adds 512 - 128 = 384 and two look-ahead hops of 128 to the first
    // figure, 1664 in all.
    const std::vector<Case> cases{
        {"one instance", {}, 2, 2, 512 + 4 * 128},
        {"mono stream, two-channel model", {}, 1, 2, 512 + 4 * 128},
        {"stereo stream, one-channel model", {}, 2, 1, 512 + 4 * 128},
        {"two warped instances", two, 2, 2, 512 + 8 * 128},
        {"three staggered instances", three, 2, 2, 512 + 8 * 128},
        {"two instances without warp", flat, 1, 1, 512 + 8 * 128},
        {"cross-faded windows", crossfade, 2, 2, 512 + 4 * 128},
        // The stems are made to add up to the mixture, so refining their phases keeps the sum.
        {"phase reconstruction", reconstruct, 2, 2, 512 + 4 * 128 + (512 - 128) + 2 * 128},
    };
    for (const Case& c : cases) {
        FakeRunnerConfig config;
        config.values = c.modelValues;
        auto separator = MakeSeparator(config, c.channels);
        separator->SetProcessingOptions(c.options);
        EXPECT_EQ(separator->GetLatencyFrames(c.options), c.latency) << c.name;
        // 12000 frames leave over 10000 to compare even after the longest latency of 1664. The
        // input is kept apart because processing overwrites `audio`.
        const std::vector<std::vector<float>> input = Noise(c.channels, 12000, 7);
        std::vector<std::vector<float>> audio = input;
        RunInPlace(*separator, audio);
        for (std::int32_t ch = 0; ch < c.channels; ++ch) {
            const std::vector<double> error = DelayError(input[ch], audio[ch], c.latency);
            ASSERT_EQ(error.size(), 2u);
            // -80 dB is an error of one ten-thousandth of the input's level.
            EXPECT_LT(error[0], -80.0) << c.name << " channel " << ch;
            EXPECT_LT(error[1], 1e-6) << c.name << ": silence before the latency";
        }
        EXPECT_EQ(separator->FailedWindows(), 0u);
    }
}

TEST(SourceSeparator, StemsFollowTheirMasksExponentsAndGains)
{
    // Per model channel fractions: a mono stream sums the two model channels' estimates.
    FakeRunnerConfig config;
    // The rows sum to 0.6, 0.2, 0.1 and 0.1. After the exponents the masks are about 0.562, 0.2,
    // 0.01 and 0.1, total 0.872, so stem 0 should get about 0.645 of the input and stem 2 about
    // 0.011.
    config.fractions = {{0.5f, 0.1f}, {0.1f, 0.1f}, {0.05f, 0.05f}, {0.02f, 0.08f}};
    const float exponents[] = {1.128f, 1.0f, 2.0f, 1.0f};
    auto separator = MakeSeparator(config, 1);
    for (int j = 0; j < 4; ++j)
        separator->SetStemMaskExponent(j, exponents[j]);
    const std::int32_t latency = 512 + 4 * 128;
    const std::vector<float> input = Noise(1, 8000, 3)[0];
    std::vector<std::vector<float>> stems(4, std::vector<float>(input.size()));
    float* pointers[4] = {stems[0].data(), stems[1].data(), stems[2].data(), stems[3].data()};
    const float* in = input.data();
    // A mono stream with four stems needs four output channels, one per stem.
    separator->Process(DSP::MultichannelBufferView<const float>(1, 8000, &in),
                       DSP::MultichannelBufferView<float>(4, 8000, pointers));
    double total = 0;
    std::vector<double> masks;
    for (int j = 0; j < 4; ++j) {
        masks.push_back(std::pow(config.fractions[j][0] + config.fractions[j][1], exponents[j]));
        total += masks.back();
    }
    for (int j = 0; j < 4; ++j) {
        std::vector<float> scaled(input.size());
        for (std::size_t i = 0; i < input.size(); ++i)
            scaled[i] = static_cast<float>(input[i] * masks[j] / total);
        EXPECT_LT(DelayError(scaled, stems[j], latency)[0], -70.0) << "stem " << j;
    }

    // In place with the vocal settings: stem 0 alone.
    auto vocal = MakeSeparator(config, 1);
    vocal->SetStemMaskExponent(0, 1.128f);
    for (int j = 1; j < 4; ++j)
        vocal->SetStemGain(j, 0.0f);
    std::vector<std::vector<float>> audio{input};
    RunInPlace(*vocal, audio);
    std::vector<float> expected(input.size());
    // A gain of zero drops a stem from the mix but leaves it in the denominator: 0.562 / 0.962 is
    // about 0.584. Stem 2 counts with 0.1 here because its exponent was not set.
    const double share = std::pow(0.6, 1.128) / (std::pow(0.6, 1.128) + 0.2 + 0.1 + 0.1);
    for (std::size_t i = 0; i < input.size(); ++i)
        expected[i] = static_cast<float>(input[i] * share);
    EXPECT_LT(DelayError(expected, audio[0], latency)[0], -70.0);
}

TEST(SourceSeparator, TransformSizesFollowTheRateInPowersOfTwo)
{
    struct Case {
        float rate;
        std::int32_t hop, fft;
    };
    // 44100 and 48000 share the configured sizes, twice the rate doubles both and half the rate
    // halves both, so the transform stays four hops long and the latency is twice the transform.
    for (const Case c : {Case{44100, 128, 512}, Case{48000, 128, 512}, Case{88200, 256, 1024},
                         Case{96000, 256, 1024}, Case{22050, 64, 256}}) {
        auto separator = MakeSeparator(FakeRunnerConfig{}, 2, c.rate);
        EXPECT_EQ(separator->HopSize(), c.hop) << c.rate;
        EXPECT_EQ(separator->FftSize(), c.fft) << c.rate;
        EXPECT_EQ(separator->GetLatencyFrames({}), c.fft + 4 * c.hop) << c.rate;
    }
}

TEST(SourceSeparator, RefusesWhatItCannotRun)
{
    const FakeRunnerConfig config;
    // No runner installed for model bytes: a clear error, not silence.
    const std::byte bytes[4]{};
    SourceSeparator::ModelOptions model = SmallModel(config);
    model.modelData = bytes;
    model.modelSize = sizeof bytes;
    // Clears whatever factory an earlier test left, which would otherwise build a runner and avoid
    // the error.
    SetModelRunnerFactory({});
    try {
        SourceSeparator separator(44100.0f, 2, model, 1);
        ADD_FAILURE() << "built without a runner";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no runner"), std::string::npos) << e.what();
    }
    // An installed factory is used, but not for an empty model.
    SetModelRunnerFactory([config](std::span<const std::byte>, std::int32_t) {
        return std::make_unique<FakeSeparationRunner>(config);
    });
    EXPECT_NO_THROW(SourceSeparator(44100.0f, 2, model, 1));
    // The size stays at 4, so the null pointer alone has to count as an empty model.
    model.modelData = nullptr;
    EXPECT_THROW(SourceSeparator(44100.0f, 2, model, 1), std::runtime_error);
    SetModelRunnerFactory({});

    SourceSeparator::ModelOptions wrongName = SmallModel(config);
    wrongName.outputTensorNames[1] = "Drums_spectrogram/mul";
    EXPECT_THROW(SourceSeparator(44100.0f, 2, wrongName, std::make_unique<FakeSeparationRunner>(config)),
                 std::invalid_argument);
    FakeRunnerConfig threeValues = config;
    threeValues.values = 3;
    EXPECT_THROW(MakeSeparator(threeValues, 2), std::invalid_argument);
    EXPECT_THROW(MakeSeparator(config, 5), std::invalid_argument); // 5 × (4 + 1) channels > 24

    auto separator = MakeSeparator(config, 2);
    for (const std::int32_t instances : {0, 9}) {
        Options options;
        options.modelInstances = instances;
        EXPECT_THROW(separator->SetProcessingOptions(options), std::invalid_argument) << instances;
    }
    Options overlap;
    overlap.crossfadeWindows = true;
    overlap.windowAdvance = 0.05f;
    EXPECT_THROW(separator->SetProcessingOptions(overlap), std::invalid_argument);
    FakeRunnerConfig single = config;
    // More than one instance needs copies of the runner. Building with a single one still works,
    // so the error comes when two are asked for, and as a runtime_error since the setting itself
    // is valid.
    single.cloneable = false;
    auto unclonable = MakeSeparator(single, 2);
    Options two;
    two.modelInstances = 2;
    EXPECT_THROW(unclonable->SetProcessingOptions(two), std::runtime_error);
}

TEST(SourceSeparatorThreaded, FailedWindowsDeliverSilenceAndTheStreamGoesOn)
{
    for (const bool async : {false, true}) {
        for (const bool throws : {false, true}) {
            FakeRunnerConfig config;
            config.failInvoke = !throws;
            config.throwInvoke = throws;
            config.delay = std::chrono::milliseconds(async ? 1 : 0);
            auto separator = MakeSeparator(config, 2);
            Options options;
            options.modelInstances = async ? 2 : 1;
            separator->SetProcessingOptions(options);
            std::vector<std::vector<float>> audio = Noise(2, 6000, 1);
            RunInPlace(*separator, audio);
            // With two instances, windows may still be running when the last block returns;
            // without waiting, the count below could miss them.
            separator->WaitForPendingWindows();
            // More than five failures show that windows kept being tried after the first one
            // failed.
            EXPECT_GT(separator->FailedWindows(), 5u) << async << throws;
            // The buffers held noise before the run, so zeros throughout also show that no dry
            // input gets out.
            for (const auto& channel : audio)
                for (const float v : channel)
                    ASSERT_EQ(v, 0.0f) << async << throws;
        }
    }
}

TEST(SourceSeparator, WithAReservedPoolOneInstanceProcessesWithoutAllocating)
{
    auto separator = MakeSeparator(FakeRunnerConfig{}, 2);
    DSP::SimpleProcessingMemoryPool pool;
    pool.ReserveProcessingMemory(1 << 16);
    separator->SetMemoryPool(&pool);
    std::vector<std::vector<float>> audio = Noise(2, 4000, 9);
    RunInPlace(*separator, audio); // past the first windows
    // The counter is created after the first pass so that one-time set-up does not count; the
    // second pass takes the first one's output as its input.
    XqTest::AllocationCounter counter;
    RunInPlace(*separator, audio);
    EXPECT_EQ(counter.Count(), 0u);
    // Scratch taken from the pool has to be given back by the end of the run.
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
}
