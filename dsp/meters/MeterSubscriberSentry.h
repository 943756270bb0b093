#pragma once

#include "controller/Trackable.h"
#include "dsp/meters/MeterResultDelegate.h"

#include <memory>

// Keeps one subscription to a meter result provider for as long as it lives; forgets the provider
// when the provider goes away first. Always held by shared pointer. UI thread only.
namespace DSP::Meter {

class MeterSubscriberSentry {
public:
    explicit MeterSubscriberSentry(MeterResultDelegateBase* provider)
        : m_token(std::make_shared<xq_signal_detail::TrackableInternals>()), m_provider(provider)
    {
        if (m_provider != nullptr) {
            m_provider->AddSubscriber();
            m_provider->destroyedSignal.Connect(std::weak_ptr<void>(m_token),
                                                [this] { m_provider = nullptr; });
        }
    }
    ~MeterSubscriberSentry()
    {
        if (m_provider != nullptr) {
            m_provider->RemoveSubscriber();
        }
    }
    MeterSubscriberSentry(const MeterSubscriberSentry&) = delete;
    MeterSubscriberSentry& operator=(const MeterSubscriberSentry&) = delete;

    MeterResultDelegateBase* GetProvider() const { return m_provider; }

    static std::shared_ptr<MeterSubscriberSentry> Make(MeterResultDelegateBase* provider)
    {
        return std::make_shared<MeterSubscriberSentry>(provider);
    }

private:
    std::shared_ptr<xq_signal_detail::TrackableInternals> m_token;
    MeterResultDelegateBase* m_provider;
};

} // namespace DSP::Meter
