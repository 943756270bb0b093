#pragma once

#include "canvas/core/Window.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "canvas/meters/MeterUI.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace Controller {
class BoolParam;
class FloatParam;
} // namespace Controller

namespace UI {

class FreqScale;

// One plain meter value as a dot moving along a horizontal track over a shaded target band: the
// extended read-out's track, band and dot without its validity logic (the dot is always light) and
// with a fixed smoothing weight of 0.007. Two key-path properties attach a crossover switch and a
// crossover frequency parameter, whose changes redraw the window, as does the optional frequency
// scale. UI thread only: deliveries, property changes, parameter and scale signals and drawing.
class SingleValueMeterUI : public Window, public MeterUI<DSP::Meter::SingleValueResult> {
public:
    using String = XqCore::Private::String;
    struct Config {
        // The delegate property is this name followed by " Result Delegate".
        String resultName;
        value_range<float> displayRange{0.0f, 1.0f};
        value_range<float> targetRange{0.0f, 0.0f};
        std::function<std::optional<value_range<float>>()> targetRangeProvider = [] {
            return std::optional<value_range<float>>();
        };
        std::uint32_t bandCentreColor = 0x3A4A55;
        std::uint32_t bandEdgeColor = 0x27333B;
        std::uint32_t bandLineColor = 0x566068;
        bool invertDirection = false;
        bool showTargetRange = false;
        bool smoothValues = false;
        bool perceptualCurve = false;
        FreqScale* freqScale = nullptr;
    };

    // The band meter's crest-factor read-out; `freqScale` is the band meter's frequency scale.
    static Config CrestFactorConfig(FreqScale* freqScale);

    static constexpr float kSmoothingWeight = 0.007f;

    SingleValueMeterUI(Frame* frame, Window* parent, String name, const Config& config);
    ~SingleValueMeterUI() override;

    // Only the delivery's last result counts.
    void onResults(const Batch& batch, Channel channel = Channel()) override;

    float ValueToPosition(float value) const;
    // The band's pixel bounds as drawn (smaller first): the target-range function's range with
    // its positions truncated, else targetRange with its positions rounded.
    std::pair<int, int> TargetBandPixels() const;

    float GetIndicatorX() const { return m_indicatorX; }
    Controller::BoolParam* GetCrossoverEnableParam() const { return m_crossoverEnableParam; }
    Controller::FloatParam* GetCrossoverFrequencyParam() const { return m_crossoverFrequencyParam; }
    std::uint32_t GetWithinRangeColor() const { return m_withinRangeColor; }
    std::uint32_t GetAboveRangeColor() const { return m_aboveRangeColor; }
    std::uint32_t GetBelowRangeColor() const { return m_belowRangeColor; }
    std::uint32_t GetLineColor() const { return m_lineColor; }

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("SingleValueMeterUI"); }

private:
    template <class P> void bindParam(const char* property, P*& param, Connection& connection);

    Config m_config;
    Controller::BoolParam* m_crossoverEnableParam = nullptr;
    Connection m_crossoverEnableConnection;
    Controller::FloatParam* m_crossoverFrequencyParam = nullptr;
    Connection m_crossoverFrequencyConnection;
    std::uint32_t m_withinRangeColor = 0xFF22CC22u;
    std::uint32_t m_aboveRangeColor = 0xFFFF8A22u;
    std::uint32_t m_belowRangeColor = 0xFFCCCC22u;
    std::uint32_t m_lineColor = 0x00FAFAFAu;
    float m_indicatorX = 70.0f;
    std::optional<float> m_smoothedValue;
};

} // namespace UI
