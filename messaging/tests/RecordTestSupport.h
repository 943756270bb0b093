#pragma once

#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Helpers of the record tests: hex forms, msgpack input built by hand, and the Python oracle.
namespace RecordTest {

// More than decoding any message of these tests takes; far less than a refused header announces
// (the limit tests check no request reaches it, with XqTest::AllocationCounter).
inline constexpr std::size_t kLargeAllocation = std::size_t(1) << 20;

inline std::string Hex(const std::vector<char>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

inline std::vector<char> FromHex(std::string_view hex)
{
    std::vector<char> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return out;
}

// A key as the records write it: fixstr header and characters.
inline std::string KeyHex(std::string_view key)
{
    std::vector<char> bytes{static_cast<char>(0xa0 + key.size())};
    bytes.insert(bytes.end(), key.begin(), key.end());
    return Hex(bytes);
}

// A float as an exact Python expression; the oracle's F() applies the records' integer rule.
inline std::string PyRaw(float v)
{
    if (std::isnan(v)) {
        return "float('nan')";
    }
    if (std::isinf(v)) {
        return v > 0 ? "float('inf')" : "float('-inf')";
    }
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "H('%a')", static_cast<double>(v));
    return buffer;
}

inline std::string Py(float v)
{
    return "F(" + PyRaw(v) + ")";
}

inline std::string PyList(const std::vector<float>& values, bool raw = false)
{
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i != 0) {
            out += ',';
        }
        out += raw ? PyRaw(values[i]) : Py(values[i]);
    }
    return out + "]";
}

inline std::string PyText(std::string_view text)
{
    std::string out = "bytes.fromhex('" + Hex(std::vector<char>(text.begin(), text.end())) + "').decode()";
    return out;
}

// One case of a golden table: our bytes, the same value as a Python expression, and the size (and
// for some, the bytes) that the format fixes.
struct Golden {
    std::string name;
    std::vector<char> ours;
    std::string python;
    std::size_t size = 0;
    std::string hex;
};

// Checks every case against python3-msgpack's packing of its expression, and that
// python3-u-msgpack reads our bytes back to the same value.
inline void CheckGoldens(const std::vector<Golden>& cases)
{
    std::string input;
    for (const Golden& g : cases) {
        input += g.python + "\t" + Hex(g.ours) + "\n";
    }
    const XqTest::PythonResult result =
        XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/record_oracle.py", {}, input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const Golden& g : cases) {
        std::string expected, reread;
        ASSERT_TRUE(lines >> expected >> reread) << g.name;
        const std::string ours = Hex(g.ours);
        EXPECT_EQ(ours, expected) << g.name;
        EXPECT_EQ(reread, ours) << g.name << ": the independent decoder reads something else";
        if (g.size != 0) {
            EXPECT_EQ(g.ours.size(), g.size) << g.name;
        }
        if (!g.hex.empty()) {
            EXPECT_EQ(ours, g.hex) << g.name;
        }
    }
}

// msgpack input written form by form, with msgpack-cxx's packer where it has the form.
class Raw {
public:
    Raw& Map(std::uint32_t n)
    {
        m_packer.pack_map(n);
        return *this;
    }
    Raw& Array(std::uint32_t n)
    {
        m_packer.pack_array(n);
        return *this;
    }
    Raw& Str(std::string_view s)
    {
        m_packer.pack_str(static_cast<std::uint32_t>(s.size()));
        m_packer.pack_str_body(s.data(), static_cast<std::uint32_t>(s.size()));
        return *this;
    }
    Raw& Bin(const void* data, std::size_t size)
    {
        m_packer.pack_bin(static_cast<std::uint32_t>(size));
        m_packer.pack_bin_body(static_cast<const char*>(data), static_cast<std::uint32_t>(size));
        return *this;
    }
    Raw& Bin(std::vector<float> samples) { return Bin(samples.data(), samples.size() * sizeof(float)); }
    Raw& U(std::uint64_t v)
    {
        m_packer.pack_uint64(v);
        return *this;
    }
    Raw& I(std::int64_t v)
    {
        m_packer.pack_int64(v);
        return *this;
    }
    // Forced float 32 and float 64 forms (msgpack-cxx would write whole numbers as integers).
    Raw& F32(float v)
    {
        const auto bits = std::bit_cast<std::uint32_t>(v);
        Byte(0xca);
        for (int s = 24; s >= 0; s -= 8) {
            Byte(static_cast<std::uint8_t>(bits >> s));
        }
        return *this;
    }
    Raw& F64(double v)
    {
        const auto bits = std::bit_cast<std::uint64_t>(v);
        Byte(0xcb);
        for (int s = 56; s >= 0; s -= 8) {
            Byte(static_cast<std::uint8_t>(bits >> s));
        }
        return *this;
    }
    Raw& Nil()
    {
        m_packer.pack_nil();
        return *this;
    }
    Raw& Bool(bool v)
    {
        v ? m_packer.pack_true() : m_packer.pack_false();
        return *this;
    }
    Raw& Hex(std::string_view hex)
    {
        for (char c : FromHex(hex)) {
            m_buffer.write(&c, 1);
        }
        return *this;
    }
    Raw& Bytes(const std::vector<char>& bytes)
    {
        m_buffer.write(bytes.data(), bytes.size());
        return *this;
    }
    std::vector<char> Get() const { return std::vector<char>(m_buffer.data(), m_buffer.data() + m_buffer.size()); }

private:
    void Byte(std::uint8_t b)
    {
        const char c = static_cast<char>(b);
        m_buffer.write(&c, 1);
    }

    msgpack::sbuffer m_buffer;
    msgpack::packer<msgpack::sbuffer> m_packer{m_buffer};
};

} // namespace RecordTest
