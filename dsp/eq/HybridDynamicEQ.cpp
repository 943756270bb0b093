/*
 * Runs one set of equalizer bands on two child equalizers in series and decides for each band
 * which of them is switched on. The constructor builds both children, then registers parameters
 * whose values are stored in m_bands and passed on, so both children hold a band's frequency, gain
 * and Q whichever one is active. A change of shape or enable goes through RouteBand, which reads
 * m_bands and sets the two enable flags. Audio passes through the dynamic child first and the
 * static child second, and the reported latency is the sum of both.
 */
#include "dsp/eq/HybridDynamicEQ.h"

#include "dsp/eq/DynamicEQMeterDelegates.h"
#include "dsp/eq/detail/EqualizerParamSupport.h"
#include "dsp/filters/IIRDesign.h"

namespace DSP::Shared::HybridDynamicEQ {
namespace {

using EqualizerDetail::BandName;
using XqCore::Private::String;
namespace Dyn = DSP::Shared::DynamicEQ;
namespace Iir = DSP::Shared::EqualizerIIR;

// Indexed by the value of kDynamicsMode. The handler in RegisterParameters treats 1 as expansion,
// so the order must stay.
constexpr const char* kDynamicsModeNames[] = {"Compression", "Expansion"};

} // namespace

// m_iirDesign must stay declared before m_shapeDelegate in the class, because members are built in
// declaration order and the delegate takes its raw pointer. m_bands gets its full size here,
// before the parameters are given pointers into its elements.
HybridDynamicEQ::HybridDynamicEQ(ElementHost* host, float samplingRate, ChannelConfig config, Options options)
    : ElementDispatcher(host, String("Hybrid Dynamic EQ"), samplingRate, config, ElementImpl::Options{}),
      MultibandParamMapper(options.numBands, kNumGlobalParams, kNumParamsPerBand),
      m_iirDesign(std::make_unique<DSP::IIRDesign>(samplingRate)),
      m_shapeDelegate(samplingRate, m_iirDesign.get()), m_gainRange(options.gainRange),
      m_frequencyRange(options.frequencyRange), m_numBands(options.numBands), m_bands(options.numBands)
{
    // A list of ranges counts only when it has one entry per band: with 8 bands and 3 ranges, all
    // 3 are dropped and the default is used throughout.
    if (options.qRanges.size() == m_numBands)
        m_qRanges = options.qRanges;
    else
        m_qRanges.assign(m_numBands, options.defaultQRange);

    Dyn::DynamicEQ::Options dynamicOptions;
    dynamicOptions.detectorFlag = false;
    dynamicOptions.skipIdleDetectionA = false;
    // The child gets a pointer to a member of this object. m_shapeDelegate is declared before
    // m_dynamicEQ, so it is destroyed after it.
    dynamicOptions.shapeDelegate = &m_shapeDelegate;
    dynamicOptions.skipIdleDetectionB = options.skipIdleDetection;
    dynamicOptions.frequencyRange = options.frequencyRange;
    dynamicOptions.gainRange = options.gainRange;
    dynamicOptions.learnedThresholdSink = std::move(options.learnedThresholdSink);
    // Copied, not moved: the static child's configuration and the Q parameters read m_qRanges
    // again later.
    dynamicOptions.qRanges = m_qRanges;
    dynamicOptions.firAvailable = false;
    m_dynamicEQ =
        std::make_unique<Dyn::DynamicEQ>(host, samplingRate, config, m_numBands, std::move(dynamicOptions));

    Iir::EqualizerConfig iirConfig;
    iirConfig.bandCount = m_numBands;
    iirConfig.perBandQRanges = m_qRanges;
    iirConfig.gainRange = options.gainRange;
    iirConfig.frequencyRange = options.frequencyRange;
    m_staticEQ = std::make_unique<Iir::EqualizerIIR>(host, samplingRate, config, nullptr, iirConfig);

    AddChild(m_dynamicEQ.get());
    AddChild(m_staticEQ.get());

    // The prefix has to be set before the meter delegates are built with it.
    m_meterPrefix = String(options.aux ? "Aux: Dynamic EQ" : "Dynamic EQ");
    m_meterDelegates = std::make_unique<Dyn::MeterDelegates>(*m_dynamicEQ, m_meterPrefix);
    m_dynamicEQ->SetDetectedLevelDelegate(m_meterDelegates.get());
    m_dynamicEQ->SetAppliedGainDelegate(m_meterDelegates.get());
    m_dynamicEQ->SetEffectiveFrequencyDelegate(m_meterDelegates.get());
    if (host)
        host->ReserveProcessingMemory(GetTotalMemoryRequirement());

    // No parameter registered below is bound to this child's bypass, so it is cleared once here;
    // the hybrid's own m_bypass is handled in ProcessInPlaceInternal.
    if (m_staticEQ->GetNumParams() > 2)
        (void)m_staticEQ->SetParamValueOnThread<bool>(DSPThread, Iir::EqualizerIIR::kBypass, false);

    // Both children must exist by now, since registration dereferences them and asks for their
    // parameter indices.
    RegisterParameters();
    FinishParamRegistration();
}

// m_meterDelegates was built on a reference to the dynamic child, so it is released before that
// child. The shape delegate and the IIR designer are plain members and are destroyed after this
// body, when the child pointing at them is gone.
HybridDynamicEQ::~HybridDynamicEQ()
{
    m_bands.clear();
    m_meterDelegates.reset();
    m_staticEQ.reset();
    m_dynamicEQ.reset();
}

void HybridDynamicEQ::RegisterParameters()
{
    Dyn::DynamicEQ& dyn = *m_dynamicEQ;
    Iir::EqualizerIIR& iir = *m_staticEQ;
    auto dynIndex = [&](std::uint32_t kind, std::uint32_t b) { return dyn.GetParamIndex(kind, b); };
    auto iirIndex = [&](std::uint32_t kind, std::uint32_t b) { return iir.GetParamIndex(kind, b); };

    AddParam<bool>(kBypass, String("Bypass"), false, &m_bypass);
    // Forwarded parameters have no field in this class. The dynamic child's parameter is addressed
    // by name, so the last string has to match the name used there.
    registerForwardedParam(kEnableLearning, String("Enable Learning"), &dyn, String("Enable Learning"));
    registerForwardedParam(kRelativeThresholdUp, String("Relative Threshold Up"), &dyn,
                           String("Relative Threshold Up"));
    registerForwardedParam(kRelativeThresholdDown, String("Relative Threshold Down"), &dyn,
                           String("Relative Threshold Down"));

    // AddParam receives addresses inside m_bands, so the vector must not be resized once this loop
    // has run.
    for (std::uint32_t b = 0; b < m_numBands; ++b) {
        HybridBand& band = m_bands[b];
        auto index = [&](std::uint32_t kind) { return GetParamIndex(kind, b); };
        // Bound to both children, so a band that moves to the other child after a shape change
        // finds the current value there. Gain, Q and the saturation settings follow the same
        // scheme.
        AddParam<float>(index(kFrequency), BandName("Band %1 Frequency", b), m_frequencyRange, 1000.0f,
                        &band.frequency)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kFrequency, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kFrequency, b))
            .SetTypeCode(16);
        AddParam<float>(index(kGain), BandName("Band %1 Gain", b), m_gainRange, 0.0f, &band.gain)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kGain, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kGain, b));
        AddParam<float>(index(kQ), BandName("Band %1 Q", b), m_qRanges[b], 2.0f, &band.q)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kQ, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kQ, b));
        AddParam<float>(index(kThreshold), BandName("Band %1 Threshold", b),
                        value_range<float>{-130.0f, 0.0f}, 0.0f, &band.threshold)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kThreshold, b));
        XqCore::Private::checked_value<bool> linkDefault(false);
        registerForwardedParam(index(kLinkThreshold), BandName("Band %1 Link Threshold", b), &dyn,
                               BandName("Band %1 Link Threshold", b), linkDefault);
        registerForwardedParam(index(kLevelMode), BandName("Band %1 Level Mode", b), &dyn,
                               BandName("Band %1 Level Mode", b));
        registerForwardedParam(index(kDetectionSource), BandName("Band %1 Detection Source", b), &dyn,
                               BandName("Band %1 Detection Source", b));
        registerForwardedParam(index(kDetectionBand), BandName("Band %1 Detection Band", b), &dyn,
                               BandName("Band %1 Detection Band", b));
        // The handler turns the number into the child's flag: 0 gives false, 1 gives true. It
        // captures b by value because it can run after the loop has ended.
        AddParam<unsigned int>(
            index(kDynamicsMode), BandName("Band %1 Dynamics Mode (Compression/Expansion)", b),
            value_range<unsigned int>{0u, 1u}, 0u, kDynamicsModeNames, &band.dynamicsMode,
            [this, b](unsigned int v) {
                SetChildBand(*m_dynamicEQ, m_dynamicEQ->GetParamIndex(Dyn::DynamicEQ::kExpansionMode, b),
                             v == 1);
            });
        // Each child receives its own translation: shape 2 reaches the dynamic child as 6 and the
        // static child as 7. The 7 is a filler for a shape the static child does not handle, and
        // RouteBand keeps the band disabled there.
        AddParam<unsigned int>(index(kShape), BandName("Band %1 Shape", b),
                               value_range<unsigned int>{0u, kNumHybridShapes - 1}, 0u, kHybridShapeNames,
                               &band.shape, [this, b](unsigned int) { RouteBand(b); })
            .BindWithTranslation(&dyn, dynIndex(Dyn::DynamicEQ::kShape, b),
                                 [](unsigned int s) { return ToDynamicShape(s); })
            .BindWithTranslation(&iir, iirIndex(Iir::EqualizerIIR::kShape, b),
                                 [](unsigned int s) { return ToStaticShape(s); });
        // True sends detection mode 3 and turns the shape override on, so the band is designed
        // through m_shapeDelegate; false sends mode 2 and turns the override off.
        AddParam<bool>(index(kIsStatic), BandName("Band %1 is static (dynamics off)", b), true,
                       &band.isStatic)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kDetectionMode, b), [](bool v) { return v ? 3u : 2u; })
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kShapeOverridden, b));
        AddParam<bool>(index(kEnable), BandName("Band %1 Enable", b), true, &band.enable,
                       [this, b](bool) { RouteBand(b); });
        AddParam<bool>(index(kSaturationEnable), BandName("Band %1 Saturation Enable", b), false,
                       &band.saturationEnable)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kSaturationEnable, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kSaturationEnable, b));
        AddParam<float>(index(kSaturationAmount), BandName("Band %1 Saturation Amount", b),
                        value_range<float>{0.0f, 1000.0f}, 0.0f, &band.saturationAmount)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kSaturationAmount, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kSaturationAmount, b));
        AddParam<float>(index(kSaturationAsymmetry), BandName("Band %1 Saturation Asymmetry", b),
                        value_range<float>{0.0f, 1.0f}, 0.0f, &band.saturationAsymmetry)
            .Bind(&dyn, dynIndex(Dyn::DynamicEQ::kSaturationAsymmetry, b))
            .Bind(&iir, iirIndex(Iir::EqualizerIIR::kSaturationAsymmetry, b));
    }
}

