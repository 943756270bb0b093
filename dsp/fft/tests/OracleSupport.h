/*
 * Helpers shared by the FFT tests: seeded input signals, number lines for the Python scripts, and
 * wrappers that run a script and parse what it prints. FftConvolve builds on them to supply the
 * reference for the FIR and convolution tests.
 */
#pragma once

#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace FftTest {

inline std::string Lines(const std::vector<std::vector<double>>& arrays)
{
    return XqTest::NumberLines(arrays);
}

// Runs the script (which reads stdin lines, prints one line of numbers) and parses its output.
inline std::vector<double> Oracle(const std::string& script, const std::string& input)
{
    return XqTest::RunNumberOracle(script, input);
}

// Scripts begin with this text and then use np, the input arrays L and the printing function out.
inline const char* kPrelude = XqTest::kNumpyPrelude;

// The same seed gives the same samples, so two tests or two channels differ only if their seeds
// do.
inline std::vector<float> Noise(std::size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
    std::vector<float> v(n);
    for (auto& x : v) {
        x = dist(rng);
    }
    return v;
}

inline std::vector<double> ToDouble(const float* p, std::size_t n)
{
    return std::vector<double>(p, p + n);
}

} // namespace FftTest

namespace FftTest {

// One output line per result.
inline std::vector<std::vector<double>> OracleLines(const std::string& script, const std::string& input)
{
    return XqTest::RunNumberOracleLines(script, input);
}

// scipy.signal.fftconvolve(x, h)[:len(x)] for each pair: the zero-delay convolution.
inline std::vector<std::vector<double>>
FftConvolve(const std::vector<std::pair<std::vector<float>, std::vector<float>>>& pairs)
{
    // Signals and responses alternate, so the script takes them in steps of two. The full result
    // of 500 samples and 17 taps has 516 values and is cut to 500.
    std::vector<std::vector<double>> arrays;
    for (const auto& [x, h] : pairs) {
        arrays.emplace_back(x.begin(), x.end());
        arrays.emplace_back(h.begin(), h.end());
    }
    const std::string script = std::string(kPrelude) + "from scipy.signal import fftconvolve\n"
                                                       "for i in range(0, len(L), 2):\n"
                                                       "    out(fftconvolve(L[i], L[i + 1])[:len(L[i])])\n";
    return OracleLines(script, Lines(arrays));
}

// Gives 0 for an empty vector. A NaN is skipped, because std::max keeps its first argument when
// the comparison fails.
inline double MaxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v) {
        m = std::max(m, std::abs(x));
    }
    return m;
}

} // namespace FftTest
