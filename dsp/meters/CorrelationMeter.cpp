/*
 * Feeds each processed block to a level detector and to a correlation accumulator, then posts one
 * result per call. The level decides whether the stored correlation is refreshed or held, and the
 * result's validity flag tells the two cases apart. The implementation object owns both detectors,
 * the stored value and the delegate through which results leave.
 */
#include "dsp/meters/CorrelationMeter.h"

#include "dsp/blocks/AmpToDB.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/meters/CorrelationAccumulator.h"
#include "dsp/meters/MeterPublishing.h"

namespace PlumblineDSP {

namespace {

constexpr float kLevelTimeConstant = 0.04f;
constexpr float kGateDB = -65.0f;

DSP::CorrelationAccumulator::Settings AccumulatorSettings()
{
    DSP::CorrelationAccumulator::Settings s;
    // Ten times the accumulator's default, for a steadier reading. The output rate has no effect
    // on posting here, since AddBlock does not report when an output is due.
    s.timeConstant = 0.5f;
    s.outputRate = 50.0f;
    s.floor = 1e-20f;
    s.threshold = 1e-4f;
    return s;
}

} // namespace

using Result = Plumbline::ExtendedSingleValueResult;

struct CorrelationMeter::Impl {
    Impl(float fs, DSP::ChannelConfig config)
        : accumulator(fs, AccumulatorSettings()), level(DSP::GetNumChannels(config))
    {
        level.GetSmoother().SetTimeConstant(kLevelTimeConstant, fs, 0.0f);
    }

    DSP::CorrelationAccumulator accumulator;
    DSP::RMSLevelMeter level;
    std::unique_ptr<DSP::Meter::MeterResultDelegate<Result>> resultDelegate;
    float correlation = 0.0f;
};

CorrelationMeter::CorrelationMeter(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                                   XqCore::Private::String name)
    : DSP::ElementDispatcher(host, std::move(name), samplingRate, config)
{
    m_impl = std::make_unique<Impl>(samplingRate, config);
    m_impl->resultDelegate = std::make_unique<DSP::Meter::MeterResultDelegate<Result>>(this, "Correlation");
    // The registry holds a raw pointer, so the destructor must erase this entry before it frees
    // the delegate, whose name is the key.
    MeterResultProviders()[m_impl->resultDelegate->GetName()] = m_impl->resultDelegate.get();
    FinishParamRegistration();
}

CorrelationMeter::~CorrelationMeter()
{
    MeterResultProviders().erase(m_impl->resultDelegate->GetName());
    m_impl->resultDelegate.reset();
}

DSP::Meter::MeterResultDelegate<Result>& CorrelationMeter::GetResultDelegate()
{
    return *m_impl->resultDelegate;
}

float CorrelationMeter::GetStoredCorrelation() const
{
    return m_impl->correlation;
}

void CorrelationMeter::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    Impl& s = *m_impl;
    const std::uint32_t n = DSP::GetNumChannels(GetChannelConfig());
    const float levelValue = DSP::MeasureRMSLevel(s.level, frames, channels);
    if (frames != 0 && n != 0) {
        const float* left = channels[0];
        // A mono channel paired with itself reads 1 whenever the accumulator is valid.
        const float* right = n >= 2 ? channels[1] : channels[0];
        s.accumulator.AddBlock(left, right, frames);
    }
    // Checked after both detectors have run, so their smoothing stays current while publishing is
    // suspended.
    if (DSP::Meter::IsPublishingSuspended(GetHost())) {
        return;
    }
    const bool active = DSP::AmpToDB(levelValue) > kGateDB;
    // Below the gate the last correlation is kept and posted with isValid false, so a pause does
    // not pull the reading to 0.
    if (active) {
        s.correlation = s.accumulator.GetCorrelation();
    }
    Result* result = s.resultDelegate->AcquireResultSlot();
    if (result == nullptr) {
        return;
    }
    result->fValue = s.correlation;
    result->uSampleFrames = frames;
    result->isValid = active;
    s.resultDelegate->GetManager().PostResult(result);
}

void CorrelationMeter::ResetInternal()
{
    Impl& s = *m_impl;
    // The stored correlation is not cleared, so results below the gate still carry the earlier
    // value after a reset.
    s.accumulator.Reset();
    s.level.Reset();
}

} // namespace PlumblineDSP
