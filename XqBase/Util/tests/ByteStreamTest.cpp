/*
 * Checks how Util::ByteStream lays out, reads back and refuses values, with Python's struct module
 * as the outside reference for the scalar formats. MakeCase ties a value to its text for Python
 * and to two closures, so one list can feed the script, fill a stream and be read back in the same
 * order. The other tests compare the buffer with literal hex, or use ExpectStreamError to pin the
 * exact text of a failure. Reading and writing share one stream position, which is why the tests
 * seek back before they read.
 */
#include "XqBase/Util/ByteStream.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

std::string Hex(const std::vector<char>& bytes)
{
    // The cast to unsigned char keeps a negative char from being sign-extended: 0xFE prints as
    // "fe", not "fffffffe". Three chars hold the two digits and the terminator.
    std::string out;
    char b[3];
    for (char c : bytes) {
        std::snprintf(b, sizeof b, "%02x", static_cast<unsigned char>(c));
        out += b;
    }
    return out;
}

// Runs `f`, expects a DataStreamIO with exactly `message`.
void ExpectStreamError(const std::function<void()>& f, const std::string& message)
{
    // An exception of another type is not caught here; it leaves the helper and GoogleTest reports
    // it as a failure of the running test.
    try {
        f();
        ADD_FAILURE() << "no exception, expected: " << message;
    } catch (const Util::Exception::DataStreamIO& e) {
        EXPECT_EQ(e.GetMessage().StdString(), message);
        // The source is expected as a path without an extension, the same form that Describe
        // prints.
        EXPECT_EQ(e.GetSourceFile().StdString(), "XqBase/Util/ByteStream");
        EXPECT_GT(e.GetLine(), 0);
    }
}

// One line per value: struct format character and the value (floats as C99 hex text).
struct Case {
    char format;
    std::string value;
    // The closures hide the value's type, so cases of different scalar types can sit in one
    // vector. readsBack consumes bytes, so cases must be read in the order they were inserted.
    std::function<void(Util::DataStream&)> insert;
    std::function<bool(Util::DataStream&)> readsBack;
};

// The type T picks the overload of << and >> under test, while the format tells Python how wide
// the value is on the stream. Both must agree: a long goes with 'i', four bytes, whatever its size
// in memory.
template <typename T> Case MakeCase(char format, T value)
{
    std::string text;
    if constexpr (std::is_floating_point_v<T>) {
        char b[64];
        // Hex float text is exact, and widening a float to double loses nothing, so Python gets
        // the same value to pack.
        std::snprintf(b, sizeof b, "%a", static_cast<double>(value));
        text = b;
    } else if constexpr (std::is_same_v<T, char>) {
        // Plain char is signed on some platforms and unsigned on others. Sending it as 0 to 255
        // with format 'B' gives the same byte on both.
        text = std::to_string(static_cast<unsigned char>(value));
    } else {
        text = std::to_string(value);
    }
    // The value is captured by copy because the closures outlive this call.
    return Case{format, text, [value](Util::DataStream& s) { s << value; },
                [value](Util::DataStream& s) {
                    T back{};
                    s >> back;
                    if constexpr (std::is_floating_point_v<T>) {
                        // Comparing bytes tells -0.0 from 0.0, which == would accept as equal.
                        return std::memcmp(&back, &value, sizeof(T)) == 0;
                    } else {
                        return back == value;
                    }
                }};
}

