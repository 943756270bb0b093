/*
 * Runs a multiband equalizer whose band gains follow levels detected in the signal or in a side
 * chain. Parameter handlers pass derived settings to each band's detectors, gain computer and
 * filter; ProcessBlock then turns levels into one gain curve per band and filters the audio along
 * those curves, by IIR or FIR. New shapes and filter modes are only requested by the handlers: the
 * transition fader raises a flag through its switch function, and the next ProcessRegion applies
 * them. Work buffers come from the host's pool, and where one cannot be had the gain stays neutral
 * or the filtering is skipped.
 */
#include "dsp/eq/DynamicEQ.h"

#include "dsp/eq/BandMagnitude.h"
#include "dsp/eq/CrossfadeConvolver.h"
#include "dsp/eq/FIRBandPass.h"
#include "dsp/eq/detail/EqualizerParamSupport.h"
#include "dsp/fft/Fir.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace DSP::Shared::DynamicEQ {
namespace {

using XqCore::Private::String;
using EqualizerDetail::BandName;

// A parameter's value indexes its name table, so the order of names is fixed by the numbers used
// in the code: mode 1 has to be FIR, as OnFilterMode and GetLatencyInternal take it.
constexpr const char* kFilterModeNames[] = {"IIR", "FIR"};
constexpr const char* kLevelModeNames[] = {"Relative", "Absolute", "Full-Band"};
constexpr const char* kDetectionSourceNames[] = {"Internal", "External"};
constexpr const char* kDetectionModeNames[] = {"RMS", "Envelope", "Peak", "Disabled"};
constexpr const char* kShapeNames[] = {
    "Peaking",           "Proportional Q",     "Band Shelf",         "Baxandall Bass",     "Baxandall Treble",
    "High Shelf",        "Low Shelf",          "High Pass",          "Low Pass",           "Vintage Bell",
    "Vintage Low SHelf", "Vintage High Shelf", "Resonant Low Shelf", "Resonant High Shelf"};
constexpr const char* kDetectionBandNames[] = {
    "Band 1",  "Band 2",  "Band 3",  "Band 4",  "Band 5",  "Band 6",  "Band 7",  "Band 8",
    "Band 9",  "Band 10", "Band 11", "Band 12", "Band 13", "Band 14", "Band 15", "Band 16",
    "Band 17", "Band 18", "Band 19", "Band 20", "Band 21", "Band 22", "Band 23", "Band 24"};

// Below -400 dB the result is exactly zero, while -400 itself still gives 1e-20; -6 dB gives about
// 0.501.
float DbToLinear(float db)
{
    return db < -400.0f ? 0.0f : std::pow(10.0f, db / 20.0f);
}

// Works in double and rounds to the nearest frame: 50 ms at 48000 Hz is 2400.
std::uint32_t RoundMs(float ms, float fs)
{
    return static_cast<std::uint32_t>(std::lround(static_cast<double>(ms) * 0.001 * static_cast<double>(fs)));
}

// Scratch from the host's pool, handed back in reverse order of taking.
class Scratch {
public:
    explicit Scratch(ElementHost* host) : m_host(host) {}
    ~Scratch()
    {
        while (m_count > 0) {
            --m_count;
            m_host->ReleaseProcessingMemory(m_blocks[m_count].block, m_blocks[m_count].bytes);
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    // Returns the block's address rounded up to the alignment, a power of two, while the entry
    // keeps the host's own pointer and size for the release. With alignment 16 an address ending
    // in 0x08 moves up to 0x10, so callers have to ask for the spare bytes themselves. A null
    // result records nothing and must not be paired with ReleaseLast.
    void* Take(std::uint32_t bytes, std::uintptr_t alignment)
    {
        if (bytes == 0 || m_count == kMax)
            return nullptr;
        void* block = m_host->AllocateProcessingMemory(bytes);
        if (!block)
            return nullptr;
        m_blocks[m_count++] = {block, bytes};
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        return reinterpret_cast<void*>((address + alignment - 1) & ~(alignment - 1));
    }
    // Gives back only the newest block, so that a loop over bands can use the same pool memory
    // again on each pass.
    void ReleaseLast()
    {
        if (m_count > 0) {
            --m_count;
            m_host->ReleaseProcessingMemory(m_blocks[m_count].block, m_blocks[m_count].bytes);
        }
    }

private:
    // ProcessBlock holds at most four at once: the curves, a detection buffer, the gains and their
    // integer scratch.
    static constexpr int kMax = 8;
    struct Entry {
        void* block;
        std::uint32_t bytes;
    };
    ElementHost* m_host;
    Entry m_blocks[kMax]{};
    int m_count = 0;
};

} // namespace

BandRecord::BandRecord(std::uint32_t channels, float sampleRate, bool detectorFlag, float gainLowDb,
                       float gainHighDb)
    : detectors(channels, sampleRate, detectorFlag), gainComputer(sampleRate),
      filter(sampleRate, channels, DbToLinear(gainLowDb), DbToLinear(gainHighDb))
{
    // One millisecond in frames, 48 at 48 kHz, times the channel count: a stereo band's activity
    // window is 96 long.
    const auto r = static_cast<std::uint32_t>(std::lround(0.001 * static_cast<double>(sampleRate)));
    activity.Setup(channels * r, 1.0f, 0.0f);
    // One-pole coefficient for a time constant of 50 ms: at 48 kHz 1 - exp(-1/2400), about
    // 0.000417 of the remaining distance per frame.
    qSmoother.coefficient =
        static_cast<float>(1.0 - std::exp(-1.0 / (0.05 * static_cast<double>(sampleRate))));
}

DynamicEQ::DynamicEQ(ElementHost* host, float samplingRate, ChannelConfig config, std::uint32_t bandCount,
                     Options options)
    : ElementDispatcher(host, String("DynamicEQ"), samplingRate, config, ElementImpl::Options{}),
      MultibandParamMapper(bandCount, kNumGlobalParams, kNumParamsPerBand), m_bandCount(bandCount),
      m_channelCount(ElementImpl::GetNumChannels()), m_gainRange(options.gainRange),
      m_qRanges(options.qRanges), m_skipIdleA(options.skipIdleDetectionA),
      m_skipIdleB(options.skipIdleDetectionB), m_shapeDelegate(options.shapeDelegate),
      m_samplingRate(samplingRate), m_pools(host), m_fixedBlocks(ElementImpl::GetNumChannels(),
                                                                  ElementImpl::GetNumChannels(), 0)
{
    // A list of the wrong length is dropped as a whole, and GetQRange then gives its general range
    // to every band. This has to happen before RegisterParams reads the ranges.
    if (m_qRanges && m_qRanges->size() != bandCount)
        m_qRanges.reset();
    // The FIR mode's blocks are handed around in views of at most 24 channels.
    options.firAvailable = options.firAvailable && m_channelCount <= kMaxViewChannels;
    {
        // One record is built and copied for each band. The parameters are later bound to
        // addresses inside m_bands, so the vector is filled before registration and must not grow
        // afterwards.
        const BandRecord side(m_channelCount, samplingRate, options.detectorFlag, m_gainRange.min,
                              m_gainRange.max);
        m_bands.reserve(bandCount);
        for (std::uint32_t b = 0; b < bandCount; ++b)
            m_bands.push_back(side);
    }
    // Room for one piece of mixes per band of a run. The 32 is the same limit as kRunMax in
    // FilterInterleaved, and the two have to change together.
    m_svfMixes.resize(static_cast<std::size_t>(std::min(bandCount, 32u)) * kSvfPiece);
    if (options.learnedThresholdSink)
        m_learnedThresholdSink = std::move(options.learnedThresholdSink);
    else
        m_learnedThresholdSink = [this](std::uint32_t band, float threshold) {
            DefaultLearnedThresholdSink(band, threshold);
        };
    m_transition = std::make_unique<TransitionFader>(
        static_cast<std::int32_t>(m_channelCount), RoundMs(100.0f, samplingRate),
        static_cast<std::int32_t>(RoundMs(200.0f, samplingRate)), RoundMs(50.0f, samplingRate));
    // The fader's callback leaves the work to ProcessRegion, so shapes and block size do not
    // change while a block is being filtered.
    m_transition->SetSwitchFunction([this](TransitionFader&) { m_applyPending = true; });

    m_firKernelLength = FIRKernelLengthOf(samplingRate);
    m_firBlockLength = FIRBlockLengthOf(samplingRate);
    m_frequencyGrid = BuildFrequencyGrid(m_firKernelLength);
    // The engine exists only with FIR available, and the rest of the code tests m_firEngine to
    // learn whether this element has an FIR mode. It is made before registration because
    // OnFilterMode ignores requests without it.
    if (options.firAvailable) {
        m_firEngine = std::make_unique<CrossfadeConvolver>(m_channelCount);
        m_firEngine->Setup(m_firKernelLength, m_firBlockLength);
        m_firDesigner = std::make_unique<Fir>(host);
        m_firDesigner->PrepareDesign(m_firKernelLength);
        m_firDesigner->PrepareDesignWindow(m_firKernelLength, kFIRKernelBeta);
        m_firDesign = std::make_unique<FIRDesignState>();
        m_firDesign->Setup(m_bandCount);
    }

    RegisterParams(options);
    m_currentFilterMode = 0;
    if (m_firEngine) {
        FillGainDelays();
        // At least one frame, so that ProcessInPlaceInternal moves forward even when the host's
        // largest block is zero.
        m_fixedBlocksCapacity = std::max(GetMaxBlockSize(), 1u);
        m_fixedBlocks.Reserve(m_fixedBlocksCapacity, m_firBlockLength);
    }
    FinishParamRegistration();
}

// The first power of two from 8 up that covers about 58.3 ms, unless the cap stops it sooner. At
// 48 kHz the target is 2800 taps, so the doubling goes on to 4096.
std::uint32_t DynamicEQ::FIRKernelLengthOf(float fs)
{
    std::uint32_t n = 8;
    while (static_cast<float>(n) < fs * 0.058333334f && n < kMaxFIRKernelLength)
        n *= 2;
    return n;
}

// The first power of two that covers 7 ms: 336 frames at 48 kHz become 512. The bound at 2^30 ends
// the loop for absurd rates before the doubling can wrap to zero.
std::uint32_t DynamicEQ::FIRBlockLengthOf(float fs)
{
    std::uint32_t n = 8;
    while (static_cast<float>(n) < fs * 0.007f && n < (1u << 30))
        n *= 2;
    return n;
}

void DynamicEQ::FillGainDelays()
{
    // The same delay as the linear-phase kernel's, 2047 frames for 4096 taps.
    const std::uint32_t length = m_firKernelLength / 2 - 1;
    for (BandRecord& r : m_bands) {
        // Storage is kept when the length is unchanged, so refilling on a mode switch during
        // processing does not allocate. Ones are neutral gains, which the first frames after a
        // refill receive.
        if (r.gainDelay.size() != length)
            r.gainDelay.assign(length, 1.0f);
        else
            std::fill(r.gainDelay.begin(), r.gainDelay.end(), 1.0f);
        r.gainDelayPosition = 0;
    }
}

void DynamicEQ::OnFilterMode(unsigned int mode)
{
    if (!m_firEngine)
        return;
    const auto requested = static_cast<std::int32_t>(std::min(mode, 1u));
    // The mode in use with nothing pending (as the delivered default is): no fade.
    if (requested == m_currentFilterMode && !m_filterModeChanged)
        return;
    // Asking for the mode in use while another is pending also gets here and overwrites the
    // request, so the latest request wins.
    m_requestedFilterMode = requested;
    m_filterModeChanged = true;
    m_transition->Trigger();
}

void DynamicEQ::SetFIRGainStep(float db)
{
    if (m_firDesign)
        m_firDesign->gainStepDb = db;
}

// For B = 512 and L = 4096 this is 511 + 2047 = 2558 frames.
std::uint32_t DynamicEQ::FIRLatency() const
{
    // Fixed blocks delay by B - 1 and the linear-phase kernel by L/2 - 1.
    return m_firBlockLength - 1 + m_firKernelLength / 2 - 1;
}

// Follows the parameter as the asking side holds it, not m_currentFilterMode, which lags behind
// until the fader switches.
std::uint32_t DynamicEQ::GetLatencyInternal(ElementThreadID side) const
{
    if (!m_firEngine)
        return 0;
    return GetParamValue<unsigned int>(side, kFilterMode) == 1 ? FIRLatency() : 0;
}

// Does not depend on the mode in use: an element with FIR gives the FIR latency here even while it
// runs IIR.
std::uint32_t DynamicEQ::GetMaxLatencyInternal() const
{
    return m_firEngine ? FIRLatency() : 0;
}

DynamicEQ::~DynamicEQ() = default;

void DynamicEQ::RegisterParams(const Options& options)
{
    const value_range<float> db20{-20.0f, 20.0f};
    // Without FIR the parameter keeps its index and name but its range shrinks to the single value
    // 0, so the numbering of the parameters stays the same for both kinds of element.
    if (options.firAvailable)
        AddParam<unsigned int>(kFilterMode, String("Filter Mode"), value_range<unsigned int>{0u, 1u}, 0u,
                               kFilterModeNames, &m_filterMode, [this](unsigned int v) { OnFilterMode(v); });
    else
        AddParam<unsigned int>(kFilterMode, String("Filter Mode"), value_range<unsigned int>{0u, 0u}, 0u,
                               kFilterModeNames, &m_filterMode);
    AddParam<float>(kAmount, String("Amount"), value_range<float>{-100.0f, 100.0f}, 0.0f, &m_amount,
                    [this](float) {
                        // Amount scales both gains of every band, so one change has to reach all
                        // gain computers. The bands' own gain values are left alone, and the next
                        // change starts from them again.
                        for (std::uint32_t b = 0; b < m_bandCount; ++b) {
                            m_bands[b].gainComputer.SetGain(ScaleByAmount(m_bands[b].gain));
                            m_bands[b].gainComputer.SetStaticGain(ScaleByAmount(m_bands[b].staticGain));
                            UpdateOverrideCoefficients(b);
                        }
                    });
    // Learning starts with empty sums, but the reset also clears filters, detectors, convolver and
    // fader. Switching it off clears nothing.
    AddParam<bool>(kEnableLearning, String("Enable Learning"), false, &m_learningEnabled, [this](bool on) {
        // The public reset takes the processing lock, which this handler already runs under.
        if (on)
            ResetInternal();
    });
    AddParam<float>(kRelativeThresholdUp, String("Relative Threshold Up"), db20, 0.0f,
                    &m_relativeThresholdUp);
    AddParam<float>(kRelativeThresholdDown, String("Relative Threshold Down"), db20, 0.0f,
                    &m_relativeThresholdDown);

    const value_range<float> frequencyRange = options.frequencyRange;
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        BandRecord& r = m_bands[b];
        auto index = [&](std::uint32_t kind) { return GetParamIndex(kind, b); };
        AddParam<float>(index(kFrequency), BandName("Band %1 Frequency", b), frequencyRange, 1000.0f,
                        &r.frequency, [this, b](float) { OnFrequency(b); });
        AddParam<float>(index(kGain), BandName("Band %1 Gain", b), m_gainRange, 0.0f, &r.gain,
                        [this, b](float) { ApplyGain(b); });
        AddParam<float>(index(kStaticGain), BandName("Band %1 Static Gain", b), m_gainRange, 0.0f,
                        &r.staticGain, [this, b](float) { ApplyStaticGain(b); });
        AddParam<float>(index(kQ), BandName("Band %1 Q", b), GetQRange(b), 2.0f, &r.q,
                        [this, b](float) { OnQ(b); });
        AddParam<float>(index(kAttack), BandName("Band %1 Attack", b), value_range<float>{0.0f, 100.0f},
                        10.0f, &r.attack, [this, b](float) { UpdateAttack(b); });
        AddParam<float>(index(kAutoAttackScale), BandName("Band %1 Auto Attack Scale", b),
                        value_range<float>{0.000001f, 1000000.0f}, 1.0f, &r.autoAttackScale,
                        [this, b](float) { UpdateAttack(b); });
        AddParam<float>(index(kRelease), BandName("Band %1 Release", b), value_range<float>{0.0f, 1000.0f},
                        100.0f, &r.release, [this, b](float) { UpdateRelease(b); });
        AddParam<float>(index(kAutoReleaseScale), BandName("Band %1 Auto Release Scale", b),
                        value_range<float>{0.000001f, 1000000.0f}, 1.0f, &r.autoReleaseScale,
                        [this, b](float) { UpdateRelease(b); });
        AddParam<float>(index(kThreshold), BandName("Band %1 Threshold", b),
                        value_range<float>{-130.0f, 0.0f}, 0.0f, &r.threshold,
                        [this, b](float v) { m_bands[b].gainComputer.SetThreshold(v); });
        AddParam<float>(index(kLinkFactor), BandName("Band %1 Link Factor", b),
                        value_range<float>{0.25f, 4.0f}, 2.0f, &r.linkFactor,
                        [this, b](float v) { m_bands[b].gainComputer.SetLinkFactor(v); });
        AddParam<bool>(index(kAutoAttackRelease), BandName("Band %1 Auto Attack/Release", b), true,
                       &r.autoAttackRelease, [this, b](bool) {
                           UpdateAttack(b);
                           UpdateRelease(b);
                       });
        AddParam<bool>(index(kLinkThreshold), BandName("Band %1 Link Threshold", b), true, &r.linkThreshold,
                       [this, b](bool v) { m_bands[b].gainComputer.SetLinkedThreshold(v); });
        AddParam<unsigned int>(
            index(kLevelMode), BandName("Band %1 Level Mode", b), value_range<unsigned int>{0u, 2u}, 0u,
            kLevelModeNames, &r.levelMode, [this, b](unsigned int v) {
                m_bands[b].detectors.SetLevelMode(v <= 2 ? static_cast<std::int32_t>(v) : 0);
            });
        AddParam<unsigned int>(index(kDetectionSource), BandName("Band %1 Detection Source", b),
                               value_range<unsigned int>{0u, 1u}, 0u, kDetectionSourceNames,
                               &r.detectionSource);
        // By default a band listens at its own frequency; bands past the 24th start with index 23,
        // the last one the range allows.
        AddParam<unsigned int>(index(kDetectionBand), BandName("Band %1 Detection Band", b),
                               value_range<unsigned int>{0u, 23u}, std::min(b, 23u), kDetectionBandNames,
                               &r.detectionBand, [this, b](unsigned int) { OnDetectionBand(b); });
        AddParam<unsigned int>(
            index(kDetectionMode), BandName("Band %1 Detection Mode", b), value_range<unsigned int>{0u, 3u},
            0u, kDetectionModeNames, &r.detectionMode, [this, b](unsigned int v) {
                m_bands[b].detectors.SetDetectionType(static_cast<std::int32_t>(std::min(v, 4u)));
            });
        AddParam<bool>(index(kExpansionMode), BandName("Band %1 Expansion Mode", b), false, &r.expansionMode,
                       [this, b](bool v) { m_bands[b].gainComputer.SetExpansionMode(v ? 1u : 0u); });
        AddParam<unsigned int>(index(kShape), BandName("Band %1 Shape", b),
                               value_range<unsigned int>{0u, 13u}, 0u, kShapeNames, &r.shape,
                               [this, b](unsigned int) { OnShape(b); });
        AddParam<bool>(index(kShapeOverridden), BandName("Band %1 Shape Overriden", b), false,
                       &r.shapeOverridden, [this, b](bool) { OnShapeOverridden(b); });
        AddParam<float>(index(kSoftKnee), BandName("Band %1 Soft Knee", b), value_range<float>{0.0f, 10.0f},
                        0.0f, &r.softKnee, [this, b](float v) { m_bands[b].gainComputer.SetKnee(v); });
        // A disabled band is not run in IIR mode and its filter memory stands still, so enabling
        // clears it before the old state can sound again.
        AddParam<bool>(index(kEnable), BandName("Band %1 Enable", b), true, &r.enable, [this, b](bool on) {
            if (on)
                m_bands[b].filter.Reset();
        });
        AddParam<bool>(index(kSaturationEnable), BandName("Band %1 Saturation Enable", b), false,
                       &r.saturationEnable, [this, b](bool) { OnSaturation(b); });
        AddParam<float>(index(kSaturationAmount), BandName("Band %1 Saturation Amount", b),
                        value_range<float>{0.0f, 1000.0f}, 0.0f, &r.saturationAmount,
                        [this, b](float) { OnSaturation(b); });
        AddParam<float>(index(kSaturationAsymmetry), BandName("Band %1 Saturation Asymmetry", b),
                        value_range<float>{0.0f, 1.0f}, 0.0f, &r.saturationAsymmetry,
                        [this, b](float) { OnSaturation(b); });
    }
}

// The per-band list applies only when the constructor kept it, with one entry for each band.
value_range<float> DynamicEQ::GetQRange(std::uint32_t band) const
{
    if (m_qRanges && band < m_qRanges->size())
        return (*m_qRanges)[band];
    return {0.1f, 40.0f};
}

// Amount is a percentage on top of 100: a gain of 6 dB at Amount 50 becomes 9 dB, and at -100 it
// becomes 0. The clamp keeps large amounts inside the gain range. With zero gain or zero Amount
// the value passes through unchanged and unclamped.
float DynamicEQ::ScaleByAmount(float g) const
{
    if (g == 0.0f || m_amount == 0.0f)
        return g;
    return std::clamp(g * (m_amount + 100.0f) / 100.0f, m_gainRange.min, m_gainRange.max);
}

void DynamicEQ::ApplyGain(std::uint32_t b)
{
    m_bands[b].gainComputer.SetGain(ScaleByAmount(m_bands[b].gain));
    UpdateOverrideCoefficients(b);
}

void DynamicEQ::ApplyStaticGain(std::uint32_t b)
{
    m_bands[b].gainComputer.SetStaticGain(ScaleByAmount(m_bands[b].staticGain));
    UpdateOverrideCoefficients(b);
}

// Attack time in milliseconds, piecewise linear in 1/f: 2 up to 100 Hz, rising to 10 at 540 Hz,
// level to 2700 Hz, then rising to 20 at 10 kHz. The constants are differences of reciprocals,
// 1/100 - 1/540 = 0.008148 for the first slope. At 200 Hz the result is 2 + 8 * 0.005 / 0.008148,
// about 6.9 ms.
float DynamicEQ::AutoAttack(float f)
{
    if (f <= 100.0f)
        return 2.0f;
    if (f <= 540.0f)
        return 2.0f - 8.0f * (1.0f / f - 0.01f) / 0.008148148f;
    if (f <= 2700.0f)
        return 10.0f;
    if (f <= 10000.0f)
        return 10.0f - 10.0f * (1.0f / f - 0.00037037037f) / 0.00027037036f;
    return 20.0f;
}

// Release time in milliseconds, rising with frequency: close to 14 at the low end, about 36.5 at 1
// kHz. The formula tends to about 139.7, so the upper clamp takes effect at the top of the range.
float DynamicEQ::AutoRelease(float f)
{
    const float ms = 1000.0f * (0.014f + 0.125654f * std::exp(-1721.61f / f));
    return std::clamp(ms, 14.0f, 120.0f);
}

void DynamicEQ::UpdateAttack(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    float ms = r.attack;
    if (r.autoAttackRelease) {
        float base = AutoAttack(r.effectiveFrequency);
        // The provider is held weakly: while its owner keeps it alive its times replace the
        // built-in curve, and after that the next update falls back to the curve.
        if (auto provider = m_autoTime.lock())
            base = provider->GetAttackTime(r.effectiveFrequency);
        ms = base * r.autoAttackScale;
    }
    // The scale may be as large as a million, so the product is limited to the range of the manual
    // parameter: 10 ms scaled by 20 gives 100, not 200.
    r.gainComputer.SetAttack(std::clamp(ms, 0.0f, 100.0f));
}

// Works as UpdateAttack does: the scale counts only in automatic mode, and the manual release is
// used as it is.
void DynamicEQ::UpdateRelease(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    float ms = r.release;
    if (r.autoAttackRelease) {
        float base = AutoRelease(r.effectiveFrequency);
        if (auto provider = m_autoTime.lock())
            base = provider->GetReleaseTime(r.effectiveFrequency);
        ms = base * r.autoReleaseScale;
    }
    r.gainComputer.SetRelease(std::clamp(ms, 0.0f, 1000.0f));
}

void DynamicEQ::OnFrequency(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    // Keeps the frequency between 20 Hz and 99 percent of half the sampling rate, 21829.5 Hz at
    // 44.1 kHz. It is set first because the automatic attack and release below read it.
    r.effectiveFrequency = r.frequency < 20.0f ? 20.0f : std::min(r.frequency, 0.99f * m_samplingRate / 2.0f);
    UpdateAttack(b);
    UpdateRelease(b);
    UpdateOverrideCoefficients(b);
    // Detectors follow the band they are linked to, which need not be their own, so every band
    // linked to b has to hear of the change.
    for (BandRecord& other : m_bands)
        if (other.detectionBand == b)
            other.detectors.SetBandFrequency(r.effectiveFrequency);
}

void DynamicEQ::OnQ(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    r.qSmoother.target = r.q;
    // While snap is set, from a reset until the band is first filtered dynamically, a new Q takes
    // effect at once; later changes glide.
    if (r.qSmoother.snap)
        r.qSmoother.current = r.q;
    UpdateOverrideCoefficients(b);
    for (BandRecord& other : m_bands)
        if (other.detectionBand == b)
            other.detectors.SetBandQ(r.q);
}

void DynamicEQ::OnDetectionBand(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    const std::uint32_t d = r.detectionBand;
    // A band beyond this element's bands names nothing; the previous link stays.
    if (d >= m_bandCount)
        return;
    // The source band's present values are copied once. Later changes reach this detector through
    // OnFrequency, OnQ and OnShape, which look for bands linked to the one that changed.
    const BandRecord& source = m_bands[d];
    r.detectors.SetBandFrequency(source.effectiveFrequency);
    r.detectors.SetBandQ(source.q);
    r.detectors.SetBandFilterShape(DetectionFilterOfShape(static_cast<std::int32_t>(source.shape)));
}

void DynamicEQ::OnShape(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    // Only the request is stored; the filter takes it in ApplyPendingChanges once the fader has
    // switched. The detectors linked to this band change their filter shape right away.
    r.filter.requestedShape = static_cast<std::int32_t>(r.shape);
    m_transition->Trigger();
    for (BandRecord& other : m_bands)
        if (other.detectionBand == b)
            other.detectors.SetBandFilterShape(DetectionFilterOfShape(static_cast<std::int32_t>(r.shape)));
}

void DynamicEQ::OnShapeOverridden(std::uint32_t b)
{
    if (!m_shapeDelegate)
        return;
    BandRecord& r = m_bands[b];
    // The flag comes first because UpdateOverrideCoefficients does nothing for a dynamic band. The
    // coefficients are then in place before the filter is handed over to static operation.
    r.filter.isStatic = r.shapeOverridden;
    UpdateOverrideCoefficients(b);
    if (r.shapeOverridden) {
        r.filter.HandOverToStatic();
    } else {
        r.filter.HandOverToDynamic();
        // The gain computer is not run while the band is overridden, so its state is old by now
        // and starts afresh.
        r.gainComputer.Reset();
    }
}

void DynamicEQ::OnSaturation(std::uint32_t b)
{
    BandRecord& r = m_bands[b];
    r.filter.SetSaturation(r.saturationEnable, r.saturationAmount, r.saturationAsymmetry);
}

void DynamicEQ::UpdateOverrideCoefficients(std::uint32_t b)
{
    if (!m_shapeDelegate || b >= m_bandCount)
        return;
    BandRecord& r = m_bands[b];
    // Only a static band filters with these coefficients, and every move to static designs them
    // afresh, so dynamic bands skip the design.
    if (!r.filter.isStatic)
        return;
    // The design buffer is shared by all bands, so the count is cleared before each design. If the
    // delegate adds nothing, the filter receives a null pointer instead of another band's
    // coefficients.
    m_design.count = 0;
    m_shapeDelegate->Design(m_design, r.shape, r.frequency, r.gain, r.q, m_gainRange, GetQRange(b));
    const std::uint32_t sections = m_shapeDelegate->GetSectionCount(r.shape);
    r.filter.LoadStaticCoefficients(m_design.count ? m_design.data() : nullptr, sections);
}

// Runs in the middle of ProcessBlock, so the threshold is set on the processing side, and the host
// is told that the state has changed.
void DynamicEQ::DefaultLearnedThresholdSink(std::uint32_t band, float threshold)
{
    SetParamValueOnThread<float>(DSPThread, GetParamIndex(kThreshold, band), threshold);
    if (ElementHost* host = GetHost())
        host->MarkStateChanged();
}

void DynamicEQ::SetAppliedGainDelegate(AppliedGainDelegate* delegate)
{
    m_appliedGain = delegate;
    // The delegate's memory is part of the total, so the pool is reserved again after the pointer
    // is stored, when GetMemoryRequirement can count it.
    if (delegate && GetHost())
        GetHost()->ReserveProcessingMemory(GetTotalMemoryRequirement());
}

void DynamicEQ::SetEffectiveFrequencyDelegate(EffectiveFrequencyDelegate* delegate)
{
    m_effectiveFrequency = delegate;
}

void DynamicEQ::SetExternalDetectionInput(const MultichannelBufferView<float>& view)
{
    // The view is good for one block: ProcessBlock clears the presence flag, so a caller has to
    // supply the side chain again for the next one.
    m_external = view;
    m_externalPresent = view.ChannelCount() > 0;
}

double DynamicEQ::BandwidthToQ(double octaves)
{
    return DSP::Shared::DynamicEQ::BandwidthToQ(octaves);
}
double DynamicEQ::QToBandwidth(double q)
{
    return DSP::Shared::DynamicEQ::QToBandwidth(q);
}
double DynamicEQ::DefaultQ()
{
    static const double q = std::sqrt(0.5);
    return q;
}
bool DynamicEQ::IsBaxandallOrPassShape(std::uint32_t shape)
{
    return shape == kBaxandallBass || shape == kBaxandallTreble || shape == kHighPass || shape == kLowPass;
}

void DynamicEQ::ProcessRegion(std::uint32_t lane, std::uint32_t numFrames, float** channels)
{
    // Comes before the dispatcher's own work, so a new mode and block size hold from the first
    // frame of the region.
    if (m_applyPending)
        ApplyPendingChanges();
    ElementDispatcher::ProcessRegion(lane, numFrames, channels);
}

void DynamicEQ::ApplyPendingChanges()
{
    m_applyPending = false;
    // One switch serves all waiting requests: every band takes its requested shape, and static
    // bands then get coefficients designed for it.
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        m_bands[b].filter.ApplyRequestedShape();
        UpdateOverrideCoefficients(b);
    }
    if (m_filterModeChanged) {
        m_filterModeChanged = false;
        m_currentFilterMode = m_requestedFilterMode;
        if (m_currentFilterMode == 1) {
            // On entry to FIR the gain delays start again at unity, so curves left from an earlier
            // FIR period are not used. Returning to IIR sets the block size to 0, which
            // ProcessInPlaceInternal reads as direct processing.
            m_fixedBlocks.SetBlockSize(m_firBlockLength);
            FillGainDelays();
            // History from an earlier FIR period must not come back.
            m_firEngine->Reset();
        } else {
            m_fixedBlocks.SetBlockSize(0);
        }
        if (ElementHost* host = GetHost())
            host->LatencyChanged(DSPThread);
    }
    // Released last, when shapes, mode and latency are all settled.
    m_transition->Release();
}

