#pragma once

#include "XqBase/common/String.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/element/ElementParamRegistrationData.h"
#include "dsp/eq/BandShape.h"
#include "dsp/eq/EQElementShape.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace DSP::Meter {
class EQStreamPublisher;
}
namespace DSP::Shared::HybridDynamicEQ {
class HybridDynamicEQ;
}

// "EQ": the built-in eight-band static or dynamic equalizer. A front over one hybrid dynamic EQ
// engine (its child element) under a stable set of 73 parameters ("Bypass", then nine per band,
// "Band <b> <kind>" with b from 0), every change forwarded to the engine; after each block the
// equalized signal is published as "SmoothNDimAudioDataStream".
// - construction, destruction, GetMeterResultDelegates: the thread that builds the DSP set.
// - ProcessInPlaceInternal, ResetInternal: processing thread under the processing lock; no
//   allocation for blocks up to the host's maximum block size.
// - the Shape handlers: where the dispatcher runs processing-side handlers (under the lock); no
//   allocation.
// - the static vocabulary: any thread.
namespace PlumblineDSP {

class EQElement : public DSP::ElementDispatcher {
public:
    using Engine = DSP::Shared::HybridDynamicEQ::HybridDynamicEQ;
    using DelegateMap = DSP::MeterResultProviderMap;

    static constexpr std::uint32_t kNumBands = 8;
    static constexpr std::uint32_t kNumParams = 1 + kNumBands * kEQBandParamKindCount;
    static constexpr std::uint32_t kBypassIndex = 0;

    EQElement(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
              XqCore::Private::String name = "EQ");
    ~EQElement() override;

    // The engine's providers and this element's own stream (an engine entry wins a name).
    const DelegateMap& GetMeterResultProviders() const override;
    const DelegateMap& GetMeterResultDelegates() const { return GetMeterResultProviders(); }
    Engine& GetEngine();
    // The engine as the dispatcher the forwarded parameters bind to.
    DSP::ElementDispatcher* GetEngineDispatcher();
    DSP::Meter::EQStreamPublisher& GetStreamPublisher();

    // Vocabulary
    static std::vector<BandShape> GetSupportedBandShapes();
    // Bell for anything outside 1..17.
    static BandShape ShapeToBandShape(std::uint32_t shape);
    // The element's shape value of a band shape; none for the shapes the element lacks.
    static std::optional<std::uint32_t> BandShapeToShape(BandShape shape);
    // The engine's shape value; none outside 0..17.
    static std::optional<std::uint32_t> ShapeToEngineShape(std::uint32_t shape);
    // "Band <band> <kind name>"; a kind above 8 leaves the name empty.
    static XqCore::Private::String MakeParamID(std::uint32_t kind, std::uint32_t band);
    static std::uint32_t ParamIndex(std::uint32_t kind, std::uint32_t band) { return kind + 9 * band + 1; }
    // Default band frequencies in Hz.
    static float DefaultFrequency(std::uint32_t band);

    // The class's parameter table, built once per process; a copy.
    static DSP::ElementParamRegistrationData::ParamRegistrations<EQElement> getParamRegistrationData();

    struct EQEngine;

protected:
    std::uint32_t GetLatencyInternal(DSP::ElementThreadID thread) const override;
    std::uint32_t GetMaxLatencyInternal() const override;
    void ResetInternal() override;
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;

private:
    static DSP::ElementParamRegistrationData::ParamRegistrations<EQElement> BuildParamTable();
    void OnShapeChanged(std::uint32_t band, unsigned int shape);

    std::unique_ptr<EQEngine> m_engine;
};

} // namespace PlumblineDSP
