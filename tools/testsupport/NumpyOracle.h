#pragma once

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace XqTest {

// Arrays as text for a numpy oracle's stdin: one line of space-separated values per array,
// with enough digits to round-trip doubles.
inline std::string NumberLines(const std::vector<std::vector<double>>& arrays)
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

// Prelude for oracle scripts: L holds one numpy array per input line; out() prints one line.
inline constexpr const char* kNumpyPrelude =
    "import sys, numpy as np\n"
    "L = [np.array([float(x) for x in l.split()]) for l in sys.stdin.read().splitlines()]\n"
    "def out(a):\n"
    "    print(' '.join(repr(float(x)) for x in np.ravel(a)))\n";

// Prelude addition for colour ramps: ramp_error(v, t, stops) is the largest difference between
// the red, green and blue of the 0xAARRGGBB values v and the colour stops (rows of red, green,
// blue) spread evenly over the positions t (0..1) and interpolated linearly.
inline constexpr const char* kRampOracle =
    "def ramp_error(v, t, stops):\n"
    "    v = np.asarray(v).astype(np.uint32)\n"
    "    got = np.stack([(v >> 16) & 255, (v >> 8) & 255, v & 255], axis=1).astype(float)\n"
    "    stops = np.asarray(stops, float)\n"
    "    at = np.linspace(0, 1, len(stops))\n"
    "    want = np.stack([np.interp(t, at, stops[:, k]) for k in range(3)], axis=1)\n"
    "    return np.abs(got - want).max()\n";

// Runs the script (with args as its command-line arguments) and returns every number it printed,
// one line after another.
inline std::vector<double> RunNumberOracle(const std::string& script, const std::string& input,
                                           const std::vector<std::string>& args = {})
{
    const PythonResult result = RunPython(script, args, input);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<double> values;
    std::istringstream in(result.out);
    double v;
    while (in >> v) {
        values.push_back(v);
    }
    return values;
}

// Runs the script and returns the numbers of each printed line separately.
inline std::vector<std::vector<double>> RunNumberOracleLines(const std::string& script, const std::string& input)
{
    const PythonResult result = RunPython(script, {}, input);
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

} // namespace XqTest
