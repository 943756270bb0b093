/*
 * Checks the stdio-like file wrapper: how flags become a mode text, and how reads, writes, appends
 * and size changes move the size and position. Files are prepared and inspected through separate
 * streams, so a wrapper has to be closed or out of scope before its file is compared on disk.
 */
#include "audio/clip/File.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Neuron::File;

// A file that can't be opened gives an empty string, the same as an empty file.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary that dies at the end of the statement, so the bytes are on file
    // before the function returns. Old content is replaced.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ClipFile, ModeTextsFollowTheFlags)
{
    struct Case {
        std::uint32_t mode;
        const char* text;
    };
    // Append changes the text only together with reading: write with append stays "wb", while
    // read-write gives "a+b". Truncate wins over append and gives "w+b".
    const Case cases[] = {
        {0, "rb"},
        {Neuron::kFileRead, "rb"},
        {Neuron::kFileWrite, "wb"},
        {Neuron::kFileWrite | Neuron::kFileTruncate, "wb"},
        {Neuron::kFileWrite | Neuron::kFileAppend, "wb"},
        {Neuron::kFileRead | Neuron::kFileWrite, "r+b"},
        {Neuron::kFileReadWrite, "r+b"},
        {Neuron::kFileReadWrite | Neuron::kFileAppend, "a+b"},
        {Neuron::kFileReadWrite | Neuron::kFileAppend | Neuron::kFileTruncate, "w+b"},
        {Neuron::kFileRead | Neuron::kFileText, "rt"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(File::ModeText(c.mode), c.text) << c.mode;
}

// The mode text for read-write is "r+b", with which plain fopen fails on a missing file, so the
// creation expected here has to come from File itself.
TEST(ClipFile, ReadWriteCreatesMissingFilesAndKeepsExistingOnes)
{
    XqTest::TempFolder folder;
    bool ok = false;
    {
        File created(FilePath(folder.Join("new").c_str()), &ok, Neuron::kFileReadWrite, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(created.GetSize(), 0u);
        EXPECT_EQ(created.GetPosition(), 0u);
    }
    Write(folder.Join("old"), "0123456789");
    {
        File kept(FilePath(folder.Join("old").c_str()), &ok, Neuron::kFileReadWrite, nullptr);
        ASSERT_TRUE(ok);
        EXPECT_EQ(kept.GetSize(), 10u);
        char b[4] = {};
        // Three bytes from offset 2. The buffer has four zeroed bytes, so the text stays
        // terminated.
        ASSERT_TRUE(kept.Read(3, b, 2u, nullptr));
        EXPECT_STREQ(b, "234");
        // Reads and writes alternate on one stream.
        const std::uint8_t x[2] = {'x', 'y'};
        // C streams need a seek or flush between a write and the read that follows, so File has to
        // reposition for each transfer.
        ASSERT_TRUE(kept.WriteAt(x, 0, nullptr));
        ASSERT_TRUE(kept.Read(2, b, 8u, nullptr));
        EXPECT_EQ(std::string(b, 2), "89");
    }
    // Read after the braces have closed the file, so buffered writes have arrived.
    EXPECT_EQ(Slurp(folder.Join("old")), "xy23456789");

    int error = 0;
    File missing(FilePath(folder.Join("absent").c_str()), &ok, Neuron::kFileRead, &error);
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, ENOENT);
    // A file that failed to open must refuse reads; error serves merely as a one-byte destination.
    EXPECT_FALSE(missing.Read(1, &error, std::nullopt, nullptr));
}

TEST(ClipFile, TransfersKeepSizeAndPosition)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("f");
    Write(path, std::string(100, 'a'));
    bool ok = false;
    File file(FilePath(path.c_str()), &ok, Neuron::kFileReadWrite, nullptr);
    ASSERT_TRUE(ok);

    std::uint64_t offset = 0;
    ASSERT_TRUE(file.AppendAt(4, "bcde", &offset, nullptr));
    // The reported offset is the old end, where the new bytes begin.
    EXPECT_EQ(offset, 100u);
    EXPECT_EQ(file.GetSize(), 104u);
    EXPECT_EQ(file.GetPosition(), 104u);

    std::vector<std::uint8_t> ten(10);
    // A short read returns false but still delivers what it found, here "abcde", and leaves the
    // position after it.
    EXPECT_FALSE(file.Read(ten, 99u, nullptr)); // 5 bytes are left
    EXPECT_EQ(file.GetPosition(), 104u);
    EXPECT_EQ(ten[1], 'b');

    // Reserve grows the file by 50 bytes from the old end: 104 + 50 = 154.
    ASSERT_TRUE(file.Reserve(50, &offset));
    EXPECT_EQ(offset, 104u);
    EXPECT_EQ(file.GetSize(), 154u);
    // After shrinking, the next append must start at the new end, 20, and not at an end remembered
    // from before.
    ASSERT_TRUE(file.SetSize(20));
    ASSERT_TRUE(file.AppendAt(2, "zz", &offset, nullptr));
    EXPECT_EQ(offset, 20u);
    ASSERT_TRUE(file.Close());
    EXPECT_EQ(Slurp(path), std::string(20, 'a') + "zz");
    EXPECT_FALSE(file.SetSize(1));
    EXPECT_FALSE(file.Reserve(1, &offset));
}

TEST(ClipFile, AppendModeRefusesPositionedWrites)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("f");
    Write(path, "abc");
    bool ok = false;
    File file(FilePath(path.c_str()), &ok, Neuron::kFileReadWrite | Neuron::kFileAppend, nullptr);
    ASSERT_TRUE(ok);
    const std::uint8_t x[1] = {'x'};
    // In append mode stdio puts every write at the end, so a write meant for offset 0 would land
    // elsewhere; it is refused instead.
    EXPECT_FALSE(file.WriteAt(x, 0, nullptr));
    // The seek to 0 must not matter to Append: "d" still goes after "abc", which puts the position
    // at 4.
    ASSERT_TRUE(file.Seek(0));
    ASSERT_TRUE(file.Append(1, "d", nullptr));
    EXPECT_EQ(file.GetPosition(), 4u);
    file.Close();
    EXPECT_EQ(Slurp(path), "abcd");
    EXPECT_TRUE(File::Exists(FilePath(path.c_str())));
    EXPECT_TRUE(File::Remove(FilePath(path.c_str())));
    EXPECT_FALSE(File::Exists(FilePath(path.c_str())));
}

} // namespace
