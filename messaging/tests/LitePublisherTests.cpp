/*
 * Drives a Publisher over a small in-memory parameter tree and checks the replies and events it
 * sends. A test encodes a request and passes it to ReceiveMessageFromSubscriber; the publisher's
 * send callback decodes each packet into the fixture's sent list, which the helpers clear before
 * they act and hand over afterwards. Answers and events are expected before the call returns, so
 * no test waits. Later tests swap in small publish delegates to probe type naming, replacement and
 * failure, and the last one sends a request through LiteDebugTransport.
 */
#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "messaging/LiteDebugTransport.h"
#include "messaging/LiteMutation.h"
#include "messaging/LitePublisher.h"

#include <gtest/gtest.h>

#include <bit>
#include <stdexcept>

namespace LitePublisherTests {

namespace {

using namespace RKVCLite;
using namespace RKVCLite::RemoteParams_details;
using XqCore::Private::String;
namespace In = RKVCLite::SubscriberToPublisherMessages;
namespace Out = RKVCLite::PublisherToSubscriberMessages;

// The entry refers to the object itself, so a test can change a Tree member directly and the
// publisher sees the change.
Controller::KVCAny Value(Controller::KVCObject* object)
{
    return Controller::KVCAny(object);
}

LiteBytes FloatBytes(float v)
{
    const auto bytes = FloatParamInfo::EncodeValue(v);
    return LiteBytes(bytes.begin(), bytes.end());
}

// A value of no published kind.
struct Opaque : Controller::KVCObject {};

// A small tree: parameters of each kind at the top, a node with a nested node, a mutation, an
// opaque value and a protected option.
struct Tree {
    Controller::FloatParamMemory gain{0.25f, {0.0f, 1.0f}, "dB"};
    Controller::BoolParamMemory bypass{false};
    Controller::EnumParamMemory mode{value_range<unsigned int>{0, 2}};
    Controller::StringParam name{Controller::MakeParamMemoryStorage<String>("first")};
    Controller::FloatParamMemory bandGain{0.0f, {-12.0f, 12.0f}};
    Controller::BoolParamMemory consent{false};
    Opaque opaque;
    // The maps point at each other and at the members above, and a mutation keeps this, so a Tree
    // must stay where it was built: the maps of a copy would still lead to the old members.
    Controller::KeyValueCodingMap root, eq, band, options;
    std::vector<LiteBytes> arguments;

    Tree()
    {
        root.emplace("Gain", Value(&gain));
        root.emplace("bypass", Value(&bypass));
        root.emplace("Mode", Value(&mode));
        root.emplace("name", Value(&name));
        root.emplace("eq", Value(&eq));
        root.emplace("options", Value(&options));
        root.emplace("blob", Value(&opaque));
        root.emplace("twice", WrapAsMutation([this](array_ref<char> arg) -> std::optional<std::vector<char>> {
                         arguments.emplace_back(arg.begin(), arg.end());
                         std::vector<char> out(arg.begin(), arg.end());
                         out.insert(out.end(), arg.begin(), arg.end());
                         return out;
                     }));
        eq.emplace("band", Value(&band));
        // Runs but gives no result, which a subscriber sees just as it sees a path with no
        // mutation.
        eq.emplace("Q", WrapAsMutation([](array_ref<char>) { return std::optional<std::vector<char>>(); }));
        band.emplace("gain", Value(&bandGain));
        options.emplace("consent", Value(&consent));
    }
};

// The order of the members matters: tree and sent are destroyed after the publisher, which was
// given a pointer to tree.root and a callback that writes to sent.
struct LitePublisherTest : ::testing::Test {
    Tree tree;
    std::vector<Out::Message> sent;
    std::shared_ptr<Publisher> publisher = Publisher::Create(&tree.root, [this](array_ref<char> bytes) {
        // A failed assertion leaves only this callback, so a packet that does not decode is
        // reported and never reaches the list.
        const auto message = DecodeResponse(bytes);
        ASSERT_TRUE(message) << "the publisher sent a packet that is no response";
        sent.push_back(*message);
    });

