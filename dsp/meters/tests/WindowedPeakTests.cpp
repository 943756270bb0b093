/*
 * Checks the meter against an independent NumPy model and against block counts worked out by hand.
 * The first test builds one signal, hands it as JSON to a Python script and compares the meter's
 * level with the script's answer after each block. The others pin down the edges: the 32-frame
 * minimum, the moment a loud block leaves the window, the silent level of -400 and processing
 * without heap allocation.
 */
#include "dsp/meters/WindowedPeak.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using DSP::Meter::WindowedPeak;

namespace {

// Both vectors must hold at least start + n samples, since the view gets pointers straight into
// them.
void Feed(WindowedPeak& peak, std::vector<float>& left, std::vector<float>& right, std::size_t start,
          std::uint32_t n)
{
    const float* channels[2] = {left.data() + start, right.data() + start};
    peak.Process(DSP::MultichannelBufferView<const float>(2, n, channels));
}

// Reading after each block: the largest |sample| from the start of the oldest measured chunk still
// inside the window to the last measured frame, chunks being gathered to at least 32 frames.
const char* kSlidingMax = R"(
import sys, json, numpy as np
d = json.load(sys.stdin)
x = np.abs(np.array([d['l'], d['r']], dtype=np.float32)).max(axis=0)
W = d['w']
pos = 0; pending = 0; chunks = []; out = []
for n in d['blocks']:
    pending += n; pos += n
    if pending >= 32:
        chunks.append((pos - pending, pos)); pending = 0
        while sum(e - s for s, e in chunks) > W:
            chunks.pop(0)
    if not chunks:
        out.append(-400.0)
    else:
        m = float(x[chunks[0][0]:chunks[-1][1]].max())
        out.append(-400.0 if m < 1e-20 else 20.0 * np.log10(m))
print(json.dumps(out))
)";

} // namespace

TEST(WindowedPeak, MatchesNumpySlidingMaximum)
{
    constexpr float kRate = 1000.0f;
    WindowedPeak peak(kRate, 2, 512, 3);
    ASSERT_EQ(peak.GetWindowFrames(), 3000);

    std::mt19937 rng(7);
    std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
    // The sizes probe the gathering to 32 frames: 16 + 16 closes one chunk, 7 waits for 33 to make
    // a chunk of 40, 31 waits for 1, and 512 is the block size given to the constructor. One round
    // is 1430 frames, so twelve give 17160, several times the 3000-frame window.
    const std::vector<std::uint32_t> pattern = {16, 16, 100, 512, 7, 33, 250, 31, 1, 400, 64};
    std::vector<std::uint32_t> blocks;
    std::size_t total = 0;
    for (int i = 0; i < 12; ++i) {
        for (std::uint32_t n : pattern) {
            blocks.push_back(n);
            total += n;
        }
    }
    std::vector<float> left(total), right(total);
    for (std::size_t i = 0; i < total; ++i) {
        left[i] = noise(rng);
        right[i] = noise(rng);
    }
    // Isolated peaks of both signs on both channels, so that maxima leave the window.
    for (std::size_t i = 137; i < total; i += 1777) {
        (i % 2 ? left : right)[i] = (i % 3 ? -1.0f : 1.0f) * (0.2f + static_cast<float>(i % 7) / 10.0f);
    }

    std::ostringstream json;
    json << "{\"w\":3000,\"blocks\":[";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        json << (i ? "," : "") << blocks[i];
    }
    // Nine significant digits bring a float back unchanged from text, so the script sees the same
    // samples as the meter.
    json.precision(9);
    json << "],\"l\":[";
    for (std::size_t i = 0; i < total; ++i) {
        json << (i ? "," : "") << left[i];
    }
    json << "],\"r\":[";
    for (std::size_t i = 0; i < total; ++i) {
        json << (i ? "," : "") << right[i];
    }
    json << "]}";
    XqTest::PythonResult py = XqTest::RunPython(kSlidingMax, {}, json.str());
    ASSERT_EQ(py.exitCode, 0) << py.err;
    // Keeps what stands between the brackets of the printed list; std::stod skips the space after
    // each comma.
    std::string text = py.out.substr(1, py.out.find(']') - 1);
    std::vector<double> expected;
    std::stringstream ss(text);
    for (std::string item; std::getline(ss, item, ',');) {
        expected.push_back(std::stod(item));
    }
    ASSERT_EQ(expected.size(), blocks.size());

    std::size_t start = 0;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        Feed(peak, left, right, start, blocks[b]);
        start += blocks[b];
        ASSERT_NEAR(peak.GetLevel(), expected[b], 1e-3) << "block " << b;
    }
}

