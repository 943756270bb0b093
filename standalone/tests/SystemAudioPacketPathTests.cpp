#include "standalone/SystemAudioPacketPath.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace SystemAudioPacketPathTests {

namespace {

using XqPlatform::AudioCapture::Channel;
using XqPlatform::AudioCapture::Format;

Format MakeFormat(std::uint32_t rate, std::initializer_list<Channel> positions)
{
    Format format;
    format.rate = rate;
    format.channels = static_cast<std::uint32_t>(positions.size());
    std::copy(positions.begin(), positions.end(), format.positions.begin());
    return format;
}

// Every block the path delivers, channel by channel.
struct Blocks {
    std::vector<std::uint32_t> lengths;
    std::vector<float> left;
    std::vector<float> right;

    Plumbline::SystemAudioPacketPath::Callback Receiver()
    {
        return [this](DSP::MultichannelBufferRef<float> block) {
            ASSERT_EQ(block.ChannelCount(), 2u);
            lengths.push_back(block.frames);
            left.insert(left.end(), block.ChannelPointers()[0], block.ChannelPointers()[0] + block.frames);
            right.insert(right.end(), block.ChannelPointers()[1], block.ChannelPointers()[1] + block.frames);
        };
    }
};

// Interleaved frames whose every sample names its frame and channel.
std::vector<float> Numbered(std::uint32_t frames, std::uint32_t channels)
{
    std::vector<float> samples(static_cast<std::size_t>(frames) * channels);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (std::uint32_t c = 0; c < channels; ++c)
            samples[static_cast<std::size_t>(i) * channels + c] = static_cast<float>(i) + 0.125f * static_cast<float>(c);
    return samples;
}

struct MappingCase {
    const char* name;
    Format format;
    std::uint32_t left;
    std::uint32_t right;
};

// At the analysis rate every fragment is one block of its own length, carrying the front pair by
// the channel map; a mono stream feeds both channels; a map without a front pair gives the first two.
TEST(SystemAudioPacketPath, AtTheAnalysisRateEachFragmentIsOneBlockOfTheFrontPair)
{
    const MappingCase cases[] = {
        {"stereo", MakeFormat(48000, {Channel::FrontLeft, Channel::FrontRight}), 0, 1},
        {"stereo, right first", MakeFormat(48000, {Channel::FrontRight, Channel::FrontLeft}), 1, 0},
        {"mono", MakeFormat(48000, {Channel::Mono}), 0, 0},
        {"centre first", MakeFormat(48000, {Channel::Other, Channel::FrontLeft, Channel::FrontRight, Channel::Other,
                                            Channel::Other, Channel::Other}),
         1, 2},
        {"no front pair", MakeFormat(48000, {Channel::Other, Channel::Other, Channel::Other, Channel::Other}), 0, 1},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        Blocks blocks;
        Plumbline::SystemAudioPacketPath path(blocks.Receiver(), 8192, 48000);
        ASSERT_TRUE(path.Configure(c.format));
        EXPECT_EQ(path.GetConverter(), nullptr);
        const std::uint32_t channels = c.format.channels;
        // An odd count first: the frames after the last whole group of four as well.
        const std::vector<float> first = Numbered(483, channels);
        const std::vector<float> second = Numbered(8192, channels);
        path.Deliver(first.data(), 483);
        path.Deliver(second.data(), 8192);
        path.Deliver(nullptr, 100);
        ASSERT_EQ(blocks.lengths, (std::vector<std::uint32_t>{483, 8192, 100}));
        for (std::uint32_t i = 0; i < 483 + 8192; ++i) {
            const std::vector<float>& from = i < 483 ? first : second;
            const std::uint32_t frame = i < 483 ? i : i - 483;
            ASSERT_EQ(blocks.left[i], from[frame * channels + c.left]) << i;
            ASSERT_EQ(blocks.right[i], from[frame * channels + c.right]) << i;
        }
        for (std::uint32_t i = 483 + 8192; i < blocks.left.size(); ++i)
            ASSERT_TRUE(blocks.left[i] == 0.0f && blocks.right[i] == 0.0f) << "a hole is silence";
    }
}

// A fragment of the largest length is taken; one frame longer it is dropped whole, silence too,
// and nothing of it is held for the next fragment, at either rate.
TEST(SystemAudioPacketPath, AFragmentLongerThanTheLargestIsDroppedWhole)
{
    for (const std::uint32_t rate : {48000u, 44100u}) {
        SCOPED_TRACE(rate);
        Blocks blocks;
        Plumbline::SystemAudioPacketPath path(blocks.Receiver(), 8192, 48000);
        ASSERT_TRUE(path.Configure(MakeFormat(rate, {Channel::FrontLeft, Channel::FrontRight})));
        const std::vector<float> samples = Numbered(8193, 2);
        EXPECT_FALSE(path.Deliver(samples.data(), 8193));
        EXPECT_FALSE(path.Deliver(nullptr, 8193));
        EXPECT_TRUE(blocks.lengths.empty());
        EXPECT_EQ(path.GetHeldFrames(), 0u);
        EXPECT_TRUE(path.Deliver(samples.data(), 8192));
        if (rate == 48000) {
            ASSERT_EQ(blocks.lengths, (std::vector<std::uint32_t>{8192}));
            EXPECT_EQ(blocks.left[8191], 8191.0f);
        } else {
            EXPECT_EQ(blocks.lengths.size(), 8u);
            EXPECT_EQ(path.GetHeldFrames(), 0u);
        }
    }
}

// At 44.1 kHz one block comes per 1024 captured frames, as long as the converter says; over ten
// seconds the output is 48000/44100 of the input within one block.
TEST(SystemAudioPacketPath, AtAnotherRateBlocksFollowTheConvertersLengths)
{
    Blocks blocks;
    Plumbline::SystemAudioPacketPath path(blocks.Receiver(), 8192, 48000);
    ASSERT_TRUE(path.Configure(MakeFormat(44100, {Channel::FrontLeft, Channel::FrontRight})));
    ASSERT_NE(path.GetConverter(), nullptr);

    XqResampler::ResamplerEngine* twin = nullptr;
    XqResampler::ResamplerEngine::Create(0, &twin, 44100, 48000, 2, XqResampler::FixedInput, 1024,
                                         XqResampler::ComputeFilterParams(0.7f));
    ASSERT_NE(twin, nullptr);
    const std::uint32_t maxOut = twin->GetMaxFrameCount();

    const std::uint32_t total = 441000;
    const std::vector<float> samples(441 * 2, 0.25f);
    for (std::uint32_t done = 0; done < total; done += 441)
        path.Deliver(samples.data(), 441);
    ASSERT_EQ(blocks.lengths.size(), total / 1024);
    EXPECT_EQ(path.GetHeldFrames(), total % 1024);

    std::vector<float> in(1024, 0.0f), out(maxOut);
    const float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    std::uint64_t produced = 0;
    for (std::uint32_t length : blocks.lengths) {
        ASSERT_EQ(length, twin->GetBlockFrameCount(0));
        ASSERT_LE(length, maxOut);
        twin->Process(inputs, outputs);
        produced += length;
    }
    XqResampler::ResamplerEngine::Destroy(twin);
    const double expected = (total - total % 1024) * 48000.0 / 44100.0;
    EXPECT_NEAR(static_cast<double>(produced), expected, maxOut);
}

// A 1 kHz mono tone converted from 44.1 kHz comes out as two equal channels, keeps its frequency and level, and matches scipy's
// resample_poly(160, 147) once the two are aligned. scipy's default filter (Kaiser window, beta 5)
// is the looser one: the two differ by about 3e-4 at most, and 1e-3 (-54 dB below the tone) is allowed.
TEST(SystemAudioPacketPath, AConvertedToneMatchesScipy)
{
    Blocks blocks;
    Plumbline::SystemAudioPacketPath path(blocks.Receiver(), 8192, 48000);
    ASSERT_TRUE(path.Configure(MakeFormat(44100, {Channel::Mono})));
    const std::uint32_t frames = 44100;
    std::vector<double> tone(frames);
    std::vector<float> samples(frames);
    for (std::uint32_t i = 0; i < frames; ++i) {
        tone[i] = 0.5 * std::sin(2.0 * std::numbers::pi * 1000.0 * i / 44100.0);
        samples[i] = static_cast<float>(tone[i]);
    }
    for (std::uint32_t done = 0; done < frames; done += 441)
        path.Deliver(samples.data() + done, 441);
    ASSERT_EQ(blocks.left, blocks.right);
    const std::uint32_t latency = path.GetConverter()->GetLatency();
    std::vector<double> ours(blocks.left.begin() + latency, blocks.left.end());

    const std::string script = std::string(XqTest::kNumpyPrelude) + R"(
from scipy.signal import resample_poly
x, ours = L[0], L[1]
ref = resample_poly(x, 160, 147)
n, start = 28800, 4800
a, r = ours[start:start + n], ref[start:start + n]
A, R = np.fft.rfft(a), np.fft.rfft(r)
k = int(np.argmax(np.abs(A)))
ratio = A[k] / R[k]
# Align the reference by the phase of the tone: a delay is a phase linear in frequency.
shifted = np.fft.irfft(R * np.exp(1j * np.angle(ratio) * np.arange(len(R)) / k), n)
out([k * 48000.0 / n, 20 * np.log10(np.abs(A[k]) / (n / 2) / 0.5), np.max(np.abs(a - shifted))])
)";
    const std::vector<double> result =
        XqTest::RunNumberOracle(script, XqTest::NumberLines({tone, ours}));
    ASSERT_EQ(result.size(), 3u);
    EXPECT_DOUBLE_EQ(result[0], 1000.0);
    EXPECT_NEAR(result[1], 0.0, 0.05);
    EXPECT_LT(result[2], 1e-3);
}

