/*
 * Tests the wire form of the remote value records and the rules for reading them back. Encoded
 * records are compared with what an independent Python msgpack decoder reads and with fixed hex
 * forms, then hand-built msgpack goes through DecodeMsg to show which deviations are tolerated and
 * which give an empty optional. The last two tests cover the use of decoded answers: matching them
 * to a request, and collecting publisher identities over a test bus.
 */
#include "messaging/RemoteValueMessages.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RecordTestSupport.h"
#include "messaging/tests/RemoteValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;
using RecordTest::Raw;

// Encoders give char while DecodeMsg and the oracle cases take unsigned bytes. The conversion
// keeps the bit pattern, so a char of 0xff stays 0xff even where char is signed.
std::vector<std::uint8_t> U8(const Bytes& bytes)
{
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST(RemoteValueMessages, EveryRecordIsOneMapWithItsKeysInWireOrder)
{
    const Util::Uuid a = UuidOf(1);
    const Util::Uuid b = UuidOf(2);
    // The zero and the 0xff show that a byte field is neither cut at a zero byte nor treated as
    // UTF-8 text.
    const Bytes value{1, 0, static_cast<char>(0xff)};
    const std::string path = "Global UI.Plugin Name";
    const std::string u = PyUuid(a);
    const std::string p = PyStr(path);
    const std::string v = PyBin(value);
    // Each expected value is a Python list of pairs, not a dict. Lists compare in order, so a
    // record with the right keys in the wrong order fails too.
    const std::vector<OracleCase> cases = {
        {"uuid", PyPairs({{"uuid", u}}), U8(EncodeMsg(UUIDMsg{a}))},
        {"uuid_changed", PyPairs({{"oldUUID", u}, {"newUUID", PyUuid(b)}}),
         U8(EncodeMsg(UUIDChangedMsg{a, b}))},
        {"subscribe", PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"type", "'bool'"}}),
         U8(EncodeMsg(SubscribeMsg{{a, path, "bool"}}))},
        {"unsubscribe", PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"type", "'float'"}}),
         U8(EncodeMsg(UnsubscribeMsg{{a, path, "float"}}))},
        {"get", PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"type", "'bool'"}}),
         U8(EncodeMsg(GetValueMsg{{a, path, "bool"}}))},
        {"set", PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"value", v}, {"type", "'enum'"}}),
         U8(EncodeMsg(SetValueMsg{a, path, value, "enum"}))},
        {"subscribe_result",
         PyPairs({{"publisherUUID", u},
                  {"subscriberID", "5"},
                  {"kvcPath", p},
                  {"success", "True"},
                  {"subscriptionMetaData", v}}),
         U8(EncodeMsg(SubscribeResultMsg{a, 5, path, true, value}))},
        {"got",
         PyPairs({{"publisherUUID", u},
                  {"subscriberID", "200"},
                  {"kvcPath", p},
                  {"success", "False"},
                  {"value", "b''"}}),
         U8(EncodeMsg(GotValueMsg{a, 200, path, false, {}}))},
        {"set_result",
         PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"subscriberID", "70000"}, {"success", "True"}}),
         U8(EncodeMsg(SetValueResultMsg{a, path, 70000, true}))},
        {"event", PyPairs({{"publisherUUID", u}, {"kvcPath", p}, {"eventData", v}}),
         U8(EncodeMsg(EventMsg{a, path, value}))},
    };
    CheckWithOracle(cases);

    // Fixmap headers, and the identity as a bin of 16 bytes right after the first key.
    for (const OracleCase& c : cases) {
        ASSERT_FALSE(c.bytes.empty());
        // A fixmap header is 0x80 plus the number of entries, which leaves the high half at 8 for
        // up to 15 entries.
        EXPECT_EQ(c.bytes[0] & 0xf0, 0x80) << c.name;
    }
    // The index picks the "get" case by position, so a case inserted before it would change what
    // is checked here.
    const std::string get = Hex(std::span<const std::uint8_t>(cases[4].bytes));
    // Lengths count hex digits, two per byte: 2 for the map header (83, three entries), 28 for the
    // key (ad, which is a0 + 13, and its 13 characters), and 4 for c4 10, a bin header with the
    // length 16.
    EXPECT_EQ(get.substr(0, 2 + 28 + 4), "83" + Hex(std::string_view("\xadpublisherUUID")) + "c410");
}

