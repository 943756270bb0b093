#include "XqBase/common/ZipArchive.h"
#include "XqBase/common/detail/ZipMemoryStream.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using Util::ZipArchiveReader;
using Util::ZipArchiveWriter;
using XqCore::Private::String;

namespace {

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Archives written by Python's zipfile into the folder: mixed.zip (stored and deflated
// entries, a folder entry, a backslash path, paths that differ in case), folders.zip (folder
// entries only), empty.zip (no entries) and stored.zip (one stored entry).
class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* script = R"PY(
import sys, zipfile, os
d = sys.argv[1]
big = bytes((i * 7919) % 251 for i in range(200000))
with zipfile.ZipFile(os.path.join(d, 'mixed.zip'), 'w') as z:
    z.writestr(zipfile.ZipInfo('weights/'), b'')
    z.writestr('weights/a.npy', big, compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('top.txt', b'stored text', compress_type=zipfile.ZIP_STORED)
    z.writestr('Win\\Style.json', b'{"k": 1}', compress_type=zipfile.ZIP_DEFLATED)
    z.writestr('Case/Name.bin', b'upper', compress_type=zipfile.ZIP_STORED)
    z.writestr('case/name.bin', b'lower', compress_type=zipfile.ZIP_STORED)
    z.writestr('empty.bin', b'', compress_type=zipfile.ZIP_DEFLATED)
with zipfile.ZipFile(os.path.join(d, 'folders.zip'), 'w') as z:
    z.writestr(zipfile.ZipInfo('a/'), b'')
    z.writestr(zipfile.ZipInfo('a/b/'), b'')
with zipfile.ZipFile(os.path.join(d, 'empty.zip'), 'w') as z:
    pass
with zipfile.ZipFile(os.path.join(d, 'stored.zip'), 'w') as z:
    z.writestr('data.bin', b'0123456789' * 10, compress_type=zipfile.ZIP_STORED)
sys.stdout.write(big.hex())
)PY";
        const auto r = XqTest::RunPython(script, {folder.Path()});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (std::size_t i = 0; i + 1 < r.out.size(); i += 2)
            big.push_back(static_cast<std::uint8_t>(std::stoi(r.out.substr(i, 2), nullptr, 16)));
    }
    std::unique_ptr<ZipArchiveReader> Open(const std::vector<std::uint8_t>& bytes, bool& ok)
    {
        return ZipArchiveReader::Open(static_cast<std::uint32_t>(bytes.size()), bytes.data(), ok);
    }

    XqTest::TempFolder folder;
    std::vector<std::uint8_t> big;
};

} // namespace

TEST_F(ZipTest, ListsAndReadsStoredAndDeflatedEntries)
{
    const auto archive = ReadFile(folder.Join("mixed.zip"));
    bool ok = false;
    auto reader = Open(archive, ok);
    ASSERT_TRUE(ok);
    std::vector<String> paths;
    ZipArchiveReader::ListEntryPaths(*reader, paths);
    EXPECT_EQ(paths, (std::vector<String>{"weights/a.npy", "top.txt", "Win/Style.json", "Case/Name.bin",
                                          "case/name.bin", "empty.bin"}));
    EXPECT_EQ(reader->Entries()[0].folder, String("weights/"));
    EXPECT_EQ(reader->Entries()[0].name, String("a.npy"));
    EXPECT_EQ(reader->Entries()[0].uncompressedSize, 200000u);
    EXPECT_LT(reader->Entries()[0].compressedSize, 200000u);

    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "weights/a.npy", out));
    EXPECT_EQ(out, big);
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "top.txt", out));
    EXPECT_EQ(out, Bytes("stored text"));
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "win/STYLE.json", out)); // backslash and case
    EXPECT_EQ(out, Bytes("{\"k\": 1}"));
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "empty.bin", out));
    EXPECT_TRUE(out.empty());
    // Again, out of order.
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "weights/a.npy", out));
    EXPECT_EQ(out.size(), 200000u);
    EXPECT_FALSE(ZipArchiveReader::ReadEntry(*reader, "weights/", out));
    EXPECT_FALSE(ZipArchiveReader::ReadEntry(*reader, "missing", out));
}

TEST_F(ZipTest, CollidingPathsAreReachableExactlyOrByIndex)
{
    const auto archive = ReadFile(folder.Join("mixed.zip"));
    bool ok = false;
    auto reader = Open(archive, ok);
    ASSERT_TRUE(ok);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "case/name.bin", out));
    EXPECT_EQ(out, Bytes("lower"));
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "Case/Name.bin", out));
    EXPECT_EQ(out, Bytes("upper"));
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*reader, "CASE/NAME.BIN", out)); // first in directory order
    EXPECT_EQ(out, Bytes("upper"));
    ASSERT_TRUE(ZipArchiveReader::ReadEntryAt(*reader, 4, out));
    EXPECT_EQ(out, Bytes("lower"));
    EXPECT_FALSE(ZipArchiveReader::ReadEntryAt(*reader, 6, out));
}

