#pragma once

#include "controller/ValueRange.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/eq/DynamicEQ.h"
#include "dsp/eq/EqualizerIIR.h"
#include "dsp/eq/HybridEQShapes.h"
#include "dsp/eq/MultibandParamMapper.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace DSP {
class IIRDesign;
}

namespace DSP::Shared::DynamicEQ {
class MeterDelegates;
}

namespace DSP::Shared::HybridDynamicEQ {

// The EQ module's equalizer: one uniform set of bands (18 shapes) routed each to exactly one of
// two children run in series on the same buffers: the dynamic equalizer (every non-pass shape;
// a static band is a shape-overridden band designed by the IIR designer) and the static IIR
// equalizer (pass shapes). Hybrid parameters forward to both children; the dynamic child's meter
// streams are offered as the hybrid's own.
// Threads: construction and destruction on the UI thread while not processed (allocate);
// handlers, ProcessInPlaceInternal and ResetInternal on the audio thread under the processing
// lock (no allocation, no lock).
class HybridDynamicEQ : public ElementDispatcher, public MultibandParamMapper {
public:
    enum ParamKind : std::uint32_t {
        kBypass = 0,
        kEnableLearning = 1,
        kRelativeThresholdUp = 2,
        kRelativeThresholdDown = 3,
        kFrequency = 4,
        kGain = 5,
        kQ = 6,
        kThreshold = 7,
        kDynamicsMode = 8,
        kShape = 9,
        kIsStatic = 10,
        kEnable = 11,
        kLinkThreshold = 12,
        kLevelMode = 13,
        kDetectionSource = 14,
        kDetectionBand = 15,
        kSaturationEnable = 16,
        kSaturationAmount = 17,
        kSaturationAsymmetry = 18,
    };
    static constexpr std::uint32_t kNumGlobalParams = 4;
    static constexpr std::uint32_t kNumParamsPerBand = 16;

    struct Options {
        std::uint32_t numBands = 8;
        value_range<float> frequencyRange{20.0f, 20000.0f};
        value_range<float> defaultQRange{0.2f, 12.0f};
        std::vector<value_range<float>> qRanges;
        value_range<float> gainRange{-30.0f, 15.0f};
        std::function<void(std::uint32_t, float)> learnedThresholdSink;
        bool skipIdleDetection = true;
        bool aux = false;
    };

    struct HybridBand {
        bool enable = false;
        bool isStatic = false;
        float gain = 0.0f;
        float frequency = 0.0f;
        float q = 0.0f;
        float threshold = 0.0f;
        unsigned int shape = 0;
        unsigned int dynamicsMode = 0;
        bool saturationEnable = false;
        float saturationAmount = 0.0f;
        float saturationAsymmetry = 0.0f;
    };

    HybridDynamicEQ(ElementHost* host, float samplingRate, ChannelConfig config, Options options);
    ~HybridDynamicEQ() override;

    const MeterResultProviderMap& GetMeterResultProviders() const override;

    void SetAppliedGainDelegate(DSP::Shared::DynamicEQ::AppliedGainDelegate* delegate);
    void SetDetectedLevelDelegate(DSP::Shared::DynamicEQ::DetectedLevelDelegate* delegate);
    void SetEffectiveFrequencyDelegate(DSP::Shared::DynamicEQ::EffectiveFrequencyDelegate* delegate);
    void SetAutoTimeProvider(std::weak_ptr<DSP::Shared::DynamicEQ::DynamicEQ::AutoTimeProvider> provider);
    void SetExternalDetectionInput(const MultichannelBufferView<float>& view);
    DSP::Shared::DynamicEQ::MeterDelegates* GetMeterDelegates() { return m_meterDelegates.get(); }

    DSP::Shared::DynamicEQ::DynamicEQ& GetDynamicEQ() { return *m_dynamicEQ; }
    DSP::Shared::EqualizerIIR::EqualizerIIR& GetStaticEQ() { return *m_staticEQ; }
    const HybridBand& GetBand(std::uint32_t band) const { return m_bands[band]; }
    value_range<float> GetQRange(std::uint32_t band) const { return m_qRanges[band]; }
    XqCore::Private::String GetMeterPrefix() const { return m_meterPrefix; }

protected:
    std::uint32_t GetLatencyInternal(ElementThreadID thread) const override;
    std::uint32_t GetMaxLatencyInternal() const override;
    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t numFrames, float** channels) override;

private:
    void RegisterParameters();
    void RouteBand(std::uint32_t band);
    void SetChildBand(ElementDispatcher& child, std::uint32_t index, bool value);

    std::unique_ptr<DSP::IIRDesign> m_iirDesign;
    HybridEQShapeDelegate m_shapeDelegate;
    std::unique_ptr<DSP::Shared::DynamicEQ::DynamicEQ> m_dynamicEQ;
    std::unique_ptr<DSP::Shared::EqualizerIIR::EqualizerIIR> m_staticEQ;
    std::unique_ptr<DSP::Shared::DynamicEQ::MeterDelegates> m_meterDelegates;
    bool m_bypass = false;
    value_range<float> m_gainRange;
    value_range<float> m_frequencyRange;
    std::vector<value_range<float>> m_qRanges;
    std::uint32_t m_numBands;
    std::vector<HybridBand> m_bands;
    XqCore::Private::String m_meterPrefix;
};

} // namespace DSP::Shared::HybridDynamicEQ