void DynamicEQ::ResetInternal()
{
    for (BandRecord& r : m_bands) {
        r.gainComputer.Reset();
        r.detectors.Reset();
        r.filter.Reset();
        r.learningSum = 0.0;
        r.learningCount = 0;
        r.activity.Reset();
        std::fill(r.gainDelay.begin(), r.gainDelay.end(), 1.0f);
        r.gainDelayPosition = 0;
        // The smoother jumps to its target, and snap lets Q changes made before the next filtering
        // jump as well.
        r.qSmoother.current = r.qSmoother.target;
        r.qSmoother.snap = true;
    }
    if (m_firEngine)
        m_firEngine->Reset();
    m_fixedBlocks.ClearCall();
    m_transition->Stop();
}

std::uint32_t DynamicEQ::GetMemoryRequirement() const
{
    // In FIR mode every block has the FIR block length, whatever the host's largest block.
    const std::uint32_t B = m_firEngine ? std::max(GetMaxBlockSize(), m_firBlockLength) : GetMaxBlockSize();
    const std::uint32_t C = m_channelCount;
    const std::uint32_t N = m_bandCount;
    // Terms for empty buffers vanish together with their alignment bytes. For C = 2, N = 8 and B =
    // 512 this sum is 39112 bytes. A buffer added to the processing has to be counted in this
    // method too.
    std::uint32_t total = 3u * (B ? 4u * B + 16u : 0u) + (B ? 4u * B + 4u : 0u) + 4u * B +
                          (C && B ? 4u * C * B + 16u : 0u) + 2u * (C && B ? 4u * C * (B + 2u) + 12u : 0u) +
                          (N && B ? 4u * N * (B + 2u) + 12u : 0u);
    // The gain-curve block holds N pointers beside the curves.
    total += N * 8u;
    // Side-chain copies when the external input's channel count differs.
    total += C * (B ? 4u * B + 16u : 0u);
    if (m_appliedGain)
        total += m_appliedGain->GetRequiredMemory(B);
    if (m_effectiveFrequency)
        total += m_effectiveFrequency->GetRequiredMemory(B);
    if (m_firEngine)
        total += GetFIRBandPassMemory(m_firKernelLength, m_bandCount);
    // Joint detection: every band's detection buffer, full-band level and filtered side chain at
    // once, and the gain computers' indices of every band.
    const std::uint32_t J = JointDetectionFrames();
    // The rounding to whole groups of four floats has to match the stride in ProcessBlock, or the
    // bands' detection buffers would not fit what was reserved.
    if (UsesJointDetection(J))
        total += N * 4u * ((J + 3u) & ~3u) + 16u + N * (4u * J + 4u) + N * SidechainLevelDetector::ScratchSize(C, J) +
                 4u * N * J + 16u;
    return total;
}

