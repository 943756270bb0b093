#pragma once

#include "XqBase/Util/MsgpackRecord.h"
#include "messaging/MeterStreamDescriptor.h"
#include "messaging/RemoteMeterResultProvider.h"
#include "messaging/SubscriberDelegate.h"

#include <boost/any.hpp>

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

namespace RemoteKVC {

// The byte strings of one batch message (an array of bin or str elements); nothing for any other
// message, and nothing when results of `resultBytes` each, one per element, would take more than
// the message's own size allows: a one-byte element still builds a whole result in its initial
// state (a level result holds 24 channel records). The views point into `bytes`. Never throws.
std::optional<std::vector<std::string_view>> ReadMeterBatch(array_ref<char> bytes, std::size_t resultBytes);

// What the results of a batch message of `messageBytes` may take.
constexpr std::size_t MeterBatchBudget(std::size_t messageBytes)
{
    constexpr std::size_t kFloor = std::size_t{1} << 20;
    constexpr std::size_t kPerMessageByte = 16;
    return messageBytes > kFloor / kPerMessageByte ? messageBytes * kPerMessageByte : kFloor;
}

template <class T> class MeterSubscriber;

// The local side of one subscribed meter stream: owns the remote provider that readers find at the
// path, and turns each batch message into one emission of it, decoded with the subscriber's codec.
// While the provider has no reader, messages are not even unpacked. A description that decodes
// replaces the provider's on relinking (announced when it differs); one that does not is ignored.
// Threads: every operation on the thread that delivers the subscriber's messages, which is also
// where readers' slots run; the provider's count may change meanwhile on the readers' thread.
// Allocates the batch's results per message, within MeterBatchBudget; a message that would need
// more, or more than there is memory for, is dropped.
template <class T> class MeterSubscriptionData final : public SubscriberDelegate::SubscriptionData {
public:
    MeterSubscriptionData(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection,
                          MeterResults::MeterStreamDescriptor descriptor,
                          std::weak_ptr<MeterSubscriber<T>> subscriber)
        : m_connection(std::move(connection)),
          m_provider(std::make_unique<RemoteMeterResultProvider<T>>(std::move(descriptor))),
          m_subscriber(std::move(subscriber))
    {
    }
    // The provider goes first (telling its readers), then the link.
    ~MeterSubscriptionData() override { m_provider.reset(); }

    Controller::KVCAny GetKVCObject() override
    {
        return Controller::KVCAny(static_cast<Controller::KVCObject*>(m_provider.get()));
    }

    void Reconnect(std::shared_ptr<SubscriberDelegate::SubscriptionConnection> connection,
                   array_ref<char> metaData) override
    {
        const std::optional<MeterResults::MeterStreamDescriptor> descriptor =
            MeterResults::DecodeStreamDescriptor(metaData);
        m_connection = std::move(connection);
        if (descriptor && !(*descriptor == m_provider->GetStreamDescriptor())) {
            m_provider->SetStreamDescriptor(*descriptor);
            m_provider->changedSignal.Emit();
        }
    }

    void Disconnect() override { m_connection.reset(); }

    void ValueChanged(array_ref<char> bytes) override
    {
        if (m_provider->GetSubscriberCount() == 0)
            return;
        try {
            Deliver(bytes);
        } catch (const std::bad_alloc&) {
        }
    }

    RemoteMeterResultProvider<T>& GetProvider() const { return *m_provider; }
    bool IsLinked() const { return m_connection != nullptr; }

private:
    // What one result in its initial state takes, its records included.
    static std::size_t InitialResultBytes()
    {
        static const std::size_t bytes = sizeof(T) + T().GetDataSize();
        return bytes;
    }

    void Deliver(array_ref<char> bytes)
    {
        const std::optional<std::vector<std::string_view>> elements =
            ReadMeterBatch(bytes, InitialResultBytes());
        if (!elements)
            return;
        const std::shared_ptr<MeterSubscriber<T>> subscriber = m_subscriber.lock();
        if (!subscriber)
            return;
        std::vector<T> results(elements->size());
        std::vector<T*> pointers(elements->size());
        for (std::size_t i = 0; i < elements->size(); ++i) {
            const std::string_view element = (*elements)[i];
            results[i] = subscriber->Decode(
                element.empty() ? array_ref<char>() : array_ref<char>(element.data(), element.size()));
            pointers[i] = &results[i];
        }
        m_provider->resultsSignal.Emit(nullptr, pointers);
    }

    std::shared_ptr<SubscriberDelegate::SubscriptionConnection> m_connection;
    std::unique_ptr<RemoteMeterResultProvider<T>> m_provider;
    std::weak_ptr<MeterSubscriber<T>> m_subscriber;
};

// Receives the meter streams of one result type from other instances: each subscription becomes a
// MeterSubscriptionData over the descriptor the publisher answered with (the empty descriptor when
// the answer does not decode). Meter streams are neither read nor written as values. Always made
// with std::make_shared; holds no per-subscription state.
// Threads: the subscriber's thread; Decode on any thread (the codec is stateless).
template <class T>
class MeterSubscriber final : public SubscriberDelegate,
                              public std::enable_shared_from_this<MeterSubscriber<T>> {
public:
    // Never throws on malformed bytes: a result in its initial state instead.
    using Decoder = std::function<T(array_ref<char>)>;

    explicit MeterSubscriber(Decoder decoder) : m_decoder(std::move(decoder)) {}

    boost::any DecodeValue(array_ref<char>) override { return {}; }
    std::vector<char> EncodeValue(boost::any) override { return {}; }

    // Throws std::bad_weak_ptr when not owned by a shared pointer.
    std::shared_ptr<SubscriptionData>
    CreateSubscriptionData(std::shared_ptr<SubscriptionConnection> connection,
                           array_ref<char> metaData) override
    {
        MeterResults::MeterStreamDescriptor descriptor =
            MeterResults::DecodeStreamDescriptor(metaData).value_or(MeterResults::MeterStreamDescriptor{});
        const std::weak_ptr<MeterSubscriber> self = this->shared_from_this();
        return std::make_shared<MeterSubscriptionData<T>>(std::move(connection), std::move(descriptor), self);
    }

    T Decode(array_ref<char> bytes) const { return m_decoder(bytes); }

private:
    const Decoder m_decoder;
};

} // namespace RemoteKVC
