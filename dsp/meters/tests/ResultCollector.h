/*
 * Collects a meter's results for later checks by subscribing for as long as the collector lives.
 * The provider must outlive it, because the destructor unsubscribes through the stored reference.
 */
#pragma once

#include "controller/Trackable.h"
#include "dsp/meters/MeterResultDelegate.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <vector>

namespace MeterTest {

struct Published {
    float value;
    std::uint32_t frames;
    bool valid;
};

// Subscribes to a single-value provider and keeps a copy of every delivered result.
class ResultCollector : public Trackable {
public:
    explicit ResultCollector(DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>& provider)
        : m_provider(provider)
    {
        provider.resultsSignal.Connect(
            *this, [this](boost::any*, const std::vector<Plumbline::ExtendedSingleValueResult*>& batch) {
                for (const Plumbline::ExtendedSingleValueResult* r : batch) {
                    // Values are copied because the records return to the provider's pool and are
                    // filled again.
                    results.push_back({r->fValue, r->uSampleFrames, r->isValid});
                }
            });
        // Subscribing comes after connecting, so the handler is in place before the first batch
        // can arrive.
        provider.AddSubscriber();
    }
    ~ResultCollector() { m_provider.RemoveSubscriber(); }

    std::vector<Published> results;

private:
    DSP::Meter::MeterResultDelegate<Plumbline::ExtendedSingleValueResult>& m_provider;
};

} // namespace MeterTest
