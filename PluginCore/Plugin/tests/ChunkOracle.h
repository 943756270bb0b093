#pragma once

#include "tools/testsupport/Python.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace PluginTest {

// Python reads the chunk on its own (a little-endian length of the text, then the zlib stream of
// that text) and runs `checks` over the parsed typed JSON, bound to `tree`.
inline void ExpectChunkTree(const std::vector<std::uint8_t>& chunk, const std::string& checks)
{
    ASSERT_GT(chunk.size(), 6u);
    EXPECT_EQ(chunk[4], 0x78);
    EXPECT_EQ(chunk[5], 0x9C);
    const auto result = XqTest::RunPython(R"(
import sys, struct, zlib, json
data = bytes.fromhex(sys.stdin.read().strip())
n, = struct.unpack_from('<I', data, 0)
text = zlib.decompress(data[4:])
assert len(text) == n, (len(text), n)
tree = json.loads(text.decode('utf-8'))
)" + checks + "print('ok')\n",
                                          {}, Hex(chunk));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "ok\n");
}

} // namespace PluginTest
