#pragma once

#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/Param.h"
#include "dsp/eq/EqualizerIIRChanges.h"
#include "dsp/eq/QController.h"

#include <array>
#include <cstdint>
#include <memory>

namespace Controller::Equalizer {

// One band as the user interface sees it; q is in the shape's scale (see QController).
struct BandParams {
    float frequency = 1000.0f;
    float gain = 0.0f;
    float q = 0.707f;
    std::uint32_t shape = 0;
    bool enabled = false;

    BandParams() = default;
    BandParams(float f, float g, float qValue, std::uint32_t s, bool on)
        : frequency(f), gain(g), q(qValue), shape(s), enabled(on)
    {
    }
    // Floats compare as floats: a NaN makes two records unequal, +0 equals -0.
    friend bool operator==(const BandParams& a, const BandParams& b)
    {
        return a.frequency == b.frequency && a.gain == b.gain && a.q == b.q && a.shape == b.shape &&
               a.enabled == b.enabled;
    }
};

// Reads and writes the five element parameters of one band as one value, inside one gesture,
// and announces one change per write; a change of any of the five from elsewhere is announced as
// a band change. Owns the band's Q and slope controllers. UI thread only.
class BandController : public Param<BandParams> {
public:
    BandController(FloatParam* frequency, FloatParam* gain, FloatParam* elementQ, EnumParam* shape,
                   BoolParam* onOff);
    ~BandController() override;

    // Writes the present shape, frequency, gain and Q (absent ones keep their current value).
    void SetBandParams(const DSP::Shared::EqualizerIIR::BandParams& change);

    bool IgnoresGain() const;
    bool IgnoresQ() const;
    bool UsesSlope() const;

    EnumParam* GetShapeController() const { return m_shape; }
    FloatParam* GetElementQController() const { return m_elementQ; }
    FloatParam* GetFrequencyController() const { return m_frequency; }
    FloatParam* GetGainController() const { return m_gain; }
    BoolParam* GetOnOffController() const { return m_onOff; }
    QController* GetQController() const { return m_q.get(); }
    FlatSlopeController* GetSlopeController() const { return m_slope.get(); }

protected:
    void StoreValue(BandParams value) override;
    BandParams LoadValue() const override;
    void BeginGesture() override;
    void EndGesture() override;

private:
    void Reannounce() { NotifyValueChanged(); }

    FloatParam* m_frequency;
    FloatParam* m_gain;
    FloatParam* m_elementQ;
    std::unique_ptr<QController> m_q;
    std::unique_ptr<FlatSlopeController> m_slope;
    EnumParam* m_shape;
    BoolParam* m_onOff;
    // Frequency, gain, element Q, shape, on/off.
    std::array<Connection, 5> m_connections;
    std::shared_ptr<GrabbedParamHandle<float>> m_frequencyGesture;
    std::shared_ptr<GrabbedParamHandle<float>> m_gainGesture;
    std::shared_ptr<GrabbedParamHandle<float>> m_qGesture;
    std::shared_ptr<GrabbedParamHandle<unsigned int>> m_shapeGesture;
    std::shared_ptr<GrabbedParamHandle<bool>> m_onOffGesture;
};

} // namespace Controller::Equalizer
