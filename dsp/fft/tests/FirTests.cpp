/*
 * Checks the FIR designer: which FFT lengths it keeps ready and where they live, then linear,
 * minimum and mixed phase designs, and the response helpers around them. Designs depend on FFT
 * states made beforehand, so the tests call Prepare or pass the lengths to the constructor first.
 * Expected results mostly follow from theory, such as a flat response giving a single impulse or a
 * delayed impulse having a constant group delay. The minimum-phase design is also measured by a
 * NumPy script.
 */
#include "dsp/fft/Fir.h"
#include "dsp/fft/Windows.h"
#include "dsp/fft/tests/OracleSupport.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

// Ideal low-pass with one value for each of the n / 2 + 1 bins. The edge is a fraction of the
// sample rate: n = 64 and edge 0.2 pass the bins below 12.8, which are 0 to 12.
std::vector<float> Magnitudes(unsigned n, float edge)
{
    std::vector<float> m(n / 2 + 1);
    for (unsigned k = 0; k <= n / 2; ++k) {
        m[k] = k < edge * n ? 1.0f : 0.0f;
    }
    return m;
}

TEST(Fir, RegistryAndScratch)
{
    // Asking for 256 also creates the state for twice that length. Preparing 1024 twice then adds
    // one state, which makes three.
    Fir fir(std::vector<unsigned>{256}, {});
    EXPECT_TRUE(fir.HasFloatState(256));
    EXPECT_TRUE(fir.HasFloatState(512));
    EXPECT_EQ(fir.GetDoubleStateCount(), 0u);
    fir.Prepare(1024);
    fir.Prepare(1024);
    EXPECT_EQ(fir.GetFloatStateCount(), 3u);
    EXPECT_NE(fir.GetFFT(1024), nullptr);
    EXPECT_EQ(fir.GetFFT(2048), nullptr);

    DSP::SimpleProcessingMemoryPool pool;
    Fir pooled(&pool, nullptr);
    pooled.ReserveScratch();
    EXPECT_EQ(pool.GetReservedSize(), 24u);
    pooled.Prepare(1024);
    EXPECT_EQ(pool.GetReservedSize(), 0u + 24u); // no FFT pool: Prepare does not reserve
    pooled.ReserveScratch();
    EXPECT_EQ(pool.GetReservedSize(), 32796u);

    DSP::UtilProcessingFFTPool fftPool("TestFFTPool");
    Fir hosted(&pool, &fftPool);
    hosted.Prepare(1000);
    // With an FFT pool the states belong to the pool, so the object's own count stays at 0. Length
    // 1000 is served by order 10, that is 1024 points.
    EXPECT_EQ(hosted.GetFloatStateCount(), 0u);
    EXPECT_NE(hosted.GetFFT(1000), nullptr);
    EXPECT_TRUE(fftPool.GetPool().IsPrepared(10));

    Fir a(std::vector<unsigned>{}, {});
    a.Prepare(512);
    a.Prepare(1024);
    Fir b(std::vector<unsigned>{}, {});
    b.Prepare(1024);
    b.Prepare(4096);
    const IPP::FFTState_Float* kept = b.GetFFT(1024);
    // Assignment gives b the lengths of a: 512 is added and 4096 dropped. The state for 1024,
    // which both have, stays the same object, so its pointer remains usable.
    b = a;
    EXPECT_EQ(b.GetFloatStateCount(), 2u);
    EXPECT_TRUE(b.HasFloatState(512));
    EXPECT_FALSE(b.HasFloatState(4096));
    EXPECT_EQ(b.GetFFT(1024), kept);
}

TEST(Fir, LinearPhaseDesigns)
{
    const unsigned n = 64;
    Fir fir(std::vector<unsigned>{n}, {});
    std::vector<float> ones(n / 2 + 1, 1.0f);
    std::vector<float> out(n, 7.0f);
    // A flat response is a pure delay, so the design is one impulse at the centre, tap 31 of 64.
    // The 7s in out would reveal taps left unwritten. With 21 taps below, the centre is tap 10.
    fir.DesignLinearPhase(ones.data(), n, 8.0f, out.data(), 0);
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_NEAR(out[i], i == n / 2 - 1 ? 1.0f : 0.0f, 1e-6) << i;
    }
    std::vector<float> odd(n, 0.0f);
    fir.DesignLinearPhase(ones.data(), n, 8.0f, odd.data(), 21);
    EXPECT_NEAR(odd[10], 1.0f, 1e-6);

    // A low-pass is symmetric about N/2 - 1 and ends with a zero tap.
    const auto lowPass = Magnitudes(n, 0.2f);
    fir.DesignLinearPhase(lowPass.data(), n, 6.0f, out.data(), 0);
    EXPECT_EQ(out[n - 1], 0.0f);
    for (unsigned j = 1; j <= n / 2 - 1; ++j) {
        EXPECT_FLOAT_EQ(out[n / 2 - 1 - j], out[n / 2 - 1 + j]);
    }

    // An unprepared length leaves the output alone.
    std::vector<float> untouched(128, 3.0f);
    std::vector<float> mags(65, 1.0f);
    // Both buffers are sized for length 128 while the call asks for 256, so the refusal has to
    // come before they are read or written.
    fir.DesignLinearPhase(mags.data(), 128 * 2, 6.0f, untouched.data(), 0);
    EXPECT_EQ(untouched[0], 3.0f);
}

