/*
 * Presents an element's raw Q as a parameter in the unit of the band's current shape, and as a
 * four-entry slope choice. Neither controller keeps a Q of its own: loading converts the element's
 * Q to the shown unit, and storing converts back and writes the element. Changes of the element,
 * and for QController of the shape, are passed on as changes of the shown value.
 */
#include "dsp/eq/QController.h"

#include "dsp/eq/ShapeMappings.h"

namespace Controller::Equalizer {

namespace Eq = DSP::Shared::EqualizerIIR;

namespace {

constexpr Eq::QRange kRange{0.2f, 12.0f};

} // namespace

QController::QController(FloatParam* elementQ, EnumParam* shape)
    : FloatParam(nullptr, XqCore::Private::String()), m_elementQ(elementQ), m_shape(shape)
{
    // During construction this call resolves to QController's own override, which reads m_elementQ
    // and m_shape, so both must be set in the initialiser list.
    const value_range<float> range = GetValueRange();
    FloatParam::SetValueRange(range);
    FloatParam::SetDefaultValue(GetDefaultValue());
    m_elementQ->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                [this](const float&) { NotifyValueChanged(); });
    // A new shape changes the shown value even when the raw Q stays put.
    m_shape->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                             [this](const unsigned int&) { NotifyValueChanged(); });
}

QController::~QController()
{
    m_gesture.reset();
}

float QController::ToShown(unsigned int shape, float q)
{
    return Eq::QToShapeControl(shape, q, kRange);
}

float QController::ToRaw(unsigned int shape, float v)
{
    // The inverse of QToShapeControl, case by case, except that slopes were snapped there. A low
    // shelf step of 12.5 gives 0.2 + 11.8 * 11.5 / 23 = 6.1.
    switch (shape) {
    case Eq::kLowShelf:
    case Eq::kHighShelf:
        return Eq::ShelfStepToQ(v, kRange);
    case Eq::kFlatLowPass:
    case Eq::kFlatHighPass:
        return Eq::SlopeToQ(v, kRange);
    case Eq::kVintageLowShelf:
    case Eq::kVintageHighShelf:
        return Eq::PositionToQ(v, kRange);
    case Eq::kResonantLowShelf:
    case Eq::kResonantHighShelf:
        return Eq::ResonanceToQ(v, kRange);
    default:
        return v;
    }
}

value_range<float> QController::GetValueRange() const
{
    const value_range<float> r = m_elementQ->GetValueRange();
    const unsigned int shape = m_shape->GetValue();
    // The conversions never decrease as Q grows, so the converted ends stay in order: 0.2..12
    // becomes 1..24 for a low shelf.
    return {ToShown(shape, r.min), ToShown(shape, r.max)};
}

float QController::GetDefaultValue() const
{
    return ToShown(m_shape->GetValue(), m_elementQ->GetDefaultValue());
}

void QController::StoreValue(float value)
{
    m_elementQ->SetValue(ToRaw(m_shape->GetValue(), value));
}

float QController::LoadValue() const
{
    return ToShown(m_shape->GetValue(), m_elementQ->GetValue());
}

void QController::BeginGesture()
{
    // The grab on the element's parameter is held until EndGesture or destruction drops this
    // handle.
    m_gesture = m_elementQ->Grab();
}

void QController::EndGesture()
{
    m_gesture.reset();
}

FlatSlopeController::FlatSlopeController(FloatParam* elementQ) : EnumParam(nullptr), m_elementQ(elementQ)
{
    EnumParam::SetValueRange({0, 3});
    EnumParam::SetDefaultValue(GetDefaultValue());
    m_elementQ->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                [this](const float&) { NotifyValueChanged(); });
}

FlatSlopeController::~FlatSlopeController()
{
    m_gesture.reset();
}

float FlatSlopeController::IndexToRawQ(unsigned int index)
{
    static constexpr float kSlopes[4] = {6.0f, 12.0f, 24.0f, 48.0f};
    // An index past the table acts as 12 dB. Index 1 gives 0.2 + 11.8 * 6 / 42, about 1.886, which
    // RawQToIndex maps back to 1.
    const float slope = index < 4 ? kSlopes[index] : 12.0f;
    return Eq::SlopeToQ(slope, kRange);
}

unsigned int FlatSlopeController::RawQToIndex(float q)
{
    // QToSlope returns only 6, 12, 24 or 48, so the default case is 48. A raw Q of 5 lands near
    // 23.1, snaps to 24 and gives index 2.
    switch (Eq::QToSlope(q, kRange)) {
    case 6:
        return 0;
    case 12:
        return 1;
    case 24:
        return 2;
    default:
        return 3;
    }
}

unsigned int FlatSlopeController::GetDefaultValue() const
{
    return RawQToIndex(m_elementQ->GetDefaultValue());
}

XqCore::Private::String FlatSlopeController::GetValueName(unsigned int value) const
{
    static constexpr const char* kTexts[4] = {"6", "12", "24", "48"};
    return value < 4 ? XqCore::Private::String(kTexts[value]) : XqCore::Private::String();
}

void FlatSlopeController::StoreValue(unsigned int index)
{
    m_elementQ->SetValue(IndexToRawQ(index));
}

unsigned int FlatSlopeController::LoadValue() const
{
    return RawQToIndex(m_elementQ->GetValue());
}

void FlatSlopeController::BeginGesture()
{
    m_gesture = m_elementQ->Grab();
}

void FlatSlopeController::EndGesture()
{
    m_gesture.reset();
}

} // namespace Controller::Equalizer
