/*
 * Feeds sines, constants and impulses to a level detector and checks what it reads in its modes,
 * when its state is cleared, and how the band filter ahead of it behaves. Levels carry over from
 * one Process call to the next, and many tests rely on that: they charge the smoother with a long
 * block, change a setting, then process one more frame to see whether the history survived.
 * Scratch memory for the band filter comes from a pool reserved beforehand. The last test takes
 * the band-pass by itself and compares it with a plain recurrence.
 */
#include "dsp/fft/ProcessingMemoryPool.h"
#include "dsp/filters/SidechainBandFilter.h"
#include "dsp/filters/SidechainLevelDetector.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace SidechainLevelDetectorTests {

namespace {

constexpr float kRate = 48000.0f;

std::vector<float> Sine(double f, std::size_t n, double amplitude = 1.0)
{
    std::vector<float> x(n);
    for (std::size_t i = 0; i < n; ++i) {
        x[i] = static_cast<float>(amplitude *
                                  std::sin(2.0 * std::numbers::pi * f * static_cast<double>(i) / kRate));
    }
    return x;
}

// Processes one block and returns the level after its last frame. The detector keeps its state, so
// a call with one frame reads the smoother just as earlier calls left it. There must be at least
// one frame, as the last element of an empty vector does not exist.
float Last(SidechainLevelDetector& d, const std::vector<const float*>& channels, std::uint32_t frames,
           DSP::ProcessingMemoryPool* pool = nullptr)
{
    std::vector<float> out(frames);
    d.Process(frames, channels.data(), out.data(), pool);
    return out.back();
}

TEST(SidechainLevelDetector, ScratchSizeAndTangent)
{
    EXPECT_EQ(SidechainLevelDetector::ScratchSize(2, 512), 4124u);
    EXPECT_EQ(SidechainLevelDetector::ScratchSize(0, 512), 0u);
    // The true tangent of 1 is 1.5574077, about 2.9e-5 lower. The expectation pins the
    // approximation's own value, so replacing it with std::tan would fail here.
    EXPECT_NEAR(ApproxTan(1.0), 1.55743651, 1e-7);
    EXPECT_STREQ(SidechainLevelDetector::kModeNames[3], "Disabled");
}

TEST(SidechainLevelDetector, RmsModeReadsFullScaleSinesAsOne)
{
    SidechainLevelDetector mono(1, false, kRate);
    mono.SetSidechainFilterOn(false);
    mono.SetMode(SidechainLevelDetector::kRMS);
    const std::vector<float> sine = Sine(1000.0, 9600);
    std::vector<float> out(9600);
    const float* c1[1] = {sine.data()};
    mono.Process(9600, c1, out.data(), nullptr);
    // The first 4800 frames, 100 ms, are left out while the smoother settles. A full-scale sine
    // has an RMS of 0.707, so a reading of 1 means the mode scales by the square root of two.
    for (std::size_t i = 4800; i < out.size(); ++i) {
        ASSERT_NEAR(out[i], 1.0f, 0.03f);
    }
    SidechainLevelDetector stereo(2, false, kRate);
    stereo.SetSidechainFilterOn(false);
    stereo.SetMode(SidechainLevelDetector::kRMS);
    const std::vector<float> ones(9600, 1.0f);
    // A constant 1 has an RMS of 1 and reads 1.414 by the same scale. Two such channels read no
    // higher than one does, so their powers are not added up.
    EXPECT_NEAR(Last(stereo, {ones.data(), ones.data()}, 9600), std::sqrt(2.0f), 1e-4f);
}

TEST(SidechainLevelDetector, ModeChangesResetOnlyAroundDisabled)
{
    SidechainLevelDetector d(1, false, kRate);
    d.SetSidechainFilterOn(false);
    const std::vector<float> ones(4800, 1.0f);
    d.SetMode(SidechainLevelDetector::kRMS);
    Last(d, {ones.data()}, 4800);
    d.SetMode(SidechainLevelDetector::kEnvelope); // no reset
    d.SetMode(SidechainLevelDetector::kRMS);
    // After a single frame the level can be this high only if the smoother kept what the 4800
    // earlier frames had built up.
    EXPECT_NEAR(Last(d, {ones.data()}, 1), std::sqrt(2.0f), 1e-3f);
    d.SetMode(SidechainLevelDetector::kDisabled); // resets
    // Filled with 5 so that zeros afterwards prove that the disabled mode writes its output.
    std::vector<float> zeros(64, 5.0f);
    const float* c[1] = {ones.data()};
    d.Process(64, c, zeros.data(), nullptr);
    EXPECT_EQ(zeros, std::vector<float>(64, 0.0f));
    d.SetMode(SidechainLevelDetector::kRMS); // resets again: the smoother starts from 0
    EXPECT_LT(Last(d, {ones.data()}, 1), 0.2f);

    // Peak mode: the held value falls to 3 % in 50 ms.
    SidechainLevelDetector p(1, false, kRate);
    p.SetSidechainFilterOn(false);
    p.SetMode(SidechainLevelDetector::kPeak);
    // The impulse sits at index 0 and the last sample at index 2400, exactly 50 ms later at 48
    // kHz.
    std::vector<float> impulse(2401, 0.0f);
    impulse[0] = 1.0f;
    EXPECT_NEAR(Last(p, {impulse.data()}, 2401), 0.03f, 1e-4f);
}

TEST(SidechainLevelDetector, FilterOffResetsOnDoesNot)
{
    SidechainLevelDetector d(1, false, kRate);
    d.SetMode(SidechainLevelDetector::kRMS);
    d.SetSidechainFilterOn(false);
    const std::vector<float> ones(4800, 1.0f);
    Last(d, {ones.data()}, 4800);
    d.SetSidechainFilterOn(true); // no reset, and without a pool the block is measured unfiltered
    // The reading tells the two cases apart: close to 1.414 the history was kept, below 0.2 the
    // smoother started again from zero.
    EXPECT_NEAR(Last(d, {ones.data()}, 1), std::sqrt(2.0f), 1e-3f);
    d.SetSidechainFilterOn(false); // resets
    EXPECT_LT(Last(d, {ones.data()}, 1), 0.2f);
}

TEST(SidechainLevelDetector, BandFilterPassesItsCentreAndTakesScratchFromThePool)
{
    DSP::SimpleProcessingMemoryPool pool;
    // Reserved for the largest block used below, two channels of 4800 frames, and before the
    // allocation counter starts.
    pool.ReserveProcessingMemory(SidechainLevelDetector::ScratchSize(2, 4800));
    SidechainLevelDetector d(2, false, kRate);
    d.SetMode(SidechainLevelDetector::kRMS);
    d.SetSidechainFrequency(1000.0f);
    d.SetSidechainQ(4.0f);
    const std::vector<float> centre = Sine(1000.0, 4800);
    const std::vector<float> far = Sine(8000.0, 4800);
    std::vector<float> out(4800);
    const float* in[2] = {centre.data(), centre.data()};
    XqTest::AllocationCounter counter;
    // A block holds exactly 100 cycles of 1000 Hz, so repeating the buffer continues the sine
    // without a phase jump. Four blocks give the filter and the smoother 400 ms to settle.
    for (int b = 0; b < 4; ++b) {
        d.Process(4800, in, out.data(), &pool);
    }
    EXPECT_EQ(counter.Count(), 0u);
    // Whatever scratch a call takes from the pool has to be given back before it returns.
    EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
    EXPECT_NEAR(out.back(), 1.0f, 0.03f); // unity gain at the centre
    // 8000 Hz is three octaves above the centre; at Q 4 a band-pass lets about 0.03 through there,
    // well under the limit of 0.1.
    const float* off[2] = {far.data(), far.data()};
    for (int b = 0; b < 4; ++b) {
        d.Process(4800, off, out.data(), &pool);
    }
    EXPECT_LT(out.back(), 0.1f);

    // A copy measures the same from the same state; a missing Q does not produce NaN.
    SidechainLevelDetector copy(d);
    std::vector<float> a(100);
    std::vector<float> b(100);
    d.Process(100, in, a.data(), &pool);
    // Both detectors must filter with the same band for an exact comparison, which then rests on
    // the state taken over by the copy.
    copy.SetSidechainFrequency(1000.0f);
    copy.SetSidechainQ(4.0f);
    copy.Process(100, in, b.data(), &pool);
    EXPECT_EQ(a, b);
    SidechainLevelDetector fresh(2, false, kRate);
    fresh.Process(100, in, a.data(), &pool);
    for (float v : a) {
        ASSERT_TRUE(std::isfinite(v));
    }
}

// The band-pass takes the reciprocal of its denominator once per block; against the per-frame
// division it stays within rounding, and side by side it gives what one after another gives.
TEST(SidechainLevelDetector, BandPassWithinRoundingOfThePerFrameDivision)
{
    constexpr std::uint32_t kFrames = 9600;
    constexpr std::uint32_t kLanes = 5;
    std::vector<std::vector<float>> input(kLanes, std::vector<float>(kFrames));
    std::uint32_t seed = 11;
    for (auto& lane : input)
        for (float& v : lane) {
            seed = seed * 1664525u + 1013904223u;
            // The upper 24 bits of the seed fit a float exactly. Divided by 2^23 they cover 0 up
            // to just under 2, and after the subtraction -1 up to just under 1.
            v = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
        }
    std::vector<BandPassSVF> one, side;
    std::vector<double> g(kLanes), k(kLanes);
    for (std::uint32_t l = 0; l < kLanes; ++l) {
        // Each lane gets two filters, so that the run alone and the run side by side both start
        // from zero state.
        one.emplace_back(kRate, 1);
        side.emplace_back(kRate, 1);
        // The lanes lie two octaves apart, at 50, 200, 800, 3200 and 12800 Hz, with k falling from
        // 2 to about 0.22, so the rounding is tried at both low and high g.
        g[l] = std::tan(std::numbers::pi * (50.0 * std::pow(4.0, l)) / kRate);
        k[l] = 1.0 / (0.5 + l);
    }
    std::vector<std::vector<float>> alone(kLanes, std::vector<float>(kFrames)), together = alone;
    BandPassSVF* filters[kLanes];
    const float* in[kLanes];
    float* out[kLanes];
    for (std::uint32_t l = 0; l < kLanes; ++l) {
        one[l].Process(kFrames, input[l].data(), alone[l].data(), g[l], k[l]);
        // The addresses are taken once the vector has its final size; further growth could move
        // the filters and leave these pointers dangling.
        filters[l] = &side[l];
        in[l] = input[l].data();
        out[l] = together[l].data();
    }
    BandPassSVF::ProcessSideBySide(filters, g.data(), k.data(), kLanes, kFrames, in, out);
    for (std::uint32_t l = 0; l < kLanes; ++l) {
        ASSERT_EQ(together[l], alone[l]) << "lane " << l;
        // The per-frame division, as the filter ran before.
        double s1 = 0.0, s2 = 0.0, peak = 0.0, worst = 0.0;
        const double d = 1.0 + g[l] * k[l] + g[l] * g[l];
        for (std::uint32_t f = 0; f < kFrames; ++f) {
            const double h = (static_cast<double>(input[l][f]) - (g[l] + k[l]) * s1 - s2) / d;
            const double b = g[l] * h + s1;
            s2 += 2.0 * g[l] * b;
            s1 += 2.0 * g[l] * h;
            peak = std::max(peak, std::abs(b));
            // The reference is rounded to float first, as the filter's output is, so that what
            // remains is the difference in the recurrence alone.
            worst = std::max(worst, std::abs(alone[l][f] - static_cast<double>(static_cast<float>(b))));
        }
        EXPECT_LE(worst, 1e-6 * peak) << "lane " << l;
    }
}

} // namespace

} // namespace SidechainLevelDetectorTests
