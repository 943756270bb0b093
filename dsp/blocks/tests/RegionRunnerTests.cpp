/*
 * These tests run DSP::RegionRunner over in-memory audio and compare what it writes with the known
 * effect of a simple gain. A job object hands the runner a span, a region and source samples, and
 * the runner passes blocks through the element and writes the results back to the job. The job
 * keeps source and output apart and records reads, writes, progress and status text, which the
 * tests inspect after RunRegion returns. The shape of the region decides the path: full-height
 * rectangle, frequency band or free polygon. Two tests hand both signals to a numpy script as
 * text.
 */
#include "dsp/blocks/RegionRunner.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <random>
#include <sstream>
#include <string>

namespace {

using DSP::Region;

// A gain with an optional pure delay, the simplest element whose effect and latency are known.
class GainElement : public DSP::RegionRunElement {
public:
    // Each channel's queue starts with latency zeros. Processing adds one sample for each one it
    // removes, so the queue length, and with it the delay, stays fixed for the element's life.
    GainElement(std::uint32_t channels, float rate, float gain, std::uint32_t latency, std::uint32_t maxBlock)
        : m_channels(channels), m_rate(rate), m_gain(gain), m_latency(latency), m_maxBlock(maxBlock),
          m_delay(channels, std::deque<float>(latency, 0.0f))
    {
    }
    std::uint32_t GetNumChannels() const override { return m_channels; }
    float GetSamplingRate() const override { return m_rate; }
    std::uint32_t GetProcessingLatency() const override { return m_latency; }
    std::uint32_t GetMaxBlockSize() const override { return m_maxBlock; }
    bool ModifiesAudio() const override { return true; }
    void Reset() override
    {
        // The queues are zeroed rather than cleared: an emptied queue would lose the delay that
        // GetProcessingLatency still reports.
        for (auto& d : m_delay)
            std::fill(d.begin(), d.end(), 0.0f);
        ++resets;
    }
    // A lane reset also goes through Reset, so it counts in resets just like a full one.
    void ResetLaneBuffers() override { Reset(); }
    void SetRegionTimeline(std::uint64_t position) override
    {
        timeline = static_cast<std::int64_t>(position);
    }
    void ClearRegionTimeline() override { timeline = -1; }
    void ProcessInPlace(std::uint32_t n, float** channels) override
    {
        for (std::uint32_t c = 0; c < m_channels; ++c) {
            for (std::uint32_t i = 0; i < n; ++i) {
                // Pushing before reading the front makes a latency of 0 work: the queue then holds
                // just the new sample, which comes straight back out. With latency 37 the front is
                // the scaled sample from 37 frames earlier.
                m_delay[c].push_back(channels[c][i] * m_gain);
                channels[c][i] = m_delay[c].front();
                m_delay[c].pop_front();
            }
        }
    }
    std::string GetRunName() const override { return "Gain"; }

    int resets = 0;
    // -1 means that no timeline is set. Positions arrive unsigned, so the signed type leaves room
    // for this mark.
    std::int64_t timeline = -1;

private:
    std::uint32_t m_channels;
    float m_rate;
    float m_gain;
    std::uint32_t m_latency;
    std::uint32_t m_maxBlock;
    std::vector<std::deque<float>> m_delay;
};

// A job held in memory. Output begins as a copy of the source, so a frame the runner doesn't write
// still equals its source frame, and the tests can compare the two directly.
class MemoryJob : public DSP::RegionJob {
public:
    // The source is copied before the audio is moved into output. This relies on source being
    // declared before output, because members are initialised in declaration order.
    MemoryJob(std::vector<std::vector<float>> audio, std::shared_ptr<Region> region)
        : source(audio), output(std::move(audio)), m_region(std::move(region))
    {
    }
    std::uint64_t GetLength() override { return source.front().size(); }
    void GetSpan(std::uint64_t& start, std::uint64_t& length) override
    {
        start = 0;
        length = spanLength;
    }
    std::shared_ptr<Region> GetRegion() override
    {
        ++regionRequests;
        return m_region;
    }
    void SetRunSettings(std::int32_t, bool) override {}
    bool Read(std::uint64_t start, std::uint32_t count, float** destination) override
    {
        ++reads;
        // A request that passes the end fails as a whole and copies nothing, but it has already
        // been counted in reads.
        if (start + count > source.front().size())
            return false;
        for (std::size_t c = 0; c < source.size(); ++c)
            std::copy_n(source[c].begin() + static_cast<std::ptrdiff_t>(start), count, destination[c]);
        return true;
    }
    bool Write(std::uint64_t start, std::uint32_t count, float** data) override
    {
        ++writes;
        if (start + count > output.front().size())
            return false;
        for (std::size_t c = 0; c < output.size(); ++c)
            std::copy_n(data[c], count, output[c].begin() + static_cast<std::ptrdiff_t>(start));
        return true;
    }
    // A negative cancelAfter short-circuits, so checks are neither counted nor answered with true.
    // Otherwise the first cancelAfter checks return false and later ones true: with 3, the fourth
    // check cancels.
    bool IsCancelled() override { return cancelAfter >= 0 && ++cancelChecks > cancelAfter; }
    void SetProgress(float f) override { progress.push_back(f); }
    void SetStatusText(const char* text) override { status.push_back(text); }
    bool HasAuxInput() override { return false; }
    void ReadAuxInput(DSP::MultichannelBuffer&, std::uint64_t, std::uint32_t) override {}

