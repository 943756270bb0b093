#pragma once

#include "controller/EnumParam.h"
#include "controller/FloatParam.h"

#include <memory>

// The built-in equalizer's band shape and Q in the equalizer views' terms. Neither keeps a value:
// each reads and writes the EQ element's parameter of the band, converts between the element's
// and the views' vocabularies, and announces every change of the element's parameter as its own.
// UI thread, like the element's parameters they stand on (which outlive them).
namespace Controller {

// BandShape values, range [0, 22], default Bell. The element's 18 shapes convert both ways by one
// table; a surgical shape (or a value read as Bell) sets the element's Bell.
class BuiltInEqualizerShapeParam : public EnumParam {
public:
    explicit BuiltInEqualizerShapeParam(EnumParam* elementShape);
    ~BuiltInEqualizerShapeParam() override;

    // The shape's name with blanks for underscores; Bell's for a value outside the shapes.
    XqCore::Private::String GetValueName(unsigned int value) const override;
};

// The band's Q as the views show it: a slope of 6..48 dB/oct for the flat passes, a scale of 1..24
// for the analog and vintage shelves, the element's Q otherwise. Range and default follow the
// band's shape; on a shape change listeners hear the value, then the range, then the default.
class BuiltInEqualizerQParam : public FloatParam {
public:
    // `shape` is the same band's BuiltInEqualizerShapeParam and must outlive this parameter's
    // storage.
    BuiltInEqualizerQParam(EnumParam* shape, FloatParam* elementQ);
    ~BuiltInEqualizerQParam() override;

    // "dB/oct" for a slope shape, else empty.
    XqCore::Private::String GetUnit() const override;

private:
    void UpdateRange(unsigned int shape);

    EnumParam* m_shape;
    FloatParam* m_elementQ;
};

} // namespace Controller
