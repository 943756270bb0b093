/*
 * Presents two element parameters, a switch and a band index, as one boolean per band. Nothing is
 * cached here: writes go to the parameters, reads combine them, and their change signals trigger
 * the notification.
 */
#include "PluginCore/Context/BandSoloController.h"

namespace Context {

BandSoloController::BandSoloController(std::int32_t band, Controller::BoolParam* enabled,
                                       Controller::EnumParam* index)
    : BoolParamMemory(enabled->GetDefaultValue()),
      m_enabled(enabled),
      m_index(index),
      m_band(band),
      m_tracker(std::make_shared<xq_signal_detail::TrackableInternals>())
{
    const std::weak_ptr<void> token(m_tracker);
    m_index->GetValueChangedSignal().Connect(token, [this](const unsigned int&) { NotifyValueChanged(); });
    m_enabled->GetValueChangedSignal().Connect(token, [this](const bool&) { NotifyValueChanged(); });
}

BandSoloController::~BandSoloController()
{
    // The slots capture a raw this, so their token expires before the members go.
    m_tracker.reset();
}

void BandSoloController::StoreValue(bool value)
{
    // Switching off writes the index too. Between the two writes LoadValue still compares the old
    // index.
    m_enabled->SetValue(value);
    m_index->SetValue(static_cast<unsigned int>(m_band));
}

bool BandSoloController::LoadValue() const
{
    return m_enabled->GetValue() && m_index->GetValue() == static_cast<unsigned int>(m_band);
}

} // namespace Context