// Joint detection needs a block no longer than was reserved for and no more bands than the fixed
// pointer arrays hold. Otherwise ProcessBlock takes the bands one at a time.
bool DynamicEQ::UsesJointDetection(std::uint32_t frames) const
{
    return frames <= JointDetectionFrames() && m_bandCount > 0 && m_bandCount <= SidechainLevelDetector::kMaxSeveral;
}

std::uint32_t DynamicEQ::JointDetectionFrames() const
{
    return std::max(GetMaxBlockSize(), m_firEngine ? m_firBlockLength : 0u);
}

void DynamicEQ::ProcessInPlaceInternal(std::uint32_t F, float** channels)
{
    // Block size 0 is the IIR mode, where a call of any length is processed directly and adds no
    // delay.
    if (m_fixedBlocks.GetBlockSize() == 0) {
        ProcessBlock(F, channels);
        return;
    }
    // The adapter's queues hold what was reserved for; longer calls go through in such pieces.
    const std::uint32_t piece = std::max(m_fixedBlocksCapacity, 1u);
    const std::uint32_t C = std::min(m_channelCount, kMaxViewChannels);
    for (std::uint32_t done = 0; done < F;) {
        const std::uint32_t n = std::min(F - done, piece);
        // The arrays hold kMaxViewChannels pointers. The constructor refuses FIR to wider
        // elements, so the limit on C drops no channel here.
        float* part[kMaxViewChannels] = {};
        for (std::uint32_t c = 0; c < C; ++c)
            part[c] = channels[c] + done;
        float* block[kMaxViewChannels] = {};
        FixedBlockAdapter::Offset a, b;
        std::uint32_t frames = 0;
        m_fixedBlocks.Begin(n, part, nullptr);
        // Next is asked until it has no block left, so a piece can lead to no ProcessBlock call at
        // all or to several.
        while (m_fixedBlocks.Next(frames, block, nullptr, a, b))
            ProcessBlock(frames, block);
        m_fixedBlocks.Finish(true);
        done += n;
    }
}

