/*
 * Cuts the incoming audio into analysis blocks that are independent of the host's block size and
 * produces at most one crest value for each. Every piece goes through the optional crossover, then
 * through the peak and RMS detectors; when a block is full, PublishBlock reads both, forms their
 * ratio, optionally passes it through the median, and hands it to the result delegate and the
 * callback. Parameter changes reach the detectors through the On... actions named in the
 * registration list. The fill count carries a partly measured block from one call to the next.
 */
#include "dsp/meters/CrestFactorMeter.h"

#include "dsp/blocks/AmpToDB.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/blocks/RMSLevelMeter.h"
#include "dsp/blocks/RunningQuant.h"
#include "dsp/filters/CrossOver.h"
#include "dsp/filters/PeakEnvelope.h"
#include "dsp/meters/MeterPublishing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace DSP::Meter {

namespace {

std::uint32_t BlockLengthFor(float fs)
{
    // At 48000 Hz this is 1598.4, rounded to 1598. The minimum of 1 matters to
    // ProcessInPlaceInternal, whose loop could not advance with a block length of 0.
    return static_cast<std::uint32_t>(std::max(1L, std::lround(fs * 0.0333f)));
}

} // namespace

struct CrestFactorMeter::Impl {
    Impl(float fs, std::uint32_t channels)
        : channels(channels), peak(static_cast<int>(channels)), level(std::max<std::uint32_t>(channels, 1))
    {
        level.GetSmoother().SetTimeConstant(0.6f, fs, 0.0f);
        // Capacity for the largest window that OnMedianCount can request, set aside here because
        // that action runs on the processing thread.
        median.Reserve(500);
        median.Reinitialise(100, 0.0f, -1e38f);
    }

    std::uint32_t channels;
    // Frames of the current analysis block measured so far.
    std::uint32_t filled = 0;
    PeakEnvelope peak;
    RMSLevelMeter level;
    RunningQuant<float> median;
};

const ElementParamRegistrationData::ParamRegistrations<CrestFactorMeter>&
CrestFactorMeter::getParamRegistrationData()
{
    using namespace ElementParamRegistrationData;
    static std::mutex lock;
    static std::unique_ptr<ParamRegistrations<CrestFactorMeter>> cache;
    // The list is built by the first caller and shared by all instances, which may be constructed
    // on different threads. Its entries therefore hold member pointers and functions taking self,
    // not the address of one meter.
    const std::lock_guard<std::mutex> guard(lock);
    if (!cache) {
        auto list = std::make_unique<ParamRegistrations<CrestFactorMeter>>();
        Param<CrestFactorMeter, float> frequency;
        frequency.id = "Crossover Frequency";
        frequency.defaultValue = 150.0f;
        frequency.range = {20.0f, 150.0f};
        // This parameter has no member of its own: it is bound to the crossover child's "Cutoff
        // 1".
        frequency.bindings.push_back(
            {[](CrestFactorMeter* self) -> ElementDispatcher* { return self->m_crossOver.get(); },
             XqCore::Private::String("Cutoff 1"),
             {}});
        list->push_back(frequency);
        Param<CrestFactorMeter, bool> useCrossover;
        useCrossover.id = "Use Crossover";
        useCrossover.defaultValue = true;
        useCrossover.member = &CrestFactorMeter::m_useCrossover;
        list->push_back(useCrossover);
        Param<CrestFactorMeter, bool> showMedian;
        showMedian.id = "Show Median Crest Factor";
        showMedian.defaultValue = true;
        showMedian.member = &CrestFactorMeter::m_showMedian;
        showMedian.onProcessing = [](CrestFactorMeter* self, bool on) { self->OnMedianShown(on); };
        list->push_back(showMedian);
        Param<CrestFactorMeter, float> fall;
        fall.id = "Peak Fall Time";
        fall.defaultValue = 0.6f;
        fall.range = {0.1f, 1.0f};
        fall.member = &CrestFactorMeter::m_peakFallTime;
        fall.onProcessing = [](CrestFactorMeter* self, float t) { self->OnPeakFallTime(t); };
        list->push_back(fall);
        Param<CrestFactorMeter, float> count;
        count.id = "Number of Values for Median Calculation";
        count.defaultValue = 100.0f;
        count.range = {50.0f, 500.0f};
        count.member = &CrestFactorMeter::m_medianCount;
        count.onProcessing = [](CrestFactorMeter* self, float v) { self->OnMedianCount(v); };
        list->push_back(count);
        Param<CrestFactorMeter, bool> bypass;
        bypass.id = "Bypass";
        bypass.defaultValue = false;
        bypass.member = &CrestFactorMeter::m_bypass;
        bypass.onProcessing = [](CrestFactorMeter* self, bool on) { self->OnBypass(on); };
        list->push_back(bypass);
        cache = std::move(list);
    }
    return *cache;
}

CrestFactorMeter::CrestFactorMeter(ElementHost* host, float samplingRate, ChannelConfig config,
                                   XqCore::Private::String name, ValueCallback callback)
    : ElementDispatcher(host, std::move(name), samplingRate, config),
      m_blockLength(BlockLengthFor(samplingRate)), m_callback(std::move(callback))
{
    // The limit matches the size of the pointer array in ProcessInPlaceInternal; channels beyond
    // it are not measured.
    const std::uint32_t channels = std::min(GetNumChannels(), kMaxViewChannels);
    m_impl = std::make_unique<Impl>(samplingRate, channels);
    CrossOver::CrossOver::Options options;
    options.defaultBandCount = 2;
    options.maxBandCount = 2;
    options.flags = 1; // no linear-phase engine: only the Hybrid type is used
    options.defaultType = 2;
    // Must exist before RegisterParams, because the frequency binding reaches the crossover
    // through this pointer.
    m_crossOver = std::make_unique<CrossOver::CrossOver>(host, samplingRate, config, options);
    AddChild(m_crossOver.get());
    m_resultDelegate = std::make_unique<MeterResultDelegate<SingleValueResult>>(this, "Crest Factor Stream");
    // Listed with the element so that meter windows find the stream by its key path.
    MeterResultProviders()[m_resultDelegate->GetName()] = m_resultDelegate.get();
    RegisterParams(this, getParamRegistrationData());
    FinishParamRegistration();
}

