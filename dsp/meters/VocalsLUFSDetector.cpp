/*
 * Measures a private copy of each block and posts the last vocal balance with a validity flag. The
 * constructor builds the State, which holds the balance detector, the input level meter and the
 * result delegate, and then enters the delegate in the provider map by name. A block first passes
 * the suspension and parameter checks, is then copied to host scratch and handed to the balance
 * detector, whose outcome may update lastBalance. The level of the untouched input decides whether
 * that outcome counts.
 */
#include "dsp/meters/VocalsLUFSDetector.h"

#include "dsp/blocks/AmpToDB.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/meters/ChannelBufferLayout.h"
#include "dsp/meters/MeterPublishing.h"
#include "dsp/meters/VocalBalanceDetector.h"

#include <algorithm>

namespace PlumblineDSP {

using Result = Plumbline::ExtendedSingleValueResult;

struct VocalsLUFSDetector::State {
    // An empty factory gives a null separator, which the balance detector accepts; results are
    // then posted but never flagged valid.
    State(float fs, DSP::ChannelConfig config, DSP::ElementHost* host,
          const DSP::VocalSeparatorFactory& factory)
        : balanceDetector(fs, MaxBlock(host), host, factory ? factory(fs, MaxBlock(host), host) : nullptr),
          inputLevel(DSP::GetNumChannels(config))
    {
        inputLevel.GetSmoother().SetTimeConstant(0.04f, fs, 0.0f);
    }
    static std::uint32_t MaxBlock(DSP::ElementHost* host)
    {
        return host != nullptr ? host->GetMaxBlockSize() : 8192;
    }

    VocalBalanceDetector::VocalBalanceDetector balanceDetector;
    DSP::RMSLevelMeter inputLevel;
    std::unique_ptr<DSP::Meter::MeterResultDelegate<Result>> resultDelegate;
    // Kept across blocks without a new measurement, so the posted value holds instead of jumping
    // back to 0.
    float lastBalance = 0.0f;
};

VocalsLUFSDetector::VocalsLUFSDetector(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                                       XqCore::Private::String name)
    : VocalsLUFSDetector(host, samplingRate, config, std::move(name), DSP::GetVocalSeparatorFactory())
{
}

VocalsLUFSDetector::VocalsLUFSDetector(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                                       XqCore::Private::String name,
                                       const DSP::VocalSeparatorFactory& factory)
    : DSP::ElementDispatcher(host, std::move(name), samplingRate, config)
{
    m_state = std::make_unique<State>(samplingRate, config, host, factory);
    m_state->resultDelegate =
        std::make_unique<DSP::Meter::MeterResultDelegate<Result>>(this, "Vocal Balance");
    // Reachable by key path ("meter.<module>.Vocal Balance"), as the other meters' results are.
    MeterResultProviders()[m_state->resultDelegate->GetName()] = m_state->resultDelegate.get();
    // Either way the detector starts over and the host recomputes the processing latency.
    AddParam<bool>(0, "ProcessingEnabled", false, &m_processingEnabled, [this](bool) {
        DSP::ElementImpl::Reset();
        if (DSP::ElementHost* h = GetHost()) {
            h->LatencyChanged(0);
        }
    });
    FinishParamRegistration();
}

VocalsLUFSDetector::~VocalsLUFSDetector()
{
    // The key is read from the delegate, so the map entry has to go while the delegate still
    // exists; the other order would leave a dangling pointer in the map.
    MeterResultProviders().erase(m_state->resultDelegate->GetName());
    m_state->resultDelegate.reset();
}

DSP::Meter::MeterResultDelegate<Result>* VocalsLUFSDetector::GetResultDelegate()
{
    return m_state->resultDelegate.get();
}

float VocalsLUFSDetector::GetLastBalance() const
{
    return m_state->lastBalance;
}

std::uint32_t VocalsLUFSDetector::GetMemoryRequirement() const
{
    // Both parts are summed because the channel copy is still allocated while the balance detector
    // runs.
    const std::uint32_t maxBlock = State::MaxBlock(const_cast<VocalsLUFSDetector*>(this)->GetHost());
    return DSP::ChannelBufferBytes(GetNumChannels(), maxBlock) +
           m_state->balanceDetector.GetMemoryRequirement();
}

void VocalsLUFSDetector::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    State& s = *m_state;
    DSP::ElementHost* host = GetHost();
    // Leaving here, or at the parameter check below, posts nothing and does not advance the level
    // meter or the balance detector.
    if (DSP::Meter::IsPublishingSuspended(host)) {
        return;
    }
    if (!GetParamValue<bool>(DSP::DSPThread, 0)) {
        return;
    }
    const std::uint32_t c = std::min(GetNumChannels(), DSP::kMaxViewChannels);
    // Strictly above -65 dB, an RMS amplitude of about 0.00056, counts as signal.
    const bool signal = DSP::AmpToDB(DSP::MeasureRMSLevel(s.inputLevel, frames, channels)) > -65.0f;

    // The detector works on a copy: the element's block is never changed.
    const std::uint32_t bytes = DSP::ChannelBufferBytes(c, frames);
    void* block = bytes != 0 && host != nullptr ? host->Allocate(bytes) : nullptr;
    float** copy = DSP::LayoutChannelBuffers(block, c, frames);
    if (copy != nullptr) {
        for (std::uint32_t i = 0; i < c; ++i) {
            std::copy_n(channels[i], frames, copy[i]);
        }
        s.balanceDetector.ProcessInPlace(frames, copy, c);
    } else {
        // With no host or no scratch block the detector still gets its call, but with zero frames,
        // so this block adds no audio to the measurement.
        float* none[DSP::kMaxViewChannels] = {};
        s.balanceDetector.ProcessInPlace(0, none, c);
    }

    // Without a separator there is never a balance to show.
    bool valid = signal && s.balanceDetector.HasSeparator();
    const VocalBalanceDetector::BalanceOutcome& outcome = s.balanceDetector.GetOutcome();
    // A rejected measurement clears the flag and keeps the old balance. When there is no new
    // measurement neither branch runs, and the old balance is posted again, valid as long as there
    // is signal.
    if (std::holds_alternative<VocalBalanceDetector::MeasurementRejected>(outcome)) {
        valid = false;
    } else if (const float* balance = std::get_if<float>(&outcome)) {
        // A balance that arrives while the input is below the threshold is dropped, so the reading
        // holds.
        if (signal) {
            s.lastBalance = *balance;
        }
    }
    // Without a free slot this block posts nothing, but lastBalance is already updated for the
    // next one.
    if (Result* result = s.resultDelegate->AcquireResultSlot()) {
        result->fValue = s.lastBalance;
        result->uSampleFrames = frames;
        result->isValid = valid;
        s.resultDelegate->GetManager().PostResult(result);
    }
    if (block != nullptr) {
        host->Free(block, bytes);
    }
}

void VocalsLUFSDetector::ResetInternal()
{
    // lastBalance is not cleared, so the first result after a reset can still carry the earlier
    // balance.
    m_state->balanceDetector.Reset();
    m_state->inputLevel.Reset();
}

} // namespace PlumblineDSP
