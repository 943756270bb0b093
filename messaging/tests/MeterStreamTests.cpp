// The meter stream bindings between a publishing and a subscribing instance on the in-process bus.
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/MeterPublish.h"
#include "messaging/MeterResultRecords.h"
#include "messaging/MeterSubscriber.h"
#include "messaging/Publisher.h"
#include "messaging/tests/MessageBus.h"
#include "messaging/tests/RemoteValueTestSupport.h"
#include "tools/testsupport/AllocationCounter.h"
#include "messaging/tests/RemoteValueTree.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace MeterStreamTests {

namespace {

using namespace RemoteValueTest;
using DSP::Meter::MeterResultProvider;
using DSP::Meter::SingleValueResult;
using DSP::Meter::Level::LevelResult;
using MeterResults::MeterStreamDescriptor;

// A local provider of the publishing instance: counts its subscribers and emits what the test gives.
template <class R> class FakeProvider final : public MeterResultProvider<R> {
public:
    void AddSubscriber() override { ++subscribers; }
    void RemoveSubscriber() override { --subscribers; }
    String GetName() const override { return "Level Stream"; }
    DSP::ChannelConfig GetChannelConfig() const override { return DSP::kConfigStereo; }
    float GetSamplingRate() const override { return samplingRate; }
    std::uint32_t GetDecimation() const override { return 3; }

    // The batch is taken by value so that its elements are this call's own, mutable copies: the
    // signal carries R* and not const R*. The pointers end with the call, so a reader that wants
    // to keep a result has to copy it, as Heard does. An empty batch is still emitted, as an empty
    // vector.
    void Emit(std::vector<R> batch)
    {
        std::vector<R*> pointers;
        for (R& r : batch)
            pointers.push_back(&r);
        // The base class depends on R, so its members are found only through this->; a bare
        // resultsSignal would not compile.
        this->resultsSignal.Emit(nullptr, pointers);
    }

    // Signed and unclamped, so an unbalanced RemoveSubscriber would show up as -1 in a test
    // instead of passing as 0.
    int subscribers = 0;
    float samplingRate = 48000.0f;
};

SingleValueResult Single(float value, std::uint32_t frames)
{
    SingleValueResult r;
    r.fValue = value;
    r.uSampleFrames = frames;
    return r;
}

// Everything a reader of a remote provider saw.
template <class R> struct Heard {
    // Connecting to the signal does not add a subscriber. A test that expects deliveries has to
    // hold a MeterSubscriberSentry as well, which lets the tests tell listening from subscribing.
    // The callback captures this, so a Heard must stay at the address where it was built.
    explicit Heard(MeterResultProvider<R>& provider)
    {
        provider.resultsSignal.Connect(lifetime, [this](boost::any* context, const std::vector<R*>& results) {
            EXPECT_EQ(context, nullptr);
            std::vector<R> copies;
            for (const R* r : results)
                copies.push_back(*r);
            batches.push_back(std::move(copies));
        });
    }
    std::vector<std::vector<R>> batches;
    // Declared after batches and therefore destroyed before it: the connection is tied to this
    // object, and the callback writes into batches.
    Trackable lifetime;
};

// Builds a batch message by hand: a msgpack array header with the element count, then one bin per
// element. The elements are not checked, so a test can put broken records inside a well-formed
// array.
std::vector<char> Message(const std::vector<std::vector<char>>& elements)
{
    std::vector<char> out;
    Util::Msgpack::Writer w(out);
    w.ArrayHeader(elements.size());
    for (const std::vector<char>& e : elements)
        w.Bin(e.data(), e.size());
    w.Finish();
    return out;
}

// Instance A publishes a tree with a single-value and a level provider on endpoint 1; instance B
// reads them through its interface on endpoint 2.
class MeterStreamTest : public ::testing::Test {
protected:
    // The members, both interfaces included, are already built when this body runs, so the
    // providers enter the tree after ipcA was given it. That works because ipcA refers to
    // tree.root itself. The nesting gives the key paths: root "meter", then "single" or "level",
    // hence "meter.single" and "meter.level".
    MeterStreamTest()
    {
        meters.emplace("single", Controller::KVCAny(static_cast<Controller::KVCObject*>(&single)));
        meters.emplace("level", Controller::KVCAny(static_cast<Controller::KVCObject*>(&level)));
        tree.root.emplace("meter", Controller::KVCAny(static_cast<Controller::KVCObject*>(&meters)));
    }

