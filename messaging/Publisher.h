#pragma once

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"
#include "controller/DestructorObserver.h"
#include "controller/KeyValueCoding.h"
#include "messaging/PublishDelegate.h"
#include "messaging/RemoteValueMessages.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace RemoteKVC {

// Serves one instance's value tree to the other instances under a 16-byte identity: answers
// subscriptions, reads and writes of the values named by key path with exactly one answer per
// request addressed to it, pushes each change of a subscribed path as one "rkvc.event" however
// many subscribers the path has, and announces its arrival, identity changes and departure.
// The kind-specific work is done by the publish delegate registered under the request's type.
// Threads: Create, RegisterDelegate, SendUUIDChanged, destruction and the handling of requests
// run on one thread at a time (the owner's UI thread, which is where the message client delivers);
// they may allocate and take the short identity lock. Event callbacks run on the thread that
// changes a published value and touch only the identity (under its lock) and the message client.
class Publisher : public std::enable_shared_from_this<Publisher> {
    struct Token {};

public:
    using Configure = std::function<void(Publisher&)>;

    // Takes the requested identity unless it is nil or another publisher answers for it; then a
    // fresh one. `kvc` is not owned and outlives the publisher.
    static std::shared_ptr<Publisher> Create(Controller::KeyValueCoding* kvc,
                                             std::shared_ptr<IPC::MessageClientInterface> client,
                                             const Util::Uuid& requested);
    // `configure` runs (registering further delegates) before "rkvc.hello" is sent; an empty one
    // throws std::bad_function_call.
    static std::shared_ptr<Publisher> Create(Controller::KeyValueCoding* kvc,
                                             std::shared_ptr<IPC::MessageClientInterface> client,
                                             const Configure& configure, const Util::Uuid& requested);

    Publisher(Token, Controller::KeyValueCoding* kvc, std::shared_ptr<IPC::MessageClientInterface> client,
              const Util::Uuid& requested);
    // Stops listening, then sends "rkvc.goodbye", then ends every delegate subscription.
    ~Publisher();
    Publisher(const Publisher&) = delete;
    Publisher& operator=(const Publisher&) = delete;

    // Keeps the first delegate of a name; a later one is dropped.
    void RegisterDelegate(const std::string& typeName, std::shared_ptr<RKVCLite::PublishDelegate> delegate);
    // Any thread.
    Util::Uuid GetUUID() const;
    // Takes the new identity unless another publisher answers for it (false then): every
    // subscription ends and "rkvc.uuid_changed" is sent. The current identity gives true at once.
    bool SendUUIDChanged(const Util::Uuid& newUUID);
    void SendHello();

    // Diagnostics and tests: the subscribers of a path, empty when it is not subscribed.
    std::set<std::uint32_t> GetSubscriberIDs(const std::string& kvcPath) const;

private:
    struct PathSubscription {
        std::string typeName;
        std::set<std::uint32_t> subscriberIDs;
        Bytes subscriptionMetaData;
        std::shared_ptr<void> keepAlive;
    };
    struct Target {
        RKVCLite::PublishDelegate* delegate = nullptr;
        Controller::KVCAny value;
    };

    void Listen();
    // Decodes and addresses a request; nothing when it is not one for this publisher.
    template <class R> std::optional<R> Addressed(std::span<const std::uint8_t> payload) const;
    std::optional<Target> FindTarget(const std::string& kvcPath, const std::string& type) const;

    void OnRequestUUIDs(std::span<const std::uint8_t> payload, std::uint32_t sender);
    void OnSubscribe(std::span<const std::uint8_t> payload, std::uint32_t sender);
    void OnUnsubscribe(std::span<const std::uint8_t> payload, std::uint32_t sender);
    void OnGet(std::span<const std::uint8_t> payload, std::uint32_t sender);
    void OnSet(std::span<const std::uint8_t> payload, std::uint32_t sender);
    bool Subscribe(const SubscribeMsg& request, std::uint32_t sender, const Target& target);

    void SendSubscribeResult(const std::string& kvcPath, std::uint32_t sender, bool success,
                             const Bytes& metaData);
    void SendEvent(const std::string& kvcPath, array_ref<char> bytes) const;

    Controller::KeyValueCoding* const m_kvc;
    const std::shared_ptr<IPC::MessageClientInterface> m_client;
    std::map<std::string, std::shared_ptr<RKVCLite::PublishDelegate>> m_delegates;
    std::map<std::string, PathSubscription> m_subscriptions;
    mutable std::mutex m_uuidLock;
    Util::Uuid m_uuid{};
    std::unique_ptr<DestructorObserver> m_listenerLifetime;
};

} // namespace RemoteKVC
