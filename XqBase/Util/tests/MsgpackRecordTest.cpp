/*
 * Checks the MessagePack writer, the unpacker and the typed readers against exact bytes. Bytes
 * spells out raw input, Nested makes deep arrays, and Pack drives the Writer itself to produce
 * small maps. Reader tests pass such bytes through Unpacked and hand the object from Get() to
 * KeyIndex or a Read function, while MapKeys and HasKeys take the bytes directly. Refusals show up
 * as msgpack exceptions in the first group and as an empty optional or false in the second. The
 * writer is compared with msgpack-cxx's own packer.
 */
#include "XqBase/Util/MsgpackRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace Util::Msgpack;

namespace {

// Taking ints lets a list mix values such as 0xff with characters such as 'a'; where char is
// signed, 0xff in a braced list of char would be a narrowing error.
std::vector<char> Bytes(std::initializer_list<int> values)
{
    std::vector<char> out;
    for (int v : values) {
        out.push_back(static_cast<char>(v));
    }
    return out;
}

// n arrays of one element nested in each other around a nil.
std::vector<char> Nested(std::size_t n)
{
    // 0x91 announces an array of one element and 0xc0 is nil, so Nested(2) gives 91 91 c0.
    std::vector<char> out(n, static_cast<char>(0x91));
    out.push_back(static_cast<char>(0xc0));
    return out;
}

// Entries are written in list order and a repeated key is written again, which the tests of
// repeats below depend on. Finish comes before out is returned, as it comes before the comparison
// in the writer test.
std::vector<char> Pack(std::initializer_list<std::pair<const char*, int>> entries)
{
    std::vector<char> out;
    Writer w(out);
    w.MapHeader(entries.size());
    for (const auto& [key, value] : entries) {
        w.Key(key);
        w.Signed(value);
    }
    w.Finish();
    return out;
}

} // namespace

// Small values, reserved room and bodies too large for the zeroed room, in every order, after
// bytes already in the vector: the same bytes as msgpack-cxx's own packer writes.
TEST(MsgpackWriter, LargeBodiesAndReservedRoomGiveThePackersBytes)
{
    std::vector<char> big(80000);
    // The pattern repeats only every 256 bytes and neighbouring bytes differ, so a body copied
    // from a slightly wrong offset fails the comparison.
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + 3);
    struct Case {
        std::size_t reserve;    // before everything, 0 for none
        std::size_t firstBody;  // then a text key and a body of this size
        std::size_t secondBody; // after a few small values
    };
    // The body sizes cover the three bin headers: 3, 10 and 20 use an 8-bit length, 4095 to 60000
    // a 16-bit one, and 70000 a 32-bit one.
    for (const Case c : {Case{0, 5000, 70000}, Case{0, 4095, 4096}, Case{90000, 70000, 5000},
                         Case{100, 10, 60000}, Case{200000, 3, 20}}) {
        std::vector<char> out = {'x', 'y'};
        msgpack::sbuffer expected;
        expected.write("xy", 2);
        msgpack::packer<msgpack::sbuffer> packer(expected);
        Writer w(out);
        if (c.reserve)
            w.Reserve(c.reserve);
        // The five elements are the text, the first body, the two integers and the second body;
        // the count has to follow if a value is added below.
        w.ArrayHeader(5);
        packer.pack_array(5);
        w.Key("body");
        packer.pack("body");
        w.Bin(big.data(), c.firstBody);
        packer.pack_bin(static_cast<std::uint32_t>(c.firstBody));
        packer.pack_bin_body(big.data(), static_cast<std::uint32_t>(c.firstBody));
        // -70000 lies below the 16-bit range and takes five bytes, whereas 12 fits in a single
        // byte.
        w.Signed(-70000);
        packer.pack(-70000);
        w.Unsigned(12);
        packer.pack(12u);
        // Starting one byte later makes the second body differ from the first. The furthest read
        // ends at 70001, inside the 80000 bytes of big.
        w.Bin(big.data() + 1, c.secondBody);
        packer.pack_bin(static_cast<std::uint32_t>(c.secondBody));
        packer.pack_bin_body(big.data() + 1, static_cast<std::uint32_t>(c.secondBody));
        w.Finish();
        // The sizes must agree before memcmp runs, because it reads out.size() bytes from both
        // buffers.
        ASSERT_EQ(out.size(), expected.size()) << c.reserve << " " << c.firstBody << " " << c.secondBody;
        EXPECT_EQ(std::memcmp(out.data(), expected.data(), out.size()), 0)
            << c.reserve << " " << c.firstBody << " " << c.secondBody;
    }
}