TEST(ByteStream, EveryScalarInBothByteOrdersMatchesPythonStruct)
{
    // The standard fixes the output of this engine, so the seed gives the same cases on each run.
    std::mt19937_64 rng(7);
    std::vector<Case> cases;
    for (int round = 0; round < 40; ++round) {
        const uint64_t r = rng();
        double d;
        float f;
        // Using random bits as a double covers the whole exponent range, including very small and
        // very large magnitudes.
        std::memcpy(&d, &r, 8);
        const uint32_t r32 = static_cast<uint32_t>(r >> 7);
        std::memcpy(&f, &r32, 4);
        // NaN payload bits would not survive the trip through text, so non-finite draws are
        // replaced by a plain value.
        if (!std::isfinite(d)) {
            d = 1.5;
        }
        if (!std::isfinite(f)) {
            f = -2.25f;
        }
        cases.push_back(MakeCase('d', d));
        cases.push_back(MakeCase('f', f));
        // Longs are first cut to 32 bits, because the stream refuses a long that does not fit in
        // its four bytes.
        cases.push_back(MakeCase('I', static_cast<unsigned long>(static_cast<uint32_t>(r))));
        cases.push_back(MakeCase('i', static_cast<long>(static_cast<int32_t>(r >> 13))));
        cases.push_back(MakeCase('Q', static_cast<unsigned long long>(r)));
        cases.push_back(MakeCase('q', static_cast<long long>(r * 3)));
        cases.push_back(MakeCase('I', static_cast<unsigned int>(r >> 3)));
        cases.push_back(MakeCase('i', static_cast<int>(r >> 5)));
        cases.push_back(MakeCase('H', static_cast<unsigned short>(r >> 11)));
        cases.push_back(MakeCase('h', static_cast<short>(r >> 17)));
        cases.push_back(MakeCase('B', static_cast<unsigned char>(r >> 19)));
        cases.push_back(MakeCase('b', static_cast<signed char>(r >> 23)));
        cases.push_back(MakeCase('B', static_cast<char>(r >> 29)));
        cases.push_back(MakeCase('?', ((r >> 31) & 1) != 0));
    }
    // Limits that random draws are unlikely to hit are added by hand, along with negative zero,
    // which differs from zero in its sign bit alone.
    cases.push_back(MakeCase('q', std::numeric_limits<long long>::min()));
    cases.push_back(MakeCase('i', static_cast<long>(std::numeric_limits<int32_t>::min())));
    cases.push_back(MakeCase('d', -0.0));

    std::ostringstream lines;
    for (const auto& c : cases) {
        lines << c.format << ' ' << c.value << '\n';
    }
    // The explicit "<" or ">" prefix also makes struct use standard sizes without padding, so 'I'
    // is four bytes on any machine. The script prints one run of hex digits and a newline, hence
    // the "\n" added in the comparison.
    const char* script = R"(
import struct, sys
order = sys.argv[1]
out = []
for line in sys.stdin:
    f, v = line.split()
    if f in 'df': v = float.fromhex(v)
    elif f == '?': v = v == '1'
    else: v = int(v)
    out.append(struct.pack(order + f, v).hex())
print(''.join(out))
)";
    for (int32_t byteOrder : {0, 1, 2, -1}) {
        const std::string pyOrder = Util::DataStream::IsReversed(byteOrder) ? ">" : "<";
        const auto expected = XqTest::RunPython(script, {pyOrder}, lines.str());
        ASSERT_EQ(expected.exitCode, 0) << expected.err;
        Util::ByteStream stream(16);
        stream.SetByteOrder(byteOrder);
        for (const auto& c : cases) {
            c.insert(stream);
        }
        EXPECT_EQ(Hex(stream.GetBuffer()) + "\n", expected.out) << "byte order " << byteOrder;
        stream.Seek(0);
        for (const auto& c : cases) {
            EXPECT_TRUE(c.readsBack(stream)) << c.format << ' ' << c.value;
        }
        // Being at the end shows that the reads together took exactly as many bytes as the inserts
        // wrote.
        EXPECT_TRUE(stream.AtEnd());
    }
}

TEST(ByteStream, ByteOrderIsTestedOnEveryCall)
{
    Util::ByteStream s;
    // 258 is 0x00000102: order 0 stores 02 01 00 00 and order 2 stores 00 00 01 02. Changing the
    // order between inserts affects later values and leaves bytes already written alone.
    s << 258u;
    s.SetByteOrder(2);
    s << 258u << 1.0f;
    s.SetByteOrder(1);
    s << 1.0f;
    EXPECT_EQ(Hex(s.GetBuffer()), "02010000"
                                  "00000102"
                                  "3f800000"
                                  "0000803f");
    // The byte 2 is not what inserting a bool produces, yet it must read as true. The emptied
    // vector shows that the stream took over the storage.
    std::vector<char> two{2};
    Util::ByteStream b(std::move(two));
    EXPECT_TRUE(two.empty());
    EXPECT_TRUE(b.ReadBool());
    Util::ByteStream t;
    t << true << false;
    EXPECT_EQ(Hex(t.GetBuffer()), "0100");
}