// Frames held for the converter stay through a reopening at any rate: at the analysis rate they
// lead the next fragment's block, at another they go on into the new converter. The reservation
// covers a held remainder plus the longest fragment, so nothing grows per fragment.
TEST(SystemAudioPacketPath, HeldFramesGoOnAcrossARateChangeAndNothingAllocatesPerFragment)
{
    // Keeps the samples of the last block only, in storage reserved up front.
    struct LastBlock {
        std::uint32_t frames = 0;
        std::vector<float> left = std::vector<float>(16384);
    } last;
    Plumbline::SystemAudioPacketPath path(
        [&last](DSP::MultichannelBufferRef<float> block) {
            last.frames = block.frames;
            std::copy_n(block.ChannelPointers()[0], std::min<std::size_t>(block.frames, last.left.size()),
                        last.left.begin());
        },
        8192, 48000);
    const Format stereo44 = MakeFormat(44100, {Channel::FrontLeft, Channel::FrontRight});
    const Format stereo48 = MakeFormat(48000, {Channel::FrontLeft, Channel::FrontRight});
    const Format stereo96 = MakeFormat(96000, {Channel::FrontLeft, Channel::FrontRight});
    const std::vector<float> samples(8192 * 2, 0.5f);

    for (const Format& format : {stereo48, stereo44}) {
        SCOPED_TRACE(format.rate);
        ASSERT_TRUE(path.Configure(format));
        const std::uint32_t fragment = format.rate / 100;
        XqTest::AllocationCounter counter;
        for (int i = 0; i < 10000; ++i)
            path.Deliver(samples.data(), fragment);
        path.Deliver(samples.data(), 1023);
        path.Deliver(samples.data(), 8192);
        path.Deliver(nullptr, 8192);
        EXPECT_EQ(counter.Count(), 0u);
    }

    // The held remainder ends with these numbered frames.
    const std::vector<float> numbered = Numbered(1000, 2);
    path.Deliver(numbered.data(), 1000);
    const std::uint32_t held = path.GetHeldFrames();
    ASSERT_GT(held, 0u);
    ASSERT_LE(held, 1000u);
    ASSERT_TRUE(path.Configure(stereo44));
    EXPECT_EQ(path.GetHeldFrames(), held) << "same rate";
    ASSERT_TRUE(path.Configure(stereo96));
    EXPECT_EQ(path.GetHeldFrames(), held) << "another converter";
    ASSERT_TRUE(path.Configure(stereo48));
    EXPECT_EQ(path.GetHeldFrames(), held) << "no converter";

    const std::vector<float> next = Numbered(480, 2);
    ASSERT_TRUE(path.Deliver(next.data(), 480));
    ASSERT_EQ(last.frames, held + 480);
    for (std::uint32_t i = 0; i < held; ++i)
        ASSERT_EQ(last.left[i], numbered[2 * (1000 - held + i)]) << i;
    for (std::uint32_t i = 0; i < 480; ++i)
        ASSERT_EQ(last.left[held + i], next[2 * i]) << i;
    EXPECT_EQ(path.GetHeldFrames(), 0u);

    // The longest fragment behind the longest remainder fits as it is.
    ASSERT_TRUE(path.Configure(stereo44));
    path.Deliver(samples.data(), 1023);
    ASSERT_EQ(path.GetHeldFrames(), 1023u);
    ASSERT_TRUE(path.Configure(stereo48));
    XqTest::AllocationCounter counter;
    ASSERT_TRUE(path.Deliver(samples.data(), 8192));
    EXPECT_EQ(counter.Count(), 0u);
    EXPECT_EQ(last.frames, 1023u + 8192u);
}

