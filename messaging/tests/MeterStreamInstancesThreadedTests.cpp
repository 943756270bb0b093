// Two plug-in instances of one process, made and driven through the core entry as a host does,
// find each other and exchange meter streams: B reads A's meters through its context's interface.
#include "PluginCore/ProductConstants.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/MeterSubscriberSentry.h"
#include "messaging/IPCInterfaceImpl.h"
#include "messaging/tests/CoreInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace MeterStreamInstancesThreadedTests {

namespace {

using XqCore::Private::String;

const String kLoudnessPath = "meter.Loudness Meter.Loudness";

// What a reader keeps of one delivered single-value or data-stream result.
struct Copy {
    float value = 0.0f;
    std::uint32_t frames = 0;
    std::map<std::uint32_t, std::string> names;
    std::map<std::uint32_t, std::vector<float>> samples;
    std::optional<std::uint64_t> timestamp;
    std::int64_t settle = 0;
    bool operator==(const Copy&) const = default;
};

Copy CopyOf(const DSP::Meter::SingleValueResult& r)
{
    Copy c;
    c.value = r.fValue;
    c.frames = r.uSampleFrames;
    return c;
}

Copy CopyOf(const DSP::Meter::DataStreamResult& r)
{
    Copy c;
    for (const auto& [index, name] : r.m_mapIndexToID)
        c.names[index] = name.StdString();
    for (const auto& [index, buffer] : r.m_mapIndexToData) {
        std::vector<float>& out = c.samples[index];
        for (std::uint32_t ch = 0; ch < buffer->channelCount; ++ch)
            out.insert(out.end(), buffer->channelPointers[ch],
                       buffer->channelPointers[ch] + buffer->frameCount);
    }
    c.timestamp = r.sampleTime;
    c.settle = static_cast<std::int64_t>(r.m_runningSettleCount);
    return c;
}

// A reader of a provider: one subscriber while it lives, and a copy of every batch.
template <class R> class Reader {
public:
    Reader(DSP::Meter::MeterResultProvider<R>* provider, bool subscribe = true)
    {
        if (subscribe)
            m_sentry = DSP::Meter::MeterSubscriberSentry::Make(provider);
        provider->resultsSignal.Connect(m_lifetime, [this](boost::any*, const std::vector<R*>& results) {
            std::vector<Copy> batch;
            for (const R* r : results)
                batch.push_back(CopyOf(*r));
            batches.push_back(std::move(batch));
        });
    }
    std::vector<std::vector<Copy>> batches;

private:
    Trackable m_lifetime;
    std::shared_ptr<DSP::Meter::MeterSubscriberSentry> m_sentry;
};

using InstanceTest::Call;
using InstanceTest::Instance;
using InstanceTest::kUIThread;

class MeterStreamInstancesThreaded : public InstanceTest::CoreInstances {};

TEST_F(MeterStreamInstancesThreaded, BatchesOfOneInstanceReachTheOtherAsTheSameEmissions)
{
    Instance& a = Create();
    Instance& b = Create();
    ASSERT_TRUE(a.tick && b.tick);
    auto* localStream = a.Local<DSP::Meter::DataStreamResult>(PluginCore::kMeterStreamPath);
    auto* localLoudness = a.Local<Plumbline::ExtendedSingleValueResult>(kLoudnessPath);
    ASSERT_NE(localStream, nullptr);
    ASSERT_NE(localLoudness, nullptr);

    const Util::Uuid uuidA = a.GetIPC().GetPublisherUUID();
    const Context::IPCSubscriptionRequest requests[] = {
        {Context::IPCRequestKind::DataStream, PluginCore::kMeterStreamPath},
        {Context::IPCRequestKind::SingleValueStream, kLoudnessPath}};
    std::optional<std::vector<std::shared_ptr<Context::IPCSubscription>>> subscriptions =
        b.GetIPC().SubscribeAll(uuidA, requests);
    ASSERT_TRUE(subscriptions);
    auto* remoteStream =
        (*subscriptions)[0]->Get<DSP::Meter::MeterResultProvider<DSP::Meter::DataStreamResult>>();
    auto* remoteLoudness =
        (*subscriptions)[1]->Get<DSP::Meter::MeterResultProvider<DSP::Meter::SingleValueResult>>();
    ASSERT_NE(remoteStream, nullptr);
    ASSERT_NE(remoteLoudness, nullptr);
    EXPECT_EQ(remoteStream->GetName(), localStream->GetName());
    EXPECT_EQ(remoteStream->GetSamplingRate(), 48000.0f);
    EXPECT_EQ(remoteStream->GetChannelConfig(), localStream->GetChannelConfig());
    EXPECT_EQ(remoteLoudness->GetName(), "Loudness");

    {
        // No reader on B: A's meters run for B's subscription, but nothing is delivered on B.
        Reader<DSP::Meter::DataStreamResult> ownStream(localStream);
        Reader<DSP::Meter::DataStreamResult> unsubscribed(remoteStream, false);
        Run(a, 40);
        EXPECT_FALSE(ownStream.batches.empty());
        EXPECT_TRUE(unsubscribed.batches.empty());
    }

    Reader<DSP::Meter::DataStreamResult> ownStream(localStream);
    Reader<Plumbline::ExtendedSingleValueResult> ownLoudness(localLoudness);
    Reader<DSP::Meter::DataStreamResult> streamOnB(remoteStream);
    Reader<DSP::Meter::SingleValueResult> loudnessOnB(remoteLoudness);
    Run(a, 200);
    ASSERT_FALSE(ownStream.batches.empty());
    ASSERT_FALSE(ownLoudness.batches.empty());
    EXPECT_EQ(streamOnB.batches, ownStream.batches);
    EXPECT_EQ(loudnessOnB.batches, ownLoudness.batches);
    EXPECT_FALSE(ownStream.batches.front().front().samples.empty());

    // The end of B's subscription tells B's readers while the provider is still whole.
    int told = 0;
    String nameWhenTold;
    Trackable lifetime;
    remoteStream->destroyedSignal.Connect(lifetime, [&] {
        ++told;
        nameWhenTold = remoteStream->GetName();
    });
    subscriptions.reset();
    EXPECT_EQ(told, 1);
    EXPECT_EQ(nameWhenTold, localStream->GetName());
    EXPECT_TRUE(b.GetIPC()
                    .GetSubscriber()
                    ->LookupKeyPath(Context::RemoteLocalKeyPath(uuidA, PluginCore::kMeterStreamPath).View())
                    .IsEmpty());
}

// While their editors are open, each lists the others, under the host's track name or else the
// product's name, never itself, and follows instances that come and go.
TEST_F(MeterStreamInstancesThreaded, InstancesListEachOtherAndDropOneThatIsGone)
{
    const std::string bass = "Bass";
    Instance& a = Create(&bass);
    a.GetIPC().AddInterestedView();
    Instance& b = Create();
    b.GetIPC().AddInterestedView();
    Instance& c = Create();
    ServiceAll();
    const auto listed = [](const Instance& lister) {
        std::map<std::string, std::string> names;
        for (const Context::ConnectionSelection& entry : lister.GetContext().GetConnectionList().GetValue())
            if (entry.kind == "spectrum")
                names[entry.id.StdString()] = entry.name.StdString();
        return names;
    };
    const auto id = [](const Instance& i) {
        return Util::UuidToString(i.GetIPC().GetPublisherUUID()).StdString();
    };
    EXPECT_EQ(listed(a), (std::map<std::string, std::string>{{id(b), "Veltrane 3"}, {id(c), "Veltrane 3"}}));
    EXPECT_EQ(listed(b), (std::map<std::string, std::string>{{id(a), "Bass"}, {id(c), "Veltrane 3"}}));
    EXPECT_EQ(listed(c), (std::map<std::string, std::string>{{id(a), "Bass"}, {id(b), "Veltrane 3"}}));

    const std::string gone = id(c);
    Destroy(c);
    ServiceAll();
    EXPECT_EQ(listed(a), (std::map<std::string, std::string>{{id(b), "Veltrane 3"}}));
    EXPECT_EQ(listed(b), (std::map<std::string, std::string>{{id(a), "Bass"}}));
}

// Hosts tell the track's name after creating the instance, and again when the user renames the
// track: the others list the name that holds now, or the product's name while there is none.
TEST_F(MeterStreamInstancesThreaded, ListedNamesFollowTheHostsTrackName)
{
    std::string track;
    Instance& a = Create(&track);
    Instance& b = Create();
    b.GetIPC().AddInterestedView();
    ServiceAll();
    const auto nameOfA = [&] {
        const std::string id = Util::UuidToString(a.GetIPC().GetPublisherUUID()).StdString();
        for (const Context::ConnectionSelection& entry : b.GetContext().GetConnectionList().GetValue())
            if (entry.id.StdString() == id)
                return entry.name.StdString();
        return std::string("(not listed)");
    };
    EXPECT_EQ(nameOfA(), "Veltrane 3");
    for (const std::string name : {"Bass", "Bass DI", ""}) {
        track = name;
        EXPECT_EQ(Call(a.core, CoreCallbackSelector::HostTrackInfoChanged, kUIThread, nullptr), CoreRetval::Success);
        ServiceAll();
        EXPECT_EQ(nameOfA(), name.empty() ? "Veltrane 3" : name);
    }
}

// The host may tell of a renamed track from its audio or a worker thread while the UI thread holds
// the plug-in's UI lock for long (a state load): the call returns without waiting for that lock,
// and the name reaches the other instances at the next idle round.
TEST_F(MeterStreamInstancesThreaded, TrackInfoFromAnyThreadDoesNotWaitForTheUILock)
{
    std::string track;
    Instance& a = Create(&track);
    Instance& b = Create();
    b.GetIPC().AddInterestedView();
    ServiceAll();
    track = "Lead Vocal";

    std::atomic<bool> returned{false};
    {
        const std::lock_guard busy(*a.GetPlugin().GetUILock());
        std::thread host([&] {
            EXPECT_EQ(Call(a.core, CoreCallbackSelector::HostTrackInfoChanged, 7, nullptr), CoreRetval::Success);
            returned.store(true);
        });
        // Far beyond any scheduling delay: a call that waits for the lock never returns while it is held.
        for (int i = 0; i < 1000 && !returned.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_TRUE(returned.load()) << "the call waited for the UI lock";
        if (!returned.load()) {
            // Let it finish, so that the thread can be joined.
            a.GetPlugin().GetUILock()->unlock();
            host.join();
            a.GetPlugin().GetUILock()->lock();
        } else {
            host.join();
        }
    }
    ServiceAll();
    const std::string id = Util::UuidToString(a.GetIPC().GetPublisherUUID()).StdString();
    std::string listed = "(not listed)";
    for (const Context::ConnectionSelection& entry : b.GetContext().GetConnectionList().GetValue())
        if (entry.id.StdString() == id)
            listed = entry.name.StdString();
    EXPECT_EQ(listed, "Lead Vocal");
}

TEST_F(MeterStreamInstancesThreaded, DestroyingThePublishingInstanceLeavesTheSubscriberWhole)
{
    Instance& a = Create();
    Instance& b = Create();
    const Util::Uuid uuidA = a.GetIPC().GetPublisherUUID();
    std::shared_ptr<Context::IPCSubscription> subscription =
        b.GetIPC().Subscribe(uuidA, {Context::IPCRequestKind::DataStream, PluginCore::kMeterStreamPath});
    ASSERT_TRUE(subscription);
    auto* remote = subscription->Get<DSP::Meter::MeterResultProvider<DSP::Meter::DataStreamResult>>();
    ASSERT_NE(remote, nullptr);
    Reader<DSP::Meter::DataStreamResult> reader(remote);
    Run(a, 60);
    EXPECT_FALSE(reader.batches.empty());

    Destroy(a);
    ServiceAll();
    // The provider stays, with the description it had, until B lets go of it.
    EXPECT_EQ(remote->GetSamplingRate(), 48000.0f);
    EXPECT_EQ(b.GetIPC().GetSubscriber()->GetPublisherState(uuidA),
              RemoteKVC::Subscriber::PublisherState::DISCONNECTED);
    subscription.reset();
    Destroy(b);
}

} // namespace

} // namespace MeterStreamInstancesThreadedTests