TEST(RemoteValueMessages, SubscriberIdsTakeTheirSmallestForm)
{
    struct Case {
        std::uint32_t id;
        std::string hex;
    };
    // 0xac is the fixstr header of a 12-character key (a0 + 12).
    const std::string key = Hex(std::string_view("\xacsubscriberID"));
    // Up to 127 the number is its own byte. 200 needs cc and one byte; 70000 is 0x11170, too large
    // for 16 bits, so it takes ce and four bytes. The last case is the largest id the field can
    // hold.
    for (const Case& c : {Case{5, "05"}, Case{127, "7f"}, Case{200, "ccc8"}, Case{70000, "ce00011170"},
                          Case{0xffffffff, "ceffffffff"}}) {
        const std::string subscribe =
            Hex(std::span<const char>(EncodeMsg(SubscribeResultMsg{UuidOf(1), c.id, "p", true, {}})));
        const std::string got =
            Hex(std::span<const char>(EncodeMsg(GotValueMsg{UuidOf(1), c.id, "p", true, {}})));
        const std::string set =
            Hex(std::span<const char>(EncodeMsg(SetValueResultMsg{UuidOf(1), "p", c.id, true})));
        // Both possible next keys have seven characters, so the same header a7 follows the id in
        // all three records. Finding it there shows that the id takes no more bytes than expected.
        for (const std::string& hex : {subscribe, got, set})
            // The next key ("kvcPath" or "success") follows at once.
            EXPECT_NE(hex.find(key + c.hex + "a7"), std::string::npos) << c.id << " " << hex;
        // Read back whatever the form.
        const std::optional<SubscribeResultMsg> back =
            DecodeMsg<SubscribeResultMsg>(U8(EncodeMsg(SubscribeResultMsg{UuidOf(1), c.id, "p", true, {}})));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->subscriberID, c.id);
    }
}