TEST(WindowedPeak, SilentUntilThirtyTwoFramesAndPairsOfSixteen)
{
    WindowedPeak peak(48000.0f, 1, 512, 3);
    std::vector<float> x(16, 0.5f);
    const float* channels[1] = {x.data()};
    peak.Process(16, channels, 1);
    EXPECT_EQ(peak.GetLevel(), -400.0f);
    EXPECT_EQ(peak.GetEntryCount(), 0u);
    // 16 + 16 = 32 frames make the first entry, and 0.5 reads as about -6.02 dB.
    peak.Process(16, channels, 1);
    EXPECT_EQ(peak.GetEntryCount(), 1u);
    EXPECT_EQ(peak.GetTotalFrames(), 32);
    EXPECT_NEAR(peak.GetLevel(), 20.0 * std::log10(0.5), 1e-4);
}

TEST(WindowedPeak, WindowAtFortyEightKilohertzKeeps281Blocks)
{
    WindowedPeak peak(48000.0f, 2, 512, 3);
    EXPECT_EQ(peak.GetWindowFrames(), 144000);
    // 144000 / 32 = 4500 entries are enough even when each chunk has the smallest size.
    EXPECT_EQ(peak.GetCapacity(), 4500u);
    std::vector<float> quiet(512, 0.01f), loud(512, 0.01f);
    loud[100] = -1.0f;
    const float* loudChannels[2] = {quiet.data(), loud.data()};
    const float* quietChannels[2] = {quiet.data(), quiet.data()};
    peak.Process(512, loudChannels, 2);
    EXPECT_EQ(peak.GetLevel(), 0.0f);
    // With the loud block this makes 281 x 512 = 143872 frames, still within 144000, so the peak
    // of 1.0 holds at 0 dB.
    for (int i = 1; i < 281; ++i) {
        peak.Process(512, quietChannels, 2);
    }
    EXPECT_EQ(peak.GetTotalFrames(), 143872);
    EXPECT_EQ(peak.GetLevel(), 0.0f);
    // A 282nd block would make 144384 frames, so the oldest, loud one drops out and 0.01 reads as
    // -40 dB.
    peak.Process(512, quietChannels, 2);
    EXPECT_EQ(peak.GetEntryCount(), 281u);
    EXPECT_NEAR(peak.GetLevel(), -40.0f, 1e-3); // rescanned: the next-largest peak
}

TEST(WindowedPeak, ResetForgetsAndProcessDoesNotAllocate)
{
    WindowedPeak peak(48000.0f, 2, 1024, 3);
    std::vector<float> x(4096, 0.25f);
    const float* channels[2] = {x.data(), x.data()};
    std::size_t allocations = 0;
    {
        XqTest::AllocationCounter counter;
        peak.Process(1024, channels, 2);
        peak.Process(4096, channels, 2); // longer than the maximum block: taken in pieces
        peak.Process(20, channels, 2);
        (void)peak.GetLevel();
        peak.Reset();
        // Read inside the scope and checked after it, so that neither the setup nor the test
        // macros add to the count.
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(peak.GetLevel(), -400.0f);
    EXPECT_EQ(peak.GetTotalFrames(), 0);
}