void DynamicEQ::ProcessBlock(std::uint32_t F, float** channels)
{
    ElementHost* host = GetHost();
    // The early exits clear the side-chain flag as well, so that a view does not live on into a
    // later block.
    if (!host || F == 0 || m_channelCount == 0) {
        m_externalPresent = false;
        return;
    }
    const std::uint32_t N = m_bandCount;
    const std::uint32_t C = m_channelCount;
    Scratch scratch(host);
    float** curves = nullptr;
    if (N > 0) {
        // One allocation holds N pointers of 8 bytes and behind them N curves of F floats: 8 bands
        // of 512 frames take 64 + 16384 bytes, and the 12 more leave room for alignment.
        void* block = scratch.Take(N * 8u + N * F * 4u + 12u, 8);
        if (!block) {
            m_externalPresent = false;
            // The fader still runs without the curves, so a switch under way goes on although this
            // block is not filtered.
            m_transition->Process(F, channels);
            return;
        }
        curves = static_cast<float**>(block);
        float* data = reinterpret_cast<float*>(curves + N);
        for (std::uint32_t b = 0; b < N; ++b)
            curves[b] = data + static_cast<std::size_t>(b) * F;
    }

    // Learning needs the level of every band. Otherwise a band that is off or overridden is
    // detected only when neither skip option is set.
    const auto detects = [&](const BandRecord& r) {
        return m_learningEnabled || (r.enable && !r.shapeOverridden) || (!m_skipIdleA && !m_skipIdleB);
    };
    const auto usesExternal = [&](const BandRecord& r) { return r.detectionSource == 1 && m_externalPresent; };
    const auto detectBand = [&](BandRecord& r, float* detection) {
        const float* const* input = channels;
        bool copied = false;
        if (usesExternal(r)) {
            if (m_external.ChannelCount() == C) {
                input = m_external.ChannelPointers();
            } else {
                // One channel per element channel, all the side-chain's first.
                float** table = static_cast<float**>(scratch.Take(C * 8u + C * F * 4u + 16u, 16));
                if (table) {
                    float* data = reinterpret_cast<float*>(table + C);
                    const float* first = m_external.ChannelPointers()[0];
                    // A side chain shorter than the block is filled up with zeros, so the detector
                    // reads F valid frames.
                    const std::uint32_t n = std::min<std::uint32_t>(F, m_external.frames);
                    for (std::uint32_t c = 0; c < C; ++c) {
                        table[c] = data + static_cast<std::size_t>(c) * F;
                        std::copy(first, first + n, table[c]);
                        std::fill(table[c] + n, table[c] + F, 0.0f);
                    }
                    input = table;
                    copied = true;
                }
            }
        }
        r.detectors.Process(F, input, detection, &m_pools);
        // The copy goes back at once, so bands on the side chain reuse the same memory instead of
        // adding up.
        if (copied)
            scratch.ReleaseLast();
    };

    // Where the memory for every band's detection is reserved, all bands detect first and those
    // on the main input together, so that their side-chain filters run side by side.
    const std::uint32_t stride = (F + 3u) & ~3u;
    // The stride rounds F up to a multiple of four, 509 to 512, so each band's part starts on a
    // 16-byte boundary. If this stays null, for a long block or for want of memory, the loop
    // further down detects band by band.
    float* detections = nullptr;
    if (UsesJointDetection(F))
        detections = static_cast<float*>(scratch.Take(N * stride * 4u + 16u, 16));
    if (detections) {
        LevelDetectorPair* together[SidechainLevelDetector::kMaxSeveral];
        float* levels[SidechainLevelDetector::kMaxSeveral];
        std::uint32_t count = 0;
        for (std::uint32_t b = 0; b < N; ++b) {
            BandRecord& r = m_bands[b];
            if (!detects(r))
                continue;
            // Bands on the external input have a different source and are detected one by one; the
            // rest are only gathered here.
            if (usesExternal(r)) {
                detectBand(r, detections + b * stride);
                continue;
            }
            together[count] = &r.detectors;
            levels[count++] = detections + b * stride;
        }
        LevelDetectorPair::ProcessSeveral(together, count, F, channels, levels, &m_pools);
    }

    // What the meters learn of a band once its curve is final; detection null: not detected.
    const auto reportBand = [&](std::uint32_t b, const float* detection) {
        if (detection) {
            if (m_appliedGain)
                m_appliedGain->OnAppliedGain(b, std::span<const float>(curves[b], F), &m_pools);
            if (m_detectedLevel)
                m_detectedLevel->OnDetectedLevel(b, std::span<const float>(detection, F));
        }
        if (m_effectiveFrequency)
            m_effectiveFrequency->OnEffectiveFrequency(b, m_bands[b].effectiveFrequency, F, &m_pools);
    };
    // With every band's detection kept the reports wait for the gains, and then go in band order.
    struct Report {
        bool due = false;
        const float* detection = nullptr;
    };
    Report reports[SidechainLevelDetector::kMaxSeveral];
    const auto noteBand = [&](std::uint32_t b, const float* detection) {
        // With joint detection the curve may not be computed yet, so the report is only noted. In
        // the other case the curve is final and the detection buffer is about to be released, so
        // it is sent at once.
        if (detections)
            reports[b] = {true, detection};
        else
            reportBand(b, detection);
    };
    BandGainComputer* gainComputers[SidechainLevelDetector::kMaxSeveral];
    const float* gainLevels[SidechainLevelDetector::kMaxSeveral];
    float* gainCurves[SidechainLevelDetector::kMaxSeveral];
    std::uint32_t gainCount = 0;
    for (std::uint32_t b = 0; b < N; ++b) {
        BandRecord& r = m_bands[b];
        float* curve = curves[b];
        float* detection =
            detections ? detections + b * stride : static_cast<float*>(scratch.Take(F * 4u + 16u, 16));
        // Without a detection buffer the band gets a neutral curve and no report.
        if (!detection) {
            std::fill(curve, curve + F, 1.0f);
            continue;
        }
        const bool detect = detects(r);
        if (detect) {
            if (!detections)
                detectBand(r, detection);

            if (m_learningEnabled) {
                for (std::uint32_t i = 0; i < F; ++i) {
                    const float w = detection[i];
                    // A level of 0.0001, -80 dB, or less counts as silence, so pauses do not pull
                    // the learned mean down. A window of zero length passes the flag through
                    // unchanged.
                    const float flag = w > 0.0001f ? 1.0f : 0.0f;
                    const float active = r.activity.GetLength() ? r.activity.Process(flag) : flag;
                    if (active != 0.0f) {
                        r.learningSum += w;
                        r.learningCount += 1;
                        // A threshold is sent at every 4096th active frame once 0.1 seconds of
                        // them have been counted. At 48 kHz that needs 4800 frames, so the first
                        // one comes at 8192. The sums run on, so each result covers all the
                        // learning so far.
                        if (r.learningCount % 4096u == 0 && static_cast<double>(r.learningCount) >=
                                                                0.1 * static_cast<double>(m_samplingRate)) {
                            const double mean = r.learningSum / static_cast<double>(r.learningCount);
                            const float level =
                                mean < 1e-20 ? -400.0f : static_cast<float>(20.0 * std::log10(mean));
                            // Expansion uses the upper offset and compression the lower: a mean of
                            // 0.1 is -20 dB, and an offset of -6 gives a threshold of -26 dB.
                            const float threshold =
                                level + (r.expansionMode ? m_relativeThresholdUp : m_relativeThresholdDown);
                            m_learnedThresholdSink(b, threshold);
                        }
                    }
                }
            }

            // The band was detected for learning or for the meters only, so its gain stays at one.
            if (!r.enable) {
                std::fill(curve, curve + F, 1.0f);
            } else if (r.shapeOverridden) {
                // An overridden band has a constant gain, the one set by its parameter. The square
                // root further down leaves it out, so the curve stays at full linear gain.
                std::fill(curve, curve + F, DbToLinear(r.gain));
            } else if (detections) {
                // With every band's detection kept, the gains are computed for all bands at once.
                reports[b] = {true, detection};
                gainComputers[gainCount] = &r.gainComputer;
                gainLevels[gainCount] = detection;
                gainCurves[gainCount++] = curve;
                // Leaving the pass early loses no memory, because with joint detection no block
                // was taken for this band alone.
                continue;
            } else {
                // Both buffers are needed; if either is missing the gain is neutral. They are
                // released newest first, and only those that were obtained.
                float* gains = static_cast<float*>(scratch.Take(F * 4u + 16u, 16));
                auto* ints = static_cast<std::int32_t*>(scratch.Take(F * 4u + 16u, 16));
                if (gains && ints) {
                    r.gainComputer.Process(std::span<const float>(detection, F), std::span<float>(gains, F),
                                           std::span<std::int32_t>(ints, F));
                    std::copy(gains, gains + F, curve);
                } else {
                    std::fill(curve, curve + F, 1.0f);
                }
                if (ints)
                    scratch.ReleaseLast();
                if (gains)
                    scratch.ReleaseLast();
            }
            noteBand(b, detection);
        } else {
            // FilterBandsFIR sends the curves of all bands through their delay lines, disabled
            // ones included, so in FIR mode none may be left unset.
            if (r.enable || m_currentFilterMode != 0) {
                // Not detected this block: the curve is neutral. The IIR bands that are off never read it.
                std::fill(curve, curve + F, 1.0f);
            }
            noteBand(b, nullptr);
        }
        if (!detections)
            scratch.ReleaseLast();
    }
    if (detections) {
        // One block of integers is split into F for each gain computer. If it cannot be had, the
        // bands waiting for gains become neutral, and their reports still go out below.
        auto* ints = gainCount ? static_cast<std::int32_t*>(scratch.Take(4u * F * gainCount + 16u, 16)) : nullptr;
        std::int32_t* gainScratch[SidechainLevelDetector::kMaxSeveral];
        for (std::uint32_t g = 0; g < gainCount; ++g)
            gainScratch[g] = ints + static_cast<std::size_t>(g) * F;
        if (ints)
            BandGainComputer::ProcessSeveral(gainComputers, gainCount, F, gainLevels, gainCurves, gainScratch);
        else
            for (std::uint32_t g = 0; g < gainCount; ++g)
                std::fill(gainCurves[g], gainCurves[g] + F, 1.0f);
        for (std::uint32_t b = 0; b < N; ++b)
            if (reports[b].due)
                reportBand(b, reports[b].detection);
    }
    m_externalPresent = false;

    for (std::uint32_t b = 0; b < N; ++b) {
        const BandRecord& r = m_bands[b];
        // Dynamic bands are filtered with the square root of their linear gain. It is taken after
        // the reports, so the meters see the full value: a gain of 4 is reported as 4 and filtered
        // as 2.
        if (r.enable && !r.shapeOverridden)
            for (std::uint32_t i = 0; i < F; ++i)
                curves[b][i] = std::sqrt(curves[b][i]);
    }

    // With every band off the IIR path leaves the audio as it is: skip its copies.
    const bool anyEnabled = std::any_of(m_bands.begin(), m_bands.begin() + N, [](const BandRecord& r) { return r.enable; });
    // FIR runs even with every band off, which keeps the gain delays and the convolver's history
    // moving.
    if (m_currentFilterMode == 0 && anyEnabled)
        FilterBandsIIR(F, channels, curves);
    else if (m_currentFilterMode == 1)
        FilterBandsFIR(F, channels, curves);

    // The fader works on the filtered audio, so it covers the change of sound when shapes or mode
    // are switched.
    m_transition->Process(F, channels);
}

