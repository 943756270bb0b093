/*
 * Builds one controller per equalizer band from the element's parameters, found by name through
 * the base class. Both constructors go through BuildBands: one follows the element's own band
 * count, the other a given count and an optional name prefix.
 */
#include "dsp/eq/EqualizerControllerSet.h"

#include "dsp/eq/EqualizerIIR.h"

namespace Controller::Equalizer {

using XqCore::Private::String;

ControllerSet::ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element)
    : ElementDispatcherControllerSet(element)
{
    BuildBands(element, element->GetNumBands(), true, String());
}

ControllerSet::ControllerSet(DSP::Shared::EqualizerIIR::EqualizerIIR* element, std::uint32_t bandCount,
                             bool auxiliary)
    : ElementDispatcherControllerSet(element)
{
    BuildBands(element, bandCount, false, auxiliary ? String("Aux: ") : String());
}

ControllerSet::~ControllerSet()
{
    // Band controllers hold the cached controllers of the base; they go first.
    m_bands.clear();
}

void ControllerSet::BuildBands(DSP::Shared::EqualizerIIR::EqualizerIIR* element, std::uint32_t bandCount,
                               bool useElementCount, const String& prefix)
{
    m_bands.reserve(bandCount);
    for (std::uint32_t b = 0; useElementCount ? b < element->GetNumBands() : b < bandCount; ++b) {
        auto name = [&](const char* pattern) {
            // The prefix is filled in first; the pattern then brings its own marker for the band
            // number, which counts from 1. Auxiliary band 0 thus asks for "Aux: Band 1 Enable".
            return String("%1%2").Arg(prefix).Arg(String(pattern)).Arg(b + 1);
        };
        BoolParam* onOff = GetBoolParam(name("Band %1 Enable"));
        EnumParam* shape = GetEnumParam(name("Band %1 Shape"));
        FloatParam* q = GetFloatParam(name("Band %1 Q"));
        FloatParam* gain = GetFloatParam(name("Band %1 Gain"));
        FloatParam* frequency = GetFloatParam(name("Band %1 Frequency"));
        // The first band that lacks one of its five parameters ends the list, so a position in
        // m_bands equals the band number and GetNumBands can be below the requested count.
        if (!onOff || !shape || !q || !gain || !frequency)
            break;
        m_bands.push_back(std::make_shared<BandController>(frequency, gain, q, shape, onOff));
    }
}

BandController* ControllerSet::GetBandController(std::uint32_t band) const
{
    return band < m_bands.size() ? m_bands[band].get() : nullptr;
}

} // namespace Controller::Equalizer