// A callback that throws loses its block and nothing else: the scratch goes back, what was
// converted is consumed, and the next fragment starts afresh without allocating.
TEST(SystemAudioPacketPath, ACallbackThatThrowsLeavesThePathAsItWas)
{
    for (const std::uint32_t rate : {48000u, 44100u}) {
        SCOPED_TRACE(rate);
        bool fail = true;
        std::uint32_t delivered = 0;
        Plumbline::SystemAudioPacketPath path(
            [&](DSP::MultichannelBufferRef<float> block) {
                if (fail)
                    throw std::runtime_error("refused");
                delivered += block.frames;
            },
            8192, 48000);
        ASSERT_TRUE(path.Configure(MakeFormat(rate, {Channel::FrontLeft, Channel::FrontRight})));
        const std::vector<float> samples(2 * 8192, 0.25f);
        for (int i = 0; i < 20; ++i)
            EXPECT_THROW(path.Deliver(samples.data(), 8192), std::runtime_error);
        EXPECT_LT(path.GetHeldFrames(), 8192u);
        fail = false;
        XqTest::AllocationCounter counter;
        path.Deliver(samples.data(), 8192);
        EXPECT_EQ(counter.Count(), 0u);
        EXPECT_GT(delivered, 0u);
    }
}

} // namespace

} // namespace SystemAudioPacketPathTests