TEST(ByteStream, StringsLengthBoundAndEmbeddedNul)
{
    Util::ByteStream s;
    // 200000 is the longest length accepted; the next block shows 200001 being refused.
    s << String(std::string(200000, 'x'));
    s.Seek(0);
    String back;
    s >> back;
    EXPECT_EQ(back.size(), 200000u);

    Util::ByteStream tooLong;
    tooLong << 200001u;
    tooLong.WriteBytes(4, "abcd");
    tooLong.Seek(0);
    back = "keep";
    ExpectStreamError([&] { tooLong >> back; }, "Improbable string length 200001");
    EXPECT_TRUE(back.empty());
    // The length itself was read before it was judged, so the position stands after those four
    // bytes and the destination is already cleared.
    EXPECT_EQ(tooLong.Tell(), 4u);

    // The length counts four bytes, but the text is cut at the NUL, giving "ab". The stream still
    // moves past all four, or the 77 behind them would be misread.
    Util::ByteStream nul;
    nul << 4u;
    nul.WriteBytes(4, "ab\0c");
    nul << 77;
    nul.Seek(0);
    nul >> back;
    EXPECT_EQ(back.StdString(), "ab");
    EXPECT_EQ(nul.ReadInt(), 77);

    // Turning the length off affects writing; extraction still wants a four-byte length and finds
    // three bytes in total.
    Util::ByteStream noLength;
    noLength.SetWriteStringLength(false);
    noLength << String("abc");
    EXPECT_EQ(noLength.Size(), 3u);
    noLength.Seek(0);
    back = "keep";
    ExpectStreamError([&] { noLength >> back; }, "Can't extract 4 bytes at position 0, total size 3");
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(noLength.Tell(), 0u);

    // The length 5 is plausible but only three bytes follow, so the failure comes after the length
    // was consumed.
    Util::ByteStream shortString;
    shortString << 5u;
    shortString.WriteBytes(3, "abc");
    shortString.Seek(0);
    ExpectStreamError([&] { shortString >> back; }, "Can't read string of length 5");
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(shortString.Tell(), 4u);

    Util::ByteStream empty;
    empty << String();
    empty.Seek(0);
    back = "x";
    empty >> back;
    EXPECT_TRUE(back.empty());
    EXPECT_EQ(empty.Tell(), 4u);
}

TEST(ByteStream, FailuresLeavePositionAndDestination)
{
    Util::ByteStream s(16);
    EXPECT_EQ(s.Size(), 0u);
    EXPECT_TRUE(s.AtEnd());
    int v = 5;
    // A scalar that cannot be read in full leaves both the variable and the position as they were.
    ExpectStreamError([&] { s >> v; }, "Can't extract 4 bytes at position 0, total size 0");
    EXPECT_EQ(v, 5);
    ExpectStreamError([&] { s.ReadDouble(); }, "Can't extract 8 bytes at position 0, total size 0");
    ExpectStreamError([&] { s.ReadBool(); }, "Can't extract 1 bytes at position 0, total size 0");
    ExpectStreamError([&] { s.ReadLong(); }, "Can't extract 4 bytes at position 0, total size 0");

    s << 1;
    EXPECT_EQ(Hex(s.GetBuffer()), "01000000");
    EXPECT_EQ(s.Tell(), 4u);
    s.Seek(0);
    EXPECT_EQ(s.ReadInt(), 1);
    EXPECT_TRUE(s.AtEnd());

    // Three bytes remain from position 1. The vector is cleared by the failed read, while the raw
    // buffer below keeps its content.
    s.Seek(1);
    std::vector<char> vec(8, 'z');
    ExpectStreamError([&] { s >> vec; }, "Can't read 8 bytes");
    EXPECT_TRUE(vec.empty());
    EXPECT_EQ(s.Tell(), 1u);
    char dest[8] = {'q'};
    ExpectStreamError([&] { s.ReadBytes(4, dest); }, "Can't read 4 bytes");
    EXPECT_EQ(dest[0], 'q');
    EXPECT_EQ(s.Tell(), 1u);
    std::vector<char> none;
    s >> none;
    s.ReadBytes(0, nullptr);
    s.WriteBytes(0, nullptr);
    EXPECT_EQ(s.Tell(), 1u);
    EXPECT_EQ(s.Size(), 4u);

    // Seeking past the end is allowed. Remaining is then unsigned 4 - 10, which wraps to
    // 4294967290.
    s.Seek(10);
    EXPECT_TRUE(s.AtEnd());
    EXPECT_EQ(s.Remaining(), 4294967290u);
    ExpectStreamError([&] { s.ReadShort(); }, "Can't extract 2 bytes at position 10, total size 4");
    s.Seek(0xFFFFFFFFull);
    ExpectStreamError([&] { s.ReadInt64(); }, "Can't extract 8 bytes at position 4294967295, total size 4");
    // The position has 32 bits: 0x100000002 keeps its low part, 2, and skipping 4294967295 from
    // there wraps to 1.
    s.Seek(0x100000002ull);
    EXPECT_EQ(s.Tell(), 2u);
    s.Skip(0xFFFFFFFFu);
    EXPECT_EQ(s.Tell(), 1u);
}