// Short headers announcing huge containers are refused before the unpacker allocates for them
// (under ASan an allocation of that size would abort the test).
TEST(MsgpackUnpack, CountsAreBoundedByThePayload)
{
    // Five bytes announce an array of 4294967295 elements; the next two lines do the same with a
    // map and with a 16-bit array count of 65535.
    EXPECT_THROW(Unpacked(Bytes({0xdd, 0xff, 0xff, 0xff, 0xff})), msgpack::array_size_overflow);
    EXPECT_THROW(Unpacked(Bytes({0xdf, 0xff, 0xff, 0xff, 0xff})), msgpack::map_size_overflow);
    EXPECT_THROW(Unpacked(Bytes({0xdc, 0xff, 0xff})), msgpack::array_size_overflow);
    // Texts and blocks are not copied; a long one is found short before anything is made for it.
    EXPECT_THROW(Unpacked(Bytes({0xdb, 0xff, 0xff, 0xff, 0xff})), msgpack::insufficient_bytes);
    EXPECT_THROW(Unpacked(Bytes({0xc6, 0xff, 0xff, 0xff, 0xff})), msgpack::insufficient_bytes);
    // Inside a map too.
    EXPECT_THROW(Unpacked(Bytes({0x81, 0xa1, 'x', 0xdd, 0xff, 0xff, 0xff, 0xff})), msgpack::array_size_overflow);
    // A count that the bytes could hold is read up to the end and reported short.
    EXPECT_THROW(Unpacked(Bytes({0x92, 0x01})), msgpack::insufficient_bytes);
    // Both this input and the one above are two bytes long. A count of 2 is still within that
    // length and fails only when the bytes run out, while a count of 3 exceeds it and is refused
    // as a size.
    EXPECT_THROW(Unpacked(Bytes({0x93, 0x01})), msgpack::array_size_overflow);
    EXPECT_THROW(Unpacked(std::vector<char>{}), msgpack::insufficient_bytes);
    EXPECT_EQ(Unpacked(Bytes({0x92, 0x01, 0x02})).Get().via.array.size, 2u);
}

TEST(MsgpackUnpack, NestingStopsAt64)
{
    // The nil at the centre doesn't count as a level: kMaxDepth arrays around it pass and one more
    // is refused.
    EXPECT_NO_THROW(Unpacked(Nested(Unpacked::kMaxDepth)));
    EXPECT_THROW(Unpacked(Nested(Unpacked::kMaxDepth + 1)), msgpack::depth_size_overflow);
    EXPECT_THROW(Unpacked(Nested(1000000)), msgpack::depth_size_overflow);
}

TEST(MsgpackUnpack, TextsPointIntoTheInput)
{
    // 0xa3 starts a text of three bytes. The 0xff after it lies beyond the first object and is
    // ignored.
    const std::vector<char> bytes = Bytes({0xa3, 'a', 'b', 'c', 0xff});
    const Unpacked u(bytes);
    EXPECT_EQ(ReadText(u.Get()), "abc");
    // The text starts right after its one-byte header, in the caller's own buffer, so the bytes
    // must outlive every text read from them.
    EXPECT_EQ(ReadText(u.Get()).data(), bytes.data() + 1);
}

TEST(MsgpackKeyIndex, FirstOccurrenceInAnyOrder)
{
    struct Case {
        const char* name;
        std::vector<char> bytes;
        std::vector<std::pair<const char*, int>> expected; // looked up in this order; -1 = absent
    };
    // In the fourth case the lookup of b passes over c:5, and the later lookup of c must still
    // return that 5 and not the 6 at the end.
    const std::vector<Case> cases = {
        {"in order", Pack({{"a", 1}, {"b", 2}, {"c", 3}}), {{"a", 1}, {"b", 2}, {"c", 3}}},
        {"in order, then a repeat", Pack({{"a", 1}, {"b", 2}, {"a", 3}}), {{"a", 1}, {"b", 2}}},
        {"repeat before the first lookup misses", Pack({{"b", 1}, {"a", 2}, {"a", 3}}), {{"a", 2}, {"b", 1}}},
        {"repeat after an in-order hit", Pack({{"a", 1}, {"c", 5}, {"b", 2}, {"c", 6}}), {{"a", 1}, {"b", 2}, {"c", 5}}},
        {"absent keys", Pack({{"a", 1}}), {{"b", -1}, {"a", 1}, {"", -1}}},
    };
    for (const Case& c : cases) {
        const Unpacked u(c.bytes);
        // One index serves all lookups of a case, so the order of the expected list is part of
        // what is tested.
        KeyIndex index(u.Get());
        for (const auto& [key, value] : c.expected) {
            const msgpack::object* found = index.Find(key);
            if (value < 0) {
                EXPECT_EQ(found, nullptr) << c.name << " " << key;
            } else {
                ASSERT_NE(found, nullptr) << c.name << " " << key;
                EXPECT_EQ(ReadInteger<int>(*found), value) << c.name << " " << key;
            }
        }
    }
    // A KeyIndex needs a map whose keys are all text: an array, an integer as second key and a bin
    // key each throw. MapKeys below does accept a bin key.
    EXPECT_THROW(KeyIndex(Unpacked(Bytes({0x90})).Get()), msgpack::type_error);
    EXPECT_THROW(KeyIndex(Unpacked(Bytes({0x82, 0xa1, 'a', 0x01, 0x02, 0x03})).Get()), msgpack::type_error);
    EXPECT_THROW(KeyIndex(Unpacked(Bytes({0x81, 0xc4, 0x01, 'a', 0x01})).Get()), msgpack::type_error);
}