// SetValueResultMsg is the sample because it has an identity, a string, an integer and a bool.
// Tolerated are another key order, an unknown key, a repeated key (the first wins), bytes after
// the map, missing fields other than the identity, and str and bin in each other's place. Refused
// are an integer key, a value of the wrong type or out of range, and an identity that is missing
// or not 16 bytes long.
TEST(RemoteValueMessages, DecodingFindsFieldsByKeyAndRefusesWhatIsNotTheRecord)
{
    const Util::Uuid a = UuidOf(7);
    // The raw identity as text, so that it can be packed as a str, or made one byte too long by
    // appending a character.
    const std::string uuidText(reinterpret_cast<const char*>(a.data), 16);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> payload;
        // The path and success below are compared only if this is true. A record without a success
        // field is expected to give false.
        bool decodes;
        std::string path;
        bool success = false;
    };
    // Some payloads by their bytes: c1 is a code msgpack leaves unused, ignored after a complete
    // map but refused at the start; c4100102 announces 16 bytes and holds two; 2^32 is one more
    // than a 32-bit id can hold.
    const Case cases[] = {
        {"a key that is a bin",
         U8(Raw()
                .Map(4)
                .Bin(a.data, 16)
                .Str("kvcPath")
                .Str("x.y")
                .Str("subscriberID")
                .U(3)
                .Str("success")
                .Bool(true)
                .Get()),
         false},
        {"wire order", U8(EncodeMsg(SetValueResultMsg{a, "x.y", 3, true})), true, "x.y", true},
        {"other order, extra key, bytes after",
         U8(Raw()
                .Map(4)
                .Str("success")
                .Bool(true)
                .Str("extra")
                .Array(0)
                .Str("kvcPath")
                .Str("x.y")
                .Str("publisherUUID")
                .Bin(a.data, 16)
                .Hex("c1ff")
                .Get()),
         true, "x.y", true},
        {"kvcPath twice: the first",
         U8(Raw()
                .Map(3)
                .Str("publisherUUID")
                .Bin(a.data, 16)
                .Str("kvcPath")
                .Str("first")
                .Str("kvcPath")
                .Str("second")
                .Get()),
         true, "first"},
        {"no kvcPath", U8(Raw().Map(1).Str("publisherUUID").Bin(a.data, 16).Get()), true, ""},
        {"identity as a str of 16",
         U8(Raw().Map(2).Str("publisherUUID").Str(uuidText).Str("kvcPath").Bin("x.y", 3).Get()), true, "x.y"},
        {"identity of 15 bytes",
         U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 15).Str("kvcPath").Str("x.y").Get()), false},
        {"identity of 17 bytes", U8(Raw().Map(1).Str("publisherUUID").Bin((uuidText + "!").data(), 17).Get()),
         false},
        {"no identity", U8(Raw().Map(1).Str("kvcPath").Str("x.y").Get()), false},
        {"identity of another type", U8(Raw().Map(1).Str("publisherUUID").U(16).Get()), false},
        {"success as 1", U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 16).Str("success").U(1).Get()),
         false},
        {"subscriberID negative",
         U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 16).Str("subscriberID").I(-1).Get()), false},
        {"subscriberID of 2^32",
         U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 16).Str("subscriberID").U(1ull << 32).Get()),
         false},
        {"an array", U8(Raw().Array(1).Bin(a.data, 16).Get()), false},
        {"an integer key", U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 16).U(1).Str("x").Get()), false},
        {"empty", {}, false},
        {"truncated", U8(Raw().Map(2).Str("publisherUUID").Hex("c4100102").Get()), false},
        {"not msgpack", U8(Raw().Hex("c1").Get()), false},
        {"a map announcing 4 billion entries", U8(Raw().Hex("dfffffffffa1").Get()), false},
        {"a key announcing 4 GB", U8(Raw().Hex("81dbffffffff").Get()), false},
    };
    for (const Case& c : cases) {
        XqTest::AllocationCounter allocations;
        const std::optional<SetValueResultMsg> record = DecodeMsg<SetValueResultMsg>(c.payload);
        // dfffffffff announces 2^32 - 1 map entries and dbffffffff as many characters, with almost
        // nothing behind them. Staying below 1 MiB shows that the decoder does not reserve memory
        // on the word of a header.
        EXPECT_LT(allocations.Largest(), RecordTest::kLargeAllocation) << c.name;
        ASSERT_EQ(record.has_value(), c.decodes) << c.name;
        if (!record)
            continue;
        EXPECT_EQ(record->publisherUUID, a) << c.name;
        EXPECT_EQ(record->kvcPath, c.path) << c.name;
        EXPECT_EQ(record->success, c.success) << c.name;
    }
    // A record with two identities needs both.
    EXPECT_FALSE(DecodeMsg<UUIDChangedMsg>(U8(Raw().Map(1).Str("oldUUID").Bin(a.data, 16).Get())));
    // With both identities the record decodes, so the refusal above comes from the missing
    // newUUID.
    EXPECT_TRUE(DecodeMsg<UUIDChangedMsg>(U8(EncodeMsg(UUIDChangedMsg{a, UuidOf(8)}))));
    // Byte fields take a str or a bin.
    const std::optional<EventMsg> event = DecodeMsg<EventMsg>(
        U8(Raw().Map(2).Str("publisherUUID").Bin(a.data, 16).Str("eventData").Str("abc").Get()));
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventData, (Bytes{'a', 'b', 'c'}));
}

