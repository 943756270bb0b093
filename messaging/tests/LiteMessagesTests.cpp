/*
 * Checks the MessagePack form of the requests and responses exchanged between subscriber and
 * publisher, against fixed bytes, against Python's msgpack and against the project's own decoders.
 * A message is an array of two: an index and a map of named fields. The index is the position of
 * the record in its variant, so reordering the alternatives changes the wire format. Requests and
 * responses use the same indexes, so the bytes alone do not tell the direction: EncodeMessage
 * takes both, while DecodeMessage reads requests and DecodeResponse reads responses. Writing has
 * one exact form, but reading accepts several, and the last two tests mark where that tolerance
 * ends.
 */
#include "messaging/LiteMessages.h"
#include "messaging/tests/RemoteValueTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace LiteMessagesTests {

namespace {

using namespace RKVCLite;
using namespace RemoteValueTest;
namespace In = RKVCLite::SubscriberToPublisherMessages;
namespace Out = RKVCLite::PublisherToSubscriberMessages;

// Spaces are dropped before the digits are paired, so they may stand anywhere, even inside a byte:
// "746 8" reads as 74 68. A single digit left at the end is ignored, and a pair that does not
// start with a hex digit makes std::stoi throw.
std::vector<char> FromHex(std::string_view hex)
{
    std::vector<char> out;
    std::string digits;
    for (char c : hex)
        if (c != ' ')
            digits += c;
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    return out;
}

// The conversion is modulo 256, so a char of -1 becomes 255 and the bit pattern is kept whether or
// not char is signed.
std::vector<std::uint8_t> U8(const std::vector<char>& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

LiteBytes Chars(std::string_view text)
{
    return LiteBytes(text.begin(), text.end());
}

std::string PyBytes(const LiteBytes& bytes)
{
    return PyBin(std::span<const char>(bytes));
}

TEST(LiteMessages, PublishedExamplesAreByteExact)
{
    // Read as: 92 an array of two, 01 the index, 81 a map with one pair, A7 a text of seven bytes
    // ("kvcPath"), A4 a text of four ("Gain"). The strings below follow the same scheme.
    const std::string unsubscribe = "92 01 81 A7 6B 76 63 50 61 74 68 A4 47 61 69 6E";
    const std::string get = "92 02 82 A7 6B 76 63 50 61 74 68 A4 47 61 69 6E A4 74 79 70 65 A5 66 6C 6F 61 74";
    // C4 04 introduces four raw bytes. The codec passes them through without interpreting them as
    // a float.
    const std::string getResult =
        "92 02 82 A7 6B 76 63 50 61 74 68 A4 47 61 69 6E A5 76 61 6C 75 65 C4 04 00 00 00 3F";
    const std::string setResult =
        "92 03 82 A7 6B 76 63 50 61 74 68 A4 47 61 69 6E A7 73 75 63 63 65 73 73 C3";

    EXPECT_EQ(EncodeMessage(In::Message(In::Unsubscribe{"Gain"})), FromHex(unsubscribe));
    EXPECT_EQ(EncodeMessage(In::Message(In::Get{"Gain", "float"})), FromHex(get));
    EXPECT_EQ(EncodeMessage(Out::Message(Out::GetResult{"Gain", FromHex("00 00 00 3F")})), FromHex(getResult));
    EXPECT_EQ(EncodeMessage(Out::Message(Out::SetResult{"Gain", true})), FromHex(setResult));

    const auto decodedGet = DecodeMessage(FromHex(get));
    // An ASSERT, because going on with an empty optional or another alternative would make the
    // std::get below throw or read nothing valid.
    ASSERT_TRUE(decodedGet && std::holds_alternative<In::Get>(*decodedGet));
    EXPECT_EQ(std::get<In::Get>(*decodedGet).kvcPath, "Gain");
    EXPECT_EQ(std::get<In::Get>(*decodedGet).type, "float");
    const auto decodedUnsubscribe = DecodeMessage(FromHex(unsubscribe));
    ASSERT_TRUE(decodedUnsubscribe && std::holds_alternative<In::Unsubscribe>(*decodedUnsubscribe));
    EXPECT_EQ(std::get<In::Unsubscribe>(*decodedUnsubscribe).kvcPath, "Gain");
}

// Every record, encoded, read back by python3-msgpack in wire order and by our own decoder.
TEST(LiteMessages, EveryRecordRoundTripsInWireOrder)
{
    // Covers both sides of the signed char boundary and a zero byte, which would cut the payload
    // short if it were handled as a C string.
    const LiteBytes payload = {'\0', '\x7f', '\x80', '\xff'};
    // Eleven characters but twelve bytes in UTF-8, so a length counted in characters would be
    // wrong on the wire.
    const std::string text = "Ma\xc3\xaftre.gain";
    // Listed in the order of the variant's alternatives, as the loop below expects entry i to
    // decode to index i. requestPython must keep the same order, and the responses follow the same
    // rule.
    const std::vector<In::Message> requests = {
        In::Subscribe{text, "float"},
        In::Unsubscribe{"a.b"},
        In::Get{"x", "enum"},
        In::Set{"eq.band", "string", payload},
        In::RunMutation{"run", std::numeric_limits<std::int64_t>::min(), payload},
        In::GetPaths{""},
    };
    const std::vector<Out::Message> responses = {
        Out::SubscribeResult{text, LiteBytes()},
        Out::Event{"e", payload},
        Out::GetResult{"g", std::nullopt},
        Out::SetResult{"s", false},
        Out::RunMutationResult{-33, payload},
        Out::GetPathsResult{"eq", {{"band.gain", "float"}, {"run", "mutation"}}},
    };
    const std::string pyText = PyStr(text);
    const std::vector<std::string> requestPython = {
        "[0," + PyPairs({{"kvcPath", pyText}, {"type", "'float'"}}) + "]",
        "[1," + PyPairs({{"kvcPath", "'a.b'"}}) + "]",
        "[2," + PyPairs({{"kvcPath", "'x'"}, {"type", "'enum'"}}) + "]",
        "[3," + PyPairs({{"kvcPath", "'eq.band'"}, {"type", "'string'"}, {"value", PyBytes(payload)}}) + "]",
        "[4," + PyPairs({{"kvcPath", "'run'"}, {"runMutationKey", "-2**63"}, {"arg", PyBytes(payload)}}) + "]",
        "[5," + PyPairs({{"rootKVCPath", "''"}}) + "]",
    };
    const std::vector<std::string> responsePython = {
        "[0," + PyPairs({{"kvcPath", pyText}, {"subscriptionMetaData", "b''"}}) + "]",
        "[1," + PyPairs({{"kvcPath", "'e'"}, {"eventData", PyBytes(payload)}}) + "]",
        "[2," + PyPairs({{"kvcPath", "'g'"}, {"value", "None"}}) + "]",
        "[3," + PyPairs({{"kvcPath", "'s'"}, {"success", "False"}}) + "]",
        "[4," + PyPairs({{"runMutationKey", "-33"}, {"ret", PyBytes(payload)}}) + "]",
        "[5," + PyPairs({{"rootKVCPath", "'eq'"}, {"paths", "[['band.gain','float'],['run','mutation']]"}}) + "]",
    };

    // Filled by both loops and checked in one call after them.
    std::vector<OracleCase> cases;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const LiteBytes bytes = EncodeMessage(requests[i]);
        cases.push_back({"request " + std::to_string(i), requestPython[i], U8(bytes)});
        const auto back = DecodeMessage(bytes);
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(back->index(), i);
        // Encoding the decoded record again compares all its fields at once, without needing an
        // equality operator on the records.
        EXPECT_EQ(EncodeMessage(*back), bytes) << i;
    }
    for (std::size_t i = 0; i < responses.size(); ++i) {
        const LiteBytes bytes = EncodeMessage(responses[i]);
        cases.push_back({"response " + std::to_string(i), responsePython[i], U8(bytes)});
        const auto back = DecodeResponse(bytes);
        ASSERT_TRUE(back) << i;
        EXPECT_EQ(back->index(), i);
        EXPECT_EQ(EncodeMessage(*back), bytes) << i;
    }
    CheckWithOracle(cases);

    // Present-but-empty and absent optional bytes stay apart: C4 00 against C0.
    EXPECT_TRUE(Hex(std::span<const char>(EncodeMessage(responses[0]))).ends_with("c400"));
    EXPECT_TRUE(Hex(std::span<const char>(EncodeMessage(responses[2]))).ends_with("c0"));
    const auto absent = DecodeResponse(EncodeMessage(responses[2]));
    // The decoder also keeps nil as an absent value, instead of turning it into empty bytes.
    EXPECT_FALSE(std::get<Out::GetResult>(*absent).value.has_value());
}

TEST(LiteMessages, IntegersTakeTheirSmallestForm)
{
    // Each key lies in a different size class: 5 fits in the single byte, 200 is above 127 and
    // needs a marker and one byte, and 70000 needs four bytes. -1 is a single byte, while -100 is
    // below -32 and takes a marker. The largest key uses the unsigned 64-bit form although the
    // field is signed.
    struct Case {
        std::int64_t key;
        std::string hex;
    } const cases[] = {
        {5, "05"},
        {200, "ccc8"},
        {70000, "ce00011170"},
        {-1, "ff"},
        {-100, "d09c"},
        {std::numeric_limits<std::int64_t>::max(), "cf7fffffffffffffff"},
    };
    for (const Case& c : cases) {
        const std::string hex = Hex(std::span<const char>(EncodeMessage(Out::RunMutationResult{c.key, std::nullopt})));
        // 92 04 82, fixstr "runMutationKey" (15 bytes), the key, then "ret" and nil.
        EXPECT_EQ(hex.substr(6 + 30, c.hex.size()), c.hex) << c.key;
        // Runs to the end of the message, so it fails if the key took more bytes than expected or
        // if anything follows the nil.
        EXPECT_EQ(hex.substr(6 + 30 + c.hex.size()), "a3726574c0") << c.key;
    }
}

// Valid request indexes are 0 to 5, so 6 is the first one past the end. An index must also be an
// integer that fits 64 bits signed: 0x8000000000000003 does not, though cut to its low 32 bits it
// would pass as 3, a Set.
TEST(LiteMessages, MalformedPacketsAreNoRequest)
{
    // The record rows show that one wrong field refuses the whole packet, even when "kvcPath" was
    // already read properly. Nil for a text is refused too, unlike a missing field, which takes
    // its default in the next test.
    struct Case {
        const char* name;
        std::string hex;
    } const cases[] = {
        {"empty", ""},
        {"index 6", "92 06 81 a7 6b76635061746 8 a1 78"},
        {"index -1", "92 ff 81 a7 6b7663506174 68 a1 78"},
        {"index as a float", "92 ca 40400000 81 a7 6b7663506174 68 a1 78"},
        {"index as a str", "92 a1 33 80"},
        {"index beyond 64 bits signed", "92 cf 8000000000000003 80"},
        {"three elements", "93 01 81 a7 6b7663506174 68 a1 78 c0"},
        {"one element", "91 01"},
        {"a map at the top", "82 00 01 01 80"},
        {"record not a map", "92 01 91 a1 78"},
        {"a key that is not text", "92 01 82 a7 6b7663506174 68 a1 78 01 a1 78"},
        {"a bin key", "92 01 81 c4 07 6b7663506174 68 a1 78"},
        {"nil for a text", "92 01 81 a7 6b7663506174 68 c0"},
        {"a number for a text", "92 01 81 a7 6b7663506174 68 01"},
        {"a map for bytes", "92 03 82 a7 6b7663506174 68 a1 78 a5 76616c7565 80"},
        {"a str for the mutation key", "92 04 81 ae 72756e4d75746174696f6e4b6579 a1 31"},
        {"a mutation key beyond 64 bits signed", "92 04 81 ae 72756e4d75746174696f6e4b6579 cf ffffffffffffffff"},
        {"truncated record", "92 01 81 a7 6b7663506174 68 a4 4761"},
        {"a map announcing more than there is", "92 01 df ffffffff"},
    };
    // The last row announces 4294967295 pairs and holds none, so the decoder has to fail on the
    // missing data and must not reserve room by the announced count.
    for (const Case& c : cases)
        EXPECT_FALSE(DecodeMessage(FromHex(c.hex))) << c.name;
}

// Tolerance applies to the form of a request, not to its structure: the outer array of two and the
// text keys are still required.
TEST(LiteMessages, LenientReadingOfWellFormedRequests)
{
    // uint 8 index; keys in another order with an extra one; value given as str; path as bin.
    const auto set = DecodeMessage(FromHex("92 cc 03 84 a5 76616c7565 a2 6869 a5 6578747261 01"
                                           " a4 74797065 a6 737472696e67 a7 6b7663506174 68 c4 01 78"));
    ASSERT_TRUE(set && std::holds_alternative<In::Set>(*set));
    EXPECT_EQ(std::get<In::Set>(*set).kvcPath, "x");
    EXPECT_EQ(std::get<In::Set>(*set).type, "string");
    // Text is taken as bytes here, whereas a map in the same place is refused above.
    EXPECT_EQ(std::get<In::Set>(*set).value, Chars("hi"));

    // The first of two "kvcPath" entries counts, and the bytes after the message are ignored.
    const auto get = DecodeMessage(FromHex("92 02 82 a7 6b7663506174 68 a1 61 a7 6b7663506174 68 a1 62 ff ff c1"));
    // The map ends after its two announced pairs. C1 is a byte that MessagePack never uses, so a
    // decoder that read on would fail here.
    ASSERT_TRUE(get && std::holds_alternative<In::Get>(*get));
    EXPECT_EQ(std::get<In::Get>(*get).kvcPath, "a");
    // No "type": an empty type name.
    EXPECT_EQ(std::get<In::Get>(*get).type, "");

    // Missing fields keep their defaults; any integer form of the key is read.
    const auto run = DecodeMessage(FromHex("92 04 81 ae 72756e4d75746174696f6e4b6579 d1 ff00"));
    ASSERT_TRUE(run && std::holds_alternative<In::RunMutation>(*run));
    // The key is a big-endian 16-bit signed integer: FF00 is 65280, and 65280 - 65536 gives -256.
    EXPECT_EQ(std::get<In::RunMutation>(*run).runMutationKey, -256);
    EXPECT_EQ(std::get<In::RunMutation>(*run).kvcPath, "");
    EXPECT_TRUE(std::get<In::RunMutation>(*run).arg.empty());
}

} // namespace

} // namespace LiteMessagesTests
