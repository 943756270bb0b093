/*
 * Checks how a subscriber mirrors parameters that publishers offer from other instances, over a
 * test bus whose log shows what was sent. One fixture uses a real publisher and parameter tree, so
 * linking, goodbyes and identity changes run end to end; the other uses a scripted publisher whose
 * verdicts, descriptions and values the test sets by hand. A subscription gives a token and a
 * local parameter, which the tests follow through pushed events, local writes and release. Answers
 * arrive inside the call that asked, so expectations follow without waiting. Tests clear the log
 * right before the step whose traffic they count.
 */
#include "controller/ParamMemory.h"
#include "messaging/Publisher.h"
#include "messaging/Subscriber.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace RemoteKVC;
using namespace RemoteValueTest;
using RKVCLite::RemoteParams_details::EnumParamInfo;

// The text form is also the key under which the subscriber lists a publisher in its own tree, so
// Local() starts its paths with it.
std::string UuidText(const Util::Uuid& uuid)
{
    return Util::UuidToString(uuid).StdString();
}

// Keeps the order of posting, which lets tests check the order of requests and not just their set.
// It is applied to unsubscribe messages as well, so those must yield their path when read as
// SubscribeMsg.
std::vector<std::string> PathsOf(const std::vector<Sent>& sent)
{
    std::vector<std::string> out;
    for (const Sent& s : sent)
        out.push_back(s.As<SubscribeMsg>().kvcPath);
    return out;
}

// Counts the value announcements of a parameter.
template <class P> struct Heard {
    // The handler captures this, so the object has to stay where it was built. Changes made before
    // construction are not counted; tests build it after subscribing to leave the initial value
    // out.
    explicit Heard(P& param)
    {
        param.GetValueChangedSignal().Connect(lifetime, [this](const auto&) { ++count; });
    }
    int count = 0;
    Trackable lifetime;
};

// Instance A publishes the tree on endpoint 1; instance B subscribes on endpoint 2.
class SubscriberTest : public ::testing::Test {
protected:
    // Declaration order matters: the endpoints come from the bus, the publisher points into the
    // tree, and the subscriber's clock reads now. Destruction runs backwards, so the subscriber
    // goes first, while its publisher and endpoint still exist.
    MessageBus bus;
    Tree tree;
    std::shared_ptr<MessageBus::Endpoint> a = bus.Add(1);
    std::shared_ptr<MessageBus::Endpoint> b = bus.Add(2);
    // Milliseconds, moved by hand. As long as a test leaves it alone, the subscriber's set of
    // known publishers does not age.
    std::int64_t now = 1000;
    std::shared_ptr<Publisher> publisher = Publisher::Create(&tree.root, a, UuidOf(1));
    // Created after the publisher, so it has missed that hello and learns of identity 1 by asking
    // for the identities present.
    std::shared_ptr<Subscriber> subscriber = Subscriber::Create(b, [this] { return now; });
    const Util::Uuid uuid = UuidOf(1);

    // Looks the parameter up in the subscriber's own tree, not in the publisher's. The result is
    // null when nothing is subscribed under the path, which the tests use to see that a local
    // parameter is gone.
    template <class P> P* Local(const std::string& path) const
    {
        return Controller::GetParam<P>(*subscriber, String(UuidText(uuid) + "." + path));
    }
};