void DynamicEQ::FilterBandsIIR(std::uint32_t F, float** channels, float* const* curves)
{
    const std::uint32_t C = m_channelCount;
    // One channel is already in interleaved order and is filtered where it lies, without the copy.
    if (C == 1) {
        FilterInterleaved(F, channels[0], curves);
        return;
    }
    Scratch scratch(GetHost());
    float* audio = static_cast<float*>(scratch.Take(4u * C * F + 16u, 16));
    // Without the buffer the block passes unfiltered.
    if (!audio)
        return;
    // Sample i of channel c goes to i * C + c: in stereo, frame 3 of the second channel lands at
    // 7.
    for (std::uint32_t i = 0; i < F; ++i)
        for (std::uint32_t c = 0; c < C; ++c)
            audio[static_cast<std::size_t>(i) * C + c] = channels[c][i];
    FilterInterleaved(F, audio, curves);
    for (std::uint32_t i = 0; i < F; ++i)
        for (std::uint32_t c = 0; c < C; ++c)
            channels[c][i] = audio[static_cast<std::size_t>(i) * C + c];
}

void DynamicEQ::FilterBandsFIR(std::uint32_t F, float** channels, float* const* curves)
{
    // Only whole convolver blocks; the fixed-block stage guarantees them.
    if (!m_firEngine || !m_firDesigner || F != m_firEngine->GetBlockLength())
        return;
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        BandRecord& r = m_bands[b];
        const auto length = static_cast<std::uint32_t>(r.gainDelay.size());
        if (length == 0)
            continue;
        float* curve = curves[b];
        std::uint32_t at = r.gainDelayPosition;
        for (std::uint32_t i = 0; i < F; ++i) {
            // The swap turns the buffer into a delay of its own length: the curve receives the
            // gain stored that many frames ago and leaves its new one in the slot. With 2047
            // entries the gain of frame 0 comes out at frame 2047. The position is kept between
            // blocks.
            std::swap(curve[i], r.gainDelay[at]);
            if (++at == length)
                at = 0;
        }
        r.gainDelayPosition = at;
    }
    ProcessBandsFIR(channels, std::span<const BandRecord>(m_bands), BandCurves{curves, F}, *m_firEngine,
                    *m_firDesigner, m_frequencyGrid.data(), m_pools, *m_firDesign);
}

