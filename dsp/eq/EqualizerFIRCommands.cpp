/*
 * Moves FIR equalizer changes between the UI thread and the processing side, with the costly
 * design work done in constructors and only handover done in Execute. The parameter commands open
 * an in-flight mark in the constructor and close it exactly once, in Execute or, if that never
 * ran, in the destructor; m_executed decides which. Returning false ends a command after one run,
 * while the spectrum courier returns true to stay for further data.
 */
#include "dsp/eq/EqualizerFIRCommands.h"

#include <utility>

namespace DSP::Shared::EqualizerFIR {

// Sanitising happens in the initialiser list, so Begin, Prepare, Apply and End below work from the
// same m_update and never see the caller's raw values.
SetGlobalParamsCommand::SetGlobalParamsCommand(EqualizerFIR* element, const GlobalParamUpdate& update)
    : m_element(element), m_elementAlive(element->GetLifetimeToken()),
      m_update(element->SanitiseGlobalChange(update)), m_matchingState(std::make_unique<MatchingState>())
{
    m_element->BeginGlobalParamChange(m_update);
    // Sets the UI-side values, recomputes the UI-side curve when a matching field is present and
    // designs the UI-side responses.
    m_element->PrepareGlobalChange(m_update);
    m_response = m_element->GetUIResponse();
    *m_matchingState = m_element->GetUIMatchingState();
}

SetGlobalParamsCommand::~SetGlobalParamsCommand()
{
    // m_element is a raw pointer, so the token is tested before it is used; an expired token means
    // the element has gone.
    if (!m_executed && !m_elementAlive.expired())
        m_element->EndGlobalParamChange(m_update);
}

bool SetGlobalParamsCommand::Execute()
{
    // A repeated run must not close the in-flight mark a second time.
    if (m_executed)
        return false;
    m_executed = true;
    // With an empty response the values are not applied at all, yet the mark below is still
    // closed.
    if (!m_response.empty()) {
        // Assigns the present fields and follows the latency when one of its inputs is present.
        m_element->ApplyGlobalChange(m_update);
        // A swap rather than a copy: afterwards the command holds the element's former state.
        m_element->SwapMatchingState(*m_matchingState);
        m_element->ApplyResponse(m_response, true);
    }
    m_element->EndGlobalParamChange(m_update);
    return false;
}

SetBandParamsCommand::SetBandParamsCommand(EqualizerFIR* element, std::uint32_t band,
                                           const BandParamUpdate& update)
    : m_element(element), m_elementAlive(element->GetLifetimeToken()), m_band(band),
      m_update(element->SanitiseBandChange(band, update))
{
    m_element->BeginBandParamChange(m_band, m_update);
    // Designs for the one band that changed, after its fields were marked in flight.
    m_response = m_element->PrepareBandChange(m_band, m_update);
}

SetBandParamsCommand::~SetBandParamsCommand()
{
    if (!m_executed && !m_elementAlive.expired())
        m_element->EndBandParamChange(m_band, m_update);
}

bool SetBandParamsCommand::Execute()
{
    if (m_executed)
        return false;
    m_executed = true;
    // A different shape restarts the convolvers; anything else keeps their state.
    if (!m_response.empty())
        m_element->ApplyBandChange(m_band, m_update, m_response);
    m_element->EndBandParamChange(m_band, m_update);
    return false;
}

SetMatchingCommand::SetMatchingCommand(EqualizerFIR* element, MatchingInput&& input, const Design& design,
                                       const Install& install)
    : m_element(element), m_input(std::make_unique<MatchingInput>(std::move(input))),
      m_state(std::make_unique<MatchingState>()), m_design(design), m_install(install)
{
    // The matching state is copied only after the design call, so it reflects whatever that call
    // left on the UI side.
    m_design(m_element, m_response, *m_input, true);
    *m_state = m_element->GetUIMatchingState();
}

SetMatchingCommand::~SetMatchingCommand() = default;

bool SetMatchingCommand::Execute()
{
    m_install(m_element, m_response, m_input.get(), m_state.get());
    return false;
}

SetMatchingSpectrumCommand::SetMatchingSpectrumCommand(EqualizerFIR* element, std::uint32_t capacity, Ready ready,
                                                       Take take, Deliver deliver)
    : m_element(element), m_ready(std::move(ready)), m_take(std::move(take)), m_deliver(std::move(deliver))
{
    m_referenceFrequencies.reserve(capacity);
    m_referenceLevels.reserve(capacity);
    m_measuredFrequencies.reserve(capacity);
    m_measuredLevels.reserve(capacity);
}

SetMatchingSpectrumCommand::~SetMatchingSpectrumCommand() = default;

bool SetMatchingSpectrumCommand::Execute()
{
    // True with nothing taken keeps the courier in place for a later attempt.
    if (!m_ready(m_element))
        return true;
    MatchingInputDB& record = m_take(m_element);
    m_referenceFrequencies.swap(record.referenceFrequencies);
    m_measuredFrequencies.swap(record.measuredFrequencies);
    m_referenceLevels.swap(record.referenceLevels);
    m_measuredLevels.swap(record.measuredLevels);
    m_range = record.range;
    // Set after the lists and range are filled, since ExecuteUI uses the flag to decide whether
    // there is something to deliver.
    m_hasData.store(true, std::memory_order_relaxed);
    return true;
}

bool SetMatchingSpectrumCommand::ExecuteUI()
{
    if (!m_hasData.load(std::memory_order_relaxed))
        return true;
    m_deliver(m_element, m_referenceFrequencies, m_referenceLevels, m_measuredFrequencies, m_measuredLevels,
              m_range);
    // Cleared after delivery so that the same spectra are not handed over twice; the lists keep
    // their storage for the next swap.
    m_hasData.store(false, std::memory_order_relaxed);
    return true;
}

} // namespace DSP::Shared::EqualizerFIR
