#include "dsp/meters/LoudnessMeter.h"

#include "dsp/blocks/AmpToDB.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/LoudnessEngine.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/meters/MeterPublishing.h"
#include "dsp/meters/WindowedPeak.h"

#include <algorithm>
#include <cmath>

namespace PlumblineDSP {

using Result = Plumbline::ExtendedSingleValueResult;

struct LoudnessMeter::Impl {
    Impl(float fs, DSP::ChannelConfig config, std::uint32_t maxBlock)
        : engine(DSP::LoudnessEngine::Create(config, fs, {8192, 128, 4096, 1})),
          peak(fs, DSP::GetNumChannels(config), maxBlock, 3), rms(DSP::GetNumChannels(config)),
          signalThreshold(static_cast<std::uint64_t>(static_cast<double>(fs) * 0.25))
    {
        engine.SetShortTermWindow(2.0f);
        engine.SetShortTermSmoothing(1.4f); // a Hann stage of 0.7 s / 128 blocks
        rms.GetSmoother().SetTimeConstant(0.04f, fs, 0.0f);
    }

    // Seeded by its first input.
    float Smooth(float x)
    {
        if (firstUpdate) {
            smoothedValue = x;
            firstUpdate = false;
        }
        smoothedValue = smoothedValue + (x - smoothedValue) * smoothingCoefficient;
        return smoothedValue;
    }

    DSP::LoudnessEngine engine;
    DSP::Meter::WindowedPeak peak;
    DSP::RMSLevelMeter rms;
    float rmsLevel = 0.0f;
    std::unique_ptr<DSP::Meter::MeterResultDelegate<Result>> resultDelegate;
    bool firstUpdate = true;
    float smoothedValue = 0.0f;
    float smoothingCoefficient = 1.0f;
    float publishedValue = 0.0f;
    std::uint64_t signalFrames = 0;
    std::uint64_t signalThreshold;
};

LoudnessMeter::LoudnessMeter(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                             XqCore::Private::String name)
    : DSP::ElementDispatcher(host, std::move(name), samplingRate, config)
{
    const std::uint32_t maxBlock = host != nullptr ? host->GetMaxBlockSize() : 8192;
    m_impl = std::make_unique<Impl>(samplingRate, config, maxBlock);
    m_impl->resultDelegate = std::make_unique<DSP::Meter::MeterResultDelegate<Result>>(this, "Loudness");
    MeterResultProviders()[m_impl->resultDelegate->GetName()] = m_impl->resultDelegate.get();
    FinishParamRegistration();
}

LoudnessMeter::~LoudnessMeter()
{
    MeterResultProviders().erase(m_impl->resultDelegate->GetName());
    m_impl->resultDelegate.reset();
}

DSP::Meter::MeterResultDelegate<Result>& LoudnessMeter::GetResultDelegate()
{
    return *m_impl->resultDelegate;
}

void LoudnessMeter::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    Impl& s = *m_impl;
    const std::uint32_t n = std::min(DSP::GetNumChannels(GetChannelConfig()), DSP::kMaxViewChannels);
    const DSP::MultichannelBufferView<const float> view(n, frames, channels);
    s.engine.Process(view);
    s.peak.Process(view);
    s.rmsLevel = DSP::MeasureRMSLevel(s.rms, frames, channels);

    if (DSP::Meter::IsPublishingSuspended(GetHost())) {
        return;
    }
    Result* result = s.resultDelegate->AcquireResultSlot();
    if (result == nullptr) {
        return;
    }
    const float fs = GetSamplingRate();
    const float peakDb = s.peak.GetLevelDB();
    const float momentaryDb = DSP::AmpToDB(std::sqrt(s.engine.GetMomentaryValue()));
    const float shortTermDb = DSP::AmpToDB(std::sqrt(s.engine.GetShortTermValue()));
    const float x = peakDb - std::max(momentaryDb, shortTermDb);
    s.smoothingCoefficient =
        static_cast<float>(1.0 - std::exp(-static_cast<double>(static_cast<float>(frames) / fs)));
    const bool signal = DSP::AmpToDB(s.rmsLevel) > -65.0f;
    if (signal) {
        s.signalFrames += frames;
        if (s.signalFrames > s.signalThreshold) {
            s.publishedValue = s.Smooth(x);
        }
    } else {
        s.signalFrames = 0;
    }
    result->fValue = s.publishedValue;
    result->uSampleFrames = frames;
    result->isValid = signal;
    s.resultDelegate->GetManager().PostResult(result);
}

void LoudnessMeter::ResetInternal()
{
    Impl& s = *m_impl;
    s.engine.Reset();
    s.peak.Reset();
    s.firstUpdate = true;
    s.rms.Reset();
    s.rmsLevel = 0.0f;
    s.signalFrames = 0;
}

} // namespace PlumblineDSP
