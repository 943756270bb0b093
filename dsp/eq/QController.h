#pragma once

#include "controller/EnumParam.h"
#include "controller/FloatParam.h"

#include <memory>

// A band's Q in the unit of its shape: shelf steepness 1..24, slope 6..48 dB per octave, 0..1
// position, resonance 0.2..2.5, or the plain Q. The raw Q lives in the element's "Band %1 Q"; the
// conversions always use the fixed Q range 0.2..12. UI thread only.
namespace Controller::Equalizer {

class QController : public FloatParam {
public:
    QController(FloatParam* elementQ, EnumParam* shape);
    ~QController() override;

    FloatParam* GetElementQController() const { return m_elementQ; }
    value_range<float> GetValueRange() const override;
    float GetDefaultValue() const override;

    // The shown value of a raw Q for a shape, and back (no rounding to slopes on the way in).
    static float ToShown(unsigned int shape, float rawQ);
    static float ToRaw(unsigned int shape, float shown);

protected:
    void StoreValue(float value) override;
    float LoadValue() const override;
    void BeginGesture() override;
    void EndGesture() override;

private:
    FloatParam* m_elementQ;
    EnumParam* m_shape;
    std::shared_ptr<GrabbedParamHandle<float>> m_gesture;
};

// The slope choice of the flat pass shapes: index 0..3 for "6", "12", "24", "48" dB per octave,
// read from and written to the element's raw Q. UI thread only.
class FlatSlopeController : public EnumParam {
public:
    explicit FlatSlopeController(FloatParam* elementQ);
    ~FlatSlopeController() override;

    value_range<unsigned int> GetValueRange() const override { return {0, 3}; }
    unsigned int GetDefaultValue() const override;
    XqCore::Private::String GetValueName(unsigned int value) const override;

    static float IndexToRawQ(unsigned int index);
    static unsigned int RawQToIndex(float rawQ);

protected:
    void StoreValue(unsigned int index) override;
    unsigned int LoadValue() const override;
    void BeginGesture() override;
    void EndGesture() override;

private:
    FloatParam* m_elementQ;
    std::shared_ptr<GrabbedParamHandle<float>> m_gesture;
};

} // namespace Controller::Equalizer
