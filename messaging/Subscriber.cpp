#include "messaging/Subscriber.h"

#include "XqBase/common/String.h"
#include "controller/Param.h"
#include "messaging/RemoteParamSubscriber.h"
#include "messaging/StringParamSubscriber.h"
#include "platform/threads/ThreadSupport.h"

#include <exception>
#include <vector>

namespace RemoteKVC {

using XqCore::Private::String;

namespace {

std::string TextOf(const Util::Uuid& uuid)
{
    return Util::UuidToString(uuid).StdString();
}

// Sends a request and collects the answers accepted while it is sent. The request is not sent
// when the answer's name already has a handler on the client (an exchange of the same kind is
// running further up the stack), so that no write takes effect unreported.
template <class Answer, class Request, class Accept>
void Exchange(IPC::MessageClientInterface& client, const char* requestName, const Request& request,
              const char* answerName, Accept&& accept)
{
    DestructorObserver waiting;
    const bool listening = client.RegisterMessageHandler(
        answerName, &waiting, [&accept](std::span<const std::uint8_t> payload, std::uint32_t) {
            if (const std::optional<Answer> answer = DecodeMsg<Answer>(payload))
                accept(*answer);
        });
    if (listening)
        SendMsg(client, requestName, request);
}

} // namespace

Subscriber::Token::~Token()
{
    if (!m_unsubscribeFunction)
        return;
    try {
        m_unsubscribeFunction();
    } catch (...) {
        // An unsubscribe that cannot be sent ends with the publisher's next identity change.
    }
}

std::shared_ptr<Subscriber> Subscriber::Create(std::shared_ptr<IPC::MessageClientInterface> client,
                                               Clock clock)
{
    return std::make_shared<Subscriber>(Private{}, std::move(client), std::move(clock));
}

Subscriber::Subscriber(Private, std::shared_ptr<IPC::MessageClientInterface> client, Clock clock)
    : m_client(std::move(client)),
      m_clock(clock ? std::move(clock) : Clock(&XqPlatform::Threads::MonotonicMilliseconds)),
      m_listenerLifetime(std::make_unique<DestructorObserver>()),
      m_slotLifetime(std::make_unique<Trackable>())
{
    m_connectedPublishers = GetConnectedPublisherUUIDs(*m_client);
    m_lastRefresh = m_clock();
    Listen();
    m_publisherConnectionChanged.Connect(*m_slotLifetime,
                                         [this](const Util::Uuid& publisher, bool connected) {
                                             OnPublisherConnectionChanged(publisher, connected);
                                         });

    using namespace RemoteParams_details;
    RegisterDelegate("bool", std::make_shared<RemoteParamSubscriber<BoolParamInfo>>(),
                     typeid(Controller::BoolParam), std::type_index(typeid(bool)));
    RegisterDelegate("float", std::make_shared<RemoteParamSubscriber<FloatParamInfo>>(),
                     typeid(Controller::FloatParam), std::type_index(typeid(float)));
    RegisterDelegate("enum", std::make_shared<RemoteParamSubscriber<EnumParamInfo>>(),
                     typeid(Controller::EnumParam), std::type_index(typeid(unsigned int)));
    RegisterDelegate("string", std::make_shared<StringParamSubscriber>(), typeid(Controller::Param<String>),
                     std::type_index(typeid(String)));
}

Subscriber::~Subscriber()
{
    // No handler may run on a subscriber being taken apart.
    m_listenerLifetime.reset();
    m_slotLifetime.reset();
    for (const auto& [text, record] : m_publishers) {
        if (!record || record->state != PublisherState::CONNECTED)
            continue;
        for (const auto& [path, entry] : record->paths) {
            if (!entry.connection)
                continue;
            try {
                unsubscribe(record->uuid, path, entry.typeName);
            } catch (...) {
            }
        }
    }
}

void Subscriber::Listen()
{
    // Every handler is the edge of a transport callback: nothing may escape it.
    const auto guarded = [this](void (Subscriber::*handler)(std::span<const std::uint8_t>)) {
        return [this, handler](std::span<const std::uint8_t> payload, std::uint32_t) {
            try {
                (this->*handler)(payload);
            } catch (...) {
            }
        };
    };
    m_client->RegisterMessageHandler(MessageName::kHello, m_listenerLifetime.get(),
                                     guarded(&Subscriber::OnHello));
    m_client->RegisterMessageHandler(MessageName::kGoodbye, m_listenerLifetime.get(),
                                     guarded(&Subscriber::OnGoodbye));
    m_client->RegisterMessageHandler(MessageName::kUUIDChanged, m_listenerLifetime.get(),
                                     guarded(&Subscriber::OnUUIDChanged));
    m_client->RegisterMessageHandler(MessageName::kEvent, m_listenerLifetime.get(),
                                     guarded(&Subscriber::OnEvent));
}

void Subscriber::RegisterDelegate(const std::string& typeName, std::shared_ptr<SubscriberDelegate> delegate,
                                  std::type_index objectType, std::optional<std::type_index> valueType)
{
    if (!delegate)
        return;
    m_delegatesByObjectType.insert_or_assign(objectType, DelegateEntry{typeName, delegate});
    if (valueType)
        m_delegatesByValueType.insert_or_assign(*valueType, DelegateEntry{typeName, std::move(delegate)});
}

void Subscriber::RefreshIfStale()
{
    const std::int64_t now = m_clock();
    if (now - m_lastRefresh < kRefreshIntervalMs)
        return;
    m_connectedPublishers = GetConnectedPublisherUUIDs(*m_client);
    m_lastRefresh = now;
}

std::set<Util::Uuid> Subscriber::getConnectedPublishers()
{
    RefreshIfStale();
    return m_connectedPublishers;
}

std::optional<Subscriber::PublisherState> Subscriber::GetPublisherState(const Util::Uuid& publisher) const
{
    const auto record = m_publishers.find(TextOf(publisher));
    if (record == m_publishers.end())
        return std::nullopt;
    return record->second->state;
}

std::optional<Bytes> Subscriber::getRaw(const Util::Uuid& publisher, const std::string& kvcPath,
                                        const std::string& typeName)
{
    std::optional<Bytes> result;
    Exchange<GotValueMsg>(*m_client, MessageName::kGet, GetValueMsg{{publisher, kvcPath, typeName}},
                          MessageName::kGot, [&](const GotValueMsg& answer) {
                              if (MatchesRequest(answer, publisher, kvcPath))
                                  result = answer.value;
                          });
    return result;
}

bool Subscriber::setRaw(const Util::Uuid& publisher, const std::string& kvcPath, const std::string& typeName,
                        array_ref<char> bytes)
{
    bool result = false;
    Exchange<SetValueResultMsg>(*m_client, MessageName::kSet,
                                SetValueMsg{publisher, kvcPath, Bytes(bytes.begin(), bytes.end()), typeName},
                                MessageName::kSetResult, [&](const SetValueResultMsg& answer) {
                                    if (MatchesRequest(answer, publisher, kvcPath))
                                        result = answer.success;
                                });
    return result;
}

std::optional<Bytes> Subscriber::subscribe(const Util::Uuid& publisher, const std::string& kvcPath,
                                           const std::string& typeName)
{
    std::optional<Bytes> result;
    const std::uint32_t ownId = m_client->GetSourceID();
    Exchange<SubscribeResultMsg>(*m_client, MessageName::kSubscribe,
                                 SubscribeMsg{{publisher, kvcPath, typeName}}, MessageName::kSubscribeResult,
                                 [&](const SubscribeResultMsg& answer) {
                                     if (MatchesRequest(answer, publisher, kvcPath, ownId))
                                         result = answer.subscriptionMetaData;
                                 });
    return result;
}

void Subscriber::unsubscribe(const Util::Uuid& publisher, const std::string& kvcPath,
                             const std::string& typeName)
{
    SendMsg(*m_client, MessageName::kUnsubscribe, UnsubscribeMsg{{publisher, kvcPath, typeName}});
}

boost::any Subscriber::getAny(const Util::Uuid& publisher, const std::string& kvcPath,
                              std::type_index valueType)
{
    const auto entry = m_delegatesByValueType.find(valueType);
    if (entry == m_delegatesByValueType.end())
        return {};
    const DelegateEntry delegate = entry->second;
    const std::optional<Bytes> bytes = getRaw(publisher, kvcPath, delegate.typeName);
    if (!bytes)
        return {};
    return delegate.delegate->DecodeValue(array_ref<char>(bytes->data(), bytes->size()));
}

bool Subscriber::setAny(const Util::Uuid& publisher, const std::string& kvcPath, boost::any value,
                        std::type_index valueType)
{
    const auto entry = m_delegatesByValueType.find(valueType);
    if (entry == m_delegatesByValueType.end())
        return false;
    const DelegateEntry delegate = entry->second;
    const Bytes bytes = delegate.delegate->EncodeValue(std::move(value));
    return setRaw(publisher, kvcPath, delegate.typeName, array_ref<char>(bytes.data(), bytes.size()));
}

namespace {

// The link of one subscription; each call reaches the subscriber only while it exists.
class BoundConnection final : public SubscriberDelegate::SubscriptionConnection {
public:
    using GetFunction = std::function<std::optional<Bytes>()>;
    using SetFunction = std::function<bool(array_ref<char>)>;

