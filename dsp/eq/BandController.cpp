/*
 * Combines the five parameters of an equalizer band into one value that can be read, written and
 * grabbed as a whole. Connections to the five turn outside changes into band changes, and the
 * write methods block those connections while they work, then announce once themselves. Q passes
 * through a controller that converts it for the current shape, which makes the order of Q and
 * shape writes matter.
 */
#include "dsp/eq/BandController.h"

#include "dsp/eq/BandDesign.h"

#include <optional>

namespace Controller::Equalizer {

BandController::BandController(FloatParam* frequency, FloatParam* gain, FloatParam* elementQ,
                               EnumParam* shape, BoolParam* onOff)
    : Param<BandParams>(nullptr), m_frequency(frequency), m_gain(gain), m_elementQ(elementQ),
      m_q(std::make_unique<QController>(elementQ, shape)),
      m_slope(std::make_unique<FlatSlopeController>(elementQ)), m_shape(shape), m_onOff(onOff)
{
    const Trackable& self = *this;
    // The index of a connection matters: SetBandParams blocks entries 0 to 3 by number, so the
    // order must stay frequency, gain, element Q, shape, on/off.
    m_connections[0] =
        m_frequency->GetValueChangedSignal().Connect(self, [this](const float&) { Reannounce(); });
    m_connections[1] = m_gain->GetValueChangedSignal().Connect(self, [this](const float&) { Reannounce(); });
    m_connections[2] =
        m_elementQ->GetValueChangedSignal().Connect(self, [this](const float&) { Reannounce(); });
    m_connections[3] =
        m_shape->GetValueChangedSignal().Connect(self, [this](const unsigned int&) { Reannounce(); });
    m_connections[4] = m_onOff->GetValueChangedSignal().Connect(self, [this](const bool&) { Reannounce(); });
}

BandController::~BandController()
{
    // Gesture handles go first, because the Q handle was taken from m_q. The connections are cut
    // before the two owned controllers are destroyed.
    m_onOffGesture.reset();
    m_shapeGesture.reset();
    m_qGesture.reset();
    m_gainGesture.reset();
    m_frequencyGesture.reset();
    for (Connection& c : m_connections)
        c.Disconnect();
    m_slope.reset();
    m_q.reset();
}

BandParams BandController::LoadValue() const
{
    BandParams p;
    p.enabled = m_onOff->GetValue();
    p.shape = m_shape->GetValue();
    // Read through m_q, so the value is in the scale of the current shape and not the raw element
    // Q.
    p.q = m_q->GetValue();
    p.gain = m_gain->GetValue();
    p.frequency = m_frequency->GetValue();
    return p;
}

void BandController::StoreValue(BandParams value)
{
    {
        // The blocks live in this inner scope and end before the notification below. Without them,
        // a write that changes all five values could announce the band five more times, with
        // half-written states in between.
        std::optional<ConnectionBlock> blocks[5];
        for (std::size_t i = 0; i < m_connections.size(); ++i)
            blocks[i].emplace(&m_connections[i], true);
        m_frequency->SetValue(value.frequency);
        m_gain->SetValue(value.gain);
        // Converted with the shape in force before the new shape is written.
        m_q->SetValue(value.q);
        m_shape->SetValue(value.shape);
        m_onOff->SetValue(value.enabled);
    }
    NotifyValueChanged();
}

void BandController::SetBandParams(const DSP::Shared::EqualizerIIR::BandParams& change)
{
    {
        std::optional<ConnectionBlock> blocks[4];
        // Blocking is tied to the fields being written. The on/off connection has no entry here,
        // since this method does not write that parameter.
        blocks[0].emplace(&m_connections[0], change.hasFrequency);
        blocks[1].emplace(&m_connections[1], change.hasGain);
        blocks[2].emplace(&m_connections[2], change.hasQ);
        blocks[3].emplace(&m_connections[3], change.hasShape);
        if (change.hasFrequency)
            m_frequency->SetValue(change.frequency);
        if (change.hasGain)
            m_gain->SetValue(change.gain);
        // Q goes before the shape here too, so it is converted with the old shape.
        if (change.hasQ)
            m_q->SetValue(change.q);
        if (change.hasShape)
            m_shape->SetValue(change.shape);
    }
    NotifyValueChanged();
}

void BandController::BeginGesture()
{
    m_frequencyGesture = m_frequency->Grab();
    m_gainGesture = m_gain->Grab();
    // Grabbed through m_q, the same controller the writes use. The handles stay in members, so the
    // gesture lasts until EndGesture or the destructor drops them.
    m_qGesture = m_q->Grab();
    m_shapeGesture = m_shape->Grab();
    m_onOffGesture = m_onOff->Grab();
}

void BandController::EndGesture()
{
    m_frequencyGesture.reset();
    m_gainGesture.reset();
    m_qGesture.reset();
    m_shapeGesture.reset();
    m_onOffGesture.reset();
}

bool BandController::IgnoresGain() const
{
    return DSP::Shared::EqualizerIIR::IgnoresGain(m_shape->GetValue());
}

bool BandController::IgnoresQ() const
{
    return DSP::Shared::EqualizerIIR::IgnoresQ(m_shape->GetValue());
}

bool BandController::UsesSlope() const
{
    return DSP::Shared::EqualizerIIR::UsesSlope(m_shape->GetValue());
}

} // namespace Controller::Equalizer