TEST_F(SubscriberTest, TokensOfOnePathShareOneRemoteSubscriptionPublishedInTheTree)
{
    bus.ClearLog();
    auto first = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    auto second = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    ASSERT_TRUE(first && second);
    // Two tokens, one request: the second call finds the path already subscribed and only adds a
    // holder.
    EXPECT_EQ(bus.Named(MessageName::kSubscribe).size(), 1u);

    // The description of the publisher's parameter, under "UUIDTEXT.Global UI.gain".
    Controller::FloatParam* gain = Local<Controller::FloatParam>("Global UI.gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->GetValueRange(), (value_range<float>{-60.0f, 0.0f}));
    EXPECT_EQ(gain->GetDefaultValue(), -12.0f);
    EXPECT_EQ(gain->GetUnit(), String(" dB"));
    EXPECT_EQ(subscriber->ListKeys(), std::set<String>{String(UuidText(uuid))});
    const auto* record = Controller::FindKeyValueCoding(*subscriber, String(UuidText(uuid)));
    ASSERT_NE(record, nullptr);
    // The record is flat: the whole path, dot included, is a single key, not a "Global UI" node
    // with a "gain" below it.
    EXPECT_EQ(record->ListKeys(), std::set<String>{String("Global UI.gain")});

    // The same path as another kind is refused and leaves the float alone.
    bus.ClearLog();
    EXPECT_EQ(subscriber->SubscribeTo<Controller::BoolParam>(uuid, "Global UI.gain"), nullptr);
    // The mismatch is found from the local parameter alone, so the publisher is not asked.
    EXPECT_TRUE(bus.Log().empty());
    EXPECT_EQ(Local<Controller::FloatParam>("Global UI.gain"), gain);

    // One holder is left after this, so the subscription stays; only the release of the last token
    // ends it on the publisher's side.
    first.reset();
    EXPECT_TRUE(bus.Log().empty());
    second.reset();
    ASSERT_EQ(bus.Named(MessageName::kUnsubscribe).size(), 1u);
    EXPECT_EQ(bus.Named(MessageName::kUnsubscribe)[0].As<UnsubscribeMsg>().kvcPath, "Global UI.gain");
    // The local parameter goes with the last token, so the gain pointer must not be used from here
    // on.
    EXPECT_EQ(Local<Controller::FloatParam>("Global UI.gain"), nullptr);
    EXPECT_TRUE(publisher->GetSubscriberIDs("Global UI.gain").empty());

    // A text arrives with its current value; a publisher nobody announced gets no request.
    auto name = subscriber->SubscribeTo<Controller::Param<String>>(uuid, "Global UI.Plugin Name");
    ASSERT_TRUE(name);
    EXPECT_EQ(Local<Controller::Param<String>>("Global UI.Plugin Name")->GetValue(), String("Mix Bus"));
    bus.ClearLog();
    // The clock still stands at its starting value, so the set of publishers counts as fresh and
    // the unknown identity is refused without asking around.
    EXPECT_EQ(subscriber->SubscribeTo<Controller::FloatParam>(UuidOf(5), "Global UI.gain"), nullptr);
    EXPECT_TRUE(bus.Log().empty());
}

TEST_F(SubscriberTest, GoodbyeAndHelloUnlinkAndRelinkInPathOrderKeepingTheObjects)
{
    // Subscribed in the order gain, bypass, the reverse of path order, so that the order of the
    // requests after the hello further down proves the sorting. Both tokens must stay alive, as
    // they keep the two local parameters in place.
    auto gainToken = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    auto bypassToken = subscriber->SubscribeTo<Controller::BoolParam>(uuid, "Global UI.bypass");
    Controller::FloatParam* gain = Local<Controller::FloatParam>("Global UI.gain");
    Controller::BoolParam* bypass = Local<Controller::BoolParam>("Global UI.bypass");
    ASSERT_TRUE(gain && bypass);
    Heard<Controller::FloatParam> gainHeard(*gain);

    int changed = 0;
    std::vector<std::pair<Util::Uuid, bool>> connections;
    Trackable lifetime;
    subscriber->ConnectedPublishersChanged().Connect(lifetime, [&] { ++changed; });
    subscriber->PublisherConnectionChanged().Connect(
        lifetime, [&](const Util::Uuid& u, bool connected) { connections.emplace_back(u, connected); });

    // Destroying the publisher says goodbye, which is the first of the changes counted below and
    // the {uuid, false} entry.
    publisher.reset();
    EXPECT_EQ(subscriber->GetPublisherState(uuid), Subscriber::PublisherState::DISCONNECTED);
    EXPECT_FALSE(subscriber->getConnectedPublishers().count(uuid));
    // Unlinked: events are ignored and writes stay local.
    a->Post(MessageName::kEvent, EventMsg{uuid, "Global UI.gain", FloatBytes(-1.0f)});
    // Still the value from the subscription; the posted -1 has not been taken.
    EXPECT_EQ(gain->GetValue(), 0.0f);
    bus.ClearLog();
    bypass->SetValue(true);
    EXPECT_TRUE(bypass->GetValue());
    EXPECT_TRUE(bus.Log().empty());
    // A path that still has its local parameter and a token gets no second token while its
    // publisher is away.
    EXPECT_EQ(subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain"), nullptr);

    // Value, range and default all change while nothing is published, so the checks after the
    // hello can tell which of them a relink takes over: only the value.
    tree.gain.SetValue(-30.0f);
    tree.gain.SetValueRange({-90.0f, 6.0f});
    tree.gain.SetDefaultValue(0.0f);
    // The new publisher announces itself under the old identity, and the relinking has finished by
    // the time Create returns.
    publisher = Publisher::Create(&tree.root, a, uuid);
    EXPECT_EQ(PathsOf(bus.Named(MessageName::kSubscribe)),
              (std::vector<std::string>{"Global UI.bypass", "Global UI.gain"}));
    // The same objects, now showing the publisher's values.
    EXPECT_EQ(Local<Controller::FloatParam>("Global UI.gain"), gain);
    EXPECT_EQ(Local<Controller::BoolParam>("Global UI.bypass"), bypass);
    EXPECT_EQ(gain->GetValue(), -30.0f);
    // The local write of true made during the absence is lost: the publisher's value wins on
    // relinking and the local one is not sent.
    EXPECT_FALSE(bypass->GetValue());
    // The description stays that of the first subscription.
    EXPECT_EQ(gain->GetValueRange(), (value_range<float>{-60.0f, 0.0f}));
    EXPECT_EQ(gain->GetDefaultValue(), -12.0f);
    // The jump from 0 to -30 on relinking is the one announcement; neither the goodbye nor the
    // ignored event caused any.
    EXPECT_EQ(gainHeard.count, 1);
    // The relinked subscription is live again: the publisher's change arrives as an event without
    // a new request.
    tree.gain.SetValue(-20.0f);
    EXPECT_EQ(gain->GetValue(), -20.0f);

    // A hello of a publisher already there requests nothing again.
    bus.ClearLog();
    a->Post(MessageName::kHello, UUIDMsg{uuid});
    EXPECT_TRUE(bus.Named(MessageName::kSubscribe).empty());
    // Goodbye, the new publisher's hello and the repeated hello make three. The repeated one is
    // signalled although it leads to no request, so listeners must cope with a second "connected"
    // in a row.
    EXPECT_EQ(changed, 3);
    EXPECT_EQ(connections,
              (std::vector<std::pair<Util::Uuid, bool>>{{uuid, false}, {uuid, true}, {uuid, true}}));

    // A hello of a publisher without subscriptions only joins the set.
    a->Post(MessageName::kHello, UUIDMsg{UuidOf(9)});
    EXPECT_TRUE(subscriber->getConnectedPublishers().count(UuidOf(9)));
    // The state is empty, not DISCONNECTED, for an identity without subscriptions, although it is
    // in the connected set.
    EXPECT_FALSE(subscriber->GetPublisherState(UuidOf(9)));
    EXPECT_EQ(changed, 4);
}

TEST_F(SubscriberTest, AnIdentityChangeUnlinksTheOldAndRelinksTheNewIdentitysSubscriptions)
{
    auto gainToken = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    Controller::FloatParam* gain = Local<Controller::FloatParam>("Global UI.gain");
    ASSERT_TRUE(gain);

    bus.ClearLog();
    // The publisher keeps its tree and endpoint and changes only its identity. To the subscriber
    // that means the old identity has left and another has come.
    ASSERT_TRUE(publisher->SendUUIDChanged(UuidOf(2)));
    EXPECT_EQ(subscriber->GetPublisherState(uuid), Subscriber::PublisherState::DISCONNECTED);
    EXPECT_EQ(subscriber->getConnectedPublishers(), std::set<Util::Uuid>{UuidOf(2)});
    // No subscription moves over to the new identity.
    EXPECT_TRUE(bus.Named(MessageName::kSubscribe).empty());
    // Changed under the identity nobody subscribed to, so the local value stays at 0 until the old
    // identity returns and the relink reads -9.
    tree.gain.SetValue(-9.0f);
    EXPECT_EQ(gain->GetValue(), 0.0f);

    // Taking the old identity back brings its subscriptions back.
    ASSERT_TRUE(publisher->SendUUIDChanged(uuid));
    // The log has not been cleared since before the first change, so this is the only subscribe
    // request of both changes together.
    EXPECT_EQ(PathsOf(bus.Named(MessageName::kSubscribe)), std::vector<std::string>{"Global UI.gain"});
    EXPECT_EQ(subscriber->GetPublisherState(uuid), Subscriber::PublisherState::CONNECTED);
    EXPECT_EQ(Local<Controller::FloatParam>("Global UI.gain"), gain);
    EXPECT_EQ(gain->GetValue(), -9.0f);
}

TEST_F(SubscriberTest, APublisherUnseenAtFirstIsAskedForOnceTheSetIsAMinuteOld)
{
    // A second publisher whose hello B missed.
    Tree other;
    auto c = bus.Add(3);
    // Cut off only while the second publisher is created, so that its hello is lost; the endpoint
    // is back before anything is subscribed.
    b->SetConnected(false);
    auto late = Publisher::Create(&other.root, c, UuidOf(3));
    b->SetConnected(true);

    bus.ClearLog();
    // One millisecond short of the interval, counted from the subscriber's creation, when the set
    // was last asked for. The unknown publisher is refused without a message.
    now += Subscriber::kRefreshIntervalMs - 1;
    EXPECT_EQ(subscriber->SubscribeTo<Controller::FloatParam>(UuidOf(3), "Global UI.gain"), nullptr);
    EXPECT_TRUE(bus.Log().empty());

    // Now exactly the interval has passed, and that is enough. The same call asks for the
    // identities, takes in the answers and then subscribes, so the caller gets its token at the
    // first try.
    now += 1;
    auto token = subscriber->SubscribeTo<Controller::FloatParam>(UuidOf(3), "Global UI.gain");
    EXPECT_TRUE(token);
    const std::vector<std::string> names = bus.Names();
    // At least the request, two identity answers and the subscription. The request must come
    // first, because only its answers make publisher 3 known.
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(names[0], MessageName::kRequestUUIDs);
    // Both publishers answer, the one already known too.
    EXPECT_EQ(bus.Named(MessageName::kUUID).size(), 2u);
    EXPECT_EQ(bus.Named(MessageName::kSubscribe).size(), 1u);
    EXPECT_EQ(subscriber->getConnectedPublishers(), (std::set<Util::Uuid>{UuidOf(1), UuidOf(3)}));
}

TEST_F(SubscriberTest, DestructionUnsubscribesLinkedPathsOfPresentPublishersOnly)
{
    auto gain = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    auto mode = subscriber->SubscribeTo<Controller::EnumParam>(uuid, "Global UI.mode");
    auto bypass = subscriber->SubscribeTo<Controller::BoolParam>(uuid, "Global UI.bypass");
    ASSERT_TRUE(gain && mode && bypass);
    // The bypass cannot be relinked: the publisher no longer offers it.
    publisher.reset();
    // Removed while no publisher is attached to the tree, so the next one starts without the
    // bypass and refuses it when the hello brings the subscriptions back.
    tree.ui.erase(String("bypass"));
    publisher = Publisher::Create(&tree.root, a, uuid);
    // One path that fails to relink does not spoil the publisher's state; gain and mode are linked
    // again.
    EXPECT_EQ(subscriber->GetPublisherState(uuid), Subscriber::PublisherState::CONNECTED);
    EXPECT_EQ(publisher->GetSubscriberIDs("Global UI.bypass"), std::set<std::uint32_t>{});
    // Publishers identify a subscriber by its endpoint number, here 2.
    EXPECT_EQ(publisher->GetSubscriberIDs("Global UI.mode"), std::set<std::uint32_t>{2});

    bus.ClearLog();
    // The three tokens still exist. The subscriber ends the linked paths itself, in path order,
    // and leaves out the bypass, which the publisher does not hold for it.
    subscriber.reset();
    EXPECT_EQ(PathsOf(bus.Named(MessageName::kUnsubscribe)),
              (std::vector<std::string>{"Global UI.gain", "Global UI.mode"}));
    bus.ClearLog();
    // A token may outlive its subscriber; its release then sends nothing, since the unsubscription
    // has been sent already.
    gain.reset();
    EXPECT_TRUE(bus.Log().empty());

    // Nothing for a publisher that is away.
    auto again = Subscriber::Create(b);
    auto token = again->SubscribeTo<Controller::FloatParam>(uuid, "Global UI.gain");
    ASSERT_TRUE(token);
    publisher.reset();
    bus.ClearLog();
    again.reset();
    EXPECT_TRUE(bus.Named(MessageName::kUnsubscribe).empty());
}

// Answers requests the way the test says, as another instance's publisher might.
class ScriptedPublisher {
public:
    // Keeps the endpoint by reference, so the endpoint must outlive it. No hello is posted: a
    // subscriber finds it by asking for identities, and tests post hello and goodbye themselves.
    // The handlers read the public fields at the time of each request, so a test can change them
    // between calls. Answers carry m_uuid whatever identity the request named.
    ScriptedPublisher(MessageBus::Endpoint& endpoint, const Util::Uuid& uuid)
        : m_endpoint(endpoint), m_uuid(uuid)
    {
        m_endpoint.RegisterMessageHandler(
            MessageName::kSubscribe, &m_lifetime, [this](auto payload, std::uint32_t from) {
                const auto request = DecodeMsg<SubscribeMsg>(payload);
                // The answer goes to the sender unless the test sets subscriberId, which makes it
                // look like an answer meant for another instance.
                m_endpoint.Post(MessageName::kSubscribeResult,
                                SubscribeResultMsg{m_uuid, subscriberId.value_or(from), request->kvcPath,
                                                   success, metaData});
            });
        m_endpoint.RegisterMessageHandler(
            MessageName::kGet, &m_lifetime, [this](auto payload, std::uint32_t from) {
                const auto request = DecodeMsg<GetValueMsg>(payload);
                lastType = request->type;
                m_endpoint.Post(MessageName::kGot,
                                GotValueMsg{m_uuid, from, request->kvcPath, success, value});
            });
        m_endpoint.RegisterMessageHandler(
            MessageName::kSet, &m_lifetime, [this](auto payload, std::uint32_t from) {
                const auto request = DecodeMsg<SetValueMsg>(payload);
                // Recorded before the verdict goes out, so refused writes are in the list too.
                // Tests use its size to tell "refused" from "not sent".
                written.push_back(request->value);
                m_endpoint.Post(MessageName::kSetResult,
                                SetValueResultMsg{m_uuid, request->kvcPath, from, success});
            });
        m_endpoint.RegisterMessageHandler(
            MessageName::kRequestUUIDs, &m_lifetime,
            [this](auto, std::uint32_t) { m_endpoint.Post(MessageName::kUUID, UUIDMsg{m_uuid}); });
    }

    // One verdict for subscribing, reading and writing alike.
    bool success = true;
    std::optional<std::uint32_t> subscriberId;
    // Raw description bytes, sent as they are, so tests can also hand out ones that do not decode.
    Bytes metaData;
    // What reads return. Writes do not change it, so a relink brings back this value and not the
    // last one written.
    Bytes value;
    std::string lastType;
    std::vector<Bytes> written;

private:
    MessageBus::Endpoint& m_endpoint;
    Util::Uuid m_uuid;
    // Declared last and therefore destroyed first, before the fields the handlers work on.
    DestructorObserver m_lifetime;
};

class ScriptedSubscriberTest : public ::testing::Test {
protected:
    MessageBus bus;
    std::shared_ptr<MessageBus::Endpoint> p = bus.Add(4);
    std::shared_ptr<MessageBus::Endpoint> b = bus.Add(2);
    const Util::Uuid uuid = UuidOf(4);
    // Must come before the subscriber: its handlers have to be registered when the subscriber asks
    // for the identities present.
    ScriptedPublisher remote{*p, uuid};
    std::shared_ptr<Subscriber> subscriber = Subscriber::Create(b);

    template <class P> P* Local(const std::string& path) const
    {
        return Controller::GetParam<P>(*subscriber, String(UuidText(uuid) + "." + path));
    }
};

TEST_F(ScriptedSubscriberTest, OnlyMatchingSuccessfulAnswersAreTaken)
{
    remote.value = FloatBytes(0.5f);
    EXPECT_EQ(subscriber->Get<float>(uuid, "x"), 0.5f);
    EXPECT_TRUE(subscriber->Set<float>(uuid, "x", 0.25f));
    EXPECT_EQ(remote.written.back(), FloatBytes(0.25f));
    remote.value = RKVCLite::StringParamPublish::EncodeValue(String("abc"));
    EXPECT_EQ(subscriber->Get<String>(uuid, "name"), String("abc"));
    EXPECT_EQ(remote.lastType, "string");
    // A value of another type than the one named is sent as empty bytes.
    EXPECT_TRUE(subscriber->setAny(uuid, "x", boost::any(1.0), typeid(float)));
    EXPECT_TRUE(remote.written.back().empty());

    remote.success = false;
    EXPECT_FALSE(subscriber->Get<float>(uuid, "x"));
    EXPECT_FALSE(subscriber->Set<float>(uuid, "x", 0.75f));
    EXPECT_EQ(subscriber->SubscribeTo<Controller::FloatParam>(uuid, "x"), nullptr);
    remote.success = true;
    // With a usable description and a positive verdict, the foreign subscriber number is the only
    // reason left for the refusal below. Once it is reset, the same request succeeds.
    remote.metaData = RKVCLite::RemoteParams_details::FloatParamInfo{"", {0.0f, 1.0f}, 0.0f}.Encode();
    remote.subscriberId = 3;
    EXPECT_EQ(subscriber->SubscribeTo<Controller::FloatParam>(uuid, "x"), nullptr);
    remote.subscriberId.reset();
    EXPECT_TRUE(subscriber->SubscribeTo<Controller::FloatParam>(uuid, "x"));

    // Nobody answers for another identity; a type without a delegate asks nothing.
    EXPECT_FALSE(subscriber->Get<float>(UuidOf(8), "x"));
    EXPECT_FALSE(subscriber->Set<float>(UuidOf(8), "x", 1.0f));
    bus.ClearLog();
    EXPECT_FALSE(subscriber->Get<double>(uuid, "x"));
    EXPECT_TRUE(bus.Log().empty());
}

TEST_F(ScriptedSubscriberTest, DescriptionsDecideTheLocalParameterOrRefuseIt)
{
    // An enumeration's range runs over its named values.
    remote.metaData = EnumParamInfo{{{1, "Low"}, {2, "Mid"}, {3, "High"}}, 2}.Encode();
    remote.value = {2, 0, 0, 0};
    auto named = subscriber->SubscribeTo<Controller::EnumParam>(uuid, "named");
    Controller::EnumParam* mode = Local<Controller::EnumParam>("named");
    ASSERT_TRUE(named && mode);
    // The names 1, 2 and 3 give the range 1 to 3; the description carries no range of its own.
    EXPECT_EQ(mode->GetValueRange(), (value_range<unsigned int>{1, 3}));
    EXPECT_EQ(mode->GetDefaultValue(), 2u);
    EXPECT_EQ(mode->GetValueName(3), String("High"));
    // A value without a name is shown as its number.
    EXPECT_EQ(mode->GetValueName(7), String("7"));
    EXPECT_EQ(mode->GetValue(), 2u);
    // 9 lies above the highest name, so it is brought down to 3 before it is sent, as four bytes
    // with the lowest first.
    mode->SetValue(9);
    EXPECT_EQ(remote.written.back(), (Bytes{3, 0, 0, 0}));
    // A pushed value outside the names is brought into range.
    p->Post(MessageName::kEvent, EventMsg{uuid, "named", {0x10, 0, 0, 0}});
    EXPECT_EQ(mode->GetValue(), 3u);

    // Without names the publisher's range decides.
    remote.metaData = EnumParamInfo{{}, 0}.Encode();
    auto nameless = subscriber->SubscribeTo<Controller::EnumParam>(uuid, "nameless");
    ASSERT_TRUE(nameless);
    // 1000 is 0x03e8, sent as e8 03 00 00. It arrives unchanged, so no limit is made up from the
    // empty list of names.
    Local<Controller::EnumParam>("nameless")->SetValue(1000);
    EXPECT_EQ(remote.written.back(), (Bytes{static_cast<char>(0xe8), 3, 0, 0}));

    // A bool without a description defaults to false.
    remote.metaData.clear();
    // The value is true while the default stays false, which shows that the default is not taken
    // from the first value.
    remote.value = {1};
    auto flag = subscriber->SubscribeTo<Controller::BoolParam>(uuid, "flag");
    ASSERT_TRUE(flag);
    EXPECT_FALSE(Local<Controller::BoolParam>("flag")->GetDefaultValue());
    EXPECT_TRUE(Local<Controller::BoolParam>("flag")->GetValue());

    // Descriptions that do not decode are refused and the publisher's side ended again.
    struct Case {
        const char* name;
        Bytes metaData;
        bool isFloat;
    };
    const Case refused[] = {
        {"float: no description", {}, true},
        {"float: a text", {static_cast<char>(0xa1), 'x'}, true},
        {"float: infinite range",
         RKVCLite::RemoteParams_details::FloatParamInfo{"", {0.0f, INFINITY}, 0.0f}.Encode(), true},
        {"enum: a map", {static_cast<char>(0x80)}, false},
        {"enum: no description", {}, false},
    };
    // The scripted publisher accepts each of these requests, so it would go on counting this
    // instance as a subscriber. The exactly one unsubscribe per case checks that the subscriber
    // takes its request back when it cannot build the parameter.
    for (const Case& c : refused) {
        remote.metaData = c.metaData;
        bus.ClearLog();
        const std::unique_ptr<Subscriber::Token> token =
            c.isFloat ? subscriber->SubscribeTo<Controller::FloatParam>(uuid, "refused")
                      : subscriber->SubscribeTo<Controller::EnumParam>(uuid, "refused");
        EXPECT_EQ(token, nullptr) << c.name;
        EXPECT_EQ(PathsOf(bus.Named(MessageName::kUnsubscribe)), std::vector<std::string>{"refused"})
            << c.name;
        EXPECT_EQ(Local<Controller::FloatParam>("refused"), nullptr) << c.name;
    }
}

TEST_F(ScriptedSubscriberTest, WritesChangeTheLocalValueOnlyWhenThePublisherSaysSo)
{
    remote.metaData = RKVCLite::RemoteParams_details::FloatParamInfo{"", {-1.0f, 1.0f}, 0.0f}.Encode();
    remote.value = FloatBytes(0.5f);
    auto token = subscriber->SubscribeTo<Controller::FloatParam>(uuid, "level");
    Controller::FloatParam* level = Local<Controller::FloatParam>("level");
    ASSERT_TRUE(token && level);
    Heard<Controller::FloatParam> heard(*level);

    // Taken, but not announced until the publisher's event.
    level->SetValue(0.25f);
    EXPECT_EQ(level->GetValue(), 0.25f);
    EXPECT_EQ(heard.count, 0);
    // Equal to the known value: nothing is sent.
    level->SetValue(0.25f);
    EXPECT_EQ(remote.written.size(), 1u);
    // Refused: the value stays and nobody is told.
    remote.success = false;
    level->SetValue(-0.5f);
    EXPECT_EQ(remote.written.size(), 2u);
    EXPECT_EQ(level->GetValue(), 0.25f);
    EXPECT_EQ(heard.count, 0);
    // A non-finite write never leaves this instance.
    level->SetValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(remote.written.size(), 2u);

    // Every pushed value is announced, an unchanged one too; values that are no float are dropped.
    for (const Bytes& event : {FloatBytes(0.75f), FloatBytes(0.75f), Bytes{1, 2, 3}, FloatBytes(NAN)})
        p->Post(MessageName::kEvent, EventMsg{uuid, "level", event});
    EXPECT_EQ(heard.count, 2);
    EXPECT_EQ(level->GetValue(), 0.75f);
    // Events of paths and publishers nobody subscribed change nothing.
    p->Post(MessageName::kEvent, EventMsg{uuid, "other", FloatBytes(0.1f)});
    // Path and identity must both match: here the path is subscribed, but under another identity.
    p->Post(MessageName::kEvent, EventMsg{UuidOf(7), "level", FloatBytes(0.1f)});
    EXPECT_EQ(heard.count, 2);
}

TEST_F(ScriptedSubscriberTest, TextsAreSentBeforeTheyAreStored)
{
    using RKVCLite::StringParamPublish;
    remote.value = StringParamPublish::EncodeValue(String("Bus 1"));
    auto token = subscriber->SubscribeTo<Controller::Param<String>>(uuid, "name");
    auto* name = Local<Controller::Param<String>>("name");
    ASSERT_TRUE(token && name);
    EXPECT_EQ(name->GetValue(), String("Bus 1"));
    Heard<Controller::Param<String>> heard(*name);

    // Unlike a float, an accepted text is announced by the write itself, which is the one count
    // checked after the refused "Keys".
    name->SetValue(String("Drums"));
    EXPECT_EQ(remote.written.back(), StringParamPublish::EncodeValue(String("Drums")));
    EXPECT_EQ(name->GetValue(), String("Drums"));
    remote.success = false;
    name->SetValue(String("Keys"));
    EXPECT_EQ(name->GetValue(), String("Drums"));
    EXPECT_EQ(heard.count, 1);

    // Pushed: announced only when it differs; bytes that are no text keep the old one; a bin counts.
    p->Post(MessageName::kEvent, EventMsg{uuid, "name", StringParamPublish::EncodeValue(String("Drums"))});
    p->Post(MessageName::kEvent, EventMsg{uuid, "name", {static_cast<char>(0x05)}});
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(name->GetValue(), String("Drums"));
    // The bytes 'a', 'b', 'c' arrive as a bin and not as a text, and are still read as "abc". This
    // is the second announcement.
    p->Post(MessageName::kEvent, EventMsg{uuid, "name", {static_cast<char>(0xc4), 3, 'a', 'b', 'c'}});
    EXPECT_EQ(name->GetValue(), String("abc"));
    EXPECT_EQ(heard.count, 2);

    // While the publisher is away, writes stay local.
    p->Post(MessageName::kGoodbye, UUIDMsg{uuid});
    // The publisher's verdict is still "refused" at this point, so storing "Local" also shows that
    // it was not asked.
    const std::size_t sent = remote.written.size();
    name->SetValue(String("Local"));
    EXPECT_EQ(name->GetValue(), String("Local"));
    EXPECT_EQ(remote.written.size(), sent);
    // Needed before the hello, since a refused subscription would leave the text unlinked.
    remote.success = true;
    p->Post(MessageName::kHello, UUIDMsg{uuid});
    // The script still answers with "Bus 1", so that replaces "Local". The unchanged number of
    // writes shows that the local text was not offered to the publisher.
    EXPECT_EQ(name->GetValue(), String("Bus 1"));
    EXPECT_EQ(remote.written.size(), sent);
}

// A kind that hands its connection to the test.
struct KeptConnection final : SubscriberDelegate {
    struct Object final : Controller::KVCObject {};
    struct Data final : SubscriptionData {
        Object object;
        // Points into this Data, so the pointer is good only as long as the subscription keeps the
        // Data alive.
        Controller::KVCAny GetKVCObject() override
        {
            return Controller::KVCAny(static_cast<Controller::KVCObject*>(&object));
        }
        void Reconnect(std::shared_ptr<SubscriptionConnection>, array_ref<char>) override {}
        void Disconnect() override {}
        void ValueChanged(array_ref<char>) override {}
    };
    boost::any DecodeValue(array_ref<char>) override { return {}; }
    std::vector<char> EncodeValue(boost::any) override { return {}; }
    std::shared_ptr<SubscriptionData>
    CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection, array_ref<char>) override
    {
        // Shared ownership lets the test hold the connection longer than the subscriber and the
        // token do.
        kept = std::move(connection);
        return std::make_shared<Data>();
    }
    std::shared_ptr<SubscriptionConnection> kept;
};

TEST_F(ScriptedSubscriberTest, AConnectionOutlivingItsSubscriberReadsNothingAndWritesFalse)
{
    auto kind = std::make_shared<KeptConnection>();
    // Ties the name "kept" to the object's type: SubscribeTo finds the delegate by the type, and
    // the name goes out in the request.
    subscriber->RegisterDelegate("kept", kind, typeid(KeptConnection::Object), std::nullopt);
    remote.value = {7};
    auto token = subscriber->SubscribeTo<KeptConnection::Object>(uuid, "anything");
    ASSERT_TRUE(token && kind->kept);
    EXPECT_EQ(bus.Named(MessageName::kSubscribe)[0].As<SubscribeMsg>().type, "kept");
    // While the subscriber lives, the connection reads the value from the publisher.
    EXPECT_EQ(kind->kept->GetValue(), Bytes{7});

    // The token and the kept connection both remain. Each is used once below and must notice that
    // the subscriber is gone, without posting anything.
    subscriber.reset();
    bus.ClearLog();
    const Bytes bytes{1};
    EXPECT_FALSE(kind->kept->GetValue());
    EXPECT_FALSE(kind->kept->SetValue(bytes));
    token.reset();
    EXPECT_TRUE(bus.Log().empty());
}

} // namespace
