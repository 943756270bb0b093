#include "messaging/IPCInterfaceImpl.h"

#include "PluginCore/Context/ContextSubsystems.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Param.h"
#include "dsp/meters/DataStreamResult.h"
#include "dsp/meters/LevelResult.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/SimpleStereoLevelResult.h"
#include "dsp/meters/SpectrumMeterResult.h"
#include "messaging/MeterStreamRegistration.h"
#include "messaging/Publisher.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <typeindex>

namespace Context {

namespace {

template <class R> using Provider = DSP::Meter::MeterResultProvider<R>;

// Calls f.operator()<T>() with the local object class T of the kind; nothing for a kind without
// a remote form.
template <class F>
auto WithObjectType(IPCRequestKind kind, F&& f)
    -> std::optional<decltype(f.template operator()<Controller::BoolParam>())>
{
    switch (kind) {
    case IPCRequestKind::TextParam:
        return f.template operator()<Controller::Param<String>>();
    case IPCRequestKind::EnumParam:
        return f.template operator()<Controller::EnumParam>();
    case IPCRequestKind::FloatParam:
        return f.template operator()<Controller::FloatParam>();
    case IPCRequestKind::BoolParam:
        return f.template operator()<Controller::BoolParam>();
    case IPCRequestKind::NotRemote:
        return std::nullopt;
    case IPCRequestKind::SingleValueStream:
        return f.template operator()<Provider<DSP::Meter::SingleValueResult>>();
    case IPCRequestKind::LevelStream:
        return f.template operator()<Provider<DSP::Meter::Level::LevelResult>>();
    case IPCRequestKind::SpectrumStream:
        return f.template operator()<Provider<DSP::Meter::SpectrumMeter::SpectrumMeterResult>>();
    case IPCRequestKind::StereoLevelStream:
        return f.template operator()<Provider<MeterResults::SimpleStereoLevelResult>>();
    case IPCRequestKind::DataStream:
        return f.template operator()<Provider<DSP::Meter::DataStreamResult>>();
    }
    return std::nullopt;
}

std::optional<std::type_index> ObjectType(IPCRequestKind kind)
{
    return WithObjectType(kind, []<class T>() { return std::type_index(typeid(T)); });
}

// The found object as a pointer of the kind's class; empty when it is of another class.
Controller::KVCAny AsKind(IPCRequestKind kind, const Controller::KVCAny& found)
{
    return WithObjectType(kind,
                          [&]<class T>() {
                              T* object = found.GetAs<T>();
                              return object ? Controller::KVCAny(object) : Controller::KVCAny();
                          })
        .value_or(Controller::KVCAny());
}

Util::Uuid SequentialUuid()
{
    const std::array<std::uint8_t, 16> bytes = XqPlatform::SysInfo::CreateSequentialUuid();
    Util::Uuid uuid{};
    std::copy(bytes.begin(), bytes.end(), uuid.begin());
    return uuid;
}

} // namespace

String RemoteLocalKeyPath(const Util::Uuid& publisher, const String& keyPath)
{
    return String("%1.%2").Arg(Util::UuidToString(publisher)).Arg(keyPath);
}

IPCInterfaceImpl::IPCInterfaceImpl(std::shared_ptr<Controller::KeyValueCoding> valueTree,
                                   std::shared_ptr<IPC::MessageClientInterface> client,
                                   std::vector<String> namePaths, PeerFilter filter)
    : m_valueTree(std::move(valueTree)), m_client(std::move(client)), m_filter(std::move(filter)),
      m_namePaths(std::move(namePaths)), m_subscriber(RemoteKVC::Subscriber::Create(m_client))
{
    RecreatePublisher();
    MeterResults::RegisterMeterSubscribers(*m_subscriber);
    m_subscriber->ConnectedPublishersChanged().Connect(*this, [this] { updateConnectedPublishers(); });
}

IPCInterfaceImpl::~IPCInterfaceImpl()
{
    // Every name subscription ends while the subscriber still exists.
    ClearNameTracking();
}

void IPCInterfaceImpl::RecreatePublisher()
{
    std::optional<Util::Uuid> previous;
    if (m_publisher)
        previous = m_publisher->GetUUID();
    m_publisher.reset();
    m_publisher = RemoteKVC::Publisher::Create(
        m_valueTree.get(), m_client,
        [](RemoteKVC::Publisher& p) { MeterResults::RegisterMeterPublishers(p); }, Util::Uuid{});
    if (previous)
        m_publisher->SendUUIDChanged(*previous);
}

std::vector<IPCInterfaceImpl::NamedPublisher> IPCInterfaceImpl::GetConnectedPublishers()
{
    const std::set<Util::Uuid> connected = m_subscriber->getConnectedPublishers();
    std::vector<NamedPublisher> named;
    for (const Util::Uuid& uuid : connected) {
        if (!m_filter(*this, uuid))
            continue;
        for (const String& path : m_namePaths) {
            if (std::optional<String> name = m_subscriber->Get<String>(uuid, path.StdString())) {
                named.emplace_back(uuid, std::move(*name));
                break;
            }
        }
    }
    return named;
}

std::optional<String> IPCInterfaceImpl::GetPluginType(const Util::Uuid& publisher)
{
    return m_subscriber->Get<String>(publisher,
                                     String("%1.%2").Arg("Global UI").Arg("Plugin Type").StdString());
}

Util::Uuid IPCInterfaceImpl::GetPublisherUUID() const
{
    return m_publisher ? m_publisher->GetUUID() : SequentialUuid();
}

void IPCInterfaceImpl::SetPublisherUUID(const Util::Uuid& uuid)
{
    if (m_publisher)
        m_publisher->SendUUIDChanged(uuid);
}

void IPCInterfaceImpl::StartTrackingPublishers()
{
    if (m_trackingCount++ == 0)
        updateConnectedPublishers();
}

void IPCInterfaceImpl::StopTrackingPublishers()
{
    if (m_trackingCount == 0)
        return;
    if (--m_trackingCount == 0)
        ClearNameTracking();
}

void IPCInterfaceImpl::ClearNameTracking()
{
    for (Connection& connection : m_nameConnections)
        connection.Disconnect();
    m_nameConnections.clear();
    m_nameSubscriptions.clear();
}

void IPCInterfaceImpl::updateConnectedPublishers()
{
    if (m_trackingCount == 0)
        return;
    ClearNameTracking();
    for (const NamedPublisher& publisher : GetConnectedPublishers()) {
        for (const String& path : m_namePaths) {
            std::unique_ptr<RemoteKVC::Subscriber::Token> token =
                m_subscriber->SubscribeTo<Controller::Param<String>>(publisher.first, path.StdString());
            if (!token)
                continue;
            const Controller::KVCAny found =
                m_subscriber->LookupKeyPath(RemoteLocalKeyPath(publisher.first, path).View());
            if (auto* name = found.GetAs<Controller::Param<String>>()) {
                m_nameSubscriptions.push_back(std::move(token));
                m_nameConnections.push_back(name->GetValueChangedSignal().Connect(
                    *this, [this](const String&) { publishersChanged.Emit(); }));
            }
            break;
        }
    }
    publishersChanged.Emit();
}

std::shared_ptr<IPCSubscription> IPCInterfaceImpl::Subscribe(const Util::Uuid& publisher,
                                                             const IPCSubscriptionRequest& request)
{
    const std::optional<std::type_index> type = ObjectType(request.kind);
    if (!type)
        return nullptr;
    std::unique_ptr<RemoteKVC::Subscriber::Token> token =
        m_subscriber->subscribeToRemote(publisher, request.keyPath.StdString(), *type);
    if (!token)
        return nullptr;
    Controller::KVCAny object = AsKind(
        request.kind, m_subscriber->LookupKeyPath(RemoteLocalKeyPath(publisher, request.keyPath).View()));
    if (object.IsEmpty())
        return nullptr;
    auto subscription = std::make_shared<IPCSubscription>();
    subscription->kind = request.kind;
    subscription->object = std::move(object);
    subscription->token = std::move(token);
    return subscription;
}

std::optional<std::vector<std::shared_ptr<IPCSubscription>>>
IPCInterfaceImpl::SubscribeAll(const Util::Uuid& publisher, array_ref<IPCSubscriptionRequest> requests)
{
    std::vector<std::shared_ptr<IPCSubscription>> subscriptions;
    subscriptions.reserve(requests.size());
    for (const IPCSubscriptionRequest& request : requests) {
        std::shared_ptr<IPCSubscription> subscription = Subscribe(publisher, request);
        if (!subscription)
            return std::nullopt;
        subscriptions.push_back(std::move(subscription));
    }
    return subscriptions;
}

std::vector<IPCInterface::Publisher> IPCInterfaceImpl::GetPublishers()
{
    std::vector<Publisher> publishers;
    for (NamedPublisher& named : GetConnectedPublishers())
        publishers.push_back(Publisher{named.first, std::move(named.second)});
    return publishers;
}

std::optional<String> IPCInterfaceImpl::GetRemoteString(const Util::Uuid& peer, const String& keyPath)
{
    return m_subscriber->Get<String>(peer, keyPath.StdString());
}

std::optional<float> IPCInterfaceImpl::GetRemoteFloat(const Util::Uuid& peer, const String& keyPath)
{
    return m_subscriber->Get<float>(peer, keyPath.StdString());
}

std::optional<IPCInterface::Resolved> IPCInterfaceImpl::Resolve(const Util::Uuid& peer,
                                                                const std::vector<ResolveKey>& keys)
{
    std::vector<IPCSubscriptionRequest> requests;
    requests.reserve(keys.size());
    for (const ResolveKey& key : keys) {
        if (key.kind < 0 || key.kind > static_cast<int>(IPCRequestKind::DataStream))
            return std::nullopt;
        requests.push_back(IPCSubscriptionRequest{static_cast<IPCRequestKind>(key.kind), key.key});
    }
    std::optional<std::vector<std::shared_ptr<IPCSubscription>>> subscriptions = SubscribeAll(peer, requests);
    if (!subscriptions)
        return std::nullopt;
    Resolved resolved;
    for (std::shared_ptr<IPCSubscription>& subscription : *subscriptions) {
        resolved.values.push_back(subscription->object);
        resolved.subscriptions.push_back(std::move(subscription));
    }
    return resolved;
}

void InstallIPCInterface()
{
    ContextSubsystems subsystems = GetContextSubsystems();
    subsystems.makeIPCInterface = [](std::shared_ptr<Controller::KeyValueCodingMap> valueTree,
                                     std::shared_ptr<IPC::MessageClientInterface> client,
                                     std::vector<String> keys,
                                     IPCInterface::PeerFilter filter) -> std::shared_ptr<IPCInterface> {
        if (!client || !filter)
            return nullptr;
        return std::make_shared<IPCInterfaceImpl>(std::move(valueTree), std::move(client), std::move(keys),
                                                  std::move(filter));
    };
    InstallContextSubsystems(std::move(subsystems));
}

} // namespace Context
