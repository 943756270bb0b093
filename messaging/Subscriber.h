#pragma once

#include "PluginCore/Context/MessageClient_SharedDataMux.h"
#include "XqBase/Util/Uuid.h"
#include "controller/DestructorObserver.h"
#include "controller/KeyValueCoding.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "messaging/RemoteValueMessages.h"
#include "messaging/SubscriberDelegate.h"

#include <boost/any.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>

namespace RemoteKVC {

// The requesting end of remote value messaging in one instance: knows which publishers are
// present, reads and writes single remote values, and subscribes to them. A subscription's local
// object (made by the delegate of the value's kind) is published in this node's value tree under
// "UUIDTEXT.path" and kept alive by tokens; all tokens of one publisher and path share one remote
// subscription, which ends with the last token. Subscriptions follow their publisher's presence:
// unlinked when it leaves, relinked when it returns, the local object staying the same.
// Threads: every operation, the destruction of tokens and the delivery of the client's messages
// run on one thread at a time (the owner's UI thread, where the message client delivers); they
// allocate and send, and take no lock. Requests complete inside the client's send.
class Subscriber : public Controller::KeyValueCoding, public std::enable_shared_from_this<Subscriber> {
    struct Private {};

public:
    // Monotonic milliseconds; the publisher set is asked for again when it is a minute old.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t kRefreshIntervalMs = 60000;

    // Ends its subscription reference when destroyed; harmless after the subscriber is gone.
    class Token {
    public:
        explicit Token(std::function<void()> unsubscribeFunction)
            : m_unsubscribeFunction(std::move(unsubscribeFunction))
        {
        }
        ~Token();
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;

    private:
        std::function<void()> m_unsubscribeFunction;
    };

    enum class PublisherState { DISCONNECTED = 0, CONNECTED = 1 };

    // Asks for the publishers present, listens for presence and events, and registers the bool,
    // float, enumeration and text kinds. An empty clock is the monotonic clock.
    static std::shared_ptr<Subscriber> Create(std::shared_ptr<IPC::MessageClientInterface> client,
                                              Clock clock = {});
    Subscriber(Private, std::shared_ptr<IPC::MessageClientInterface> client, Clock clock);
    // Unsubscribes every linked path of the publishers present.
    ~Subscriber() override;
    Subscriber(const Subscriber&) = delete;
    Subscriber& operator=(const Subscriber&) = delete;

    // Replaces the entries of the object class and, when given, of the plain value type.
    void RegisterDelegate(const std::string& typeName, std::shared_ptr<SubscriberDelegate> delegate,
                          std::type_index objectType, std::optional<std::type_index> valueType);

    std::set<Util::Uuid> getConnectedPublishers();

    // Single reads and writes by plain value type (bool, float, unsigned int, String); empty or
    // false without a delegate for the type or an accepted answer.
    boost::any getAny(const Util::Uuid& publisher, const std::string& kvcPath, std::type_index valueType);
    bool setAny(const Util::Uuid& publisher, const std::string& kvcPath, boost::any value,
                std::type_index valueType);
    template <class T> std::optional<T> Get(const Util::Uuid& publisher, const std::string& kvcPath)
    {
        const boost::any value = getAny(publisher, kvcPath, typeid(T));
        if (const T* held = boost::any_cast<T>(&value))
            return *held;
        return std::nullopt;
    }
    template <class T> bool Set(const Util::Uuid& publisher, const std::string& kvcPath, const T& value)
    {
        return setAny(publisher, kvcPath, boost::any(value), typeid(T));
    }

    // Null when no delegate serves the object class, the publisher is unknown or away, the path
    // is subscribed under another kind, or the publisher refused. The local object is found in
    // this node under the publisher's UUID text and the path.
    std::unique_ptr<Token> subscribeToRemote(const Util::Uuid& publisher, const std::string& kvcPath,
                                             std::type_index objectType);
    template <class Object>
    std::unique_ptr<Token> SubscribeTo(const Util::Uuid& publisher, const std::string& kvcPath)
    {
        return subscribeToRemote(publisher, kvcPath, typeid(Object));
    }