    static Context::IPCInterface::PeerFilter AcceptAll()
    {
        return [](Context::IPCInterface&, Util::Uuid) { return true; };
    }
    std::shared_ptr<Context::IPCSubscription> SubscribeSingle()
    {
        return ipcB.Subscribe(uuidA, {Context::IPCRequestKind::SingleValueStream, "meter.single"});
    }

    MessageBus bus;
    Tree tree;
    Controller::KeyValueCodingMap meters;
    FakeProvider<SingleValueResult> single;
    FakeProvider<LevelResult> level;
    std::shared_ptr<MessageBus::Endpoint> a = bus.Add(1);
    std::shared_ptr<MessageBus::Endpoint> b = bus.Add(2);
    // The shared_ptr is made from an empty owner plus an address, so it points at tree.root
    // without owning it. The tree has to outlive the interface, which the declaration order
    // ensures: members are destroyed in reverse, so ipcA goes before tree, meters and the
    // providers.
    Context::IPCInterfaceImpl ipcA{
        std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &tree.root),
        a,
        {"Global UI.Plugin Name"},
        AcceptAll()};
    // B has nothing of its own to publish, so whatever its interface resolves in these tests comes
    // from A.
    Controller::KeyValueCodingMap emptyTree;
    Context::IPCInterfaceImpl ipcB{
        std::shared_ptr<Controller::KeyValueCoding>(std::shared_ptr<void>(), &emptyTree),
        b,
        {"Global UI.Plugin Name"},
        AcceptAll()};
    // Has to stay below ipcA, since members are initialized in declaration order and this one
    // calls into it.
    const Util::Uuid uuidA = ipcA.GetPublisherUUID();
};

TEST_F(MeterStreamTest, ABatchTravelsAsOneArrayOfRecordsAndArrivesAsOneEmission)
{
    std::shared_ptr<Context::IPCSubscription> subscription = SubscribeSingle();
    ASSERT_TRUE(subscription);
    // The local provider is counted as in use as soon as B subscribes, before B has any reader.
    // The whole remote subscription counts as one subscriber.
    EXPECT_EQ(single.subscribers, 1);
    auto* remote = subscription->Get<MeterResultProvider<SingleValueResult>>();
    ASSERT_NE(remote, nullptr);
    EXPECT_EQ(remote->GetName(), "Level Stream");
    EXPECT_EQ(remote->GetChannelConfig(), DSP::kConfigStereo);
    EXPECT_EQ(remote->GetSamplingRate(), 48000.0f);
    EXPECT_EQ(remote->GetDecimation(), 3u);

    Heard<SingleValueResult> heard(*remote);
    // Opens delivery on B; heard alone would stay empty, as the next test shows.
    const auto reader = DSP::Meter::MeterSubscriberSentry::Make(remote);
    const std::vector<SingleValueResult> batch = {Single(-6.5f, 512), Single(0.25f, 0), Single(-90.0f, 4096)};
    // Drops the traffic of subscribing, so that the log holds just what the two emissions below
    // cause.
    bus.ClearLog();
    single.Emit(batch);
    single.Emit({});

    // The wire form, read by python3-msgpack: one bin element per result, equal to its record.
    const std::vector<Sent> events = bus.Named(RemoteKVC::MessageName::kEvent);
    ASSERT_EQ(events.size(), 2u);
    const auto first = events[0].As<RemoteKVC::EventMsg>();
    const auto second = events[1].As<RemoteKVC::EventMsg>();
    // Assembles a Python list literal as the expected value. The comma left after the last element
    // is valid Python, so three records give "[r1,r2,r3,]".
    std::string records = "[";
    for (const SingleValueResult& r : batch)
        records += PyBin(MeterResults::EncodeResult(r)) + ",";
    CheckWithOracle({{"batch of three", records + "]", {first.eventData.begin(), first.eventData.end()}},
                     {"empty batch", "[]", {second.eventData.begin(), second.eventData.end()}}});

    // Nothing is pumped or awaited between Emit and this check, so a batch has to reach B's
    // readers before Emit returns. The empty emission counts too: it arrives as a batch of size 0
    // and is not dropped.
    ASSERT_EQ(heard.batches.size(), 2u);
    ASSERT_EQ(heard.batches[0].size(), 3u);
    for (std::size_t i = 0; i < batch.size(); ++i) {
        EXPECT_EQ(heard.batches[0][i].fValue, batch[i].fValue) << i;
        EXPECT_EQ(heard.batches[0][i].uSampleFrames, batch[i].uSampleFrames) << i;
    }
    EXPECT_TRUE(heard.batches[1].empty());

    subscription.reset();
    EXPECT_EQ(single.subscribers, 0);
    EXPECT_TRUE(ipcA.GetPublisher()->GetSubscriberIDs("meter.single").empty());
}

