#pragma once

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace GlassStyleTest {

// `count` random float32 values m * 10^e, m uniform in (-1, 1), e uniform in [lowest, highest].
inline std::vector<float> RandomMagnitudes(std::mt19937& rng, int count, int lowest, int highest)
{
    std::vector<float> values;
    for (int i = 0; i < count; ++i)
        values.push_back(std::uniform_real_distribution<float>(-1, 1)(rng) *
                         std::pow(10.0f, static_cast<float>(std::uniform_int_distribution<int>(lowest, highest)(rng))));
    return values;
}

// Runs `body` (Python, indented by four blanks, with `v` the exact float32 value as a Python float)
// once per value and returns each value's printed line; empty on a Python failure (reported).
inline std::vector<std::string> PythonLinesPerFloat(const std::vector<float>& values, const std::string& body)
{
    std::string input;
    for (const float v : values)
        input += std::to_string(std::bit_cast<std::uint32_t>(v)) + "\n";
    const XqTest::PythonResult python = XqTest::RunPython("import sys, numpy as np\n"
                                                          "for l in sys.stdin.read().split():\n"
                                                          "    v = float(np.array([int(l)], dtype=np.uint32)"
                                                          ".view(np.float32)[0])\n" +
                                                              body,
                                                          {}, input);
    EXPECT_EQ(python.exitCode, 0) << python.err;
    std::vector<std::string> lines;
    std::istringstream out(python.out);
    for (std::string line; std::getline(out, line);)
        lines.push_back(line);
    EXPECT_EQ(lines.size(), python.exitCode == 0 ? values.size() : lines.size());
    if (lines.size() != values.size())
        lines.clear();
    return lines;
}

} // namespace GlassStyleTest
