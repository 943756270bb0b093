#pragma once

#include "canvas/core/Window.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace UI {

class DrawContext;

// Turns a level in dB into an indicator colour: gray below a floor, red when far too low or too
// high, green in the target band and ramps between them. A fall of 1.5 dB or more steps through a
// ramp over the following updates instead of jumping. The window fills itself with the current
// colour at the indicator alpha. UI thread only.
class LevelIndicator : public Window {
public:
    LevelIndicator(Frame* frame, Window* parent, String name);
    ~LevelIndicator() override;

    void SetLevel(float levelDb);
    void RebuildColorRamps();
    // The colour for a level without animation; empty in a gap between zones.
    std::optional<std::uint32_t> ColorForLevel(float v) const;

    std::uint32_t GetCurrentColor() const { return m_currentColor; }
    std::uint32_t GetIndicatorAlpha() const { return m_indicatorAlpha; }
    bool IsAnimating() const { return m_animating; }

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("LevelIndicator"); }

private:
    std::optional<std::uint32_t> AnimatedColorForLevel(float v);
    static int RampIndex(float v, float lo, float hi);

    std::uint32_t m_gray = 0x00637069;
    std::uint32_t m_red = 0x00FF0000;
    std::uint32_t m_green = 0x0000FF00;
    std::uint32_t m_yellow = 0x00FFFF77;
    float m_upperRed = 0.0f;
    float m_upperYellow = -2.0f;
    float m_upperGreen = -6.0f;
    float m_lowerGray = -39.95f;
    float m_lowerRed = -28.0f;
    float m_lowerYellow = -20.0f;
    float m_lowerGreen = -14.0f;
    std::uint32_t m_indicatorAlpha = 205;
    std::vector<std::uint32_t> m_greenToYellow = std::vector<std::uint32_t>(10, 0u);
    std::vector<std::uint32_t> m_yellowToRed = std::vector<std::uint32_t>(10, 0u);
    std::vector<std::uint32_t> m_sequence;
    std::uint32_t m_currentColor = 0;
    std::int32_t m_step = 1;
    std::int32_t m_index = 0;
    bool m_animating = false;
    float m_lastLevel = 0.0f;
};

} // namespace UI