    std::vector<std::vector<float>> source, output;
    // One sample is enough to make the span non-empty. The tests change it only to 0, to try an
    // empty span.
    std::uint64_t spanLength = 1;
    int regionRequests = 0, reads = 0, writes = 0;
    int cancelAfter = -1, cancelChecks = 0;
    std::vector<float> progress;
    std::vector<std::string> status;

private:
    std::shared_ptr<Region> m_region;
};

// The fixed seed makes the noise repeatable. One generator fills the channels in turn, so they
// carry different samples and a mix-up between channels would show.
std::vector<std::vector<float>> Noise(std::uint32_t channels, std::size_t frames, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.0f, 0.3f);
    std::vector<std::vector<float>> audio(channels, std::vector<float>(frames));
    for (auto& ch : audio)
        for (float& v : ch)
            v = n(rng);
    return audio;
}

// The loop is closed by repeating its first corner. The x values are sample positions, the y
// values are in Hz, and frequency smoothing is 0.
std::shared_ptr<Region> Rectangle(double x0, double x1, double y0, double y1, float fadeMs)
{
    auto r = std::make_shared<Region>(fadeMs, 0.0f);
    r->GetPolygons().AddPolygonLoop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}});
    return r;
}

std::string Floats(const std::vector<float>& v)
{
    std::string s;
    char buf[32];
    for (float x : v) {
        // Nine significant digits are enough to restore a float exactly, so the text form adds no
        // error to the comparison in Python. The values stay on one line because the scripts read
        // one signal per line.
        std::snprintf(buf, sizeof buf, "%.9g ", x);
        s += buf;
    }
    return s;
}

// Plain mode: the element's output replaces the source over the padded range, cross-faded at both
// ends with Hann-shaped curves; outside it the source is untouched, bit for bit.
TEST(RegionRunner, PlainModeAgainstNumpy)
{
    // The expected signal is the same for both latencies, so with 37 the runner has to line the
    // delayed output up with the source again.
    for (std::uint32_t latency : {0u, 37u}) {
        const float rate = 48000;
        auto job = MemoryJob(Noise(2, 30000, 5 + latency), Rectangle(10000, 19999, 0, 24000, 10.0f));
        GainElement element(2, rate, 0.25f, latency, 1000);
        DSP::RegionRunner runner(element);
        ASSERT_TRUE(runner.RunRegion(job));
        const auto range = runner.GetRegionPieceRange(*job.GetRegion(), 30000);
        // The 10 ms fade is 480 samples at 48 kHz, and half of it is added on each side: 10000 -
        // 240 = 9760 and 19999 + 240 = 20239.
        ASSERT_EQ(range.min, 9760u);
        ASSERT_EQ(range.max, 20239u);
        for (std::size_t c = 0; c < 2; ++c) {
            for (std::size_t i = 0; i < 30000; ++i) {
                if (i < range.min || i > range.max) {
                    ASSERT_EQ(job.output[c][i], job.source[c][i]) << "frame " << i;
                }
            }
        }
        // The script rebuilds the result from the source. At the start w_in falls from almost 1 to
        // almost 0, which moves from source to scaled signal over 480 samples, and w_out does the
        // reverse at the end. Both fades lie inside the padded range, and only channel 1 is
        // compared here.
        const std::string script = R"(
import sys, numpy as np
x = np.array([float(v) for v in sys.stdin.readline().split()], dtype=np.float64)
y = np.array([float(v) for v in sys.stdin.readline().split()], dtype=np.float64)
pf, pl, F, g = 9760, 20239, 480, 0.25
e = x.copy()
e[pf:pl + 1] = g * x[pf:pl + 1]
p = np.arange(F) + 0.5
w_in = 0.5 + 0.5 * np.cos(p * np.pi / F)
w_out = 0.5 - 0.5 * np.cos(p * np.pi / F)
seg = e[pf:pf + F]; e[pf:pf + F] = seg + w_in * (x[pf:pf + F] - seg)
seg = e[pl + 1 - F:pl + 1]; e[pl + 1 - F:pl + 1] = seg + w_out * (x[pl + 1 - F:pl + 1] - seg)
print('%.3g' % np.max(np.abs(e - y)))
)";
        const XqTest::PythonResult r =
            XqTest::RunPython(script, {}, Floats(job.source[1]) + "\n" + Floats(job.output[1]) + "\n");
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_LT(std::stod(r.out), 1e-6) << "latency " << latency;
        // After the run the element must be left with no timeline set, and a single piece gives a
        // status text without a piece number.
        EXPECT_EQ(element.timeline, -1);
        EXPECT_EQ(job.status.back(), "Running Gain");
    }
}

