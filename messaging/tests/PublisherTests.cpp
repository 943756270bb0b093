#include "controller/ParamMemory.h"
#include "controller/StringParam.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTree.h"

#include <gtest/gtest.h>

#include <bit>

namespace PublisherTests {

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;
using XqCore::Private::String;

class PublisherTest : public ::testing::Test {
protected:
    MessageBus bus;
    Tree tree;
    std::shared_ptr<MessageBus::Endpoint> host = bus.Add(1);
    std::shared_ptr<MessageBus::Endpoint> seven = bus.Add(7);
    std::shared_ptr<MessageBus::Endpoint> nine = bus.Add(9);
    std::shared_ptr<Publisher> publisher;

    void SetUp() override
    {
        publisher = Publisher::Create(&tree.root, host, UuidOf(1));
        bus.ClearLog();
    }

    // What a request brings about: every message sent after it, by anyone.
    template <class R>
    std::vector<Sent> Request(MessageBus::Endpoint& from, const char* name, const R& record)
    {
        bus.ClearLog();
        from.Post(name, record);
        std::vector<Sent> after(bus.Log().begin() + 1, bus.Log().end());
        return after;
    }
    std::vector<Sent> Subscribe(MessageBus::Endpoint& from, const std::string& path, const std::string& type)
    {
        return Request(from, MessageName::kSubscribe, SubscribeMsg{{publisher->GetUUID(), path, type}});
    }
    std::vector<Sent> Unsubscribe(MessageBus::Endpoint& from, const std::string& path,
                                  const std::string& type)
    {
        return Request(from, MessageName::kUnsubscribe, UnsubscribeMsg{{publisher->GetUUID(), path, type}});
    }
    std::vector<Sent> Set(MessageBus::Endpoint& from, const std::string& path, const std::string& type,
                          Bytes value)
    {
        return Request(from, MessageName::kSet,
                       SetValueMsg{publisher->GetUUID(), path, std::move(value), type});
    }
    std::vector<std::string> Names(const std::vector<Sent>& sent)
    {
        std::vector<std::string> out;
        for (const Sent& s : sent)
            out.push_back(s.name);
        return out;
    }
};

TEST_F(PublisherTest, IdentityIsTheRequestedOneUnlessNilOrTaken)
{
    bus.ClearLog();
    // A publisher elsewhere on the bus answers for UuidOf(1) (the fixture's).
    std::vector<std::string> seenAtConfigure;
    auto fresh = Publisher::Create(
        &tree.root, seven, [&](Publisher&) { seenAtConfigure = bus.Names(); }, Util::Uuid{});
    EXPECT_FALSE(fresh->GetUUID().is_nil());
    EXPECT_EQ(seenAtConfigure, std::vector<std::string>{})
        << "nil asks nobody, and hello comes after configure";
    ASSERT_EQ(bus.Names(), std::vector<std::string>{MessageName::kHello});
    EXPECT_EQ(bus.Log()[0].As<UUIDMsg>().uuid, fresh->GetUUID());
    fresh.reset();

    auto clash = Publisher::Create(&tree.root, seven, UuidOf(1));
    EXPECT_NE(clash->GetUUID(), UuidOf(1));
    EXPECT_FALSE(clash->GetUUID().is_nil());
    clash.reset();
    auto free = Publisher::Create(&tree.root, seven, UuidOf(2));
    EXPECT_EQ(free->GetUUID(), UuidOf(2));
}

TEST_F(PublisherTest, OnlyRequestsNamingItsIdentityAreAnswered)
{
    const Util::Uuid own = publisher->GetUUID();
    EXPECT_EQ(Names(Request(*seven, MessageName::kGet, GetValueMsg{{UuidOf(3), "Global UI.gain", "float"}})),
              std::vector<std::string>{});
    // The same request with the identity cut to 15 bytes.
    Bytes shortened = EncodeMsg(GetValueMsg{{own, "Global UI.gain", "float"}});
    ASSERT_EQ(static_cast<unsigned char>(shortened[16]), 0x10u);
    shortened[16] = 0x0f;
    shortened.erase(shortened.begin() + 17);
    bus.ClearLog();
    seven->PostRaw(MessageName::kGet, shortened);
    EXPECT_EQ(bus.Log().size(), 1u);
    seven->PostRaw(MessageName::kSet, {'\x93'});
    EXPECT_EQ(bus.Log().size(), 2u);

    const std::vector<Sent> got =
        Request(*seven, MessageName::kGet, GetValueMsg{{own, "Global UI.gain", "float"}});
    ASSERT_EQ(Names(got), std::vector<std::string>{MessageName::kGot});
    const GotValueMsg answer = got[0].As<GotValueMsg>();
    EXPECT_EQ(answer.publisherUUID, own);
    EXPECT_EQ(answer.subscriberID, 7u);
    EXPECT_EQ(answer.kvcPath, "Global UI.gain");
    EXPECT_TRUE(answer.success);
    EXPECT_EQ(answer.value, FloatBytes(0.0f));

    // Three queries, three answers.
    for (int i = 0; i < 3; ++i)
        seven->SendMessage(MessageName::kRequestUUIDs, std::span<const std::uint8_t>());
    EXPECT_EQ(bus.Named(MessageName::kUUID).size(), 3u);
}

TEST_F(PublisherTest, FailedRequestsAreAnsweredFalseWithEmptyBytes)
{
    struct Case {
        const char* name;
        const char* message;
        std::string path;
        std::string type;
    };
    const Case cases[] = {
        {"subscribe float to a bool", MessageName::kSubscribe, "Global UI.bypass", "float"},
        {"subscribe to nothing", MessageName::kSubscribe, "Global UI.none", "bool"},
        {"subscribe an unknown type", MessageName::kSubscribe, "Global UI.gain", "double"},
        {"get a node", MessageName::kGet, "Global UI", "float"},
        {"get of another kind", MessageName::kGet, "Global UI.gain", "enum"},
        {"set of another kind", MessageName::kSet, "Global UI.gain", "bool"},
    };
    for (const Case& c : cases) {
        std::vector<Sent> answers;
        if (std::string(c.message) == MessageName::kSubscribe)
            answers = Subscribe(*nine, c.path, c.type);
        else if (std::string(c.message) == MessageName::kGet)
            answers = Request(*nine, c.message, GetValueMsg{{publisher->GetUUID(), c.path, c.type}});
        else
            answers = Set(*nine, c.path, c.type, {1});
        ASSERT_EQ(answers.size(), 1u) << c.name;
        if (answers[0].name == MessageName::kSubscribeResult) {
            const auto r = answers[0].As<SubscribeResultMsg>();
            EXPECT_FALSE(r.success) << c.name;
            EXPECT_EQ(r.subscriberID, 9u) << c.name;
            EXPECT_EQ(r.kvcPath, c.path) << c.name;
            EXPECT_TRUE(r.subscriptionMetaData.empty()) << c.name;
        } else if (answers[0].name == MessageName::kGot) {
            const auto r = answers[0].As<GotValueMsg>();
            EXPECT_FALSE(r.success) << c.name;
            EXPECT_TRUE(r.value.empty()) << c.name;
        } else {
            EXPECT_FALSE(answers[0].As<SetValueResultMsg>().success) << c.name;
        }
    }
    EXPECT_TRUE(publisher->GetSubscriberIDs("Global UI.bypass").empty());
}

TEST_F(PublisherTest, SubscribersOfAPathShareOneDelegateSubscription)
{
    const std::size_t slotsBefore = tree.gain.GetValueChangedSignal().RecordCount();
    const std::vector<Sent> first = Subscribe(*seven, "Global UI.gain", "float");
    const std::vector<Sent> second = Subscribe(*nine, "Global UI.gain", "float");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(second.size(), 1u);
    const auto a = first[0].As<SubscribeResultMsg>();
    const auto b = second[0].As<SubscribeResultMsg>();
    EXPECT_TRUE(a.success && b.success);
    EXPECT_EQ(a.subscriberID, 7u);
    EXPECT_EQ(b.subscriberID, 9u);
    EXPECT_EQ(a.subscriptionMetaData, b.subscriptionMetaData);
    EXPECT_FALSE(a.subscriptionMetaData.empty());
    EXPECT_EQ(tree.gain.GetValueChangedSignal().RecordCount(), slotsBefore + 1);

    bus.ClearLog();
    tree.gain.SetValue(-6.0f);
    ASSERT_EQ(bus.Names(), std::vector<std::string>{MessageName::kEvent});
    const auto event = bus.Log()[0].As<EventMsg>();
    EXPECT_EQ(event.publisherUUID, publisher->GetUUID());
    EXPECT_EQ(event.kvcPath, "Global UI.gain");
    EXPECT_EQ(event.eventData, FloatBytes(-6.0f));

    // A repeated subscription and one of another type are refused; the subscriptions stand.
    EXPECT_FALSE(Subscribe(*seven, "Global UI.gain", "float").at(0).As<SubscribeResultMsg>().success);
    EXPECT_FALSE(Subscribe(*nine, "Global UI.gain", "enum").at(0).As<SubscribeResultMsg>().success);
    EXPECT_EQ(publisher->GetSubscriberIDs("Global UI.gain"), (std::set<std::uint32_t>{7, 9}));

    // Unsubscribing is never answered; the last one ends the delegate subscription.
    EXPECT_TRUE(Unsubscribe(*seven, "Global UI.gain", "float").empty());
    EXPECT_TRUE(Unsubscribe(*seven, "Global UI.gain", "float").empty());
    bus.ClearLog();
    tree.gain.SetValue(-3.0f);
    EXPECT_EQ(bus.Names(), std::vector<std::string>{MessageName::kEvent});
    EXPECT_TRUE(Unsubscribe(*nine, "Global UI.gain", "float").empty());
    EXPECT_TRUE(publisher->GetSubscriberIDs("Global UI.gain").empty());
    bus.ClearLog();
    tree.gain.SetValue(-1.0f);
    EXPECT_TRUE(bus.Log().empty());
    EXPECT_TRUE(Unsubscribe(*nine, "Global UI.none", "float").empty());
}

TEST_F(PublisherTest, ASetOnASubscribedPathSendsTheEventBeforeTheResult)
{
    Subscribe(*seven, "Global UI.mode", "enum");
    const std::vector<Sent> sent = Set(*nine, "Global UI.mode", "enum", {2, 0, 0, 0});
    ASSERT_EQ(Names(sent), (std::vector<std::string>{MessageName::kEvent, MessageName::kSetResult}));
    EXPECT_EQ(sent[0].As<EventMsg>().eventData, (Bytes{2, 0, 0, 0}));
    const auto result = sent[1].As<SetValueResultMsg>();
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.subscriberID, 9u);
    EXPECT_EQ(tree.mode.GetValue(), 2u);

