/*
 * Checks the reader that lists the keys of a MessagePack map, along with two questions about those
 * keys: whether a map carries targetCurve, and whether it has every key of a given list. The input
 * is written out byte by byte, so no encoder takes part. One table drives both the key list and
 * the targetCurve answer, while the required-key check has a test of its own.
 */
#include "ml/MsgpackMapKeys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Takes ints because std::byte has no implicit conversion from a number or a character; one list
// can then mix header bytes such as 0x82 with letters.
std::vector<std::byte> Bytes(std::initializer_list<int> values)
{
    std::vector<std::byte> bytes;
    for (const int v : values)
        bytes.push_back(static_cast<std::byte>(v));
    return bytes;
}

// "targetCurve" as fixstr and as bin 8.
#define TARGET_CURVE_STR 0xab, 't', 'a', 'r', 'g', 'e', 't', 'C', 'u', 'r', 'v', 'e'
// Both forms carry the length 11: 0xab is 0xa0 + 11, while 0xc4 has it in the next byte. Each
// macro expands to a bare comma list, so it belongs inside braces such as those given to Bytes.
#define TARGET_CURVE_BIN 0xc4, 11, 't', 'a', 'r', 'g', 'e', 't', 'C', 'u', 'r', 'v', 'e'

struct KeyCase {
    const char* name;
    std::vector<std::byte> bytes;
    bool isTarget;
    // An empty list and nullopt differ: 0x80 is a valid map without keys, while a non-map, an
    // integer key or cut-off input gives nullopt.
    std::optional<std::vector<std::string>> keys;
};

TEST(MsgpackMapKeysTest, RecognisesMapsThatCarryTheTargetKey)
{
    using Keys = std::vector<std::string>;
    const std::vector<KeyCase> cases{
        {"text keys with targetCurve", Bytes({0x82, 0xa1, 'a', 0x01, TARGET_CURVE_STR, 0x90}), true, Keys{"a", "targetCurve"}},
        {"bin key targetCurve", Bytes({0x81, TARGET_CURVE_BIN, 0xc0}), true, Keys{"targetCurve"}},
        {"str 8 key", Bytes({0x81, 0xd9, 11, 't', 'a', 'r', 'g', 'e', 't', 'C', 'u', 'r', 'v', 'e', 0x00}), true,
         Keys{"targetCurve"}},
        {"no targetCurve", Bytes({0x82, 0xa1, 'a', 0x01, 0xa1, 'b', 0x02}), false, Keys{"a", "b"}},
        {"case differs", Bytes({0x81, 0xab, 't', 'a', 'r', 'g', 'e', 't', 'c', 'u', 'r', 'v', 'e', 0x01}), false,
         Keys{"targetcurve"}},
        {"prefix only", Bytes({0x81, 0xa6, 't', 'a', 'r', 'g', 'e', 't', 0x01}), false, Keys{"target"}},
        {"empty map", Bytes({0x80}), false, Keys{}},
        {"trailing bytes ignored", Bytes({0x81, TARGET_CURVE_STR, 0x01, 0xff, 0xff}), true, Keys{"targetCurve"}},
        {"integer key beside targetCurve", Bytes({0x82, TARGET_CURVE_STR, 0x01, 0x05, 0x02}), false, std::nullopt},
        {"array holding the key", Bytes({0x91, TARGET_CURVE_STR}), false, std::nullopt},
        {"scalar", Bytes({0x2a}), false, std::nullopt},
        {"empty input", {}, false, std::nullopt},
        {"truncated value", Bytes({0x81, TARGET_CURVE_STR}), false, std::nullopt},
        {"truncated key", Bytes({0x81, 0xab, 't', 'a', 'r'}), false, std::nullopt},
        // A map 32 header announcing four billion entries: refused without a large allocation.
        {"huge announced map", Bytes({0xdf, 0xff, 0xff, 0xff, 0xff, TARGET_CURVE_STR, 0x01}), false, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Plumbline::IsTargetCurveMsgpack(c.bytes), c.isTarget);
        EXPECT_EQ(Plumbline::MsgpackMapKeys(c.bytes), c.keys);
    }
}

TEST(MsgpackMapKeysTest, EveryRequiredKeyMustBePresent)
{
    const auto map = Bytes({0x83, 0xa1, 'a', 0x01, 0xa1, 'b', 0x02, 0xc4, 0x01, 'c', 0x03});
    const auto has = [&](std::vector<std::string_view> required) { return Plumbline::MsgpackMapHasKeys(required, map); };
    EXPECT_TRUE(has({}));
    EXPECT_TRUE(has({"c", "a"}));
    EXPECT_FALSE(has({"a", "d"}));
    // 0x90 is an empty array: even an empty requirement needs a map.
    EXPECT_FALSE(Plumbline::MsgpackMapHasKeys({}, Bytes({0x90})));
}

} // namespace