// Minimum phase keeps the magnitude response and puts every zero inside the unit circle.
TEST(Fir, MinimumPhaseKeepsMagnitudeZerosInside)
{
    const unsigned n = 64;
    DSP::SimpleProcessingMemoryPool pool;
    Fir fir(&pool, nullptr);
    fir.PrepareDesign(n);
    fir.PrepareDouble(4 * n);
    // A response without stopband zeros: the linear-phase zeros pair off as r and 1 / r.
    std::vector<float> lowPass(n / 2 + 1);
    for (unsigned k = 0; k <= n / 2; ++k) {
        // The response starts at 1 and falls towards a floor of 0.2, with about 0.308 at bin 10.
        lowPass[k] = 0.2f + 0.8f * std::exp(-0.02f * static_cast<float>(k * k));
    }
    std::vector<float> linear(n), minimum(n);
    fir.DesignLinearPhase(lowPass.data(), n, 6.0f, linear.data(), 0);
    {
        XqTest::AllocationCounter counter;
        // Both vectors have n elements, so this copy reuses the storage and does not disturb the
        // allocation count.
        minimum = linear;
        fir.DesignMinimumPhase(lowPass.data(), n, 6.0f, minimum.data(), 4 * n, 120.0f);
        EXPECT_EQ(counter.Count(), 0u);
        EXPECT_EQ(pool.GetUsedProcessingMemory(), 0u);
    }
    // The final tap is cut off because it is zero and would add a root at the origin. The four
    // results are the largest magnitude difference, the largest root radius, and the share of
    // energy in the first 16 taps for the minimum and the linear design.
    const std::string script =
        std::string(FftTest::kPrelude) +
        "lin, mn = L[0][:-1], L[1][:-1]\n"
        "A = np.abs(np.fft.rfft(lin, 1024)); B = np.abs(np.fft.rfft(mn, 1024))\n"
        "r = np.roots(mn)\n"
        "out([np.max(np.abs(A - B)), np.max(np.abs(r)), np.sum(mn[:16]**2) / np.sum(mn**2),"
        " np.sum(lin[:16]**2) / np.sum(lin**2)])\n";
    const auto r = FftTest::Oracle(
        script, FftTest::Lines({FftTest::ToDouble(linear.data(), n), FftTest::ToDouble(minimum.data(), n)}));
    ASSERT_EQ(r.size(), 4u);
    EXPECT_LT(r[0], 2e-3); // same magnitude
    EXPECT_LT(r[1], 1.0);  // zeros inside the unit circle
    EXPECT_GT(r[2], 0.9);  // energy at the start
    EXPECT_LT(r[3], 0.5);

    std::vector<double> impulse(16, 0.0);
    // A delayed impulse has a flat magnitude, and the minimum-phase signal with that magnitude is
    // an impulse at 0.
    impulse[9] = 1.0;
    Fir d(std::vector<unsigned>{}, {64});
    d.MinimumPhase(impulse.data(), 16, 64, 120.0f);
    for (unsigned i = 0; i < 16; ++i) {
        EXPECT_NEAR(impulse[i], i == 0 ? 1.0 : 0.0, 1e-9);
    }
}

TEST(Fir, MixedAndBandDesigns)
{
    const unsigned n = 128;
    Fir fir(std::vector<unsigned>{n}, {4 * n});
    std::vector<float> ones(n / 2 + 1, 1.0f);
    const auto lowPass = Magnitudes(n, 0.1f);
    std::vector<float> mixed(n), linear(n);
    // The two flat responses add nothing, so what remains is the linear-phase low-pass with one
    // more window over its first n - 1 taps. The expected result is built that way.
    fir.DesignMixedPhase(ones.data(), lowPass.data(), ones.data(), n, 6.0f, mixed.data());
    fir.DesignLinearPhase(lowPass.data(), n, 6.0f, linear.data(), 0);
    fir.ApplyWindow(linear.data(), n - 1, 6.0f);
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_NEAR(mixed[i], linear[i], 1e-4) << i;
    }
    // A band with phase -1 goes wholly into the minimum-phase part: energy moves to the start.
    Fir::Band band(2000.0f, -12.0f, 2.0f, Fir::Bell, 1.0f, -1.0f);
    std::vector<float> fromBands(n);
    fir.DesignFromBands(&band, 1, n, 48000.0f, 6.0f, fromBands.data());
    EXPECT_EQ(fromBands[n - 1], 0.0f);
}

