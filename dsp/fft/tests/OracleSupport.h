#pragma once

#include "tools/testsupport/Python.h"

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

// Floats as text lines on stdin: each array one line of space-separated values.
inline std::string Lines(const std::vector<std::vector<double>>& arrays)
{
    std::ostringstream out;
    out.precision(17);
    for (const auto& a : arrays) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            out << (i ? " " : "") << a[i];
        }
        out << "\n";
    }
    return out.str();
}

// Runs the script (which reads stdin lines, prints one line of numbers) and parses its output.
inline std::vector<double> Oracle(const std::string& script, const std::string& input)
{
    const XqTest::PythonResult result = XqTest::RunPython(script, {}, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<double> values;
    std::istringstream in(result.out);
    double v;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

inline const char* kPrelude =
    "import sys, numpy as np\n"
    "L = [np.array([float(x) for x in l.split()]) for l in sys.stdin.read().splitlines()]\n"
    "def out(a):\n"
    "    print(' '.join(repr(float(x)) for x in np.ravel(a)))\n";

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
    const XqTest::PythonResult result = XqTest::RunPython(script, {}, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::vector<double>> lines;
    std::istringstream in(result.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream values(line);
        std::vector<double> v;
        double x;
        while (values >> x) {
            v.push_back(x);
        }
        lines.push_back(std::move(v));
    }
    return lines;
}

// scipy.signal.fftconvolve(x, h)[:len(x)] for each pair: the zero-delay convolution.
inline std::vector<std::vector<double>>
FftConvolve(const std::vector<std::pair<std::vector<float>, std::vector<float>>>& pairs)
{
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

inline double MaxAbs(const std::vector<double>& v)
{
    double m = 0.0;
    for (double x : v) {
        m = std::max(m, std::abs(x));
    }
    return m;
}

} // namespace FftTest