TEST(RemoteValueMessages, AnAnswerCountsOnlyForTheRequestItRepeats)
{
    const Util::Uuid asked = UuidOf(1);
    const Util::Uuid other = UuidOf(2);
    struct Case {
        const char* name;
        Util::Uuid publisher;
        std::string path;
        std::uint32_t subscriber;
        bool success;
        // The expected result of MatchesRequest for each of the three kinds of answer.
        bool subscribe, got, set;
    };
    // Publisher and path must match for all three kinds, and the path is case-sensitive: a.B is
    // not a.b. Only the subscribe answer is also compared by subscriber, so one for 8 is refused
    // when 9 asked. A failed subscribe or get does not match, whereas a failed set does: its
    // caller must read success itself.
    const Case cases[] = {
        {"the request's own", asked, "a.b", 9, true, true, true, true},
        {"failed", asked, "a.b", 9, false, false, false, true},
        {"another subscriber", asked, "a.b", 8, true, false, true, true},
        {"another publisher", other, "a.b", 9, true, false, false, false},
        {"another path", asked, "a.B", 9, true, false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchesRequest(SubscribeResultMsg{c.publisher, c.subscriber, c.path, c.success, {}}, asked,
                                 "a.b", 9),
                  c.subscribe)
            << c.name;
        EXPECT_EQ(MatchesRequest(GotValueMsg{c.publisher, c.subscriber, c.path, c.success, {}}, asked, "a.b"),
                  c.got)
            << c.name;
        EXPECT_EQ(
            MatchesRequest(SetValueResultMsg{c.publisher, c.path, c.subscriber, c.success}, asked, "a.b"),
            c.set)
            << c.name;
    }
}

TEST(RemoteValueMessages, ConnectedPublishersAreTheDistinctWellFormedAnswers)
{
    MessageBus bus;
    auto asker = bus.Add(1);
    auto one = bus.Add(2);
    auto two = bus.Add(3);
    auto malformed = bus.Add(4);
    DestructorObserver lifetime;
    // Makes a handler that ignores the request's content and posts fixed bytes from the given
    // endpoint. The bytes are captured by value because the parameter ends with this call; the
    // endpoint is captured by reference and must outlive the handler.
    const auto answer = [](MessageBus::Endpoint& endpoint, std::vector<char> bytes) {
        return [&endpoint, bytes](std::span<const std::uint8_t>, std::uint32_t) {
            endpoint.PostRaw(MessageName::kUUID, bytes);
        };
    };
    one->RegisterMessageHandler(MessageName::kRequestUUIDs, &lifetime,
                                answer(*one, EncodeMsg(UUIDMsg{UuidOf(5)})));
    // The second endpoint answers with the same identity as the first, so the result must hold it
    // once.
    two->RegisterMessageHandler(MessageName::kRequestUUIDs, &lifetime,
                                answer(*two, EncodeMsg(UUIDMsg{UuidOf(5)})));
    const Util::Uuid id = UuidOf(6);
    std::vector<char> short15;
    {
        // Packed by hand, since a UUIDMsg holds a whole identity and cannot express 15 bytes. Map
        // and key are correct and only the length is wrong, so identity 6 is missing from the
        // result for that reason alone.
        msgpack::sbuffer b;
        msgpack::packer<msgpack::sbuffer> p(b);
        p.pack_map(1);
        p.pack_str(4);
        p.pack_str_body("uuid", 4);
        p.pack_bin(15);
        p.pack_bin_body(reinterpret_cast<const char*>(id.data), 15);
        // The bytes are copied out because the buffer ends with this block.
        short15.assign(b.data(), b.data() + b.size());
    }
    malformed->RegisterMessageHandler(MessageName::kRequestUUIDs, &lifetime, answer(*malformed, short15));

    EXPECT_EQ(GetConnectedPublisherUUIDs(*asker), (std::set<Util::Uuid>{UuidOf(5)}));
    // The asker's handler for the answers is gone after the call, which leaves the name free for a
    // later one.
    EXPECT_FALSE(asker->Listens(MessageName::kUUID));
    const std::vector<Sent> requests = bus.Named(MessageName::kRequestUUIDs);
    // One request without content is enough to collect the answers of several endpoints.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(requests[0].payload.empty());

    // A client that already listens for the answers learns nothing.
    DestructorObserver busy;
    // The endpoints that answered before are still registered, so the empty result comes from the
    // name being taken and not from a lack of publishers.
    asker->RegisterMessageHandler(MessageName::kUUID, &busy, [](auto, auto) {});
    EXPECT_TRUE(GetConnectedPublisherUUIDs(*asker).empty());
}

} // namespace
