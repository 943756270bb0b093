/*
 * Builds both commands the same way: the change is sanitised, its parameters are marked in flight,
 * and the element computes the designs along with the keys they were made from. Execute hands
 * these to the element once and then clears the marks; the destructor clears them only if Execute
 * never ran and the element still lives.
 */
#include "dsp/eq/EqualizerIIRCommands.h"

#include "dsp/eq/EqualizerIIR.h"

namespace DSP::Shared::EqualizerIIR {

SetGlobalParamsCommand::SetGlobalParamsCommand(EqualizerIIR* element, const GlobalParams& change)
    : m_element(element), m_elementAlive(element->GetLifetimeToken()),
      m_change(element->SanitiseGlobalChange(change))
{
    m_element->MarkGlobalChangeInFlight(m_change);
    m_designs = m_element->PrepareGlobalChange(m_change);
    const std::uint32_t n = static_cast<std::uint32_t>(m_designs.size());
    m_inputs.reserve(n);
    for (std::uint32_t b = 0; b < n; ++b)
        m_inputs.push_back(m_element->GetBandDesignKey(UIThread, b));
    // The keys must be complete before their addresses are taken: growing m_inputs later would
    // leave the pointers in m_prepared dangling. For the same reason m_designs stays unchanged
    // until Execute.
    m_prepared.reserve(n);
    for (std::uint32_t b = 0; b < n; ++b)
        m_prepared.push_back(PreparedDesign{m_designs[b].empty() ? nullptr : m_designs[b].data(),
                                            static_cast<std::uint32_t>(m_designs[b].size()), &m_inputs[b]});
}

SetGlobalParamsCommand::~SetGlobalParamsCommand()
{
    // A command dropped before it ran still gives its marks back, unless the element is gone.
    if (!m_executed && !m_elementAlive.expired())
        m_element->ClearGlobalChangeInFlight(m_change);
}

bool SetGlobalParamsCommand::Execute()
{
    if (m_executed)
        return false;
    m_executed = true;
    // Even without designs the values are stored; the element then designs every band itself.
    m_element->ApplyGlobalChange(m_change, m_prepared);
    m_element->ClearGlobalChangeInFlight(m_change);
    return false;
}

SetBandParamsCommand::SetBandParamsCommand(EqualizerIIR* element, std::uint32_t band,
                                           const BandParams& change)
    : m_element(element), m_elementAlive(element->GetLifetimeToken()), m_band(band),
      m_change(element->SanitiseBandChange(band, change))
{
    m_element->MarkBandChangeInFlight(m_band, m_change);
    m_design = m_element->PrepareBandChange(m_band, m_change);
    // Read after PrepareBandChange has set the UI-side copies; taken earlier, the key would
    // describe the old values and not match the design.
    m_inputs = m_element->GetBandDesignKey(UIThread, m_band);
}

SetBandParamsCommand::~SetBandParamsCommand()
{
    if (!m_executed && !m_elementAlive.expired())
        m_element->ClearBandChangeInFlight(m_band, m_change);
}

bool SetBandParamsCommand::Execute()
{
    if (m_executed)
        return false;
    // Set first, so that neither a second Execute nor the destructor clears the marks again.
    m_executed = true;
    m_element->ApplyBandChange(m_band, m_change,
                               PreparedDesign{m_design.empty() ? nullptr : m_design.data(),
                                              static_cast<std::uint32_t>(m_design.size()), &m_inputs});
    m_element->ClearBandChangeInFlight(m_band, m_change);
    return false;
}

} // namespace DSP::Shared::EqualizerIIR
