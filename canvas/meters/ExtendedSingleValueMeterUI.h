#pragma once

#include "canvas/core/Window.h"
#include "canvas/meters/MeterUI.h"
#include "controller/ValueRange.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace UI {

// A band from x0 to x1 over rows 0..h-1: columns shaded from the centre colour to the edge colour,
// one-pixel lines in the line colour at both ends. Colours are 0xRRGGBB, drawn opaque.
void DrawGradientBand(DrawContext& dc, int x0, int x1, int h, std::uint32_t centre, std::uint32_t edge,
                      std::uint32_t line);

// The dot read-outs' shared track: where a value's dot centre sits in a window `width` pixels wide
// (from 6 to width - 6, linear or through the power 0.67, clamped), and the pixel of a position.
float SingleValueTrackPosition(float value, value_range<float> displayRange, bool invertDirection,
                               bool perceptualCurve, int width);
int RoundTrackPosition(float position);

// The shared picture: the rounded background, the band between two pixel bounds (when given) and
// the 12-pixel dot at a rounded centre (when it has a colour), in the window's local coordinates.
struct SingleValueTrackLook {
    std::uint32_t bandCentreColor = 0;
    std::uint32_t bandEdgeColor = 0;
    std::uint32_t bandLineColor = 0;
};
void DrawSingleValueTrack(DrawContext& dc, const Rect& local, std::optional<std::pair<int, int>> band,
                          const SingleValueTrackLook& look, float indicatorX, std::optional<std::uint32_t> dotColor);

// One meter value, such as the vocal balance, as a dot moving along a horizontal track over a
// shaded target band. Valid results light the dot, which then warms up for 30 deliveries before it
// moves; invalid ones grey it after a hold of 10. A meter greyed before it has shown any value (a
// measurement that cannot run, such as a missing model) draws no dot, since a dot at its starting
// place would read as a value. UI thread only: results arrive through the meter
// binding on the UI thread, and drawing and property changes happen there too.
class ExtendedSingleValueMeterUI : public Window, public MeterUI<Plumbline::ExtendedSingleValueResult> {
public:
    using String = XqCore::Private::String;
    struct Config {
        // The delegate property is this name followed by " Result Delegate".
        String resultName;
        value_range<float> displayRange{0.0f, 1.0f};
        // The band when the target-range function gives nothing.
        value_range<float> targetRange{0.0f, 0.0f};
        // Asked at every redraw for the current target band; may be empty (the band then stays at
        // targetRange).
        std::function<std::optional<value_range<float>>()> targetRangeProvider;
        std::uint32_t bandCentreColor = 0x3A4A55;
        std::uint32_t bandEdgeColor = 0x27333B;
        std::uint32_t bandLineColor = 0x566068;
        bool invertDirection = false;
        bool showTargetRange = false;
        bool smoothValues = false;
        // Weight of the new value in the smoothing.
        float smoothingFactor = 1.0f;
        bool perceptualCurve = false;
    };

    static constexpr std::uint32_t kBackgroundColor = 0x27333B;
    static constexpr std::uint32_t kActiveDotColor = 0xEBEBEB;
    static constexpr std::uint32_t kInactiveDotColor = 0x566068;

    ExtendedSingleValueMeterUI(Frame* frame, Window* parent, String name, const Config& config);
    ~ExtendedSingleValueMeterUI() override;

    // Only the delivery's last result counts.
    void onResults(const Batch& batch, Channel channel = Channel()) override;

    float ValueToPosition(float value) const;
    // The band's pixel bounds as drawn (smaller first): the target-range function's range when it
    // gives one, else targetRange.
    std::pair<int, int> TargetBandPixels() const;

    float GetIndicatorX() const { return m_indicatorX; }
    bool IsActive() const { return m_active; }
    std::uint32_t GetLineColor() const { return m_lineColor; }
    const Config& GetConfig() const { return m_config; }

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("ExtendedSingleValueMeterUI"); }

private:
    Config m_config;
    std::uint32_t m_lineColor = 0xFAFAFA;
    float m_indicatorX = 70.0f;
    std::optional<float> m_smoothedValue;
    bool m_active = true;
    int m_warmUpRemaining = 0;
    int m_holdRemaining = 0;
};

} // namespace UI
