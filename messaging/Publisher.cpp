#include "messaging/Publisher.h"

#include <exception>

namespace RemoteKVC {

namespace {

bool IsNil(const Util::Uuid& uuid)
{
    return uuid.is_nil();
}

array_ref<char> AsChars(const Bytes& bytes)
{
    return array_ref<char>(bytes.data(), bytes.size());
}

} // namespace

std::shared_ptr<Publisher> Publisher::Create(Controller::KeyValueCoding* kvc,
                                             std::shared_ptr<IPC::MessageClientInterface> client,
                                             const Util::Uuid& requested)
{
    return Create(
        kvc, std::move(client), [](Publisher&) {}, requested);
}

std::shared_ptr<Publisher> Publisher::Create(Controller::KeyValueCoding* kvc,
                                             std::shared_ptr<IPC::MessageClientInterface> client,
                                             const Configure& configure, const Util::Uuid& requested)
{
    auto publisher = std::make_shared<Publisher>(Token{}, kvc, std::move(client), requested);
    configure(*publisher);
    publisher->SendHello();
    return publisher;
}

Publisher::Publisher(Token, Controller::KeyValueCoding* kvc,
                     std::shared_ptr<IPC::MessageClientInterface> client, const Util::Uuid& requested)
    : m_kvc(kvc), m_client(std::move(client)), m_uuid(Util::MakeRandomUuid())
{
    if (!IsNil(requested) && GetConnectedPublisherUUIDs(*m_client).count(requested) == 0)
        m_uuid = requested;
    m_listenerLifetime = std::make_unique<DestructorObserver>();
    Listen();
    RegisterDelegate("bool", std::make_shared<RKVCLite::RemoteParams_details::RemoteParamPublish<
                                 RKVCLite::RemoteParams_details::BoolParamInfo>>());
    RegisterDelegate("float", std::make_shared<RKVCLite::RemoteParams_details::RemoteParamPublish<
                                  RKVCLite::RemoteParams_details::FloatParamInfo>>());
    RegisterDelegate("enum", std::make_shared<RKVCLite::RemoteParams_details::RemoteParamPublish<
                                 RKVCLite::RemoteParams_details::EnumParamInfo>>());
    RegisterDelegate("string", std::make_shared<RKVCLite::StringParamPublish>());
}

Publisher::~Publisher()
{
    m_listenerLifetime.reset();
    try {
        SendMsg(*m_client, MessageName::kGoodbye, UUIDMsg{GetUUID()});
    } catch (...) {
        // A departure that cannot be announced is only lost; peers learn of it at their next query.
    }
    m_subscriptions.clear();
    m_delegates.clear();
}

void Publisher::Listen()
{
    // Every handler is the edge of a transport callback: nothing may escape it.
    const auto guarded = [this](void (Publisher::*handler)(std::span<const std::uint8_t>, std::uint32_t)) {
        return [this, handler](std::span<const std::uint8_t> payload, std::uint32_t sender) {
            try {
                (this->*handler)(payload, sender);
            } catch (...) {
            }
        };
    };
    m_client->RegisterMessageHandler(MessageName::kRequestUUIDs, m_listenerLifetime.get(),
                                     guarded(&Publisher::OnRequestUUIDs));
    m_client->RegisterMessageHandler(MessageName::kSubscribe, m_listenerLifetime.get(),
                                     guarded(&Publisher::OnSubscribe));
    m_client->RegisterMessageHandler(MessageName::kSet, m_listenerLifetime.get(), guarded(&Publisher::OnSet));
    m_client->RegisterMessageHandler(MessageName::kGet, m_listenerLifetime.get(), guarded(&Publisher::OnGet));
    m_client->RegisterMessageHandler(MessageName::kUnsubscribe, m_listenerLifetime.get(),
                                     guarded(&Publisher::OnUnsubscribe));
}

void Publisher::RegisterDelegate(const std::string& typeName,
                                 std::shared_ptr<RKVCLite::PublishDelegate> delegate)
{
    if (delegate)
        m_delegates.emplace(typeName, std::move(delegate));
}

Util::Uuid Publisher::GetUUID() const
{
    const std::lock_guard guard(m_uuidLock);
    return m_uuid;
}

void Publisher::SendHello()
{
    SendMsg(*m_client, MessageName::kHello, UUIDMsg{GetUUID()});
}

bool Publisher::SendUUIDChanged(const Util::Uuid& newUUID)
{
    const Util::Uuid oldUUID = GetUUID();
    if (newUUID == oldUUID)
        return true;
    if (GetConnectedPublisherUUIDs(*m_client).count(newUUID) != 0)
        return false;
    {
        const std::lock_guard guard(m_uuidLock);
        m_uuid = newUUID;
    }
    m_subscriptions.clear();
    SendMsg(*m_client, MessageName::kUUIDChanged, UUIDChangedMsg{oldUUID, newUUID});
    return true;
}

std::set<std::uint32_t> Publisher::GetSubscriberIDs(const std::string& kvcPath) const
{
    const auto entry = m_subscriptions.find(kvcPath);
    return entry == m_subscriptions.end() ? std::set<std::uint32_t>() : entry->second.subscriberIDs;
}

template <class R> std::optional<R> Publisher::Addressed(std::span<const std::uint8_t> payload) const
{
    std::optional<R> request = DecodeMsg<R>(payload);
    if (!request || request->publisherUUID != GetUUID())
        return std::nullopt;
    return request;
}

std::optional<Publisher::Target> Publisher::FindTarget(const std::string& kvcPath,
                                                       const std::string& type) const
{
    const auto delegate = m_delegates.find(type);
    if (delegate == m_delegates.end() || !m_kvc)
        return std::nullopt;
    Controller::KVCAny value = m_kvc->LookupKeyPath(kvcPath);
    if (value.IsEmpty())
        return std::nullopt;
    return Target{delegate->second.get(), std::move(value)};
}

void Publisher::OnRequestUUIDs(std::span<const std::uint8_t>, std::uint32_t)
{
    SendMsg(*m_client, MessageName::kUUID, UUIDMsg{GetUUID()});
}

void Publisher::SendSubscribeResult(const std::string& kvcPath, std::uint32_t sender, bool success,
                                    const Bytes& metaData)
{
    SendMsg(*m_client, MessageName::kSubscribeResult,
            SubscribeResultMsg{GetUUID(), sender, kvcPath, success, success ? metaData : Bytes()});
}

void Publisher::OnSubscribe(std::span<const std::uint8_t> payload, std::uint32_t sender)
{
    const std::optional<SubscribeMsg> request = Addressed<SubscribeMsg>(payload);
    if (!request)
        return;
    const std::optional<Target> target = FindTarget(request->kvcPath, request->type);
    bool answered = false;
    if (target) {
        try {
            answered = Subscribe(*request, sender, *target);
        } catch (const std::exception&) {
            answered = false;
        }
    }
    if (!answered)
        SendSubscribeResult(request->kvcPath, sender, false, {});
}

bool Publisher::Subscribe(const SubscribeMsg& request, std::uint32_t sender, const Target& target)
{
    const auto existing = m_subscriptions.find(request.kvcPath);
    if (existing != m_subscriptions.end()) {
        PathSubscription& entry = existing->second;
        if (entry.typeName != request.type || !entry.subscriberIDs.insert(sender).second)
            return false;
        SendSubscribeResult(request.kvcPath, sender, true, entry.subscriptionMetaData);
        return true;
    }
    std::weak_ptr<Publisher> self = weak_from_this();
    const std::string kvcPath = request.kvcPath;
    std::optional<RKVCLite::PublishDelegate::SubscriptionResult> result =
        target.delegate->SubscribeWithCallback(target.value, [self, kvcPath](array_ref<char> bytes) {
            if (const std::shared_ptr<Publisher> publisher = self.lock())
                publisher->SendEvent(kvcPath, bytes);
        });
    if (!result)
        return false;
    PathSubscription& entry = m_subscriptions[request.kvcPath];
    entry.typeName = request.type;
    entry.subscriberIDs = {sender};
    entry.subscriptionMetaData = std::move(result->subscriptionMetaData);
    entry.keepAlive = std::move(result->keepAlive);
    SendSubscribeResult(request.kvcPath, sender, true, entry.subscriptionMetaData);
    return true;
}

void Publisher::SendEvent(const std::string& kvcPath, array_ref<char> bytes) const
{
    try {
        SendMsg(*m_client, MessageName::kEvent,
                EventMsg{GetUUID(), kvcPath, Bytes(bytes.begin(), bytes.end())});
    } catch (...) {
        // The change itself stands; only its announcement is lost.
    }
}

void Publisher::OnUnsubscribe(std::span<const std::uint8_t> payload, std::uint32_t sender)
{
    const std::optional<UnsubscribeMsg> request = Addressed<UnsubscribeMsg>(payload);
    if (!request || !FindTarget(request->kvcPath, request->type))
        return;
    const auto entry = m_subscriptions.find(request->kvcPath);
    if (entry == m_subscriptions.end() || entry->second.subscriberIDs.erase(sender) == 0)
        return;
    if (entry->second.subscriberIDs.empty())
        m_subscriptions.erase(entry);
}

void Publisher::OnGet(std::span<const std::uint8_t> payload, std::uint32_t sender)
{
    const std::optional<GetValueMsg> request = Addressed<GetValueMsg>(payload);
    if (!request)
        return;
    std::optional<std::vector<char>> value;
    if (const std::optional<Target> target = FindTarget(request->kvcPath, request->type)) {
        try {
            value = target->delegate->GetValue(target->value);
        } catch (const std::exception&) {
            // Answered as a failed read: every request gets its one answer.
        }
    }
    SendMsg(*m_client, MessageName::kGot,
            GotValueMsg{GetUUID(), sender, request->kvcPath, value.has_value(), value.value_or(Bytes())});
}

void Publisher::OnSet(std::span<const std::uint8_t> payload, std::uint32_t sender)
{
    const std::optional<SetValueMsg> request = Addressed<SetValueMsg>(payload);
    if (!request)
        return;
    bool success = false;
    if (!RKVCLite::IsProtectedFromPeers(request->kvcPath)) {
        if (const std::optional<Target> target = FindTarget(request->kvcPath, request->type)) {
            try {
                success = target->delegate->SetValue(target->value, AsChars(request->value));
            } catch (const std::exception&) {
                // A listener of the value failed; the write is reported as failed.
            }
        }
    }
    SendMsg(*m_client, MessageName::kSetResult,
            SetValueResultMsg{GetUUID(), request->kvcPath, sender, success});
}

} // namespace RemoteKVC
