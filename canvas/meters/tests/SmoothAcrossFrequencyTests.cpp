/*
 * Checks the smoothing of a spectrum along its bins, where each bin has its own coefficient and
 * one pass upwards is followed by one downwards. The first test sends every case to a Python
 * script that applies the same rules in single precision, then compares the results bit by bit.
 * The second tests the coefficient formula and its limits with values that can be worked out by
 * hand.
 */
#include "canvas/meters/SmoothAcrossFrequency.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace SmoothAcrossFrequencyTest {

using UI::DifferenceSmoothingParams;

// The rules again in single precision with numpy, log2f and powf taken from the C library.
const char* kOracle = R"(
import sys, math, ctypes, numpy as np
libm = ctypes.CDLL('libm.so.6')
libm.log2f.restype = ctypes.c_float; libm.log2f.argtypes = [ctypes.c_float]
libm.powf.restype = ctypes.c_float; libm.powf.argtypes = [ctypes.c_float, ctypes.c_float]
f = np.float32
def pw(a, b):
    try: return math.pow(a, b)
    except OverflowError: return math.inf
for line in sys.stdin.read().splitlines():
    v = line.split()
    length, slope = f(float(v[1])), f(float(v[2])); y = [f(float(x)) for x in v[3:]]; n = len(y)
    R = n // 4; L = math.log2(R) if R > 0 else -math.inf
    P = f(libm.powf(2.0, float(slope)))
    c = []
    for i in range(n):
        x = f(i)
        if x == 0: c.append(f(1)); continue
        e = f(libm.log2f(float(x)))
        t = pw(float(P), float(e) - L)
        tau = f(float(e * length) * t) if not (math.isinf(t) and float(e * length) == 0) else f(math.nan)
        c.append(f(1.0 - math.exp(-1.0 / float(tau))) if tau > 0 else f(1))
    with np.errstate(all='ignore'):
        if n >= 2:
            for i in range(1, n): y[i] = f(f(y[i] - y[i - 1]) * c[i]) + y[i - 1]
            for i in range(n - 2, -1, -1): y[i] = f(f(y[i] - y[i + 1]) * c[i]) + y[i + 1]
    print('L', ' '.join('%d' % np.array([x], dtype=np.float32).view(np.uint32)[0] for x in y))
)";

TEST(SmoothAcrossFrequency, MatchesASinglePrecisionLoopBitForBit)
{
    // A fixed seed gives the same spectra on each run, so a failing case can be repeated.
    std::mt19937 random(3);
    std::uniform_real_distribution<float> level(-8.0f, 2.0f);
    struct Case {
        std::size_t bins;
        DifferenceSmoothingParams params;
        std::vector<float> spectrum;
    };
    std::vector<Case> cases;
    // The sizes cover the special cases: below two bins neither pass runs, below four the
    // reference bins / 4 is 0 and its logarithm minus infinity, 4 and 7 both give reference 1, and
    // 4096 gives 1024.
    for (const std::size_t bins : {0u, 1u, 3u, 4u, 7u, 4096u}) {
        for (const float length : {1.0f, 0.0f, NAN, -1.0f, 2.5f}) {
            for (const float slope : {0.0f, 1.0f, -1.0f}) {
                std::vector<float> spectrum(bins);
                for (float& v : spectrum)
                    v = std::pow(10.0f, level(random)); // linear magnitudes over a wide range
                cases.push_back({bins, {length, slope}, spectrum});
            }
        }
    }
    std::string input;
    for (const Case& c : cases) {
        // Nine significant digits bring a float back exactly, so both sides start from the same
        // bits.
        input += fmt::format("L {:.9g} {:.9g}", c.params.length, c.params.slope);
        for (const float v : c.spectrum)
            input += fmt::format(" {:.9g}", v);
        input += "\n";
    }
    const XqTest::PythonResult r = XqTest::RunPython(kOracle, {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> lines = XqTest::OutputLines(r.out);
    // The script answers one line per case in input order, even for zero bins, so line n belongs
    // to case n.
    ASSERT_EQ(lines.size(), cases.size());
    int changed = 0;
    for (std::size_t n = 0; n < cases.size(); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(fmt::format("{} bins, length {}, slope {}", c.bins, c.params.length, c.params.slope));
        const std::vector<float> got = UI::SmoothAcrossFrequency(c.params, c.spectrum);
        ASSERT_EQ(got.size(), c.bins);
        std::istringstream in(lines[n]);
        std::string word;
        in >> word;
        for (std::size_t i = 0; i < c.bins; ++i) {
            std::uint32_t want = 0;
            in >> want;
            // Comparing bits admits no rounding difference and also tells 0 from -0.
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]), want) << i;
        }
        changed += got != c.spectrum;
    }
    // Guards against a comparison that passes because nothing was smoothed: more than 10 of the 90
    // cases must differ from their input.
    EXPECT_GT(changed, 10);
}

TEST(SmoothAcrossFrequency, CoefficientsFollowTheWidthRule)
{
    // Slope 0 at the default length: width log2(i), so bin 1024 has 1 - exp(-1/10).
    const UI::DifferenceSmoothingCoefficient defaults{1.0f, 1.0f, std::log2(1024.0)};
    EXPECT_NEAR(defaults(1024), 0.0952, 1e-4);
    EXPECT_EQ(defaults(1024), static_cast<float>(1.0 - std::exp(-0.1)));
    EXPECT_EQ(defaults(0), 1.0f);
    // log2(1) is 0, so the width is 0. A width that is not above zero, NaN included, gives
    // coefficient 1, which keeps the bin's own value.
    EXPECT_EQ(defaults(1), 1.0f);
    EXPECT_EQ((UI::DifferenceSmoothingCoefficient{-1.0f, 1.0f, 0.0})(100), 1.0f);
    EXPECT_EQ((UI::DifferenceSmoothingCoefficient{NAN, 1.0f, 0.0})(100), 1.0f);
    // Fewer than four bins: the reference is minus infinity, a positive slope widens bin 2 for ever.
    const UI::DifferenceSmoothingCoefficient few{1.0f, 2.0f, -INFINITY};
    // 2 to the power of plus infinity makes the width infinite, and 1 - exp(-0) is 0. With base
    // 0.5 the power is 0, the width is 0 and the coefficient 1.
    EXPECT_EQ(few(2), 0.0f);
    EXPECT_EQ((UI::DifferenceSmoothingCoefficient{1.0f, 0.5f, -INFINITY})(2), 1.0f);
    const std::vector<float> three = UI::SmoothAcrossFrequency({1.0f, 1.0f}, {1.0f, 5.0f, 9.0f});
    // The coefficients are 1, 1 and 0. Upwards, bin 2 becomes (9 - 5) x 0 + 5 = 5; downwards, bins
    // 1 and 0 keep 5 and 1.
    EXPECT_EQ(three, (std::vector<float>{1.0f, 5.0f, 5.0f}));

    EXPECT_TRUE(UI::MakeDifferenceSmoothingCoefficients({1, 0}, defaults).empty());
    const std::vector<float> list = UI::MakeDifferenceSmoothingCoefficients({0, 3}, defaults);
    // Both ends of the range count, so 0 to 3 makes four entries, while a first bin above the last
    // makes none.
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.capacity(), 4u);
    EXPECT_EQ(list[2], defaults(2));
    // At the largest index, a 32-bit counter that runs while it is not above the last bin would
    // wrap to 0 and never stop.
    EXPECT_EQ(UI::MakeDifferenceSmoothingCoefficients({UINT32_MAX, UINT32_MAX}, defaults).size(), 1u);
}

} // namespace SmoothAcrossFrequencyTest