TEST(RegionRunner, NoFadeInAtTheFirstFrame)
{
    // The region starts at frame 0, where no earlier audio exists to fade from. A gain of 0 makes
    // whatever is left of the source visible.
    auto job = MemoryJob(Noise(1, 5000, 9), Rectangle(0, 999, 0, 24000, 10.0f));
    GainElement element(1, 48000, 0.0f, 0, 256);
    DSP::RegionRunner runner(element);
    ASSERT_TRUE(runner.RunRegion(job));
    // Muted from the first frame on, with the fade-out after the region.
    EXPECT_EQ(job.output[0][0], 0.0f);
    EXPECT_EQ(job.output[0][100], 0.0f);
    // The padded range ends at 999 + 240 = 1239 and the fade-out covers its last 480 frames, so at
    // frame 1100 about 0.8 of the source is already back.
    EXPECT_NE(job.output[0][1100], 0.0f);
}

// Band mode: muting the element removes the region's band and leaves the rest of the spectrum.
TEST(RegionRunner, BandModeChangesOnlyTheBand)
{
    const float rate = 48000;
    auto job = MemoryJob(Noise(1, 48000, 21), Rectangle(8000, 40000, 4000, 8000, 10.0f));
    GainElement element(1, rate, 0.0f, 0, 2048);
    DSP::RegionRunner runner(element);
    ASSERT_TRUE(runner.RunRegion(job));
    EXPECT_EQ(job.status.front(), "Initializing crossover");
    // The measured stretch, frames 16000 to 32383, lies well inside the region, so the fades don't
    // affect it. The three bands keep at least 1000 Hz away from the edges at 4000 and 8000 Hz, so
    // the slopes of the crossover aren't measured either. Each ratio is output energy over source
    // energy.
    const std::string script = R"(
import sys, numpy as np
x = np.array([float(v) for v in sys.stdin.readline().split()])
y = np.array([float(v) for v in sys.stdin.readline().split()])
a, b = 16000, 16000 + 16384
X = np.abs(np.fft.rfft(x[a:b] * np.hanning(b - a)))
Y = np.abs(np.fft.rfft(y[a:b] * np.hanning(b - a)))
f = np.fft.rfftfreq(b - a, 1 / 48000)
def ratio(lo, hi):
    m = (f >= lo) & (f <= hi)
    return np.sum(Y[m] ** 2) / np.sum(X[m] ** 2)
print(ratio(5000, 7000), ratio(200, 2500), ratio(11000, 20000))
)";
    const XqTest::PythonResult r =
        XqTest::RunPython(script, {}, Floats(job.source[0]) + "\n" + Floats(job.output[0]) + "\n");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    double inside = 0, below = 0, above = 0;
    in >> inside >> below >> above;
    EXPECT_LT(inside, 0.01);
    EXPECT_NEAR(below, 1.0, 0.02);
    EXPECT_NEAR(above, 1.0, 0.02);
    // The limits leave 1000 frames on each side of the region, far more than half of a 10 ms fade,
    // 240 frames.
    for (std::size_t i = 0; i < 48000; ++i) {
        if (i < 7000 || i > 41000) {
            ASSERT_EQ(job.output[0][i], job.source[0][i]) << i;
        }
    }
}