TEST_F(MeterStreamTest, NothingIsDeliveredWhileTheRemoteProviderHasNoReader)
{
    std::shared_ptr<Context::IPCSubscription> subscription = SubscribeSingle();
    ASSERT_TRUE(subscription);
    auto* remote = subscription->Get<MeterResultProvider<SingleValueResult>>();
    Heard<SingleValueResult> heard(*remote);
    single.Emit({Single(1.0f, 1)});
    EXPECT_TRUE(heard.batches.empty());

    {
        // Two readers raise the count to 2, but the batch must still be emitted once: the size of
        // 1 checked below would otherwise be 2.
        const auto reader = DSP::Meter::MeterSubscriberSentry::Make(remote);
        const auto second = DSP::Meter::MeterSubscriberSentry::Make(remote);
        single.Emit({Single(2.0f, 2)});
    }
    // Both sentries are gone, so the count is already 0 and this removal is one too many. It must
    // stay at 0: a count that wrapped to a large number would look like a reader, and the 3.0
    // batch would be delivered.
    remote->RemoveSubscriber();
    single.Emit({Single(3.0f, 3)});
    ASSERT_EQ(heard.batches.size(), 1u);
    EXPECT_EQ(heard.batches[0][0].fValue, 2.0f);
}

TEST_F(MeterStreamTest, ARequestOfAnotherKindThanTheObjectIsRefusedAndLeavesNothingBehind)
{
    const std::vector<Context::IPCSubscriptionRequest> refused = {
        {Context::IPCRequestKind::LevelStream, "meter.single"},         // provider of another type
        {Context::IPCRequestKind::SingleValueStream, "Global UI.gain"}, // a parameter
        {Context::IPCRequestKind::SingleValueStream, "meter.none"},
        {Context::IPCRequestKind::FloatParam, "Global UI.Plugin Name"},
    };
    for (const Context::IPCSubscriptionRequest& request : refused) {
        EXPECT_EQ(ipcB.Subscribe(uuidA, request), nullptr) << request.keyPath.StdString();
        // A refusal must also be cleared on the publishing side; an ID left here would keep A
        // serving a path that B holds no subscription for.
        EXPECT_TRUE(ipcA.GetPublisher()->GetSubscriberIDs(request.keyPath.StdString()).empty());
    }
    EXPECT_EQ(single.subscribers, 0);
    EXPECT_EQ(level.subscribers, 0);

    bus.ClearLog();
    EXPECT_EQ(ipcB.Subscribe(uuidA, {Context::IPCRequestKind::NotRemote, "meter.single"}), nullptr);
    // This kind is turned down on B itself, so not a single message may go out on the bus.
    EXPECT_TRUE(bus.Log().empty());
}