    // A value shorter than its width is refused and the parameter keeps its value.
    const std::vector<Sent> shortSet = Set(*nine, "Global UI.mode", "enum", {1, 0});
    ASSERT_EQ(Names(shortSet), std::vector<std::string>{MessageName::kSetResult});
    EXPECT_FALSE(shortSet[0].As<SetValueResultMsg>().success);
    EXPECT_EQ(tree.mode.GetValue(), 2u);

    // Texts travel as one msgpack str.
    const std::vector<Sent> text = Set(*nine, "Global UI.Plugin Name", "string", {'\xa3', 'D', 'r', 'm'});
    EXPECT_TRUE(text.at(0).As<SetValueResultMsg>().success);
    EXPECT_EQ(tree.name.GetValue().StdString(), "Drm");
}

TEST_F(PublisherTest, PeersReadButNeverWriteOptionsAndFeatureSwitches)
{
    for (const std::string path : {"options.analyticsConsent", "feature.newEQ"}) {
        const std::vector<Sent> subscribed = Subscribe(*seven, path, "bool");
        EXPECT_TRUE(subscribed.at(0).As<SubscribeResultMsg>().success) << path;
        const std::vector<Sent> got =
            Request(*seven, MessageName::kGet, GetValueMsg{{publisher->GetUUID(), path, "bool"}});
        EXPECT_TRUE(got.at(0).As<GotValueMsg>().success) << path;
        const std::vector<Sent> set = Set(*seven, path, "bool", {1});
        ASSERT_EQ(Names(set), std::vector<std::string>{MessageName::kSetResult}) << path;
        EXPECT_FALSE(set[0].As<SetValueResultMsg>().success) << path;
    }
    EXPECT_FALSE(tree.consent.GetValue());
    EXPECT_FALSE(tree.featureSwitch.GetValue());
}

