/*
 * Checks a binary stream that writes typed values to a file and reads them back, in either byte
 * order. One test writes values of many types, compares the raw bytes with what Python's struct
 * module packs, then reads the file again under the same order. The other provokes failures and
 * compares the exception text that StreamError collects. The format holds no type tags, so reading
 * has to repeat the sequence of writing.
 */
#include "XqBase/Util/FileStream.h"

#include "XqBase/Util/FilePath.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>

namespace {

using XqCore::Private::String;

std::string FileBytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs f and returns the message of the stream exception it throws. A missing throw comes back as
// the text "no exception", so it shows up as an ordinary mismatch in the caller's comparison.
std::string StreamError(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Util::Exception::DataStreamIO& e) {
        EXPECT_EQ(e.GetSourceFile().StdString(), "XqBase/Util/FileStream");
        return e.GetMessage().StdString();
    }
    return "no exception";
}

TEST(FileStream, WritesTheEncodingPythonStructExpects)
{
    XqTest::TempFolder folder;
    for (int32_t order : {1, 2}) {
        const std::string path = folder.Join("values" + std::to_string(order) + ".dat");
        {
            // The inner block ends the writer's life before the path is opened again for the
            // comparison. The mode is 4 for the streams written here and 2 for those read.
            Util::FileStream out(FilePath(String(path)), 4);
            out.SetByteOrder(order);
            // long and unsigned long take 4 bytes in the file, whatever their size in memory. A
            // String goes out as a 4-byte length and then its bytes: "héllo" is 6 bytes in UTF-8,
            // so it needs 10.
            out << 4u << -2 << 1.5 << -0.25f << static_cast<short>(-300) << static_cast<unsigned short>(65000)
                << static_cast<long long>(-5000000000LL) << static_cast<unsigned long long>(1ULL << 63)
                << static_cast<long>(-7) << static_cast<unsigned long>(9) << 'x'
                << static_cast<signed char>(-1) << static_cast<unsigned char>(200) << true << String("héllo");
            // Neither raw form adds a length. The total is 52 bytes of plain values, 10 for the
            // string and 4 raw ones, hence 66.
            out.WriteBytes(2, "zz");
            out << std::vector<char>{'a', 'b'};
            EXPECT_EQ(out.Tell(), 66u);
        }
        // The "<" or ">" prefix makes struct use fixed sizes without padding, so the packed bytes
        // do not depend on the machine's own alignment.
        const char* script = R"(
import struct, sys
o = sys.argv[1]
sys.stdout.write((struct.pack(o + 'Iidfh', 4, -2, 1.5, -0.25, -300) + struct.pack(o + 'HqQiI', 65000, -5000000000, 1 << 63, -7, 9)
    + b'x' + struct.pack('bB?', -1, 200, True) + struct.pack(o + 'I', 6) + 'héllo'.encode() + b'zzab').hex()))";
        const auto expected = XqTest::RunPython(script, {order == 1 ? "<" : ">"});
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        const std::string bytes = FileBytes(path);
        std::string hex;
        // The unsigned type prevents sign extension: byte 200 must give "c8", which with its
        // terminator fills the three chars of b.
        for (unsigned char c : bytes) {
            char b[3];
            std::snprintf(b, sizeof b, "%02x", c);
            hex += b;
        }
        EXPECT_EQ(hex, expected.out);

        Util::FileStream in(FilePath(String(path)), 2);
        in.SetByteOrder(order);
        EXPECT_EQ(in.Size(), 66u);
        EXPECT_EQ(in.ReadUInt(), 4u);
        EXPECT_EQ(in.ReadInt(), -2);
        EXPECT_EQ(in.ReadDouble(), 1.5);
        EXPECT_EQ(in.ReadFloat(), -0.25f);
        EXPECT_EQ(in.ReadShort(), -300);
        EXPECT_EQ(in.ReadUShort(), 65000);
        EXPECT_EQ(in.ReadInt64(), -5000000000LL);
        EXPECT_EQ(in.ReadUInt64(), 1ULL << 63);
        EXPECT_EQ(in.ReadLong(), -7);
        EXPECT_EQ(in.ReadULong(), 9u);
        EXPECT_EQ(in.ReadChar(), 'x');
        EXPECT_EQ(in.ReadSChar(), -1);
        EXPECT_EQ(in.ReadUChar(), 200);
        EXPECT_TRUE(in.ReadBool());
        String text;
        in >> text;
        EXPECT_EQ(text.StdString(), "héllo");
        std::vector<char> four(4);
        in >> four;
        EXPECT_EQ(std::string(four.begin(), four.end()), "zzab");
        // At the end but not yet read past it.
        EXPECT_FALSE(in.AtEnd());
        EXPECT_EQ(in.Remaining(), 0u);
        // The failed read is what turns AtEnd true. A caller that wants to stop before the
        // exception has to look at Remaining.
        EXPECT_NE(StreamError([&] { in.ReadUChar(); }), "no exception");
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(FileStream, FailureMessages)
{
    XqTest::TempFolder folder;
    EXPECT_EQ(StreamError([&] { Util::FileStream s(FilePath(String(folder.Join("missing.dat"))), 2); }),
              "Can't open file: Error opening file");

    const std::string path = folder.Join("three.dat");
    std::ofstream(path, std::ios::binary) << "abc";
    Util::FileStream s(FilePath(String(path)), 2);
    int value = 17;
    // The message quotes what the target held before the read, here 17, and a failed read leaves
    // that value in place.
    EXPECT_EQ(StreamError([&] { s >> value; }),
              "Can't extract 17: Attempt to read 4 bytes, only read 3 bytes");
    EXPECT_EQ(value, 17);
    s.Seek(0);
    EXPECT_EQ(StreamError([&] { s.ReadDouble(); }),
              "Can't extract 0.000000: Attempt to read 8 bytes, only read 3 bytes");
    s.Seek(0);
    char c = 'q';
    s >> c;
    EXPECT_EQ(c, 'a');
    s.Seek(3);
    // c still holds the 'a' of the earlier read, which is why the text names it.
    EXPECT_EQ(StreamError([&] { s >> c; }), "Can't extract a: Attempt to read 1 bytes, only read 0 bytes");
    s.Seek(0);
    std::vector<char> five(5);
    EXPECT_EQ(StreamError([&] { s >> five; }),
              "Can't extract 5 bytes: Attempt to read 5 bytes, only read 3 bytes");
    s.Seek(0);
    char dest[8];
    EXPECT_EQ(StreamError([&] { s.ReadBytes(6, dest); }),
              "Can't read 6 bytes: Attempt to read 6 bytes, only read 3 bytes");
    s.ReadBytes(0, nullptr);

    const std::string lengths = folder.Join("lengths.dat");
    {
        Util::FileStream out(FilePath(String(lengths)), 4);
        // Thirteen bytes: a length that is refused as too large, a length of zero, and a length of
        // 9 with a single byte behind it.
        out << 200001u << 0u << 9u << 'x';
    }
    Util::FileStream in(FilePath(String(lengths)), 2);
    String text("keep");
    EXPECT_EQ(StreamError([&] { in >> text; }), "Improbable string length 200001");
    EXPECT_EQ(text.StdString(), "keep");
    in >> text;
    EXPECT_TRUE(text.empty());
    // The refused length used up only its own 4 bytes, so the next read found the zero and stopped
    // at 8.
    EXPECT_EQ(in.Tell(), 8u);
    text = "keep";
    EXPECT_EQ(StreamError([&] { in >> text; }),
              "Can't extract string: Attempt to read 9 bytes, only read 1 bytes");
    EXPECT_EQ(text.StdString(), "keep");

    {
        Util::FileStream out(FilePath(String(folder.Join("long.dat"))), 4);
        // The range check comes before any output, so the position stays at 0.
        EXPECT_EQ(StreamError([&] { out << (-1L << 40); }),
                  "Can't insert -1099511627776: the value does not fit in 4 bytes");
        EXPECT_EQ(out.Tell(), 0u);
    }

    // Writes to a read-only stream fail with the file layer's text.
    EXPECT_NE(StreamError([&] { in << 5; }).rfind("Can't insert 5: ", 0), std::string::npos);
    // For a String the message gives the length, 2, and not the text.
    EXPECT_NE(StreamError([&] { in << String("ab"); }).rfind("Can't insert 2: ", 0), std::string::npos);

    in.Close();
    EXPECT_EQ(in.Tell(), 0u);
    EXPECT_FALSE(in.AtEnd());
    // The size outlives closing, while the position falls back to 0.
    EXPECT_EQ(in.Size(), 13u);
    EXPECT_EQ(StreamError([&] { in.ReadInt(); }), "Can't extract 0: Attempt to read 4 bytes when not open");
    EXPECT_EQ(StreamError([&] { in.Seek(3); }), "Can't seek to 3: Attempt to seek to 3 when not open");
    EXPECT_EQ(StreamError([&] { in.WriteBytes(2, "ab"); }),
              "Can't write 2 bytes: Attempt to write 2 bytes when not open");
}

} // namespace
