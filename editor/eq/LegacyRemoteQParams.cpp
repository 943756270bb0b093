/*
 * Presents a band's Q in the units of its current shape. The legacy parameter sits on a storage
 * that owns no value: reads convert the wrapped Q for display, writes convert back, and a change
 * of either source is sent on as a fresh display value. The parameter itself recomputes its range
 * whenever the shape changes. The remote variant converts nothing and adds only the unit and the
 * shape notification.
 */
#include "editor/eq/LegacyRemoteQParams.h"

#include "editor/eqcontrol/BandShapeRules.h"

#include <memory>

namespace UI {

namespace {

using Controller::IsShelfScaleShape;
using Controller::IsSlopeShape;
using Controller::ReadBandShape;
using XqCore::Private::String;

constexpr value_range<float> kLegacy = LegacyRemoteQParam::kLegacyRange;

// A legacy Q in the units of the shape.
float ToDisplay(BandShape shape, float q)
{
    if (IsSlopeShape(shape))
        return Controller::QToSlope(q, kLegacy);
    if (IsShelfScaleShape(shape))
        return Controller::QToShelfScale(q, kLegacy);
    return q;
}

class LegacyRemoteQParamStorage : public Controller::ParamStorage<float>, public Trackable {
public:
    LegacyRemoteQParamStorage(Controller::EnumParam* shape, Controller::FloatParam* bandQ)
        : m_shape(shape), m_bandQ(bandQ)
    {
        const Trackable& self = *this;
        if (m_shape)
            m_shape->GetValueChangedSignal().Connect(self, [this](const unsigned int&) { Forward(); });
        if (m_bandQ)
            m_bandQ->GetValueChangedSignal().Connect(self, [this](const float&) { Forward(); });
    }

    // Converted at each read with the shape of that moment, so nothing cached can go stale.
    // Without a Q the value is 0.
    float GetValue() const override { return m_bandQ ? ToDisplay(Shape(), m_bandQ->GetValue()) : 0.0f; }

    void SetValue(float value) override
    {
        if (!m_bandQ)
            return;
        const BandShape shape = Shape();
        // The inverse of ToDisplay, with the shape tests in the same order; a shape handled in
        // only one of the two would not read back what was written.
        if (IsSlopeShape(shape))
            value = Controller::SlopeToQ(value, kLegacy);
        else if (IsShelfScaleShape(shape))
            value = Controller::ShelfScaleToQ(value, kLegacy);
        m_bandQ->SetValue(value);
    }

private:
    BandShape Shape() const { return ReadBandShape(m_shape ? m_shape->GetValue() : 0); }
    // Both sources arrive here, and their own argument is ignored: listeners need the converted
    // value, not the raw shape or Q.
    void Forward() { ChangedSignal().Emit(GetValue()); }

    Controller::EnumParam* m_shape;
    Controller::FloatParam* m_bandQ;
};

} // namespace

LegacyRemoteQParam::LegacyRemoteQParam(Controller::EnumParam* shape, Controller::FloatParam* bandQ)
    : FloatParam(std::make_unique<LegacyRemoteQParamStorage>(shape, bandQ)), m_shape(shape), m_bandQ(bandQ)
{
    SetDefaultValue(1.0f);
    if (m_shape) {
        m_shape->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                 [this](const unsigned int& value) { UpdateRange(value); });
        // The connection reports only later changes, so the range for the present shape is set
        // here.
        UpdateRange(m_shape->GetValue());
    } else {
        // The storage also reads 0 for a missing shape, so range and value are converted alike.
        UpdateRange(0);
    }
}

LegacyRemoteQParam::~LegacyRemoteQParam() = default;

String LegacyRemoteQParam::GetUnit() const
{
    if (!m_shape || !m_bandQ)
        return FloatParam::GetUnit();
    return IsSlopeShape(ReadBandShape(m_shape->GetValue())) ? String("dB/oct") : String();
}

void LegacyRemoteQParam::UpdateRange(unsigned int value)
{
    if (!m_bandQ)
        return;
    const value_range<float> range = m_bandQ->GetValueRange();
    const BandShape shape = ReadBandShape(value);
    // Both ends of the wrapped range go through the same conversion as the value, which keeps the
    // value and its limits in one unit.
    SetValueRange({ToDisplay(shape, range.min), ToDisplay(shape, range.max)});
}

RemoteDisplayQ::RemoteDisplayQ(Controller::EnumParam* shape, Controller::FloatParam* wrapped)
    : PersistentFloatParam(wrapped), m_wrapped(wrapped), m_shape(shape)
{
    // The wrapped value's changes come through the binding; the shape's are this parameter's own.
    if (m_shape)
        m_shape->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                 [this](const unsigned int&) { NotifyValueChanged(); });
}

RemoteDisplayQ::~RemoteDisplayQ() = default;

String RemoteDisplayQ::GetUnit() const
{
    if (!m_shape || !m_wrapped)
        return PersistentFloatParam::GetUnit();
    return IsSlopeShape(ReadBandShape(m_shape->GetValue())) ? String("dB/oct") : String();
}

} // namespace UI
