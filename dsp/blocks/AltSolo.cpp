/*
 * Replaces each channel with a band-passed, gain-scaled copy of itself while the solo is active.
 * The three float parameters all lead to UpdateCoefficients, which designs one band-pass and hands
 * the same coefficients to every channel's filter. Processing widens a channel to double in a
 * scratch block, filters it there in place and narrows it back. One static table describes the
 * parameters, and the constructor turns it into registrations.
 */
#include "dsp/blocks/AltSolo.h"

#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/FilterDesign.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace DSP::AltSolo {

AltSolo::ParamRegistrations AltSolo::getParamRegistrationData()
{
    static std::mutex lock;
    static std::unique_ptr<ParamRegistrations> cache;
    const std::lock_guard<std::mutex> guard(lock);
    if (!cache) {
        auto data = std::make_unique<ParamRegistrations>();
        // Order matters: the constructor numbers the entries in sequence, floats before bools. The
        // default comes before the range here, while AddParam takes the range first.
        data->floats = {
            {"Alt Solo Freq", 200.0f, 20.0f, 20000.0f, &AltSolo::m_frequency, &AltSolo::OnFrequency},
            {"Alt Solo Gain", 0.0f, -30.0f, 15.0f, &AltSolo::m_gain, &AltSolo::OnGain},
            {"Alt Solo Q", 3.0f, 0.2f, 12.0f, &AltSolo::m_q, &AltSolo::OnQ},
        };
        data->bools = {{"Alt Solo Active", false, &AltSolo::m_active}};
        // Stored only once complete, so an exception while building leaves the cache empty and the
        // next call starts again.
        cache = std::move(data);
    }
    return *cache;
}

AltSolo::AltSolo(ElementHost* host, float samplingRate, ChannelConfig config)
    : ElementDispatcher(host, "AltSolo", samplingRate, config)
{
    const std::uint32_t channels = DSP::GetNumChannels(config);
    m_filters.reserve(channels);
    for (std::uint32_t c = 0; c < channels; ++c) {
        m_filters.push_back(std::make_shared<SmoothIIRFilter>(GetSamplingRate(), 2, nullptr, 1));
    }
    const ParamRegistrations registrations = getParamRegistrationData();
    std::uint32_t index = 0;
    for (const FloatRegistration& r : registrations.floats) {
        // Copied because r refers to the local table, which is gone when the constructor returns,
        // while the lambda stays registered.
        auto handler = r.handler;
        AddParam<float>(index++, r.name, value_range<float>{r.minimum, r.maximum}, r.defaultValue,
                        &(this->*r.member), [this, handler](float value) { handler(*this, value); });
    }
    for (const BoolRegistration& r : registrations.bools) {
        AddParam<bool>(index++, r.name, r.defaultValue, &(this->*r.member));
    }
    FinishParamRegistration();
}

AltSolo::~AltSolo() = default;

void AltSolo::OnFrequency(AltSolo& self, float)
{
    self.UpdateCoefficients();
}

void AltSolo::OnGain(AltSolo& self, float gain)
{
    // 0.115129255 is ln(10) / 20, so this is 10^(gain / 20): -6 dB gives about 0.501, and 0 dB
    // gives 1.
    self.m_gainFactor = gain < -400.0f ? 0.0f : std::exp(gain * 0.115129255f);
    self.UpdateCoefficients();
}

void AltSolo::OnQ(AltSolo& self, float)
{
    self.UpdateCoefficients();
}

void AltSolo::UpdateCoefficients()
{
    BiquadCoefficients c;
    DesignBandPassBiquad(c, static_cast<double>(GetSamplingRate()), static_cast<double>(m_frequency),
                         static_cast<double>(m_q));
    const double g = static_cast<double>(m_gainFactor);
    // Scaling only the numerator changes the level and leaves the poles, and so the shape of the
    // band, alone.
    c.b0 *= g;
    c.b1 *= g;
    c.b2 *= g;
    for (const auto& filter : m_filters) {
        filter->SetCoefficients(c.data());
    }
}

std::uint32_t AltSolo::GetMemoryRequirement() const
{
    // One double per frame plus 8 spare bytes for alignment; must match the size that
    // ProcessInPlaceInternal requests. The 64-bit sum is capped instead of wrapping.
    const std::uint64_t bytes = static_cast<std::uint64_t>(GetMaxBlockSize()) * 8 + 8;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, UINT32_MAX));
}

void AltSolo::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    if (!m_active || frames == 0) {
        return;
    }
    ElementHost* host = GetHost();
    const std::uint32_t bytes = frames * 8 + 8;
    void* block = host ? host->Allocate(bytes) : ::operator new(bytes);
    if (!host) {
        std::memset(block, 0, bytes);
    }
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    // Rounds up to a multiple of 8: an address ending in 3 moves to 8. The shift is at most 7
    // bytes, which the spare 8 cover.
    double* scratch = reinterpret_cast<double*>((address + 7) & ~static_cast<std::uintptr_t>(7));
    const std::uint32_t count =
        std::min<std::uint32_t>(static_cast<std::uint32_t>(m_filters.size()), GetNumChannels());
    for (std::uint32_t c = 0; c < count; ++c) {
        float* x = channels[c];
        for (std::uint32_t i = 0; i < frames; ++i) {
            scratch[i] = static_cast<double>(x[i]);
        }
        m_filters[c]->Process(frames, scratch);
        for (std::uint32_t i = 0; i < frames; ++i) {
            x[i] = static_cast<float>(scratch[i]);
        }
    }
    if (host) {
        // Takes the address as allocated, not the aligned scratch pointer, with the same byte
        // count.
        host->Free(block, bytes);
    } else {
        ::operator delete(block);
    }
}

void AltSolo::ResetInternal()
{
    for (const auto& filter : m_filters) {
        filter->Reset();
    }
}

} // namespace DSP::AltSolo
