/*
 * Adapts one band's shape and Q in the EQ element to the numbers the views use, through parameters
 * whose storages hold only pointers. A read asks the element and converts; a write converts and
 * sets the element, and listeners hear of it when the element's change signal comes back through
 * Forward. The shape decides how the Q number is read, so a change of either is announced as a Q
 * change. The Q parameter also refits its own range and default to the new shape.
 */
#include "editor/eqcontrol/BuiltInEqualizerParams.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "dsp/eq/EQElement.h"
#include "editor/eqcontrol/BandShapeRules.h"

#include <string>

namespace Controller {

namespace {

using XqCore::Private::String;

class BuiltInEqualizerShapeParamStorage : public ParamStorage<unsigned int>, public Trackable {
public:
    explicit BuiltInEqualizerShapeParamStorage(EnumParam* elementShape) : m_elementShape(elementShape)
    {
        if (m_elementShape)
            m_elementShape->GetValueChangedSignal().Connect(static_cast<const Trackable&>(*this),
                                                            [this](const unsigned int&) { Forward(); });
    }

    void SetValue(unsigned int value) override
    {
        if (!m_elementShape)
            return;
        // Two steps: the number becomes a BandShape, Bell if out of range, and then the element's
        // own index, with value_or(0) for a shape the conversion has no answer for. Reading back
        // gives the shape really set, which can differ from the one written.
        const BandShape shape = ReadBandShape(value);
        m_elementShape->SetValue(PlumblineDSP::EQElement::BandShapeToShape(shape).value_or(0));
    }

    unsigned int GetValue() const override
    {
        // Without an element parameter this converts the element's shape 0, so the caller still
        // gets a BandShape value.
        const unsigned int element = m_elementShape ? m_elementShape->GetValue() : 0;
        return static_cast<unsigned int>(PlumblineDSP::EQElement::ShapeToBandShape(element)._to_integral());
    }

private:
    void Forward() { ChangedSignal().Emit(GetValue()); }

    EnumParam* m_elementShape;
};

class BuiltInEqualizerQParamStorage : public ParamStorage<float>, public Trackable {
public:
    BuiltInEqualizerQParamStorage(EnumParam* shape, FloatParam* elementQ) : m_shape(shape), m_elementQ(elementQ)
    {
        const Trackable& self = *this;
        if (m_shape)
            m_shape->GetValueChangedSignal().Connect(self, [this](const unsigned int&) { Forward(); });
        if (m_elementQ)
            m_elementQ->GetValueChangedSignal().Connect(self, [this](const float&) { Forward(); });
    }

    float GetValue() const override
    {
        if (!m_elementQ)
            return 0.0f;
        const float q = m_elementQ->GetValue();
        const value_range<float> range = m_elementQ->GetValueRange();
        const BandShape shape = Shape();
        // Half way through the element's range, a slope shape reads 6 + 0.5 * 42 = 27 dB/oct and a
        // shelf-scale shape 1 + 0.5 * 23 = 12.5.
        if (IsSlopeShape(shape))
            return QToSlope(q, range);
        if (IsShelfScaleShape(shape))
            return QToShelfScale(q, range);
        return q;
    }

    void SetValue(float value) override
    {
        if (!m_elementQ)
            return;
        const value_range<float> range = m_elementQ->GetValueRange();
        // The shape at the moment of writing picks the conversion, so set the shape before the Q
        // when changing both: 27 written under a slope shape is 27 dB/oct, but under Bell it goes
        // to the element as a Q of 27.
        const BandShape shape = Shape();
        if (IsSlopeShape(shape))
            value = SlopeToQ(value, range);
        else if (IsShelfScaleShape(shape))
            value = ShelfScaleToQ(value, range);
        m_elementQ->SetValue(value);
    }

private:
    BandShape Shape() const { return ReadBandShape(m_shape ? m_shape->GetValue() : 0); }
    void Forward() { ChangedSignal().Emit(GetValue()); }

    EnumParam* m_shape;
    FloatParam* m_elementQ;
};

} // namespace

BuiltInEqualizerShapeParam::BuiltInEqualizerShapeParam(EnumParam* elementShape)
    : EnumParam(std::make_unique<BuiltInEqualizerShapeParamStorage>(elementShape))
{
    SetDefaultValue(BandShape::Bell);
    SetValueRange({0u, static_cast<unsigned int>(BandShape::_size() - 1)});
}

BuiltInEqualizerShapeParam::~BuiltInEqualizerShapeParam() = default;

String BuiltInEqualizerShapeParam::GetValueName(unsigned int value) const
{
    std::string name = ReadBandShape(value)._to_string();
    for (char& c : name)
        if (c == '_')
            c = ' ';
    return String(name);
}

BuiltInEqualizerQParam::BuiltInEqualizerQParam(EnumParam* shape, FloatParam* elementQ)
    : FloatParam(std::make_unique<BuiltInEqualizerQParamStorage>(shape, elementQ)), m_shape(shape),
      m_elementQ(elementQ)
{
    if (m_shape) {
        // The storage connected to the same shape earlier, in the base's initializer, so on a
        // shape change the value goes out before this handler moves the range.
        ValueReporter_detail::hookUpValueReportersTrackable(
            static_cast<const Trackable&>(*this), [this](unsigned int value) { UpdateRange(value); }, m_shape);
        UpdateRange(m_shape->GetValue());
    }
}

BuiltInEqualizerQParam::~BuiltInEqualizerQParam() = default;

String BuiltInEqualizerQParam::GetUnit() const
{
    if (!m_shape || !m_elementQ)
        return FloatParam::GetUnit();
    return IsSlopeShape(ReadBandShape(m_shape->GetValue())) ? String("dB/oct") : String();
}

void BuiltInEqualizerQParam::UpdateRange(unsigned int value)
{
    if (!m_elementQ)
        return;
    const value_range<float> range = m_elementQ->GetValueRange();
    const float elementDefault = m_elementQ->GetDefaultValue();
    const BandShape shape = ReadBandShape(value);
    value_range<float> viewRange = range;
    float viewDefault = elementDefault;
    if (IsSlopeShape(shape)) {
        // With equal ends the conversion gives 6 whatever the Q, so the range shrinks to that one
        // value; the shelf case does the same at 1.
        viewRange = range.min == range.max ? value_range<float>{6.0f, 6.0f} : value_range<float>{6.0f, 48.0f};
        viewDefault = QToSlope(elementDefault, range);
    } else if (IsShelfScaleShape(shape)) {
        viewRange = range.min == range.max ? value_range<float>{1.0f, 1.0f} : value_range<float>{1.0f, 24.0f};
        viewDefault = QToShelfScale(elementDefault, range);
    }
    SetValueRange(viewRange);
    SetDefaultValue(viewDefault);
}

} // namespace Controller