    BoundConnection(GetFunction get, SetFunction set)
        : m_getFunction(std::move(get)), m_setFunction(std::move(set))
    {
    }
    std::optional<Bytes> GetValue() override { return m_getFunction(); }
    bool SetValue(array_ref<char> bytes) override { return m_setFunction(bytes); }

private:
    GetFunction m_getFunction;
    SetFunction m_setFunction;
};

} // namespace

std::optional<Subscriber::Connection> Subscriber::createSubscriptionConnection(const Util::Uuid& publisher,
                                                                               const std::string& kvcPath,
                                                                               const std::string& typeName)
{
    const std::weak_ptr<Subscriber> self = shared_from_this();
    std::optional<Bytes> metaData = subscribe(publisher, kvcPath, typeName);
    if (!metaData)
        return std::nullopt;
    auto connection = std::make_shared<BoundConnection>(
        [self, publisher, kvcPath, typeName]() -> std::optional<Bytes> {
            const std::shared_ptr<Subscriber> subscriber = self.lock();
            if (!subscriber)
                return std::nullopt;
            return subscriber->getRaw(publisher, kvcPath, typeName);
        },
        [self, publisher, kvcPath, typeName](array_ref<char> bytes) {
            const std::shared_ptr<Subscriber> subscriber = self.lock();
            return subscriber && subscriber->setRaw(publisher, kvcPath, typeName, bytes);
        });
    return Connection{std::move(connection), std::move(*metaData)};
}

std::unique_ptr<Subscriber::Token> Subscriber::subscribeToRemote(const Util::Uuid& publisher,
                                                                 const std::string& kvcPath,
                                                                 std::type_index objectType)
{
    const auto found = m_delegatesByObjectType.find(objectType);
    if (found == m_delegatesByObjectType.end())
        return nullptr;
    const DelegateEntry delegate = found->second;
    const std::string text = TextOf(publisher);
    if (!m_publishers.count(text)) {
        RefreshIfStale();
        if (!m_connectedPublishers.count(publisher))
            return nullptr;
    }
    std::shared_ptr<SubscriptionsForSinglePublisher>& slot = m_publishers[text];
    if (!slot)
        slot = std::make_shared<SubscriptionsForSinglePublisher>(publisher);
    const std::shared_ptr<SubscriptionsForSinglePublisher> record = slot;
    if (record->state != PublisherState::CONNECTED)
        return nullptr;

    const std::weak_ptr<Subscriber> self = shared_from_this();
    const auto existing = record->paths.find(kvcPath);
    if (existing != record->paths.end()) {
        if (existing->second.typeName != delegate.typeName)
            return nullptr;
        ++existing->second.tokenCount;
    } else {
        std::optional<Connection> made = createSubscriptionConnection(publisher, kvcPath, delegate.typeName);
        if (!made)
            return nullptr;
        std::shared_ptr<SubscriberDelegate::SubscriptionData> data =
            delegate.delegate->CreateSubscriptionData(
                made->first, array_ref<char>(made->second.data(), made->second.size()));
        if (!data || record->paths.count(kvcPath)) {
            // Refused here (a description that does not decode), or subscribed meanwhile from a
            // callback: the publisher's side of this request is ended again.
            unsubscribe(publisher, kvcPath, delegate.typeName);
            return nullptr;
        }
        PathEntry entry;
        entry.kvcPath = kvcPath;
        entry.typeName = delegate.typeName;
        entry.kvcObject = data->GetKVCObject();
        entry.subscriptionData = std::move(data);
        entry.connection = std::move(made->first);
        entry.tokenCount = 1;
        record->paths.emplace(kvcPath, std::move(entry));
    }
    return std::make_unique<Token>([self, publisher, kvcPath, typeName = delegate.typeName] {
        if (const std::shared_ptr<Subscriber> subscriber = self.lock())
            subscriber->ReleaseToken(publisher, kvcPath, typeName);
    });
}

void Subscriber::ReleaseToken(const Util::Uuid& publisher, const std::string& kvcPath,
                              const std::string& typeName)
{
    const auto record = m_publishers.find(TextOf(publisher));
    if (record == m_publishers.end())
        return;
    auto& paths = record->second->paths;
    const auto entry = paths.find(kvcPath);
    if (entry == paths.end())
        return;
    if (--entry->second.tokenCount > 0)
        return;
    const bool linked = entry->second.connection != nullptr;
    // Taken out before it is released: releasing the local object may run observers that call back.
    PathEntry released = std::move(entry->second);
    paths.erase(entry);
    if (linked)
        unsubscribe(publisher, kvcPath, typeName);
}

void Subscriber::OnHello(std::span<const std::uint8_t> payload)
{
    const std::optional<UUIDMsg> hello = DecodeMsg<UUIDMsg>(payload);
    if (!hello)
        return;
    m_connectedPublishers.insert(hello->uuid);
    m_publisherConnectionChanged.Emit(hello->uuid, true);
    m_connectedPublishersChanged.Emit();
}

void Subscriber::OnGoodbye(std::span<const std::uint8_t> payload)
{
    const std::optional<UUIDMsg> goodbye = DecodeMsg<UUIDMsg>(payload);
    if (!goodbye)
        return;
    m_connectedPublishers.erase(goodbye->uuid);
    m_publisherConnectionChanged.Emit(goodbye->uuid, false);
    m_connectedPublishersChanged.Emit();
}

void Subscriber::OnUUIDChanged(std::span<const std::uint8_t> payload)
{
    const std::optional<UUIDChangedMsg> changed = DecodeMsg<UUIDChangedMsg>(payload);
    if (!changed)
        return;
    m_connectedPublishers.erase(changed->oldUUID);
    m_connectedPublishers.insert(changed->newUUID);
    m_publisherConnectionChanged.Emit(changed->oldUUID, false);
    m_publisherConnectionChanged.Emit(changed->newUUID, true);
    m_connectedPublishersChanged.Emit();
}

void Subscriber::OnEvent(std::span<const std::uint8_t> payload)
{
    const std::optional<EventMsg> event = DecodeMsg<EventMsg>(payload);
    if (!event)
        return;
    const auto record = m_publishers.find(TextOf(event->publisherUUID));
    if (record == m_publishers.end() || record->second->state != PublisherState::CONNECTED)
        return;
    const auto entry = record->second->paths.find(event->kvcPath);
    if (entry == record->second->paths.end() || !entry->second.connection)
        return;
    // Kept alive through the call: an observer of the local object may release the last token.
    const std::shared_ptr<SubscriberDelegate::SubscriptionData> data = entry->second.subscriptionData;
    data->ValueChanged(array_ref<char>(event->eventData.data(), event->eventData.size()));
}

void Subscriber::OnPublisherConnectionChanged(const Util::Uuid& publisher, bool connected)
{
    const auto found = m_publishers.find(TextOf(publisher));
    if (found == m_publishers.end())
        return;
    const std::shared_ptr<SubscriptionsForSinglePublisher> record = found->second;
    const PublisherState wanted = connected ? PublisherState::CONNECTED : PublisherState::DISCONNECTED;
    if (record->state == wanted)
        return;
    record->state = wanted;

    // By key, looked up again after every call out: relinking sends requests, and observers of
    // the local objects may release tokens meanwhile.
    std::vector<std::string> keys;
    for (const auto& [path, entry] : record->paths)
        keys.push_back(path);
    for (const std::string& path : keys) {
        if (record->state != wanted)
            return;
        auto entry = record->paths.find(path);
        if (entry == record->paths.end() || (entry->second.connection != nullptr) == connected)
            continue;
        const std::shared_ptr<SubscriberDelegate::SubscriptionData> data = entry->second.subscriptionData;
        if (!connected) {
            data->Disconnect();
            entry = record->paths.find(path);
            if (entry != record->paths.end())
                entry->second.connection.reset();
            continue;
        }
        const std::string typeName = entry->second.typeName;
        std::optional<Connection> made = createSubscriptionConnection(publisher, path, typeName);
        if (!made)
            continue;
        entry = record->paths.find(path);
        if (entry == record->paths.end() || entry->second.subscriptionData != data) {
            unsubscribe(publisher, path, typeName);
            continue;
        }
        entry->second.connection = made->first;
        data->Reconnect(std::move(made->first), array_ref<char>(made->second.data(), made->second.size()));
    }
}

Controller::KVCAny Subscriber::LookupKey(std::string_view key) const
{
    const auto record = m_publishers.find(std::string(key));
    if (record == m_publishers.end())
        return {};
    return Controller::KVCAny(static_cast<Controller::KVCObject*>(record->second.get()));
}

std::set<String> Subscriber::ListKeys() const
{
    std::set<String> keys;
    for (const auto& [text, record] : m_publishers)
        keys.insert(keys.end(), String(text));
    return keys;
}

Controller::KVCAny Subscriber::SubscriptionsForSinglePublisher::LookupKeyPath(std::string_view path) const
{
    const auto entry = paths.find(std::string(path));
    if (entry == paths.end())
        return {};
    return entry->second.kvcObject;
}

std::set<String> Subscriber::SubscriptionsForSinglePublisher::ListKeys() const
{
    std::set<String> keys;
    for (const auto& [path, entry] : paths)
        keys.insert(keys.end(), String(path));
    return keys;
}

} // namespace RemoteKVC