TEST(MsgpackMapKeys, KeysOfTextOrBinOnly)
{
    using Keys = std::optional<std::vector<std::string>>;
    struct Case {
        const char* name;
        std::vector<char> bytes;
        // nullopt means the bytes were refused, which differs from an empty list, the result for a
        // valid map without entries.
        Keys keys;
    };
    const std::vector<Case> cases = {
        {"text keys in map order", Pack({{"b", 1}, {"a", 2}, {"b", 3}}), Keys({"b", "a", "b"})},
        {"a bin key", Bytes({0x82, 0xa1, 'a', 0x01, 0xc4, 0x01, 'z', 0x02}), Keys({"a", "z"})},
        {"empty map, trailing bytes ignored", Bytes({0x80, 0xff}), Keys(std::vector<std::string>{})},
        {"an integer key", Bytes({0x82, 0xa1, 'a', 0x01, 0x02, 0x03}), std::nullopt},
        {"not a map", Bytes({0x91, 0xa1, 'a'}), std::nullopt},
        {"truncated", Bytes({0x82, 0xa1, 'a', 0x01}), std::nullopt},
        {"four billion announced", Bytes({0xdf, 0xff, 0xff, 0xff, 0xff}), std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MapKeys(c.bytes), c.keys) << c.name;
    }

    // Required keys may be listed in another order than the record's and are compared by exact
    // case. An empty list still demands a map, as the array in the last check shows.
    const std::vector<char> record = Pack({{"targetCurve", 0}, {"uuid", 1}});
    using Required = std::vector<std::string_view>;
    EXPECT_TRUE(HasKeys(Required{"uuid", "targetCurve"}, record));
    EXPECT_TRUE(HasKeys(Required{}, record));
    EXPECT_FALSE(HasKeys(Required{"targetcurve"}, record));
    EXPECT_FALSE(HasKeys(Required{"targetCurve", "metadata"}, record));
    EXPECT_FALSE(HasKeys(Required{}, Bytes({0x91, 0xc0})));
}

TEST(MsgpackRead, IntegerRangesAndForms)
{
    // The byte vector dies when the lambda returns, while the Unpacked lasts to the end of the
    // full expression. That is enough for numbers, which the object holds itself; a text would
    // need its bytes kept alive.
    auto read = [](std::initializer_list<int> bytes) { return Unpacked(Bytes(bytes)); };
    EXPECT_EQ(ReadInteger<std::int32_t>(read({0xd2, 0x80, 0x00, 0x00, 0x00}).Get()), INT32_MIN);
    EXPECT_EQ(ReadInteger<std::int32_t>(read({0xce, 0x7f, 0xff, 0xff, 0xff}).Get()), INT32_MAX);
    EXPECT_THROW(ReadInteger<std::int32_t>(read({0xce, 0x80, 0x00, 0x00, 0x00}).Get()), msgpack::type_error);
    // This is -2147483649, one below INT32_MIN, while the line above tries 2147483648, one above
    // INT32_MAX. The range check is on the value, not on the width it was written with.
    EXPECT_THROW(ReadInteger<std::int32_t>(read({0xd3, 0xff, 0xff, 0xff, 0xff, 0x7f, 0xff, 0xff, 0xff}).Get()),
                 msgpack::type_error);
    EXPECT_EQ(ReadInteger<std::int64_t>(read({0xd3, 0x80, 0, 0, 0, 0, 0, 0, 0}).Get()), INT64_MIN);
    EXPECT_THROW(ReadInteger<std::int64_t>(read({0xcf, 0x80, 0, 0, 0, 0, 0, 0, 0}).Get()), msgpack::type_error);
    EXPECT_THROW(ReadInteger<std::uint32_t>(read({0xff}).Get()), msgpack::type_error);
    // The float is exactly 1.0, yet its type alone rules it out; the 0xff before it is -1, refused
    // for an unsigned target.
    EXPECT_THROW(ReadInteger<std::uint32_t>(read({0xca, 0x3f, 0x80, 0x00, 0x00}).Get()), msgpack::type_error);
    // Floats never become integers, however large.
    EXPECT_THROW(ReadInteger<std::uint64_t>(read({0xca, 0x5f, 0x80, 0x00, 0x00}).Get()), msgpack::type_error);
    // A float has 24 significant bits, so 2^64 - 1 rounds up to 2^64. Integers may become floats
    // even when precision is lost.
    EXPECT_EQ(ReadFloat(read({0xcf, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}).Get()), 0x1p64f);
    EXPECT_THROW(ReadBool(read({0x01}).Get()), msgpack::type_error);
    EXPECT_THROW(ReadBin(read({0xa1, 'x'}).Get()), msgpack::type_error);
}