TEST_F(MeterStreamTest, SubscribeAllIsAllOrNothing)
{
    // The first request would succeed alone and the second fails on its type. Failing in the
    // middle checks both sides of the rule: the level subscription already made is undone, and the
    // valid third one leaves nothing either.
    const std::vector<Context::IPCSubscriptionRequest> failing = {
        {Context::IPCRequestKind::LevelStream, "meter.level"},
        {Context::IPCRequestKind::LevelStream, "meter.single"},
        {Context::IPCRequestKind::SingleValueStream, "meter.single"}};
    EXPECT_FALSE(ipcB.SubscribeAll(uuidA, failing));
    EXPECT_EQ(level.subscribers, 0);
    EXPECT_EQ(single.subscribers, 0);
    EXPECT_TRUE(ipcA.GetPublisher()->GetSubscriberIDs("meter.level").empty());
    EXPECT_TRUE(ipcA.GetPublisher()->GetSubscriberIDs("meter.single").empty());

    // No requests is a success: an engaged optional holding an empty vector, distinct from the
    // empty optional that reports failure.
    const auto none = ipcB.SubscribeAll(uuidA, {});
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    // Two subscriptions of one path share the local provider; the remote one ends with the last.
    const std::vector<Context::IPCSubscriptionRequest> twice = {
        {Context::IPCRequestKind::LevelStream, "meter.level"},
        {Context::IPCRequestKind::LevelStream, "meter.level"}};
    auto both = ipcB.SubscribeAll(uuidA, twice);
    ASSERT_TRUE(both);
    // Both subscriptions expose the same remote provider object, so A's provider counts 1 and not
    // 2. Dropping one of them leaves the count at 1, and dropping the other brings it to 0.
    EXPECT_EQ((*both)[0]->object.GetAs<MeterResultProvider<LevelResult>>(),
              (*both)[1]->object.GetAs<MeterResultProvider<LevelResult>>());
    EXPECT_EQ(level.subscribers, 1);
    both->pop_back();
    EXPECT_EQ(level.subscribers, 1);
    both.reset();
    EXPECT_EQ(level.subscribers, 0);
}

TEST_F(MeterStreamTest, TheContextsResolveGivesTheLocalObjectsOfEveryKey)
{
    // Each key pairs a path with a request kind given as a number, and the values come back in the
    // order of the keys. The casts below show the pairing: 6 gives a level provider, 1 an enum
    // parameter and 2 a float parameter.
    std::optional<Context::IPCInterface::Resolved> resolved =
        ipcB.Resolve(uuidA, {{"meter.level", 6}, {"Global UI.mode", 1}, {"Global UI.gain", 2}});
    ASSERT_TRUE(resolved);
    ASSERT_EQ(resolved->values.size(), 3u);
    EXPECT_NE(resolved->values[0].GetAs<MeterResultProvider<LevelResult>>(), nullptr);
    auto* mode = resolved->values[1].GetAs<Controller::EnumParam>();
    auto* gain = resolved->values[2].GetAs<Controller::FloatParam>();
    ASSERT_TRUE(mode && gain);
    // The resolved parameter is a live mirror: a change made in A's tree shows on B without
    // resolving again.
    tree.gain.SetValue(-3.0f);
    EXPECT_EQ(gain->GetValue(), -3.0f);
    EXPECT_EQ(level.subscribers, 1);
    // The result holds the subscriptions, so the mode and gain pointers must not be used after
    // this line.
    resolved.reset();
    EXPECT_EQ(level.subscribers, 0);

    // Numbers that match no kind, here one below and one above the accepted ones, fail the whole
    // call. The valid level key next to them must not stay subscribed, hence the count of 0 after
    // the loop.
    for (int kind : {-1, 10})
        EXPECT_FALSE(ipcB.Resolve(uuidA, {{"meter.level", 6}, {"Global UI.gain", kind}})) << kind;
    EXPECT_EQ(level.subscribers, 0);
}

