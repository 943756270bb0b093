#pragma once

#include "dsp/meters/MeterResultDelegate.h"
#include "messaging/MeterStreamDescriptor.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace RemoteKVC {

// A meter result provider fed by another instance's stream: readers use it like a local one.
// It holds the stream's description as the publisher sent it and counts its readers; results
// are emitted by the subscription that owns it, and only while someone reads. Counting starts
// and stops nothing.
// Threads: AddSubscriber, RemoveSubscriber and the getters on the readers' thread (the UI
// thread); SetStreamDescriptor and GetSubscriberCount on the thread that delivers the stream's
// messages. Count and description are atomics (the description a shared immutable copy), so the
// two may differ; nothing blocks. Destroyed by its owner, which first tells the readers.
template <class T> class RemoteMeterResultProvider final : public DSP::Meter::MeterResultProvider<T> {
public:
    explicit RemoteMeterResultProvider(MeterResults::MeterStreamDescriptor descriptor)
        : m_descriptor(std::make_shared<const MeterResults::MeterStreamDescriptor>(std::move(descriptor)))
    {
    }
    ~RemoteMeterResultProvider() override { this->destroyedSignal.Emit(); }

    void AddSubscriber() override { m_subscriberCount.fetch_add(1, std::memory_order_relaxed); }
    // Never below zero.
    void RemoveSubscriber() override
    {
        std::uint32_t count = m_subscriberCount.load(std::memory_order_relaxed);
        while (count > 0 &&
               !m_subscriberCount.compare_exchange_weak(count, count - 1, std::memory_order_relaxed)) {
        }
    }
    std::uint32_t GetSubscriberCount() const { return m_subscriberCount.load(std::memory_order_relaxed); }

    XqCore::Private::String GetName() const override { return Descriptor()->dataStreamName; }
    DSP::ChannelConfig GetChannelConfig() const override
    {
        return static_cast<DSP::ChannelConfig>(Descriptor()->channelConfig);
    }
    float GetSamplingRate() const override { return Descriptor()->samplingRate; }
    std::uint32_t GetDecimation() const override { return Descriptor()->decimationFactor; }

    MeterResults::MeterStreamDescriptor GetStreamDescriptor() const { return *Descriptor(); }
    // Emits nothing: the owner announces the change.
    void SetStreamDescriptor(MeterResults::MeterStreamDescriptor descriptor)
    {
        m_descriptor.store(
            std::make_shared<const MeterResults::MeterStreamDescriptor>(std::move(descriptor)));
    }

private:
    std::shared_ptr<const MeterResults::MeterStreamDescriptor> Descriptor() const
    {
        return m_descriptor.load();
    }

    std::atomic<std::shared_ptr<const MeterResults::MeterStreamDescriptor>> m_descriptor;
    std::atomic<std::uint32_t> m_subscriberCount{0};
};

} // namespace RemoteKVC