    // Sends the request and gives every message sent back while it was handled.
    std::vector<Out::Message> Request(const In::Message& request)
    {
        // Drops what earlier direct parameter changes may have sent, so that only messages caused
        // by this request are returned.
        sent.clear();
        publisher->ReceiveMessageFromSubscriber(EncodeMessage(request));
        return std::exchange(sent, {});
    }
    // For requests with exactly one answer. The function returns a value, so gtest's ASSERT macros
    // cannot be used; a wrong count is recorded by EXPECT and the caller goes on with a default R,
    // which avoids reading a missing reply or the wrong alternative.
    template <class R> R Only(const In::Message& request)
    {
        const std::vector<Out::Message> replies = Request(request);
        EXPECT_EQ(replies.size(), 1u);
        if (replies.size() != 1 || !std::holds_alternative<R>(replies[0]))
            return R{};
        return std::get<R>(replies[0]);
    }
    std::vector<Out::Message> Changes(const std::function<void()>& change)
    {
        sent.clear();
        change();
        return std::exchange(sent, {});
    }
};

// Takes one path through subscribe, replace, refuse and unsubscribe. Each SetValue gives a new
// value inside the 0 to 1 range, so the number of messages shows the number of live subscriptions.
TEST_F(LitePublisherTest, SubscriptionsSendEventsUntilEndedOrReplaced)
{
    const auto first = Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"});
    EXPECT_EQ(first.kvcPath, "Gain");
    EXPECT_EQ(first.subscriptionMetaData, FloatParamInfo::FromParam(tree.gain).Encode());

    auto events = Changes([&] { tree.gain.SetValue(0.5f); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Out::Event>(events[0]).kvcPath, "Gain");
    EXPECT_EQ(std::get<Out::Event>(events[0]).eventData, FloatBytes(0.5f));

    // A second subscription to the path replaces the first: still one event per change.
    const auto second = Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"});
    EXPECT_TRUE(second.subscriptionMetaData.has_value());
    EXPECT_EQ(Changes([&] { tree.gain.SetValue(0.75f); }).size(), 1u);

    // A refused subscription to the same path leaves the live one in place.
    EXPECT_FALSE(Only<Out::SubscribeResult>(In::Subscribe{"Gain", "bool"}).subscriptionMetaData);
    EXPECT_EQ(Changes([&] { tree.gain.SetValue(0.8f); }).size(), 1u);

    // Unsubscribe is not answered and ends the events; a second one does nothing.
    EXPECT_TRUE(Request(In::Unsubscribe{"Gain"}).empty());
    EXPECT_TRUE(Changes([&] { tree.gain.SetValue(0.9f); }).empty());
    EXPECT_TRUE(Request(In::Unsubscribe{"Gain"}).empty());

    // Text subscriptions carry present, empty metadata; their events are msgpack str.
    const auto text = Only<Out::SubscribeResult>(In::Subscribe{"name", "string"});
    // Checked before the dereference below: absent metadata means refusal, while empty metadata is
    // a success.
    ASSERT_TRUE(text.subscriptionMetaData.has_value());
    EXPECT_TRUE(text.subscriptionMetaData->empty());
    events = Changes([&] { tree.name.SetValue(String("second")); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Out::Event>(events[0]).eventData, StringParamPublish::EncodeValue(String("second")));

    // Subscriptions end with the publisher.
    publisher.reset();
    // The parameters outlive the publisher, so this change must find no callback left to run.
    EXPECT_TRUE(Changes([&] { tree.name.SetValue(String("third")); }).empty());
}

// Before another page takes the bridge over, every subscription ends; the delegates stay, so the
// next page subscribes as the first did.
TEST_F(LitePublisherTest, EndingSubscriptionsSilencesThemAndKeepsTheBridgeUsable)
{
    Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"});
    Only<Out::SubscribeResult>(In::Subscribe{"name", "string"});
    publisher->EndSubscriptions();
    EXPECT_TRUE(Changes([&] { tree.gain.SetValue(0.5f); }).empty());
    EXPECT_TRUE(Changes([&] { tree.name.SetValue(String("other")); }).empty());
    // No delegate is set again here, so this passes only if EndSubscriptions kept the built-in
    // ones. The silent change above still took effect: the value now goes from 0.5 to 0.25.
    EXPECT_TRUE(Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"}).subscriptionMetaData.has_value());
    EXPECT_EQ(Changes([&] { tree.gain.SetValue(0.25f); }).size(), 1u);
}

TEST_F(LitePublisherTest, FailedLookupsAreAnsweredNotDropped)
{
    // In turn: no such key, a missing key below an existing node, a float asked for as bool, a
    // text asked for as bool, a type name with no delegate, and a map where a value is wanted.
    struct Case {
        const char* path;
        const char* type;
    } const misses[] = {
        {"missing", "float"}, {"eq.band.none", "float"}, {"Gain", "bool"},
        {"name", "bool"},     {"Gain", "unregistered"},  {"eq", "float"},
    };
    for (const Case& c : misses) {
        // The path ties a reply to its request, so it has to come back with a refusal too.
        const auto subscribed = Only<Out::SubscribeResult>(In::Subscribe{c.path, c.type});
        EXPECT_EQ(subscribed.kvcPath, c.path);
        EXPECT_FALSE(subscribed.subscriptionMetaData) << c.path << " " << c.type;
        const auto got = Only<Out::GetResult>(In::Get{c.path, c.type});
        EXPECT_EQ(got.kvcPath, c.path);
        EXPECT_FALSE(got.value) << c.path << " " << c.type;
        const auto set = Only<Out::SetResult>(In::Set{c.path, c.type, FloatBytes(0.5f)});
        EXPECT_EQ(set.kvcPath, c.path);
        EXPECT_FALSE(set.success) << c.path << " " << c.type;
    }
    // Nothing was subscribed by the refused requests.
    EXPECT_TRUE(Changes([&] {
                    tree.gain.SetValue(0.1f);
                    tree.name.SetValue(String("x"));
                }).empty());
    // A packet that is no request gets no reply.
    sent.clear();
    // Read as msgpack, these bytes are complete: an array of 1, an empty map and nil. The packet
    // is turned down for what it holds, not for being cut short.
    const char garbage[] = {'\x93', '\x01', '\x80', '\xc0'};
    publisher->ReceiveMessageFromSubscriber(garbage);
    EXPECT_TRUE(sent.empty());
}

// A successful set is confirmed on the Tree member as well as by its result, so a delegate that
// reports success without writing would be caught.
TEST_F(LitePublisherTest, GetAndSetGoThroughTheDelegateOfTheType)
{
    EXPECT_EQ(Only<Out::GetResult>(In::Get{"eq.band.gain", "float"}).value, FloatBytes(0.0f));
    EXPECT_TRUE(Only<Out::SetResult>(In::Set{"eq.band.gain", "float", FloatBytes(-3.5f)}).success);
    EXPECT_EQ(tree.bandGain.GetValue(), -3.5f);
    EXPECT_EQ(Only<Out::GetResult>(In::Get{"eq.band.gain", "float"}).value, FloatBytes(-3.5f));

    // The enum travels as four bytes, lowest first, so 2, 0, 0, 0 reads as 2.
    EXPECT_TRUE(Only<Out::SetResult>(In::Set{"Mode", "enum", {2, 0, 0, 0}}).success);
    EXPECT_EQ(tree.mode.GetValue(), 2u);
    EXPECT_EQ(Only<Out::GetResult>(In::Get{"name", "string"}).value, StringParamPublish::EncodeValue(String("first")));

    // Bytes that are no value of the type are refused and the value kept.
    EXPECT_FALSE(Only<Out::SetResult>(In::Set{"name", "string", {'\xc1'}}).success);
    EXPECT_EQ(tree.name.GetValue().StdString(), "first");
    EXPECT_FALSE(Only<Out::SetResult>(In::Set{"eq.band.gain", "float", {0, 0}}).success);
    EXPECT_EQ(tree.bandGain.GetValue(), -3.5f);

    // Options are read but never written by the subscriber.
    EXPECT_EQ(Only<Out::GetResult>(In::Get{"options.consent", "bool"}).value, LiteBytes{0});
    // The same type and the same byte are accepted for bypass in the next test, so the refusal
    // comes from where the value sits in the tree.
    EXPECT_FALSE(Only<Out::SetResult>(In::Set{"options.consent", "bool", {1}}).success);
    EXPECT_FALSE(tree.consent.GetValue());
}

// Uses Request because two messages come back. Changing the parameter runs the subscription's
// callback during the set, while the result can be sent only once the set has ended.
TEST_F(LitePublisherTest, SetOfASubscribedValueSendsItsEventBeforeTheResult)
{
    Only<Out::SubscribeResult>(In::Subscribe{"bypass", "bool"});
    const std::vector<Out::Message> replies = Request(In::Set{"bypass", "bool", {1}});
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(std::get<Out::Event>(replies[0]).eventData, LiteBytes{1});
    EXPECT_TRUE(std::get<Out::SetResult>(replies[1]).success);
}

TEST_F(LitePublisherTest, MutationsRunWithTheirArgumentAndEchoTheKey)
{
    const auto ran = Only<Out::RunMutationResult>(In::RunMutation{"twice", -7, {'a', 'b'}});
    EXPECT_EQ(ran.runMutationKey, -7);
    EXPECT_EQ(ran.ret, (LiteBytes{'a', 'b', 'a', 'b'}));
    ASSERT_EQ(tree.arguments.size(), 1u);

    // In turn: a mutation without a result, a parameter, a missing path and a map. The key 1LL <<
    // 40 needs more than 32 bits, so narrowing it on the way would show.
    struct Case {
        const char* path;
        std::int64_t key;
    } const noAnswer[] = {{"eq.Q", 1}, {"Gain", 1LL << 40}, {"missing", 0}, {"eq", -1}};
    for (const Case& c : noAnswer) {
        const auto result = Only<Out::RunMutationResult>(In::RunMutation{c.path, c.key, {}});
        EXPECT_EQ(result.runMutationKey, c.key) << c.path;
        EXPECT_FALSE(result.ret) << c.path;
    }

    // A mutation that releases the owner's last reference still gets its answer out.
    Tree other;
    int replies = 0;
    // This part has its own publisher because the mutation gives up the owning pointer while its
    // request is still being handled.
    std::shared_ptr<Publisher> owned =
        Publisher::Create(&other.root, [&replies](array_ref<char>) { ++replies; });
    other.root["drop"] = WrapAsMutation([&owned](array_ref<char>) {
        owned.reset();
        return std::optional<std::vector<char>>(std::vector<char>{});
    });
    // The call goes through a plain pointer because owned becomes empty during it. The publisher
    // must stay alive until the answer is out, and raw must not be used after the call.
    Publisher* raw = owned.get();
    raw->ReceiveMessageFromSubscriber(EncodeMessage(In::Message(In::RunMutation{"drop", 3, {}})));
    EXPECT_FALSE(owned);
    EXPECT_EQ(replies, 1);
}

TEST_F(LitePublisherTest, TypedMutationsReadTheirArgumentAsMsgpack)
{
    int calls = 0;
    tree.root["length"] = WrapAsMutation<std::string>([&calls](const std::string& text) {
        ++calls;
        return std::optional<std::uint32_t>(static_cast<std::uint32_t>(text.size()));
    });
    // The argument is a msgpack str of length 3 holding abc. The handler gets it decoded and
    // returns 3, which msgpack writes as one byte.
    const auto answered = Only<Out::RunMutationResult>(In::RunMutation{"length", 1, {'\xa3', 'a', 'b', 'c'}});
    EXPECT_EQ(answered.ret, LiteBytes{3});
    // An argument of another type: the handler is not called and there is no result.
    EXPECT_FALSE(Only<Out::RunMutationResult>(In::RunMutation{"length", 2, {'\x01'}}).ret);
    EXPECT_EQ(calls, 1);
}

// Byte order puts capitals first: Gain and Mode come before blob, and eq.Q before eq.band.gain,
// since Q is 0x51 and b is 0x62. Maps are walked but not listed themselves, and a value that no
// delegate takes is listed as unknown.
TEST_F(LitePublisherTest, PathsAreListedDepthFirstInByteOrder)
{
    const Out::PathList all = {
        {"Gain", "float"},        {"Mode", "enum"},
        {"blob", "unknown"},      {"bypass", "bool"},
        {"eq.Q", "mutation"},     {"eq.band.gain", "float"},
        {"name", "string"},       {"options.consent", "bool"},
        {"twice", "mutation"},
    };
    const auto whole = Only<Out::GetPathsResult>(In::GetPaths{""});
    EXPECT_EQ(whole.rootKVCPath, "");
    EXPECT_EQ(whole.paths, all);

    // Paths are relative to the root asked for, so eq.band.gain is listed as band.gain; the reply
    // repeats the root so that the two can be joined.
    const auto subtree = Only<Out::GetPathsResult>(In::GetPaths{"eq"});
    EXPECT_EQ(subtree.rootKVCPath, "eq");
    EXPECT_EQ(subtree.paths, (Out::PathList{{"Q", "mutation"}, {"band.gain", "float"}}));

    // Only a map has paths below it. A parameter, a mutation and a missing path all give the same
    // empty list.
    for (const char* root : {"Gain", "missing", "eq.band.gain", "twice"}) {
        const auto none = Only<Out::GetPathsResult>(In::GetPaths{root});
        EXPECT_EQ(none.rootKVCPath, root);
        EXPECT_TRUE(none.paths.empty()) << root;
    }
    Controller::KeyValueCodingMap empty;
    tree.root.emplace("empty", Value(&empty));
    EXPECT_TRUE(Only<Out::GetPathsResult>(In::GetPaths{"empty"}).paths.empty());
}

// Takes every value; its set always fails and it has no value to give.
struct AnyValue final : PublishDelegate {
    // Accepts without looking at the value and drops the callback, so it never sends an event.
    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny, Callback) override
    {
        return SubscriptionResult{std::make_shared<int>(0), {}};
    }
    bool SetValue(Controller::KVCAny, array_ref<char>) override { return false; }
    std::optional<std::vector<char>> GetValue(Controller::KVCAny) override { return std::nullopt; }
};

// Float values whose events carry a leading tag byte.
struct TaggedFloat final : PublishDelegate {
    RemoteParamPublish<FloatParamInfo> inner;
    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny value, Callback callback) override
    {
        // The callback is captured by value because it runs on later changes, after this call has
        // returned. Each event is copied behind the tag, so n bytes are sent as n + 1.
        return inner.SubscribeWithCallback(value, [callback](array_ref<char> bytes) {
            std::vector<char> tagged{'T'};
            tagged.insert(tagged.end(), bytes.begin(), bytes.end());
            callback(tagged);
        });
    }
    bool SetValue(Controller::KVCAny value, array_ref<char> data) override { return inner.SetValue(value, data); }
    std::optional<std::vector<char>> GetValue(Controller::KVCAny value) override { return inner.GetValue(value); }
};

// The tag tells the two subscriptions apart. Counting events, as the first test does, would also
// pass if the older subscription were the one kept.
TEST_F(LitePublisherTest, ALaterSubscriptionOfAPathIsTheOneThatSends)
{
    Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"});
    publisher->SetPublishDelegate("float", std::make_shared<TaggedFloat>());
    Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"});
    const auto events = Changes([&] { tree.gain.SetValue(0.5f); });
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<Out::Event>(events[0]).eventData.at(0), 'T');
}

TEST_F(LitePublisherTest, AddedDelegatesAreOfferedValuesInNameOrder)
{
    // "Any" sorts before "bool": it names every listed value, the mutations and opaque one too.
    publisher->SetPublishDelegate("Any", std::make_shared<AnyValue>());
    EXPECT_EQ(publisher->getTypeDescription(Value(&tree.gain)), "Any");
    EXPECT_EQ(publisher->getTypeDescription(tree.root.LookupKey("twice")), "Any");
    // "zz" sorts after the built-in ones, which keep their values; it takes the rest.
    publisher->SetPublishDelegate("Any", nullptr);
    publisher->SetPublishDelegate("zz", std::make_shared<AnyValue>());
    // The null delegate took the name Any out again; had it stayed, it would still come before
    // float.
    EXPECT_EQ(publisher->getTypeDescription(Value(&tree.gain)), "float");
    EXPECT_EQ(publisher->getTypeDescription(Value(&tree.opaque)), "zz");
    // Replacing a built-in name takes over its requests.
    publisher->SetPublishDelegate("float", std::make_shared<AnyValue>());
    // The built-in delegate would give the bytes of 0.25 here, so an absent value shows that the
    // new one was asked.
    EXPECT_FALSE(Only<Out::GetResult>(In::Get{"Gain", "float"}).value);
}

// Every operation fails the way a listener of a value might.
struct Throwing final : PublishDelegate {
    std::optional<SubscriptionResult> SubscribeWithCallback(Controller::KVCAny, Callback) override
    {
        throw std::runtime_error("subscribe");
    }
    bool SetValue(Controller::KVCAny, array_ref<char>) override { throw std::runtime_error("set"); }
    std::optional<std::vector<char>> GetValue(Controller::KVCAny) override { throw std::runtime_error("get"); }
};

// An exception must not escape ReceiveMessageFromSubscriber. The subscriber gets the usual reply
// with its value absent or success false, just as for a failed lookup.
TEST_F(LitePublisherTest, FailuresInsideDelegatesAndMutationsAreAnsweredAsRefusals)
{
    publisher->SetPublishDelegate("float", std::make_shared<Throwing>());
    tree.root["fails"] = WrapAsMutation([](array_ref<char>) -> std::optional<std::vector<char>> {
        throw std::runtime_error("mutation");
    });
    EXPECT_FALSE(Only<Out::SubscribeResult>(In::Subscribe{"Gain", "float"}).subscriptionMetaData);
    EXPECT_FALSE(Only<Out::GetResult>(In::Get{"Gain", "float"}).value);
    EXPECT_FALSE(Only<Out::SetResult>(In::Set{"Gain", "float", FloatBytes(0.5f)}).success);
    const auto ran = Only<Out::RunMutationResult>(In::RunMutation{"fails", 9, {}});
    EXPECT_EQ(ran.runMutationKey, 9);
    EXPECT_FALSE(ran.ret);
    // A delegate that throws names no type.
    EXPECT_EQ(publisher->getTypeDescription(Value(&tree.bandGain)), "unknown");
}

TEST(LiteDebugTransport, AnswersEachPacketThroughTheSink)
{
    Controller::FloatParamMemory gain(0.5f, {0.0f, 1.0f});
    auto tree = std::make_shared<Controller::KeyValueCodingMap>();
    tree->emplace("Gain", Value(&gain));
    std::vector<std::vector<std::uint8_t>> out;
    LiteDebugTransport transport(tree, [&out](std::span<const std::uint8_t> bytes) {
        out.emplace_back(bytes.begin(), bytes.end());
    });
    const LiteBytes request = EncodeMessage(In::Message(In::Get{"Gain", "float"}));
    // The transport takes unsigned bytes and the message code uses char; the cast changes the
    // type, not the bytes.
    transport.Receive(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
    ASSERT_EQ(out.size(), 1u);
    // Compared as a whole packet, so the transport may add nothing around the encoded message.
    const LiteBytes expected = EncodeMessage(Out::Message(Out::GetResult{"Gain", FloatBytes(0.5f)}));
    EXPECT_EQ(out[0], std::vector<std::uint8_t>(expected.begin(), expected.end()));

    // Without a sink the answers are dropped.
    LiteDebugTransport silent(tree, nullptr);
    silent.Receive(std::span(reinterpret_cast<const std::uint8_t*>(request.data()), request.size()));
}

} // namespace

} // namespace LitePublisherTests