CrestFactorMeter::~CrestFactorMeter()
{
    // The registry entry is a raw pointer keyed by the delegate's name, so it has to go while the
    // delegate still exists.
    MeterResultProviders().erase(m_resultDelegate->GetName());
    m_resultDelegate.reset();
}

float CrestFactorMeter::GetPeakDecay() const
{
    return m_impl->peak.GetReleaseFactor();
}

void CrestFactorMeter::OnMedianShown(bool on)
{
    if (on) {
        // While the median is hidden no values are inserted, so its contents would be out of date
        // when it is shown again.
        m_impl->median.Reset();
    }
}

void CrestFactorMeter::OnPeakFallTime(float seconds)
{
    const double fs = static_cast<double>(GetSamplingRate());
    const double t = static_cast<double>(seconds);
    // Written as a negated comparison so that NaN is refused along with zero and negative
    // products; the previous factor then stays in force.
    if (!(fs * t > 0.0)) {
        return;
    }
    // The root is chosen so that fs * t multiplications by the factor leave 1 - 1/e, about 0.632
    // or -4 dB. At 48000 Hz and 0.6 s that is 28800 multiplications by roughly 0.999984.
    m_impl->peak.SetReleaseFactor(static_cast<float>(std::pow(0.6321205588285577, 1.0 / (fs * t))));
}

void CrestFactorMeter::OnMedianCount(float count)
{
    // NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (!std::isfinite(count)) {
        return;
    }
    const float window = std::clamp(std::round(count), 1.0f, 500.0f);
    m_impl->median.Reinitialise(static_cast<std::int32_t>(window), 0.0f, -1e38f);
}

void CrestFactorMeter::OnBypass(bool on)
{
    if (on) {
        // Processing stops entirely during bypass, so clearing everything here makes measurement
        // resume with an empty block and no old peak or median.
        ResetInternal();
    }
}

void CrestFactorMeter::ResetInternal()
{
    Impl& s = *m_impl;
    // The partly filled block is dropped together with the detector state; keeping the count would
    // publish a block measured only in part.
    s.filled = 0;
    s.peak.Reset();
    s.level.Reset();
    m_crossOver->Reset();
    s.median.Reset();
}

void CrestFactorMeter::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    Impl& s = *m_impl;
    if (m_bypass || frames == 0 || s.channels == 0) {
        return;
    }
    // The filters and detectors run on each host block as it comes, so no host block carries a
    // whole analysis block's work; the value is read at the analysis block's end.
    std::array<float*, kMaxViewChannels> pieces{};
    for (std::uint32_t done = 0; done < frames;) {
        // Ends a piece at the host block's end or the analysis block's end, whichever comes first.
        // With 1598-frame blocks and 512-frame calls, the fourth call splits into 62 frames that
        // complete a block and 450 that start the next. The fill count stays below the block
        // length between passes, so n is at least 1.
        const std::uint32_t n = std::min(frames - done, m_blockLength - s.filled);
        const float* const* measured = pieces.data();
        for (std::uint32_t c = 0; c < s.channels; ++c) {
            pieces[c] = channels[c] + done;
        }
        if (m_useCrossover) {
            // The crossover only reads the host's audio (its core filters a copy of its own) and
            // leaves the bands in its own buffers.
            m_crossOver->ProcessInPlace(n, pieces.data());
            // Band 0 is the low band. If the crossover has no outputs to offer, the full-band
            // pieces are measured instead.
            if (float* const* low = m_crossOver->GetBandOutputs(0)) {
                measured = low;
            }
        }
        s.peak.ProcessHeld(n, measured);
        MeasureRMSLevel(s.level, n, measured);
        done += n;
        s.filled += n;
        if (s.filled == m_blockLength) {
            s.filled = 0;
            PublishBlock();
        }
    }
}

void CrestFactorMeter::PublishBlock()
{
    Impl& s = *m_impl;
    const float peak = s.peak.GetHeld();
    const float level = s.level.GetLevel();
    // Comes before the division below, so near-silence yields no huge ratio and puts nothing into
    // the median. The negated form also stops a NaN level.
    if (!(AmpToDB(level) > -80.0f)) {
        return;
    }
    // Relaxed order is enough because the flag guards no other data. Blocks skipped here do not
    // enter the median either.
    if (hostStateGate.load(std::memory_order_relaxed) && IsPublishingSuspended(GetHost())) {
        return;
    }
    // A peak of 1.0 over a level of 0.25 gives about 12 dB.
    float value = AmpToDB(peak / level);
    if (m_showMedian) {
        value = s.median.Insert(value);
    }
    // Without a free slot the stream misses this value, but the median has already taken it in and
    // the callback still receives it.
    if (SingleValueResult* result = m_resultDelegate->AcquireResultSlot()) {
        result->fValue = value;
        result->uSampleFrames = m_blockLength;
        m_resultDelegate->GetManager().PostResult(result);
    }
    if (m_callback) {
        m_callback(value);
    }
}

} // namespace DSP::Meter
