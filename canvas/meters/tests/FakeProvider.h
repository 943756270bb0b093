#pragma once

#include "dsp/meters/MeterResultDelegate.h"

#include <vector>

namespace MeterViewTest {

// A provider driven by the test: it counts its subscribers and emits the batches it is given, as
// the meter delivery does on the UI thread.
template <class R> class FakeProvider : public DSP::Meter::MeterResultProvider<R> {
public:
    explicit FakeProvider(const char* name = "Fake") : m_name(name) {}
    ~FakeProvider() override { this->destroyedSignal.Emit(); }

    void AddSubscriber() override { ++subscribers; }
    void RemoveSubscriber() override { --subscribers; }
    XqCore::Private::String GetName() const override { return m_name; }
    DSP::ChannelConfig GetChannelConfig() const override { return DSP::kConfigStereo; }
    float GetSamplingRate() const override { return 48000.0f; }
    std::uint32_t GetDecimation() const override { return 1; }

    void Post(std::vector<R*> batch) { this->resultsSignal.Emit(nullptr, batch); }

    int subscribers = 0;

private:
    XqCore::Private::String m_name;
};

} // namespace MeterViewTest
