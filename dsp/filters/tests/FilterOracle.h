#pragma once

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace FilterTest {

// Arrays as lines of numbers on the oracle's stdin.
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

// The script reads L (one numpy array per input line) and prints numbers with out().
inline std::vector<double> Oracle(const std::string& script, const std::vector<std::vector<double>>& input)
{
    static const char* kPrelude =
        "import sys, numpy as np, scipy.signal as sg, scipy.special as sp\n"
        "L = [np.array([float(x) for x in l.split()]) for l in sys.stdin.read().splitlines()]\n"
        "def out(a):\n"
        "    print(' '.join(repr(float(x)) for x in np.ravel(a)))\n";
    const XqTest::PythonResult result = XqTest::RunPython(std::string(kPrelude) + script, {}, Lines(input));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<double> values;
    std::istringstream in(result.out);
    double v;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

inline std::vector<double> Noise(std::size_t n, unsigned seed, double amplitude = 1.0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> dist(-amplitude, amplitude);
    std::vector<double> v(n);
    for (auto& x : v) {
        x = dist(rng);
    }
    return v;
}

} // namespace FilterTest