TEST(MeterPublishTest, ABindingNotOwnedBySharedPointerThrowsAndGoneBindingsSendEmptyElements)
{
    FakeProvider<SingleValueResult> provider;
    const auto encoder = [](const SingleValueResult& r) { return MeterResults::EncodeResult(r); };
    const Controller::KVCAny value(static_cast<Controller::KVCObject*>(&provider));
    std::vector<std::vector<char>> sent;
    const RKVCLite::PublishDelegate::Callback send = [&](array_ref<char> bytes) {
        sent.emplace_back(bytes.begin(), bytes.end());
    };

    // The binding lives on the stack, so asking it for a shared pointer to itself throws
    // std::bad_weak_ptr. The provider's count has to be 0 afterwards, or nobody would be left to
    // remove the subscriber.
    RKVCLite::MeterPublish<SingleValueResult> unowned(encoder);
    EXPECT_THROW(unowned.SubscribeWithCallback(value, send), std::bad_weak_ptr);
    EXPECT_EQ(provider.subscribers, 0);

    auto binding = std::make_shared<RKVCLite::MeterPublish<SingleValueResult>>(encoder);
    auto result = binding->SubscribeWithCallback(value, send);
    ASSERT_TRUE(result);
    EXPECT_EQ(provider.subscribers, 1);
    // The result does not keep the binding alive, yet the provider stays connected until the
    // result goes. Emissions in between find no encoder.
    binding.reset();
    provider.Emit({Single(1.0f, 1), Single(2.0f, 2)});
    ASSERT_EQ(sent.size(), 1u);
    // 0x92 is an array of two, and each 0xc4 0x00 is a bin of length 0. The message keeps one
    // element per result even though none could be encoded.
    EXPECT_EQ(sent[0], (std::vector<char>{char(0x92), char(0xc4), 0, char(0xc4), 0}));
    result.reset();
    EXPECT_EQ(provider.subscribers, 0);
    provider.Emit({Single(3.0f, 3)});
    EXPECT_EQ(sent.size(), 1u);
}

// A connection that yields no value and accepts none. The relink test needs some connection to
// hand to Reconnect, while its data comes from the reply alone.
class NoConnection final : public RemoteKVC::SubscriberDelegate::SubscriptionConnection {
public:
    std::optional<std::vector<char>> GetValue() override { return std::nullopt; }
    bool SetValue(array_ref<char>) override { return false; }
};

// The subscribing side fed directly: descriptors, relinks and malformed messages.
class MeterSubscriptionDataTest : public ::testing::Test {
protected:
    using Data = RemoteKVC::MeterSubscriptionData<LevelResult>;

    std::shared_ptr<Data> Make(const std::vector<char>& metaData)
    {
        // The cast is unchecked and relies on this subscriber creating MeterSubscriptionData of
        // LevelResult. No connection is passed, since the tests call ValueChanged themselves.
        return std::static_pointer_cast<Data>(subscriber->CreateSubscriptionData(nullptr, metaData));
    }

    std::shared_ptr<RemoteKVC::MeterSubscriber<LevelResult>> subscriber =
        std::make_shared<RemoteKVC::MeterSubscriber<LevelResult>>(&MeterResults::DecodeResult<LevelResult>);
    const MeterStreamDescriptor described{"Levels", DSP::kConfigStereo, 44100.0f, 4};
};

TEST_F(MeterSubscriptionDataTest, AReplyThatIsNoDescriptorGivesTheEmptyDescription)
{
    const std::vector<char> array = {char(0x92), 1, 2};
    const std::vector<char> noise = {char(0xc1), char(0xff), 7};
    // An empty reply, a valid array that is no descriptor, and bytes starting with 0xc1, which
    // msgpack leaves unused. Each must still give a usable subscription, with a default descriptor
    // and no readers, and not a null pointer.
    for (const std::vector<char>& reply : {std::vector<char>{}, array, noise}) {
        const std::shared_ptr<Data> data = Make(reply);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->GetProvider().GetStreamDescriptor(), MeterStreamDescriptor{});
        EXPECT_EQ(data->GetProvider().GetSubscriberCount(), 0u);
    }
    const std::shared_ptr<Data> data = Make(MeterResults::EncodeStreamDescriptor(described));
    EXPECT_EQ(data->GetProvider().GetStreamDescriptor(), described);
    EXPECT_EQ(data->GetKVCObject().GetAs<MeterResultProvider<LevelResult>>(), &data->GetProvider());
}