TEST(Fir, ResponsesAndHelpers)
{
    const unsigned n = 4096;
    std::vector<float> out(n / 2 + 1);
    Fir::BandResponse(nullptr, 0, out.data(), n, 48000.0f, false, 1);
    EXPECT_EQ(out[10], 1.0f);
    Fir::Band bell(1000.0f, 6.0f, 1.0f, Fir::Bell);
    Fir::BandResponse(&bell, 1, out.data(), n, 48000.0f, true, 1);
    const float binHz = 48000.0f / n;
    for (unsigned k = 0; k <= n / 2; ++k) {
        // Bins are 11.71875 Hz apart and 1000 Hz falls at 85.33, so this selects bins 84 to 87,
        // all of which carry the full 6 dB.
        if (std::abs(k * binHz - 1000.0f) <= 2.0f * binHz - 0.01f) {
            EXPECT_FLOAT_EQ(out[k], 6.0f) << k;
        }
    }
    EXPECT_EQ(out[n / 2], 0.0f);
    Fir::Band cut(1000.0f * binHz / binHz, 0.0f, 1.0f, Fir::HighCut);
    // Puts the cutoff exactly on bin 100, so the -3 dB point can be read without interpolation.
    cut.frequency = 100 * binHz;
    Fir::BandResponse(&cut, 1, out.data(), n, 48000.0f, true, 1);
    EXPECT_NEAR(out[100], -3.0f, 1e-4);
    EXPECT_EQ(out[30], 0.0f);

    EXPECT_NEAR(Fir::SlopeFromQ(1.0f), 5.02f, 0.01f);
    EXPECT_NEAR(Fir::QFromSlope(Fir::SlopeFromQ(1.0f)), 1.0f, 1e-5f);

    float phases[2] = {3.0f, -3.0f};
    DSP::UnwrapPhase(2, phases);
    // The step from 3 to -3 is larger than pi, so 2 pi is added: -3 + 6.2831855 = 3.2831855.
    EXPECT_FLOAT_EQ(phases[1], 3.2831855f);

    Fir fir(std::vector<unsigned>{}, {});
    fir.Prepare(64);
    std::vector<float> impulse(64, 0.0f);
    impulse[5] = 1.0f;
    std::vector<float> delay(33);
    fir.GroupDelay(impulse.data(), 64, 64, delay.data(), 0.0f);
    for (float v : delay) {
        EXPECT_NEAR(v, 5.0f, 1e-4);
    }
    std::vector<float> mags(33);
    fir.MagnitudeSpectrum(impulse.data(), 64, 64, mags.data());
    EXPECT_NEAR(mags[7], 1.0f, 1e-6);

    // The running Hann smoother equals the direct weighted sum with mirrored ends.
    std::vector<double> src(40), dst(40);
    for (int i = 0; i < 40; ++i) {
        src[i] = std::sin(0.37 * i) + 0.1 * i;
    }
    DSP::SmoothHann(src.data(), dst.data(), 40, 4);
    const int h = 4, l = 9;
    for (int j = 0; j < 40; ++j) {
        double s = 0.0;
        for (int m = 0; m < l; ++m) {
            int i = j - h + m;
            // The ends are mirrored with the edge sample repeated: index -1 reads src[0] and index
            // 40 reads src[39].
            double v = i < 0 ? src[-1 - i] : (i >= 40 ? src[79 - i] : src[i]);
            // The nine cosines cover a full turn and cancel, so the weights add up to l and
            // dividing by l keeps a constant signal unchanged.
            s += (1.0 - std::cos(std::numbers::pi * (2 * m + 1) / l)) * v;
        }
        EXPECT_NEAR(dst[j], s / l, 1e-9) << j;
    }
    std::vector<double> three = {1, 2, 3}, copy(3);
    // A half-width of 5 needs 11 samples. Three are too few, and the input is copied as it is.
    DSP::SmoothHann(three.data(), copy.data(), 3, 5);
    EXPECT_EQ(copy, three);
}

} // namespace
