#pragma once

#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace CanvasTest {

using Words = std::vector<std::uint32_t>;

// Runs a Python oracle of this folder's tests with `input` on stdin and returns the 32-bit
// words it printed.
inline Words RunWordOracle(const std::string& script, const std::vector<std::string>& args, const std::string& input)
{
    const XqTest::PythonResult r = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/" + script, args, input);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    Words out;
    std::istringstream values(r.out);
    std::uint64_t v;
    while (values >> v)
        out.push_back(static_cast<std::uint32_t>(v));
    return out;
}

inline std::string WordLine(const Words& words)
{
    std::ostringstream line;
    for (auto v : words)
        line << v << ' ';
    line << '\n';
    return line.str();
}

} // namespace CanvasTest