TEST_F(MeterSubscriptionDataTest, MalformedMessagesEmitNothingAndABadElementGivesADefaultResult)
{
    const std::shared_ptr<Data> data = Make(MeterResults::EncodeStreamDescriptor(described));
    Heard<LevelResult> heard(data->GetProvider());
    // With a reader present, silence below can only come from the messages being rejected.
    const auto reader = DSP::Meter::MeterSubscriberSentry::Make(&data->GetProvider());

    const std::vector<std::vector<char>> malformed = {
        {char(0x81), char(0xa1), 'a', 1},                             // a map
        {char(0x91), 5},                                              // an array holding an integer
        {char(0xdd), char(0xff), char(0xff), char(0xff), char(0xff)}, // announces 2^32-1 elements
        {char(0xc1)},
        {},
    };
    for (const std::vector<char>& message : malformed) {
        // A fresh counter per message limits the largest single allocation to under 1 MiB. The
        // five-byte message that announces 2^32-1 elements would exceed this if the announced
        // count were used to reserve memory.
        XqTest::AllocationCounter allocations;
        data->ValueChanged(message);
        EXPECT_LT(allocations.Largest(), std::size_t(1) << 20) << message.size();
    }
    EXPECT_TRUE(heard.batches.empty());

    LevelResult sent;
    sent.uSampleFrames = 480;
    sent.uNumChannels = 2;
    sent.fLevelData[1].fRMSLevel = -18.5f;
    // One good record, two bytes that are no record, and an empty element. The batch still has
    // three results, so positions are kept: index 0 is decoded, and 1 and 2 are default results.
    data->ValueChanged(Message({MeterResults::EncodeResult(sent), {'n', 'o'}, {}}));
    ASSERT_EQ(heard.batches.size(), 1u);
    ASSERT_EQ(heard.batches[0].size(), 3u);
    EXPECT_EQ(heard.batches[0][0].uSampleFrames, 480u);
    EXPECT_EQ(heard.batches[0][0].fLevelData[1].fRMSLevel, -18.5f);
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(heard.batches[0][i].uSampleFrames, 0u);
        EXPECT_EQ(heard.batches[0][i].fLevelData.size(), LevelResult().fLevelData.size());
    }

    // Without its subscriber a subscription can decode nothing.
    subscriber.reset();
    // The message is well formed and a reader is still there, so the batch count staying at 1 is
    // due to the missing subscriber alone.
    data->ValueChanged(Message({MeterResults::EncodeResult(sent)}));
    EXPECT_EQ(heard.batches.size(), 1u);
}