// Bands work in series on the same audio, each on the output of those before it. Runs of suitable
// bands are collected and filtered together, and band order is kept by flushing a run before a
// band that cannot join it.
void DynamicEQ::FilterInterleaved(std::uint32_t F, float* audio, float* const* curves)
{
    Scratch scratch(GetHost());
    float* q = F ? static_cast<float*>(scratch.Take(4u * F + 4u, 4)) : nullptr;
    // The band's Q of frames [from, from + n) into out, its smoother moving on.
    const auto smoothQ = [](BandRecord& r, std::uint32_t n, float* out) {
        auto& s = r.qSmoother;
        // In locals: the stores to out could otherwise alias the smoother.
        float current = s.current;
        const float target = s.target;
        // A settled smoother yields a constant, so the loop per frame is skipped.
        if (current == target) {
            std::fill(out, out + n, current);
            return;
        }
        for (std::uint32_t j = 0; j < n; ++j) {
            if (current != target) {
                const float p = current;
                float next = (target - p) * s.coefficient + p;
                if (next < 1e-18f)
                    next = 0.0f;
                // When the step is too small to change the float, the value is set to the target.
                // Otherwise it could stop just short for good and the quick path above would not
                // be taken again.
                current = next == p ? target : next;
            }
            out[j] = current;
        }
        s.current = current;
    };
    // Consecutive stereo bands of one-section shapes filter together, a piece of frames at a time.
    constexpr std::uint32_t kRunMax = 32;
    std::uint32_t run[kRunMax];
    SvfState* runStates[kRunMax];
    const SvfMix* runMixes[kRunMax];
    SvfSection runSections[kRunMax];
    double runTuning[kRunMax];
    std::uint32_t runCount = 0;
    const auto flushRun = [&] {
        // The outer loop goes over pieces of frames and the inner one over the run's bands, so the
        // mixes need room for one piece only. Each smoother moves on by n frames per piece and by
        // F in total; the last piece may be shorter.
        for (std::uint32_t from = 0; from < F; from += kSvfPiece) {
            const std::uint32_t n = std::min(kSvfPiece, F - from);
            float pieceQ[kSvfPiece];
            for (std::uint32_t k = 0; k < runCount; ++k) {
                BandRecord& r = m_bands[run[k]];
                SvfMix* mixes = m_svfMixes.data() + static_cast<std::size_t>(k) * kSvfPiece;
                smoothQ(r, n, pieceQ);
                const float* gain = curves[run[k]] + from;
                r.filter.MapShapeParameter(pieceQ, gain, n);
                FillSvfMixes(runSections[k], n, runTuning[k], pieceQ, gain, mixes);
                runMixes[k] = mixes;
            }
            // The factor 2 is the stereo frame size, as only two-channel elements collect runs.
            ProcessSvfRun(n, audio + 2 * static_cast<std::size_t>(from), runStates, runMixes, runCount);
        }
        runCount = 0;
    };
    for (std::uint32_t b = 0; b < m_bandCount; ++b) {
        BandRecord& r = m_bands[b];
        if (!r.enable)
            continue;
        // From the first dynamic filtering on, changes of Q glide instead of jumping.
        if (!r.filter.isStatic)
            r.qSmoother.snap = false;
        // The count is tested before GetSvfSection writes at that index, which keeps the arrays in
        // bounds. When 32 bands are waiting, the next one is not asked: the run is flushed and
        // that band is filtered on its own.
        if (m_channelCount == 2 && runCount < kRunMax &&
            r.filter.GetSvfSection(r.effectiveFrequency, runSections[runCount], runStates[runCount],
                                   runTuning[runCount])) {
            run[runCount++] = b;
            continue;
        }
        // The collected bands come earlier in the series, so they have to be filtered before this
        // one.
        if (runCount > 0)
            flushRun();
        if (!r.filter.isStatic) {
            // A dynamic band cannot run without its Q values and is left out for this block; a
            // static one uses its loaded coefficients.
            if (!q)
                continue;
            smoothQ(r, F, q);
            r.filter.MapShapeParameter(q, curves[b], F);
        }
        r.filter.Process(F, audio, audio, r.effectiveFrequency, q, curves[b]);
    }
    // A run that reaches the last band has no later band to flush it.
    if (runCount > 0)
        flushRun();
}

} // namespace DSP::Shared::DynamicEQ