TEST_F(ZipTest, FolderOnlyEmptyAndDamagedArchives)
{
    bool ok = false;
    const auto folders = ReadFile(folder.Join("folders.zip"));
    auto reader = Open(folders, ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(reader->Entries().empty());
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(ZipArchiveReader::ReadEntry(*reader, "a/", out));

    const auto empty = ReadFile(folder.Join("empty.zip"));
    ok = true;
    Open(empty, ok);
    EXPECT_FALSE(ok);
    ok = true;
    ZipArchiveReader::Open(0, nullptr, ok);
    EXPECT_FALSE(ok);
    const std::vector<std::uint8_t> junk(100, 0x5A);
    ok = true;
    Open(junk, ok);
    EXPECT_FALSE(ok);

    // A flipped byte in a stored entry's data fails the CRC check.
    auto stored = ReadFile(folder.Join("stored.zip"));
    auto good = Open(stored, ok);
    ASSERT_TRUE(ok);
    ASSERT_TRUE(ZipArchiveReader::ReadEntry(*good, "data.bin", out));
    const std::size_t dataStart = 30 + std::string("data.bin").size(); // local header, no extra field
    ASSERT_EQ(stored[dataStart], '0');
    stored[dataStart + 5] ^= 0x01;
    auto damaged = Open(stored, ok);
    ASSERT_TRUE(ok);
    EXPECT_FALSE(ZipArchiveReader::ReadEntry(*damaged, "data.bin", out));
    EXPECT_EQ(out.size(), 100u);

    // A cut archive: the central directory is gone.
    std::vector<std::uint8_t> cut(stored.begin(),
                                  stored.begin() + static_cast<std::ptrdiff_t>(stored.size() / 2));
    Open(cut, ok);
    EXPECT_FALSE(ok);
}

TEST_F(ZipTest, WrittenArchivesReadBackInPython)
{
    const std::string path = folder.Join("written.zip");
    auto writer = ZipArchiveWriter::Create(String(path));
    ASSERT_TRUE(writer);
    EXPECT_TRUE(ZipArchiveWriter::AddEntry(*writer, "dir/big.bin", big.data(),
                                           static_cast<std::uint32_t>(big.size())));
    EXPECT_TRUE(ZipArchiveWriter::AddEntry(*writer, "small.txt", "hello", 5));
    EXPECT_FALSE(ZipArchiveWriter::AddEntry(*writer, "null.bin", nullptr, 3));
    EXPECT_EQ(ZipArchiveWriter::Close(*writer, "note"), 0);
    const char* script = R"PY(
import sys, zipfile
big = bytes((i * 7919) % 251 for i in range(200000))
with zipfile.ZipFile(sys.argv[1]) as z:
    assert z.testzip() is None
    assert z.namelist() == ['dir/big.bin', 'small.txt'], z.namelist()
    assert z.read('dir/big.bin') == big
    assert z.read('small.txt') == b'hello'
    assert all(i.compress_type == zipfile.ZIP_DEFLATED for i in z.infolist())
    assert z.comment == b'note', z.comment
print('ok')
)PY";
    const auto r = XqTest::RunPython(script, {path});
    EXPECT_EQ(r.out, "ok\n") << r.err;
    EXPECT_FALSE(ZipArchiveWriter::Create(String(folder.Join("no/such/folder/x.zip"))));
}

TEST(ZipMemoryStream, SeeksAndReadsStayInsideTheBytes)
{
    const std::uint8_t data[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    Util::detail::ZipMemoryStream s(10, data);
    std::uint8_t buffer[16] = {};
    EXPECT_EQ(s.Seek(10, 0), 0); // exactly the size
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.Read(buffer, 4), 0u);
    EXPECT_EQ(s.Seek(11, 0), -1); // one further
    EXPECT_EQ(s.Tell(), 10);
    EXPECT_EQ(s.Seek(3, 2), 0);
    EXPECT_EQ(s.Tell(), 7);
    EXPECT_EQ(s.Read(buffer, 16), 3u);
    EXPECT_EQ(buffer[0], 7);
    EXPECT_EQ(s.Seek(11, 2), -1);
    EXPECT_EQ(s.Seek(2, 0), 0);
    EXPECT_EQ(s.Seek(3, 1), 0);
    EXPECT_EQ(s.Tell(), 5);
    EXPECT_EQ(s.Seek(6, 1), -1);
    EXPECT_EQ(s.Seek(0, 3), -1);
    EXPECT_EQ(s.Read(buffer, 0), 0u);
    EXPECT_EQ(s.Read(buffer, 2), 2u);
    EXPECT_EQ(buffer[1], 6);
    EXPECT_FALSE(s.Failed());
}
