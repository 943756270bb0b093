/*
 * Tests the packer from both ends: archive bytes go to a Python script that walks the directory by
 * itself, and the collector runs on a real temporary folder. The script asserts order, block
 * positions, total length and zero fill; a failed assert gives Python a nonzero exit status, which
 * the test checks before it compares the printed entries.
 */
#include "tools/respack/ResourcePacker.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// An independent reader of the archive: checks the shipped conventions and prints path=bytes.
const char* kCheck = R"PY(
import sys, struct
blob = sys.stdin.buffer.read()
pos, entries = 0, []
while blob[pos] != 0:
    nul = blob.index(b'\0', pos)
    off, size = struct.unpack_from('<II', blob, nul + 1)
    entries.append((blob[pos:nul], off, size))
    pos = nul + 9
paths = [e[0] for e in entries]
assert paths == sorted(paths), 'not sorted'
expect = (pos + 1 + 31) // 32 * 32
for p, off, size in entries:
    assert off % 32 == 0 and off == expect, ('misplaced', p, off, expect)
    assert size > 0
    expect = (off + size + 31) // 32 * 32
assert len(blob) == expect and len(blob) % 32 == 0, 'bad length'
# every byte that is neither directory nor data is zero
used = bytearray(len(blob))
for i in range(pos + 1): used[i] = 1
for p, off, size in entries:
    for i in range(off, off + size): used[i] = 1
assert all(b == 0 for i, b in enumerate(blob) if not used[i]), 'padding not zero'
for p, off, size in entries:
    print(p.decode(), blob[off:off + size].hex())
)PY";

TEST(ResourcePacker, WritesSortedAlignedZeroPaddedArchive)
{
    // Uppercase sorts first in byte order, so the directory order is B/a.bin, a, b/z.txt. It takes
    // 1 + 16 + 10 + 16 = 43 bytes, which puts the first block at 64; its 33 bytes end at 97 and
    // push the next block to 128, and the last sits at 160 in a 192-byte archive.
    std::vector<XqTools::PackEntry> entries = {
        {"b/z.txt", {1, 2, 3}},
        {"B/a.bin", std::vector<std::uint8_t>(33, 7)},
        {"a", {9}},
    };
    std::vector<std::uint8_t> out;
    std::string error;
    ASSERT_TRUE(XqTools::PackArchive(entries, out, error)) << error;
    auto result = XqTest::RunPython(kCheck, {}, std::string(out.begin(), out.end()));
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::string hex;
    for (int i = 0; i < 33; ++i)
        hex += "07";
    EXPECT_EQ(result.out, "B/a.bin " + hex + "\na 09\nb/z.txt 010203\n");
}

TEST(ResourcePacker, RefusesDuplicateAndInvalidPaths)
{
    std::vector<std::uint8_t> out;
    std::string error;
    // Each inner list breaks one rule: a repeated path, an empty one, a leading slash, a
    // backslash.
    for (const auto& bad : std::vector<std::vector<XqTools::PackEntry>>{
             {{"x", {1}}, {"x", {2}}}, {{"", {1}}}, {{"/abs", {1}}}, {{"a\\b", {1}}}}) {
        EXPECT_FALSE(XqTools::PackArchive(bad, out, error));
    }
    // An empty archive is the terminator padded to 32 bytes.
    ASSERT_TRUE(XqTools::PackArchive({}, out, error));
    EXPECT_EQ(out, std::vector<std::uint8_t>(32, 0));
}

TEST(ResourcePacker, CollectsFolderSkippingHiddenEmptyAndExcluded)
{
    XqTest::TempFolder folder;
    std::filesystem::create_directories(folder.Join("DSP/sub"));
    std::filesystem::create_directories(folder.Join(".git"));
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder.Join(name)) << text;
    };
    write("DSP/sub/x.txt", "x");
    write("DSP/y.txt", "yy");
    write("CMakeLists.txt", "ignored");
    // The name config has no leading dot, so it stays out only if the collector does not descend
    // into .git.
    write(".git/config", "ignored");
    write("empty.txt", "");
    std::vector<XqTools::PackEntry> entries;
    std::string error;
    ASSERT_TRUE(XqTools::CollectFolder(folder.Path(), {"CMakeLists.txt"}, entries, error)) << error;
    std::vector<std::string> paths;
    for (const auto& e : entries)
        paths.push_back(e.path);
    // Directory iteration order is unspecified, so the paths are sorted before comparing.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{"DSP/sub/x.txt", "DSP/y.txt"}));
}

} // namespace