// An index at or past the child's parameter count is ignored, and the result of the write is
// discarded.
void HybridDynamicEQ::SetChildBand(ElementDispatcher& child, std::uint32_t index, bool value)
{
    if (index < child.GetNumParams())
        (void)child.SetParamValueOnThread<bool>(DSPThread, index, value);
}

// Enables the band in at most one child. With enable true, shape 4 gives dynamic off and static
// on, and shape 10 the reverse; with enable false both are off. The values come from m_bands, not
// from the handler's argument, so the stored fields must be up to date before this is called.
void HybridDynamicEQ::RouteBand(std::uint32_t b)
{
    const HybridBand& band = m_bands[b];
    const bool pass = IsPassShape(band.shape);
    SetChildBand(*m_dynamicEQ, m_dynamicEQ->GetParamIndex(Dyn::DynamicEQ::kEnable, b), band.enable && !pass);
    SetChildBand(*m_staticEQ, m_staticEQ->GetParamIndex(Iir::EqualizerIIR::kEnable, b), band.enable && pass);
    if (ElementHost* host = GetHost())
        host->MarkStateChanged();
}

const MeterResultProviderMap& HybridDynamicEQ::GetMeterResultProviders() const
{
    return m_dynamicEQ->GetMeterResultProviders();
}

// Uses the same setter through which the constructor installed m_meterDelegates.
void HybridDynamicEQ::SetAppliedGainDelegate(Dyn::AppliedGainDelegate* delegate)
{
    m_dynamicEQ->SetAppliedGainDelegate(delegate);
}
void HybridDynamicEQ::SetDetectedLevelDelegate(Dyn::DetectedLevelDelegate* delegate)
{
    m_dynamicEQ->SetDetectedLevelDelegate(delegate);
}
void HybridDynamicEQ::SetEffectiveFrequencyDelegate(Dyn::EffectiveFrequencyDelegate* delegate)
{
    m_dynamicEQ->SetEffectiveFrequencyDelegate(delegate);
}
void HybridDynamicEQ::SetAutoTimeProvider(std::weak_ptr<Dyn::DynamicEQ::AutoTimeProvider> provider)
{
    m_dynamicEQ->SetAutoTimeProvider(std::move(provider));
}
// Goes to the dynamic child alone; the static child gets no detection signal.
void HybridDynamicEQ::SetExternalDetectionInput(const MultichannelBufferView<float>& view)
{
    m_dynamicEQ->SetExternalDetectionInput(view);
}

// The children run one after the other, so their delays add: 64 and 32 samples would give 96.
std::uint32_t HybridDynamicEQ::GetLatencyInternal(ElementThreadID thread) const
{
    return m_staticEQ->GetLatency(thread) + m_dynamicEQ->GetLatency(thread);
}

std::uint32_t HybridDynamicEQ::GetMaxLatencyInternal() const
{
    return m_staticEQ->GetMaxLatency() + m_dynamicEQ->GetMaxLatency();
}

void HybridDynamicEQ::ResetInternal()
{
    m_dynamicEQ->Reset();
    m_staticEQ->Reset();
}

// On bypass neither child is called and the buffers stay as they came in. Otherwise the static
// child works on the dynamic child's output, so the pass filters do not change the signal the
// dynamic child finds in these buffers.
void HybridDynamicEQ::ProcessInPlaceInternal(std::uint32_t numFrames, float** channels)
{
    if (m_bypass)
        return;
    m_dynamicEQ->ProcessInPlace(numFrames, channels);
    m_staticEQ->ProcessInPlace(numFrames, channels);
}

} // namespace DSP::Shared::HybridDynamicEQ