// Mask mode: a triangle of the plane; outside the padded range nothing changes, and the middle of
// the triangle's band loses most of its energy.
TEST(RegionRunner, MaskModeStaysInsideThePaddedRange)
{
    const float rate = 48000;
    auto region = std::make_shared<Region>(10.0f, 0.0f);
    // The apex is at frame 25000 and 24000 Hz, so the height of the covered band changes with time
    // and neither the plain nor the band case fits.
    region->GetPolygons().AddPolygonLoop({{10000, 0}, {40000, 0}, {25000, 24000}, {10000, 0}});
    auto job = MemoryJob(Noise(1, 50000, 33), region);
    GainElement element(1, rate, 0.0f, 0, 2048);
    DSP::RegionRunner runner(element);
    ASSERT_TRUE(runner.RunRegion(job));
    const auto range = runner.GetRegionPieceRange(*region, 50000);
    for (std::size_t i = 0; i < 50000; ++i) {
        if (i < range.min || i > range.max) {
            ASSERT_EQ(job.output[0][i], job.source[0][i]) << i;
        }
    }
    double before = 0, after = 0;
    // Near the apex the triangle covers almost the whole spectrum: at frame 24000 it reaches 24000
    // * 14000 / 15000 = 22400 Hz. Muting it must therefore remove most of the energy of white
    // noise.
    for (std::size_t i = 24000; i < 26000; ++i) {
        before += job.source[0][i] * job.source[0][i];
        after += job.output[0][i] * job.output[0][i];
    }
    EXPECT_LT(after, 0.2 * before);
}

TEST(RegionRunner, CancellationStopsWithinOneBlock)
{
    auto job = MemoryJob(Noise(1, 20000, 3), Rectangle(1000, 15000, 0, 24000, 10.0f));
    // With 0 the very first check cancels, before anything is written.
    job.cancelAfter = 0;
    GainElement element(1, 48000, 0.5f, 0, 512);
    DSP::RegionRunner runner(element);
    EXPECT_FALSE(runner.RunRegion(job));
    EXPECT_EQ(job.writes, 0);
    // Even a cancelled run reports both ends of the progress scale, so a progress display isn't
    // left standing partway.
    ASSERT_EQ(job.progress.size(), 2u);
    EXPECT_EQ(job.progress[0], 0.0f);
    EXPECT_EQ(job.progress[1], 1.0f);
    EXPECT_EQ(job.output, job.source);
    // Cancelled after three blocks: at most three blocks were written.
    auto later = MemoryJob(Noise(1, 20000, 3), Rectangle(1000, 15000, 0, 24000, 10.0f));
    // The same runner is used again after a cancelled run. Checks one to three pass and the fourth
    // stops it.
    later.cancelAfter = 3;
    EXPECT_FALSE(runner.RunRegion(later));
    EXPECT_LE(later.writes, 3);
}

TEST(RegionRunner, SpansPiecesProgressAndStatus)
{
    GainElement element(1, 48000, 0.5f, 0, 512);
    DSP::RegionRunner runner(element);
    auto empty = MemoryJob(Noise(1, 1000, 1), nullptr);
    // An empty span counts as success, and the runner returns before it asks for the region.
    empty.spanLength = 0;
    EXPECT_TRUE(runner.RunRegion(empty));
    EXPECT_EQ(empty.regionRequests, 0);
    // Here the span isn't empty but the region is null, which is a failure found before any audio
    // is read.
    auto none = MemoryJob(Noise(1, 1000, 1), nullptr);
    EXPECT_FALSE(runner.RunRegion(none));
    EXPECT_EQ(none.reads, 0);

    // Two pieces of 1000 and 3000 samples, far apart: progress ranges [0, 0.25] and [0.25, 1].
    auto region = std::make_shared<Region>(1.0f, 0.0f);
    region->GetPolygons().AddPolygonLoop({{1000, 0}, {1999, 0}, {1999, 24000}, {1000, 24000}, {1000, 0}});
    region->GetPolygons().AddPolygonLoop(
        {{200000, 0}, {202999, 0}, {202999, 24000}, {200000, 24000}, {200000, 0}});
    auto job = MemoryJob(Noise(1, 250000, 2), region);
    ASSERT_TRUE(runner.RunRegion(job));
    // The count covers all three runs on this element: the two early returns don't reset it, and
    // the two pieces of the last run share a single reset.
    EXPECT_EQ(element.resets, 1);
    EXPECT_NE(std::find(job.status.begin(), job.status.end(), "Running Gain (region 2/2)"), job.status.end());
    // Progress is weighted by the unpadded lengths, 1000 / (1000 + 3000) = 0.25. With the 24
    // samples of padding on each side it would be 1048 / 4096, about 0.256, and the exact search
    // would fail.
    EXPECT_NE(std::find(job.progress.begin(), job.progress.end(), 0.25f), job.progress.end());
    EXPECT_EQ(job.progress.back(), 1.0f);
    const auto ranges = runner.ProcessRegionPieces(region, 250000);
    ASSERT_EQ(ranges.size(), 2u);
    // A 1 ms fade is 48 samples; a rectangle is padded by half of it.
    EXPECT_EQ(ranges[1].min, 200000u - 24u);
}

} // namespace
