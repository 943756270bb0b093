#pragma once

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace MeterTest {

// numpy's model of the smoothed linear spectrum at 48 kHz after one frame of N samples, Hann
// windowed, as amplitudes per bin (N / 2 + 1 of them).
inline std::vector<double> NumpySpectrum(const std::vector<float>& frame)
{
    std::ostringstream in;
    in.precision(9);
    for (const float v : frame)
        in << v << ' ';
    in << '\n';
    const XqTest::PythonResult r = XqTest::RunPythonFile(
        std::string(XqTest::SourceDir()) + "/dsp/meters/tests/spectrum_oracle.py",
        {"hann", std::to_string(frame.size()), "48000", "infinite", "60", "linear"}, in.str());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    std::vector<double> s;
    for (double v = 0; out >> v;)
        s.push_back(v);
    return s;
}

} // namespace MeterTest