    // After every presence announcement.
    Connectable<>& ConnectedPublishersChanged() { return m_connectedPublishersChanged; }
    Connectable<Util::Uuid, bool>& PublisherConnectionChanged() { return m_publisherConnectionChanged; }

    // Diagnostics and tests: the state of a publisher's record, none before its first subscription.
    std::optional<PublisherState> GetPublisherState(const Util::Uuid& publisher) const;

    // The publisher records by UUID text; inside one, the whole remaining path is one key.
    Controller::KVCAny LookupKey(std::string_view key) const override;
    std::set<XqCore::Private::String> ListKeys() const override;

private:
    struct DelegateEntry {
        std::string typeName;
        std::shared_ptr<SubscriberDelegate> delegate;
    };
    struct PathEntry {
        std::string kvcPath;
        std::string typeName;
        std::shared_ptr<SubscriberDelegate::SubscriptionData> subscriptionData;
        Controller::KVCAny kvcObject;
        std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection;
        std::int32_t tokenCount = 0;
    };
    class SubscriptionsForSinglePublisher final : public Controller::KeyValueCoding {
    public:
        explicit SubscriptionsForSinglePublisher(const Util::Uuid& id) : uuid(id) {}
        Controller::KVCAny LookupKey(std::string_view key) const override { return LookupKeyPath(key); }
        Controller::KVCAny LookupKeyPath(std::string_view path) const override;
        std::set<XqCore::Private::String> ListKeys() const override;

        const Util::Uuid uuid;
        std::map<std::string, PathEntry> paths;
        PublisherState state = PublisherState::CONNECTED;
    };
    using Connection = std::pair<std::shared_ptr<SubscriberDelegate::SubscriptionConnection>, Bytes>;

    void Listen();
    void RefreshIfStale();
    std::optional<Bytes> getRaw(const Util::Uuid& publisher, const std::string& kvcPath,
                                const std::string& typeName);
    bool setRaw(const Util::Uuid& publisher, const std::string& kvcPath, const std::string& typeName,
                array_ref<char> bytes);
    std::optional<Bytes> subscribe(const Util::Uuid& publisher, const std::string& kvcPath,
                                   const std::string& typeName);
    void unsubscribe(const Util::Uuid& publisher, const std::string& kvcPath, const std::string& typeName);
    std::optional<Connection> createSubscriptionConnection(const Util::Uuid& publisher,
                                                           const std::string& kvcPath,
                                                           const std::string& typeName);
    void ReleaseToken(const Util::Uuid& publisher, const std::string& kvcPath, const std::string& typeName);

    void OnHello(std::span<const std::uint8_t> payload);
    void OnGoodbye(std::span<const std::uint8_t> payload);
    void OnUUIDChanged(std::span<const std::uint8_t> payload);
    void OnEvent(std::span<const std::uint8_t> payload);
    void OnPublisherConnectionChanged(const Util::Uuid& publisher, bool connected);

    Signal<> m_connectedPublishersChanged;
    Signal<Util::Uuid, bool> m_publisherConnectionChanged;
    std::map<std::string, std::shared_ptr<SubscriptionsForSinglePublisher>> m_publishers;
    std::unordered_map<std::type_index, DelegateEntry> m_delegatesByValueType;
    std::unordered_map<std::type_index, DelegateEntry> m_delegatesByObjectType;
    const std::shared_ptr<IPC::MessageClientInterface> m_client;
    const Clock m_clock;
    std::unique_ptr<DestructorObserver> m_listenerLifetime;
    std::unique_ptr<Trackable> m_slotLifetime;
    std::set<Util::Uuid> m_connectedPublishers;
    std::int64_t m_lastRefresh = 0;
};

} // namespace RemoteKVC
