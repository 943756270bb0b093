#pragma once

#include "dsp/element/ElementDispatcherControllerSet.h"
#include "dsp/eq/BandController.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace DSP::Shared::EqualizerIIR {
class EqualizerIIR;
}

namespace Controller::Equalizer {

// The IIR equalizer's controller set: the element's parameter controllers by name plus one band
// controller per band. Made once by the element on the first request; UI thread only.
class ControllerSet : public ElementDispatcherControllerSet {
public:
    explicit ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element);
    // With the auxiliary flag the element parameters are looked up as "Aux: Band %1 ...".
    ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element, std::uint32_t bandCount, bool auxiliary);
    ~ControllerSet() override;

    std::uint32_t GetNumBands() const { return static_cast<std::uint32_t>(m_bands.size()); }
    // Null for an index at or above the band count.
    BandController* GetBandController(std::uint32_t band) const;

private:
    void BuildBands(DSP::Shared::EqualizerIIR::EqualizerIIR* element, std::uint32_t bandCount,
                    bool useElementCount, const XqCore::Private::String& prefix);

    std::vector<std::shared_ptr<BandController>> m_bands;
};

} // namespace Controller::Equalizer
