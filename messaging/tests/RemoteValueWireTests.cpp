/*
 * Runs one scripted conversation between a requester and a publisher and checks sender, name and
 * payload of what a third client overhears. The script covers discovery, subscribe, set, get,
 * unsubscribe, a change of identity and the publisher's end. The spy's handlers fill a list of
 * captures; these are then matched by name with a table of Python expressions and handed to the
 * oracle in one batch. The spy has to listen before the publisher is created, and the publisher
 * has to be gone before the captures are counted.
 */
#include "controller/ParamMemory.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTestSupport.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <gtest/gtest.h>

#include <bit>
#include <map>

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;

struct Captured {
    std::string name;
    std::uint32_t sender = 0;
    std::vector<std::uint8_t> payload;
};

// Every rkvc message between two instances, as a third client on the stand-in multiplexer
// receives it, read back by python3-msgpack with key order and repeated keys kept.
TEST(RemoteValueWire, EveryMessageOnTheMultiplexerReadsBackInWireOrder)
{
    auto publisherClient = MuxClient();
    ASSERT_TRUE(SharedDataMux::Registry::IsLibraryLoaded()) << XqTest::ConfiguredPath("XQ_DATAMUX_LIBRARY");
    auto requester = MuxClient();
    auto spy = MuxClient();
    ASSERT_TRUE(publisherClient->GetOwnSourceId() && requester->GetOwnSourceId());
    const std::uint32_t publisherId = *publisherClient->GetOwnSourceId();
    const std::uint32_t requesterId = *requester->GetOwnSourceId();

    std::vector<Captured> captured;
    // Declared after captured and so destroyed before it, which matters because the handlers
    // registered with this observer write to captured by reference.
    DestructorObserver listening;
    for (const char* name :
         {MessageName::kRequestUUIDs, MessageName::kUUID, MessageName::kHello, MessageName::kGoodbye,
          MessageName::kUUIDChanged, MessageName::kSubscribe, MessageName::kSubscribeResult,
          MessageName::kUnsubscribe, MessageName::kGet, MessageName::kGot, MessageName::kSet,
          MessageName::kSetResult, MessageName::kEvent}) {
        ASSERT_TRUE(spy->RegisterMessageHandler(
            name, &listening, [&captured, name](std::span<const std::uint8_t> bytes, std::uint32_t sender) {
                // The bytes are copied because a span does not own them and the comparison runs
                // long after the delivery.
                captured.push_back(
                    Captured{name, sender, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
            }));
    }

    Controller::FloatParamMemory gain(0.0f, {-60.0f, 0.0f}, " dB");
    // The default comes back in the subscription metadata expected below: 93 opens an array of
    // three, f4 is -12, 92 d0c4 00 is the range from -60 to 0, and a3 206442 is the text " dB".
    gain.SetDefaultValue(-12.0f);
    Controller::KeyValueCodingMap root;
    root.emplace("gain", Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain)));
    auto publisher = Publisher::Create(&root, publisherClient, Util::Uuid{});
    // Read back from the publisher, so the expectations follow whatever identity it reports.
    const Util::Uuid first = publisher->GetUUID();
    const Util::Uuid second = UuidOf(0x42);

    EXPECT_EQ(GetConnectedPublisherUUIDs(*requester), std::set<Util::Uuid>{first});
    SendMsg(*requester, MessageName::kSubscribe, SubscribeMsg{{first, "gain", "float"}});
    // The value is -6.0f with its low byte first. This one write leads to an event for the
    // subscription made above and to a set result.
    SendMsg(*requester, MessageName::kSet,
            SetValueMsg{first, "gain", {0, 0, static_cast<char>(0xc0), static_cast<char>(0xc0)}, "float"});
    SendMsg(*requester, MessageName::kGet, GetValueMsg{{first, "gain", "float"}});
    SendMsg(*requester, MessageName::kUnsubscribe, UnsubscribeMsg{{first, "gain", "float"}});
    // Two messages are expected from this call, a query for UUIDs and then the change notice. The
    // goodbye that follows must already carry the new identity.
    ASSERT_TRUE(publisher->SendUUIDChanged(second));
    // Destroying the publisher is what sends the goodbye, so it has to happen before the captures
    // are compared.
    publisher.reset();
    EXPECT_EQ(gain.GetValue(), -6.0f);

    const std::string p = PyUuid(first);
    const std::string path = PyStr("gain");
    const std::string type = "'float'";
    const std::string minusSix = "B('0000c0c0')";
    const std::string requesterText = std::to_string(requesterId);
    // Pairs of message name and payload as Python text, with an empty text for the message without
    // a payload. The sender check below refers to entries by index, so inserting or moving one
    // means changing those numbers too.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {MessageName::kHello, PyPairs({{"uuid", p}})},
        {MessageName::kRequestUUIDs, ""},
        {MessageName::kUUID, PyPairs({{"uuid", p}})},
        {MessageName::kSubscribe, PyPairs({{"publisherUUID", p}, {"kvcPath", path}, {"type", type}})},
        {MessageName::kSubscribeResult, PyPairs({{"publisherUUID", p},
                                                 {"subscriberID", requesterText},
                                                 {"kvcPath", path},
                                                 {"success", "True"},
                                                 {"subscriptionMetaData", "B('93f492d0c400a3206442')"}})},
        {MessageName::kSet,
         PyPairs({{"publisherUUID", p}, {"kvcPath", path}, {"value", minusSix}, {"type", type}})},
        {MessageName::kEvent, PyPairs({{"publisherUUID", p}, {"kvcPath", path}, {"eventData", minusSix}})},
        {MessageName::kSetResult, PyPairs({{"publisherUUID", p},
                                           {"kvcPath", path},
                                           {"subscriberID", requesterText},
                                           {"success", "True"}})},
        {MessageName::kGet, PyPairs({{"publisherUUID", p}, {"kvcPath", path}, {"type", type}})},
        {MessageName::kGot, PyPairs({{"publisherUUID", p},
                                     {"subscriberID", requesterText},
                                     {"kvcPath", path},
                                     {"success", "True"},
                                     {"value", minusSix}})},
        {MessageName::kUnsubscribe, PyPairs({{"publisherUUID", p}, {"kvcPath", path}, {"type", type}})},
        {MessageName::kRequestUUIDs, ""},
        {MessageName::kUUIDChanged, PyPairs({{"oldUUID", p}, {"newUUID", PyUuid(second)}})},
        {MessageName::kGoodbye, PyPairs({{"uuid", PyUuid(second)}})},
    };
    // A receiver hears an answer, nested inside the request's delivery, before the request itself
    // reaches it; so messages are paired with their expectations by name, in order per name.
    ASSERT_EQ(captured.size(), expected.size());
    // A multimap is needed because the request for UUIDs is expected twice, at index 1 from the
    // requester and at index 11 from the publisher.
    std::multimap<std::string, std::size_t> byName;
    for (std::size_t i = 0; i < expected.size(); ++i)
        byName.emplace(expected[i].first, i);
    std::vector<OracleCase> cases;
    std::size_t eventAt = 0, setResultAt = 0;
    for (std::size_t i = 0; i < captured.size(); ++i) {
        const auto match = byName.find(captured[i].name);
        ASSERT_NE(match, byName.end()) << captured[i].name << " once too often";
        const std::size_t e = match->second;
        // Using up the entry stops two captures from matching the same expectation; with the equal
        // sizes checked above, the pairing is one to one.
        byName.erase(match);
        // Requests come from the requester; answers, announcements and the publisher's own query
        // (the second "rkvc.request_uuids") from the publisher.
        const bool fromRequester = e == 1 || e == 3 || e == 5 || e == 8 || e == 10;
        EXPECT_EQ(captured[i].sender, fromRequester ? requesterId : publisherId) << captured[i].name;
        cases.push_back(OracleCase{captured[i].name, expected[e].second, captured[i].payload});
        if (captured[i].name == MessageName::kEvent)
            eventAt = i;
        if (captured[i].name == MessageName::kSetResult)
            setResultAt = i;
    }
    // Pairing by name loses the order between different names, so the one order that matters here
    // is checked separately: the event goes out before the writer gets its result.
    EXPECT_LT(eventAt, setResultAt);
    CheckWithOracle(cases);
}

} // namespace
