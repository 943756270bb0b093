#pragma once

#include "controller/ParamMemoryStorage.h"
#include "controller/PersistentParam.h"
#include "messaging/InternalParams.h"
#include "messaging/PublishDelegate.h"
#include "messaging/SubscriberDelegate.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

// The subscribing side of the bool, float and enumeration kinds: a remote value becomes an
// ordinary local parameter. Reading it gives the publisher's last value; writing it sends the
// value to the publisher, and the local value changes only when the publisher's event comes back.
// While the publisher is away the parameter works on a memory copy; the object handed out stays
// the same throughout. Threads: the subscriber's thread (the UI thread); a write returns only
// after its exchange with the publisher. Nothing here locks.
namespace RemoteKVC::RemoteParams_details {

using RKVCLite::RemoteParams_details::BoolParamInfo;
using RKVCLite::RemoteParams_details::EnumParamInfo;
using RKVCLite::RemoteParams_details::FloatParamInfo;

template <class Info> struct ParamKind;
template <> struct ParamKind<BoolParamInfo> {
    using Persistent = Controller::PersistentBoolParam;
};
template <> struct ParamKind<FloatParamInfo> {
    using Persistent = Controller::PersistentFloatParam;
};
template <> struct ParamKind<EnumParamInfo> {
    using Persistent = Controller::PersistentEnumParam;
};

// The storage of a parameter that mirrors a remote value: it holds the last value known from the
// publisher and writes through to it.
template <class Info>
class RemoteConnectionStorage final : public Controller::ParamStorage<typename Info::Value> {
public:
    using T = typename Info::Value;

    // Reads the publisher's current value once; without one the value is the kind's zero.
    explicit RemoteConnectionStorage(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
        : m_connection(std::move(connection))
    {
        if (const std::optional<std::vector<char>> bytes = m_connection->GetValue()) {
            if (const std::optional<T> value = Info::ReadValue(array_ref<char>(bytes->data(), bytes->size())))
                m_cachedValue = *value;
        }
    }

    // Sends a value other than the known one (a NaN is never equal) and keeps it only when the
    // publisher took it. Announces nothing: the publisher's event does.
    void SetValue(T value) override
    {
        if (value == m_cachedValue)
            return;
        const auto bytes = Info::EncodeValue(value);
        if (m_connection->SetValue(array_ref<char>(bytes.data(), bytes.size())))
            m_cachedValue = value;
    }
    T GetValue() const override { return m_cachedValue; }

    // A value the publisher pushed: kept and announced, also when it is the known one.
    void ApplyRemoteValue(T value)
    {
        m_cachedValue = value;
        this->ChangedSignal().Emit(m_cachedValue);
    }

private:
    T m_cachedValue{};
    std::shared_ptr<SubscriberDelegate::SubscriptionConnection> m_connection;
};

// The local side of one subscribed parameter. The handed-out persistent parameter forwards to a
// parameter over the remote connection while linked, and to a memory parameter with the last
// value while unlinked. Default, range, units and names stay those of the first subscription.
template <class Info> class RemoteParameterSubscription final : public SubscriberDelegate::SubscriptionData {
public:
    using T = typename Info::Value;
    using Param = typename Info::Param;
    using Persistent = typename ParamKind<Info>::Persistent;

    RemoteParameterSubscription(Info info,
                                std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
        : m_info(std::move(info)), m_internalParam(MakeInternal(std::move(connection))),
          m_persistentParam(m_internalParam.get())
    {
    }

    Controller::KVCAny GetKVCObject() override
    {
        return Controller::KVCAny(static_cast<Controller::KVCObject*>(&m_persistentParam));
    }

    // The metadata is not read: the description of the first subscription stays.
    void Reconnect(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection,
                   array_ref<char>) override
    {
        if (!connection)
            return;
        Disconnect();
        m_internalParam = MakeInternal(std::move(connection));
        // Through the memory parameter, so that observers hear the publisher's current value once.
        m_persistentParam.SetValue(m_internalParam->GetValue());
        m_persistentParam.setParam(m_internalParam.get());
        m_localParam.reset();
    }

    void Disconnect() override
    {
        if (!m_internalParam)
            return;
        m_localParam = RKVCLite::RemoteParams_details::MakeLocalParam(
            m_info, Controller::MakeParamMemoryStorage<T>(m_internalParam->GetValue()));
        m_persistentParam.setParam(m_localParam.get());
        m_storage = nullptr;
        m_internalParam.reset();
    }

    // Dropped while unlinked and for bytes that are no value (short, or a non-finite float).
    // A named enumeration's value is brought into its range.
    void ValueChanged(array_ref<char> bytes) override
    {
        if (!m_internalParam || !m_storage)
            return;
        std::optional<T> value = Info::ReadValue(bytes);
        if (!value)
            return;
        if constexpr (std::is_same_v<Info, EnumParamInfo>) {
            const value_range<unsigned int> range = m_internalParam->GetValueRange();
            if (!range.IsEmpty())
                *value = std::clamp(*value, range.min, range.max);
        }
        m_storage->ApplyRemoteValue(*value);
    }

    bool IsLinked() const { return m_internalParam != nullptr; }

private:
    std::unique_ptr<Param>
    MakeInternal(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection)
    {
        auto storage = std::make_unique<RemoteConnectionStorage<Info>>(std::move(connection));
        m_storage = storage.get();
        return RKVCLite::RemoteParams_details::MakeLocalParam(m_info, std::move(storage));
    }

    Info m_info;
    RemoteConnectionStorage<Info>* m_storage = nullptr;
    std::unique_ptr<Param> m_internalParam;
    std::unique_ptr<Param> m_localParam;
    Persistent m_persistentParam;
};

// The subscriber delegate of one parameter kind; stateless, one instance serves every subscription.
template <class Info> class RemoteParamSubscriber final : public SubscriberDelegate {
public:
    using T = typename Info::Value;

    boost::any DecodeValue(array_ref<char> bytes) override
    {
        if (const std::optional<T> value = Info::ReadValue(bytes))
            return *value;
        return {};
    }

    std::vector<char> EncodeValue(boost::any value) override
    {
        const T* held = boost::any_cast<T>(&value);
        if (!held)
            return {};
        const auto bytes = Info::EncodeValue(*held);
        return std::vector<char>(bytes.begin(), bytes.end());
    }

    // A bool without metadata defaults to false; a float or enumeration whose description does
    // not decode is refused rather than mirrored with a made-up range.
    std::shared_ptr<SubscriptionData>
    CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection,
                           array_ref<char> metaData) override
    {
        if (!connection)
            return nullptr;
        std::optional<Info> info = Info::Decode(metaData);
        if constexpr (std::is_same_v<Info, BoolParamInfo>) {
            if (!info)
                info = BoolParamInfo{false};
        }
        if (!info)
            return nullptr;
        return std::make_shared<RemoteParameterSubscription<Info>>(std::move(*info), std::move(connection));
    }
};

} // namespace RemoteKVC::RemoteParams_details
