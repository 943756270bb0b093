#pragma once

#include "XqBase/Util/Uuid.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Python expressions of message contents, and the run of the msgpack oracle over a table of them.
namespace RemoteValueTest {

inline std::string Hex(std::span<const char> bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
inline std::string Hex(std::span<const std::uint8_t> bytes)
{
    return Hex(std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}
inline std::string Hex(std::string_view text)
{
    return Hex(std::span(text.data(), text.size()));
}

inline std::string PyBin(std::span<const char> bytes)
{
    return "B('" + Hex(bytes) + "')";
}
inline std::string PyUuid(const Util::Uuid& uuid)
{
    return PyBin(std::span(reinterpret_cast<const char*>(uuid.data), uuid.size()));
}
inline std::string PyStr(std::string_view text)
{
    return "B('" + Hex(text) + "').decode()";
}
// A map as python3-msgpack reads it with object_pairs_hook=list: its (key, value) pairs in order.
inline std::string PyPairs(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string out = "[";
    for (const auto& [key, value] : pairs)
        out += "('" + key + "'," + value + "),";
    return out + "]";
}

struct OracleCase {
    std::string name;
    std::string python; // empty: the payload must be empty
    std::vector<std::uint8_t> bytes;
};

// Every case decoded by python3-msgpack must equal its expression.
inline void CheckWithOracle(const std::vector<OracleCase>& cases)
{
    std::string input;
    for (const OracleCase& c : cases)
        input += c.python + "\t" + Hex(std::span<const std::uint8_t>(c.bytes)) + "\n";
    const XqTest::PythonResult result =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/rkvc_oracle.py", {}, input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const OracleCase& c : cases) {
        std::string verdict;
        ASSERT_TRUE(std::getline(lines, verdict)) << c.name;
        EXPECT_EQ(verdict, "ok") << c.name << ": expected " << c.python;
    }
}

} // namespace RemoteValueTest
