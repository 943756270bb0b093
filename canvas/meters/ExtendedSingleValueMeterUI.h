#pragma once

#include "canvas/core/Window.h"
#include "canvas/meters/MeterUI.h"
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

// One meter value, such as the vocal balance, as a round marker sliding along a horizontal track,
// optionally over a shaded target band. Valid results brighten the marker, which then settles for
// 30 updates before it moves; invalid ones dim it after a hold of 10 updates. UI thread only.
class ExtendedSingleValueMeterUI : public Window, public MeterUI<Plumbline::ExtendedSingleValueResult> {
public:
    using String = XqCore::Private::String;
    struct Config {
        std::pair<float, float> valueRange{0.0f, 1.0f};
        bool reversed = false;
        bool powerCurve = false;
        bool showBand = false;
        std::pair<float, float> bandRange{0.0f, 0.0f};
        std::function<std::optional<std::pair<float, float>>()> bandProvider;
        std::uint32_t bandCentreColour = 0x3A4A55;
        std::uint32_t bandEdgeColour = 0x27333B;
        std::uint32_t bandLineColour = 0x566068;
        bool smoothing = false;
        float smoothingCoefficient = 1.0f;
        // The result-provider property is this name followed by " Result Delegate".
        String delegateName{"Extended Single Value"};
    };

    static constexpr std::uint32_t kBackgroundColour = 0x27333B;
    static constexpr std::uint32_t kActiveMarkerColour = 0xEBEBEB;
    static constexpr std::uint32_t kInactiveMarkerColour = 0x566068;

    ExtendedSingleValueMeterUI(Frame* frame, Window* parent, String name, Config config);
    ~ExtendedSingleValueMeterUI() override;

    float ValueToPosition(float value) const;
    void OnResults(const Batch& results);

    float GetMarkerPosition() const { return m_markerPosition; }
    bool IsActive() const { return m_active; }
    std::uint32_t GetLineColour() const { return m_lineColour; }
    // The band's pixel ends as drawn: the provider's pair when it gives one, else the band range.
    std::pair<int, int> BandPositions() const;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("ExtendedSingleValueMeterUI"); }

protected:
    void resultsReceived(const Batch& batch, Channel) override { OnResults(batch); }

private:
    Config m_config;
    float m_markerPosition = 70.0f;
    bool m_active = true;
    std::int32_t m_settleCount = 0;
    std::int32_t m_holdCount = 0;
    std::optional<float> m_previousValue;
    std::uint32_t m_lineColour = 0xFAFAFA;
};

} // namespace UI