TEST_F(PublisherTest, AChangedIdentityEndsEverySubscription)
{
    const Util::Uuid old = publisher->GetUUID();
    Subscribe(*seven, "Global UI.gain", "float");
    bus.ClearLog();
    EXPECT_TRUE(publisher->SendUUIDChanged(old));
    EXPECT_TRUE(bus.Log().empty());

    // Taken by a publisher elsewhere: refused, nothing changes.
    auto other = Publisher::Create(&tree.root, nine, UuidOf(5));
    bus.ClearLog();
    EXPECT_FALSE(publisher->SendUUIDChanged(UuidOf(5)));
    EXPECT_EQ(publisher->GetUUID(), old);
    EXPECT_EQ(publisher->GetSubscriberIDs("Global UI.gain"), (std::set<std::uint32_t>{7}));
    EXPECT_EQ(bus.Names(), (std::vector<std::string>{MessageName::kRequestUUIDs, MessageName::kUUID}));

    bus.ClearLog();
    EXPECT_TRUE(publisher->SendUUIDChanged(UuidOf(6)));
    ASSERT_EQ(bus.Names(), (std::vector<std::string>{MessageName::kRequestUUIDs, MessageName::kUUID,
                                                     MessageName::kUUIDChanged}));
    const auto changed = bus.Log()[2].As<UUIDChangedMsg>();
    EXPECT_EQ(changed.oldUUID, old);
    EXPECT_EQ(changed.newUUID, UuidOf(6));
    EXPECT_TRUE(publisher->GetSubscriberIDs("Global UI.gain").empty());
    bus.ClearLog();
    tree.gain.SetValue(-2.0f);
    EXPECT_TRUE(bus.Log().empty());
    EXPECT_TRUE(Request(*seven, MessageName::kGet, GetValueMsg{{old, "Global UI.gain", "float"}}).empty());
    EXPECT_EQ(Request(*seven, MessageName::kGet, GetValueMsg{{UuidOf(6), "Global UI.gain", "float"}}).size(),
              1u);
}

TEST_F(PublisherTest, DestructionSaysGoodbyeOnceAndStopsAnswering)
{
    Subscribe(*seven, "Global UI.gain", "float");
    const Util::Uuid own = publisher->GetUUID();
    bus.ClearLog();
    publisher.reset();
    ASSERT_EQ(bus.Names(), std::vector<std::string>{MessageName::kGoodbye});
    EXPECT_EQ(bus.Log()[0].As<UUIDMsg>().uuid, own);
    EXPECT_FALSE(host->Listens(MessageName::kGet));
    EXPECT_TRUE(Request(*seven, MessageName::kGet, GetValueMsg{{own, "Global UI.gain", "float"}}).empty());
    tree.gain.SetValue(-5.0f);
    EXPECT_EQ(bus.Log().size(), 1u);
}

} // namespace

} // namespace PublisherTests
