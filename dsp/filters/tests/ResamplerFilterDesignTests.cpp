/*
 * Checks the prototype filter design by its taps: where they are zero, how they mirror about the
 * centre, that they sum to the phase count, and that the pass band holds when the phase setting
 * changes. DesignPrototypeFilter writes into the caller's vector and returns the length used, and
 * Magnitude reads the response back from those taps. The last two tests share one table of inputs,
 * designed in sequence and then from four threads, because designs are kept between calls.
 */
#include "dsp/filters/ResamplerFilterDesign.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <numeric>
#include <thread>
#include <vector>

namespace ResamplerFilterDesignTests {

namespace {

using namespace XqResampler;

FilterParams Params(float phase, float cutoff = 1.0f)
{
    FilterParams p = GetDefaultFilterParams();
    p.phase = phase;
    p.cutoff = cutoff;
    return p;
}

// Sums the Fourier series of the taps at one frequency, with omega in radians per tap. The
// absolute value drops the delay, so filters of different phase and length can be compared.
double Magnitude(const std::vector<double>& h, double omega)
{
    std::complex<double> s = 0;
    for (std::size_t k = 0; k < h.size(); ++k) {
        s += h[k] * std::polar(1.0, -omega * static_cast<double>(k));
    }
    return std::abs(s);
}

// A length of 249 is padded to the next multiple of the step 4, which is 252, so the centre is
// (249 - 1) / 2 = 124 and taps 249 to 251 stay zero. With two phases, taps at an even distance
// from the centre vanish, while an odd neighbour such as 123 does not. The tap sum is the phase
// count, an average gain of 1 per phase.
TEST(ResamplerFilterDesign, HalfBandFirstStageHasZerosEveryOtherTap)
{
    std::vector<double> h(252, 0.0);
    const std::uint32_t size = DesignPrototypeFilter(h, 249, Params(1.0f), 2, 1.8375f, 4);
    EXPECT_EQ(size, 252u);
    const std::uint32_t centre = 124;
    for (std::uint32_t k = 2; k <= centre; k += 2) {
        EXPECT_NEAR(h[centre - k], 0.0, 1e-15) << k;
        EXPECT_EQ(h[centre - k], h[centre + k]);
    }
    EXPECT_NE(h[centre - 1], 0.0);
    for (std::uint32_t k = 249; k < 252; ++k) {
        EXPECT_EQ(h[k], 0.0);
    }
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 2.0, 1e-12);
}

TEST(ResamplerFilterDesign, EvenLengthEndsInAnExactZero)
{
    std::vector<double> h(160 * 8, 0.0);
    DesignPrototypeFilter(h, 160 * 8, Params(1.0f), 160, 147.0f, 640);
    EXPECT_EQ(h[160 * 8 - 1], 0.0);
    // Symmetric about the centre tap (a - 1) div 2 over the a - 1 windowed taps.
    const std::uint32_t n = (160 * 8 - 1) / 2;
    // The stride of 37 samples the mirrored pairs across the whole half, from taps 638 and 640 out
    // to 9 and 1269.
    for (std::uint32_t k = 1; k <= n; k += 37) {
        EXPECT_NEAR(h[n - k], h[n + k], 1e-15);
    }
    EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), 160.0, 1e-9);
}

TEST(ResamplerFilterDesign, PhaseSettingsKeepTheMagnitudeAndUnitGain)
{
    const std::uint32_t phases = 4;
    const std::uint32_t a = 4 * 64;
    std::vector<double> linear(a, 0.0);
    DesignPrototypeFilter(linear, a, Params(1.0f), phases, 3.0f, 4 * phases);
    struct Row {
        float phase;
        std::uint32_t size;
    };
    // 0.25 grows the design to 3 a (cut to the step); 1e-6 is the tiny setting whose alignment bin
    // falls to 0.
    for (const Row& row :
         {Row{0.0f, a}, Row{0.25f, 3 * a}, Row{0.5f, PredictPrototypeLength(a, Params(0.5f), 16)},
          Row{1e-6f, PredictPrototypeLength(a, Params(1e-6f), 16)}}) {
        // The vector starts with a = 256 taps and the design may resize it, so both the returned
        // size and h.size() are checked; phase 0.25 ends at 768.
        std::vector<double> h(a, 0.0);
        const std::uint32_t size = DesignPrototypeFilter(h, a, Params(row.phase), phases, 3.0f, 4 * phases);
        EXPECT_EQ(size, row.size) << row.phase;
        EXPECT_EQ(h.size(), size);
        EXPECT_EQ(size % 16, 0u);
        for (double v : h) {
            ASSERT_TRUE(std::isfinite(v)) << row.phase;
        }
        EXPECT_NEAR(std::accumulate(h.begin(), h.end(), 0.0), static_cast<double>(phases), 1e-9) << row.phase;
        // Same pass band as the linear-phase design.
        for (double f : {0.0, 0.02, 0.05, 0.08}) {
            const double omega = 2.0 * std::numbers::pi * f;
            // The tolerance is 0.02 * 4 = 0.08 against a gain of 4 at zero frequency, or 2
            // percent.
            EXPECT_NEAR(Magnitude(h, omega), Magnitude(linear, omega), 0.02 * phases)
                << row.phase << " " << f;
        }
    }
    // Minimum phase, stored reversed: the energy sits at the end.
    std::vector<double> h(a, 0.0);
    DesignPrototypeFilter(h, a, Params(0.0f), phases, 3.0f, 4 * phases);
    double early = 0.0;
    double late = 0.0;
    for (std::uint32_t k = 0; k < a; ++k) {
        (k < a / 2 ? early : late) += h[k] * h[k];
    }
    EXPECT_GT(late, 100.0 * early);
}

