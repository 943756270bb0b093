#pragma once

#include "PluginCore/Context/IPCInterface.h"
#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"
#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "messaging/Subscriber.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace RemoteKVC {
class Publisher;
}

namespace Context {

// The kinds of remote object a caller can ask for; the numbers are those callers use.
enum class IPCRequestKind : std::int32_t {
    TextParam = 0,
    EnumParam = 1,
    FloatParam = 2,
    BoolParam = 3,
    // Has no remote form: never subscribed.
    NotRemote = 4,
    SingleValueStream = 5,
    LevelStream = 6,
    SpectrumStream = 7,
    StereoLevelStream = 8,
    DataStream = 9,
};

// One remote object to subscribe: its kind and its key path in the publisher's value tree.
struct IPCSubscriptionRequest {
    IPCRequestKind kind = IPCRequestKind::NotRemote;
    XqCore::Private::String keyPath;
};

// A granted subscription: the local object that stands for the remote one (a pointer of the kind's
// type, owned by the subscriber's value tree while the subscription lasts) and the token that keeps
// the remote subscription; the last holder of a path's tokens ends it. Always made shared.
struct IPCSubscription {
    IPCRequestKind kind = IPCRequestKind::NotRemote;
    Controller::KVCAny object;
    std::unique_ptr<RemoteKVC::Subscriber::Token> token;

    template <class T> T* Get() const { return object.GetAs<T>(); }
};

// The instance's one door to the other instances: owns the publisher of its value tree (with the
// five meter stream types registered) and the subscriber of the others' trees (the same five, as
// local providers), follows the connected publishers that the filter accepts with their names,
// and subscribes remote values and meter streams by kind.
// Threads: every operation, and the slots of the subscriber's signals, run on the owner's UI
// thread or on the thread that delivers the message client's messages with the owner's UI-code
// token entered; never two at once. No lock of its own; operations allocate and send messages.
class IPCInterfaceImpl final : public IPCInterface, public Trackable {
public:
    using NamedPublisher = std::pair<Util::Uuid, XqCore::Private::String>;

    // `filter` must not be empty.
    IPCInterfaceImpl(std::shared_ptr<Controller::KeyValueCoding> valueTree,
                     std::shared_ptr<IPC::MessageClientInterface> client, std::vector<String> namePaths,
                     PeerFilter filter);
    ~IPCInterfaceImpl() override;
    IPCInterfaceImpl(const IPCInterfaceImpl&) = delete;
    IPCInterfaceImpl& operator=(const IPCInterfaceImpl&) = delete;

    // A new publisher that takes over the old one's UUID unless another publisher has it by now.
    void RecreatePublisher();
    // Accepted publishers in UUID order, each named by the first name path it has a text at;
    // those without one are left out.
    std::vector<NamedPublisher> GetConnectedPublishers();
    // The publisher's "Global UI.Plugin Type" text.
    std::optional<String> GetPluginType(const Util::Uuid& publisher);
    // Without a publisher, a new time-based UUID on every call.
    Util::Uuid GetPublisherUUID() const;
    void SetPublisherUUID(const Util::Uuid& uuid);
    // Name tracking runs while starts outnumber stops; a stop at zero does nothing.
    void StartTrackingPublishers();
    void StopTrackingPublishers();
    std::int32_t GetTrackingCount() const { return m_trackingCount; }
    RemoteKVC::Subscriber* GetSubscriber() const { return m_subscriber.get(); }
    RemoteKVC::Publisher* GetPublisher() const { return m_publisher.get(); }

    // Null when the kind has no remote form, the subscriber or the publisher refuses, or the
    // local object is missing or of another type (the granted subscription then ends at once).
    std::shared_ptr<IPCSubscription> Subscribe(const Util::Uuid& publisher,
                                               const IPCSubscriptionRequest& request);
    // All or nothing: at the first refusal every subscription made so far is released.
    std::optional<std::vector<std::shared_ptr<IPCSubscription>>>
    SubscribeAll(const Util::Uuid& publisher, array_ref<IPCSubscriptionRequest> requests);

    Signal<> publishersChanged;

    // The context's view of the same operations.
    std::vector<Publisher> GetPublishers() override;
    std::optional<String> GetRemoteString(const Util::Uuid& peer, const String& keyPath) override;
    std::optional<float> GetRemoteFloat(const Util::Uuid& peer, const String& keyPath) override;
    Controller::KeyValueCoding& GetRemoteValues() override { return *m_subscriber; }
    Connectable<>& PublishersChanged() override { return publishersChanged; }
    void AddInterestedView() override { StartTrackingPublishers(); }
    void RemoveInterestedView() override { StopTrackingPublishers(); }
    int GetInterestedViewCount() const override { return m_trackingCount; }
    std::optional<Resolved> Resolve(const Util::Uuid& peer, const std::vector<ResolveKey>& keys) override;

private:
    void updateConnectedPublishers();
    void ClearNameTracking();

    // Declared in construction order; released in reverse.
    std::shared_ptr<Controller::KeyValueCoding> m_valueTree;
    std::shared_ptr<IPC::MessageClientInterface> m_client;
    PeerFilter m_filter;
    std::vector<String> m_namePaths;
    std::shared_ptr<RemoteKVC::Publisher> m_publisher;
    std::shared_ptr<RemoteKVC::Subscriber> m_subscriber;
    std::vector<Connection> m_nameConnections;
    std::vector<std::unique_ptr<RemoteKVC::Subscriber::Token>> m_nameSubscriptions;
    std::int32_t m_trackingCount = 0;
};

// The local key path of a remote object in the subscriber's value tree: "UUIDTEXT.keyPath".
XqCore::Private::String RemoteLocalKeyPath(const Util::Uuid& publisher,
                                           const XqCore::Private::String& keyPath);

// Makes the plug-in contexts created from now on use IPCInterfaceImpl; the other installed
// subsystems stay. Start-up, before the first context.
void InstallIPCInterface();

} // namespace Context