TEST(ByteStream, GrowthOverwriteAndOwnership)
{
    Util::ByteStream s;
    // Writing beyond the end fills the gap with zeros: ten of them, then the 7.
    s.Seek(10);
    s << static_cast<unsigned char>(7);
    ASSERT_EQ(s.Size(), 11u);
    EXPECT_EQ(Hex(s.GetBuffer()), "0000000000000000000007");

    Util::ByteStream four(4, "abcd");
    four.Seek(2);
    // The low byte goes first, so 0x3231 becomes "12" and overwrites "cd" in place. The four-byte
    // value at the same position overwrites two bytes and adds two, giving size 6.
    four << static_cast<short>(0x3231);
    EXPECT_EQ(std::string(four.GetData(), four.Size()), "ab12");
    four.Seek(2);
    four << 0x34333231;
    EXPECT_EQ(std::string(four.GetData(), four.Size()), "ab1234");

    char bytes[3] = {'x', 'y', 'z'};
    Util::ByteStream copy(3, bytes);
    bytes[0] = 'Q';
    EXPECT_EQ(copy.ReadChar(), 'x');
    const uint8_t viewBytes[2] = {9, 8};
    Util::ByteStream view(std::span<const uint8_t>(viewBytes, 2));
    EXPECT_EQ(view.ReadUChar(), 9);
    Util::ByteStream empty(0, nullptr);
    EXPECT_EQ(empty.Size(), 0u);

    // Clear resets the size and position but keeps the byte order.
    view.SetByteOrder(3);
    view.Clear();
    EXPECT_EQ(view.Size(), 0u);
    EXPECT_EQ(view.Tell(), 0u);
    EXPECT_EQ(view.GetByteOrder(), 3);

    std::vector<char> big;
    for (int i = 0; i < 100000; ++i) {
        s << i;
    }
    EXPECT_EQ(s.Size(), 11u + 400000u);
}

TEST(ByteStream, LongsWiderThanTheirFourStreamBytesAreRefused)
{
    Util::ByteStream s;
    // The smallest and largest values that fit are accepted. The refused inserts must write
    // nothing, so the size stays at 8.
    s << static_cast<long>(INT32_MIN) << static_cast<unsigned long>(UINT32_MAX);
    ExpectStreamError([&] { s << (1L << 40); },
                      "Can't insert 1099511627776: the value does not fit in 4 bytes");
    ExpectStreamError([&] { s << static_cast<unsigned long>(1UL << 32); },
                      "Can't insert 4294967296: the value does not fit in 4 bytes");
    EXPECT_EQ(s.Size(), 8u);
    s.Seek(0);
    EXPECT_EQ(s.ReadLong(), INT32_MIN);
    EXPECT_EQ(s.ReadULong(), UINT32_MAX);
}

TEST(ByteStream, InsertValueCopiesMemoryBytes)
{
    Util::ByteStream s;
    s.InsertValue(uint32_t{258}).InsertValue(int64_t{-2}).InsertValue(uint8_t{5});
    // From here multi-byte values are stored reversed, so 1.0f, which is 0x3f800000, starts with
    // 3f; single bytes are unaffected.
    s.SetByteOrder(7);
    s.InsertValue(1.0f).InsertValue(uint16_t{0x0102}).InsertValue(uint8_t{6});
    EXPECT_EQ(Hex(s.GetBuffer()), "02010000"
                                  "feffffffffffffff"
                                  "05"
                                  "3f800000"
                                  "0102"
                                  "06");
    s.Seek(1);
    s.InsertValue(uint8_t{0xAA});
    EXPECT_EQ(s.Size(), 20u);
    EXPECT_EQ(static_cast<unsigned char>(s.GetBuffer()[1]), 0xAA);
}

TEST(ByteStream, DescribeNamesTheSite)
{
    Util::ByteStream s;
    try {
        s.ReadUInt();
        FAIL();
    } catch (const Exception::Base& e) {
        const std::string text = e.Describe().StdString();
        // rfind with start 0 tests for a prefix. The text is checked in parts because the source
        // line number between them may change.
        EXPECT_EQ(
            text.rfind(
                "Base:\n\tCan't extract 4 bytes at position 0, total size 0\n\tXqBase/Util/ByteStream (", 0),
            0u)
            << text;
        EXPECT_NE(text.find("): Thrown, GetLastError(): "), std::string::npos);
        EXPECT_EQ(text.substr(text.size() - 15), "\n\nDataStreamIO\n");
    }
    // Without a source the name is empty, the line is -1 and the error prints as 4294967295.
    Exception::Base plain("m");
    EXPECT_EQ(plain.Describe().StdString(), "Base:\n\tm\n\t (-1): Thrown, GetLastError(): 4294967295\n");
}

} // namespace