TEST(ResamplerFilterDesign, PredictedLengths)
{
    EXPECT_EQ(PredictPrototypeLength(1000, Params(1.0f), 1), 1000u);
    EXPECT_EQ(PredictPrototypeLength(1000, Params(0.0f), 1), 1000u);
    EXPECT_EQ(PredictPrototypeLength(1000, Params(0.25f), 1), 3000u);
    // The step cuts the grown length down: 3000 / 64 is 46.875, so 46 * 64 = 2944.
    EXPECT_EQ(PredictPrototypeLength(1000, Params(0.25f), 64), 2944u);
}

struct DesignInputs {
    const char* name;
    std::size_t size;
    std::uint32_t length;
    FilterParams params;
    std::uint32_t phaseCount;
    float decimation;
    std::uint32_t step;
};

std::vector<double> Designed(const DesignInputs& d, std::uint32_t* size = nullptr)
{
    // A fresh zeroed vector for each call, so equal results cannot come from taps left by an
    // earlier design.
    std::vector<double> h(d.size, 0.0);
    const std::uint32_t n = DesignPrototypeFilter(h, d.length, d.params, d.phaseCount, d.decimation, d.step);
    if (size != nullptr) {
        *size = n;
    }
    return h;
}

// A base design and variants that each change one input: designs are kept for reuse, so a
// variant answered with another's taps would show here.
std::vector<DesignInputs> Variants()
{
    const FilterParams base = Params(1.0f);
    auto with = [&](auto change) {
        // Works on a copy, so one variant's change does not reach the base or another variant.
        FilterParams p = base;
        change(p);
        return p;
    };
    return {
        {"base", 2480, 2480, base, 20, 1.0f, 80},
        {"size", 2484, 2480, base, 20, 1.0f, 80},
        {"length", 2480, 2470, base, 20, 1.0f, 80},
        {"cutoff", 2480, 2480, with([](FilterParams& p) { p.cutoff = 0.97f; }), 20, 1.0f, 80},
        {"attenuation", 2480, 2480, with([](FilterParams& p) { p.attenuation = 150.0f; }), 20, 1.0f, 80},
        {"phase", 2480, 2480, with([](FilterParams& p) { p.phase = 0.5f; }), 20, 1.0f, 80},
        {"phase count", 2480, 2480, base, 21, 1.0f, 80},
        {"decimation", 2480, 2480, base, 20, 25.0f, 80},
    };
}

TEST(ResamplerFilterDesign, ARepeatedDesignIsTheSameAndEveryInputChangesIt)
{
    const std::vector<DesignInputs> variants = Variants();
    std::vector<std::vector<double>> first;
    for (const DesignInputs& d : variants) {
        std::uint32_t a = 0, b = 0;
        const std::vector<double> h = Designed(d, &a);
        EXPECT_EQ(Designed(d, &b), h) << d.name;
        EXPECT_EQ(a, b) << d.name;
        first.push_back(h);
    }
    for (std::size_t i = 1; i < variants.size(); ++i) {
        EXPECT_NE(first[i], first[0]) << variants[i].name;
    }
    // Many designs later, the earliest one is made afresh, and the same.
    for (std::uint32_t k = 0; k < 12; ++k) {
        // k moves the decimation from 1 to 12, so each filler is a different set of inputs.
        Designed({"filler", 400, 400, Params(1.0f), 4, 1.0f + k, 4});
    }
    EXPECT_EQ(Designed(variants[0]), first[0]);
}

TEST(ResamplerFilterDesignThreaded, ConcurrentDesignsAgree)
{
    const std::vector<DesignInputs> variants = Variants();
    std::vector<std::vector<double>> expected;
    for (const DesignInputs& d : variants) {
        expected.push_back(Designed(d));
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it. Each thread starts at its
        // own row, so thread 3 at i = 6 takes (6 + 3) % 8 = 1, and different designs are asked for
        // at the same time. A thread writes only its own mismatches slot, which is read after the
        // joins.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                for (std::size_t i = 0; i < variants.size(); ++i) {
                    const std::size_t k = (i + t) % variants.size();
                    mismatches[t] += Designed(variants[k]) == expected[k] ? 0 : 1;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(mismatches[t], 0) << t;
    }
}

} // namespace

} // namespace ResamplerFilterDesignTests
