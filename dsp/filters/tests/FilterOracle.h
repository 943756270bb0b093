/*
 * Supplies the filter tests with reference numbers: a short Python script runs on rows of doubles,
 * and the numbers it prints come back as one flat vector.
 */
#pragma once

#include "tools/testsupport/NumpyOracle.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace FilterTest {

inline std::string Lines(const std::vector<std::vector<double>>& arrays)
{
    return XqTest::NumberLines(arrays);
}

// The script reads L (one numpy array per input line) and prints numbers with out().
inline std::vector<double> Oracle(const std::string& script, const std::vector<std::vector<double>>& input)
{
    // The imports follow the prelude, so a script can use sg and sp without importing them itself.
    return XqTest::RunNumberOracle(std::string(XqTest::kNumpyPrelude) +
                                       "import scipy.signal as sg, scipy.special as sp\n" + script,
                                   XqTest::NumberLines(input));
}

// A fixed seed repeats the same values from run to run; another standard library may map the
// generator's output to different doubles.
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