// Elements too small to hold a result each still cost a whole result in its initial state; a batch
// of them is refused from its header, before anything is built.
TEST_F(MeterSubscriptionDataTest, ABatchOfTinyElementsIsRefusedBeforeItsResultsAreBuilt)
{
    const std::shared_ptr<Data> data = Make(MeterResults::EncodeStreamDescriptor(described));
    Heard<LevelResult> heard(data->GetProvider());
    const auto reader = DSP::Meter::MeterSubscriberSentry::Make(&data->GetProvider());

    struct Case {
        const char* name;
        int elements;
        const char* element; // Python expression of one element
        bool delivered;
    };
    // An empty string takes one byte and an empty bin two, so 200,000 of them make a message of
    // 200,005 or 400,005 bytes with the five-byte array header. The last case shows that empty
    // bins are not refused as such: four of them arrive as four default results.
    const Case cases[] = {
        {"200k empty strings", 200000, "''", false},
        {"200k empty bins", 200000, "b''", false},
        {"4 empty bins", 4, "b''", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Packed by Python, so the input does not depend on the project's own writer. With
        // use_bin_type, b'' becomes a bin and '' a string, which keeps the first two cases
        // distinct.
        const XqTest::PythonResult packed =
            XqTest::RunPython("import msgpack, sys\n"
                              "sys.stdout.buffer.write(msgpack.packb([" +
                                  std::string(c.element) + "] * int(sys.argv[1]), use_bin_type=True))\n",
                              {std::to_string(c.elements)});
        ASSERT_EQ(packed.exitCode, 0) << packed.err;
        const std::vector<char> message(packed.out.begin(), packed.out.end());

        heard.batches.clear();
        std::size_t allocated = 0;
        bool refused = false;
        {
            // The scope holds just the two calls being measured, and the total is read before it
            // closes. The expectations stay outside so that their own allocations are not counted.
            const XqTest::AllocationCounter counter;
            // The second argument is the memory one result costs: the struct itself plus the data
            // it holds outside. The check weighs the element count against this cost, not against
            // the bytes received.
            refused = !RemoteKVC::ReadMeterBatch(message, sizeof(LevelResult) + LevelResult().GetDataSize());
            data->ValueChanged(message);
            allocated = counter.Bytes();
        }
        EXPECT_EQ(refused, !c.delivered);
        if (c.delivered) {
            ASSERT_EQ(heard.batches.size(), 1u);
            EXPECT_EQ(heard.batches[0].size(), std::size_t(c.elements));
            // The counter sees the results that were built, so its small figure below means something.
            EXPECT_GE(allocated,
                      c.elements * LevelResult().fLevelData.size() * sizeof(MeterResults::LevelRecord));
        } else {
            EXPECT_TRUE(heard.batches.empty());
            // 64 KiB over 200,000 elements is less than one byte each, so building even a small
            // part of the results would break the limit.
            EXPECT_LT(allocated, std::size_t{64} << 10);
        }
    }
}

TEST_F(MeterSubscriptionDataTest, ARelinkAnnouncesOnlyADescriptionThatDiffers)
{
    const std::shared_ptr<Data> data = Make(MeterResults::EncodeStreamDescriptor(described));
    auto& provider = data->GetProvider();
    std::vector<float> ratesSeen;
    Trackable lifetime;
    // Reads the rate from inside the signal, so the new description has to be in place before the
    // change is announced.
    provider.changedSignal.Connect(lifetime, [&] { ratesSeen.push_back(provider.GetSamplingRate()); });

    MeterStreamDescriptor faster = described;
    faster.samplingRate = 96000.0f;
    MeterStreamDescriptor notANumber = described;
    notANumber.samplingRate = std::numeric_limits<float>::quiet_NaN();
    const std::vector<char> noise = {char(0xc1)};
    // Six relinks, three announcements. The same description is silent, and so is noise, which
    // must leave the old description standing. 96000 is announced once and its repeat is silent.
    // The NaN rate is announced both times, because NaN compares unequal even to itself.
    for (const std::vector<char>& reply :
         {MeterResults::EncodeStreamDescriptor(described), noise,
          MeterResults::EncodeStreamDescriptor(faster), MeterResults::EncodeStreamDescriptor(faster),
          MeterResults::EncodeStreamDescriptor(notANumber),
          MeterResults::EncodeStreamDescriptor(notANumber)}) {
        data->Disconnect();
        EXPECT_FALSE(data->IsLinked());
        data->Reconnect(std::make_shared<NoConnection>(), reply);
    }
    ASSERT_EQ(ratesSeen.size(), 3u);
    EXPECT_EQ(ratesSeen[0], 96000.0f);
    // Needs isnan, since comparing with NaN by == is false even when the value is right.
    EXPECT_TRUE(std::isnan(ratesSeen[1]) && std::isnan(ratesSeen[2]));
}

} // namespace

} // namespace MeterStreamTests
