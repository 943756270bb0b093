/*
 * Maps each level to a colour and fills the window with it. SetLevel takes the colour straight
 * from the zone limits, or from a stepped animation after a sharp fall, and Draw paints the stored
 * result. An animation advances by one step per SetLevel call, not by time, so its speed follows
 * the rate of updates.
 */
#include "canvas/meters/LevelIndicator.h"

#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/audio/ColorRamp.h"

#include <cmath>

namespace UI {

LevelIndicator::LevelIndicator(Frame* frame, Window* parent, String name) : Window(frame, parent, std::move(name))
{
    // The callbacks keep the raw name pointer, so the names must outlive this constructor, as
    // string literals do.
    auto colour = [this](const char* property, std::uint32_t LevelIndicator::*field) {
        AddProperty<std::uint32_t>(String(property), String("Color"), GetColor());
        GetPropertyChangedSignal(String(property)).Connect(*this, [this, property, field] {
            this->*field = GetStoredValue<std::uint32_t>(String(property));
            RebuildColorRamps();
            Invalidate();
        });
    };
    // The ramps depend on colours alone, so a changed limit needs no rebuild; SetLevel reads the
    // limits afresh.
    auto limit = [this](const char* property, float LevelIndicator::*field) {
        AddProperty<float>(String(property), String("Float"), this->*field);
        GetPropertyChangedSignal(String(property)).Connect(*this, [this, property, field] {
            this->*field = GetStoredValue<float>(String(property));
            Invalidate();
        });
    };
    colour("Gray Color", &LevelIndicator::m_gray);
    colour("Red Color", &LevelIndicator::m_red);
    colour("Green Color", &LevelIndicator::m_green);
    colour("Yellow Color", &LevelIndicator::m_yellow);
    limit("Upper Red Limit", &LevelIndicator::m_upperRed);
    limit("Upper Yellow Limit", &LevelIndicator::m_upperYellow);
    limit("Upper Green Limit", &LevelIndicator::m_upperGreen);
    limit("Lower Gray Limit", &LevelIndicator::m_lowerGray);
    limit("Lower Red Limit", &LevelIndicator::m_lowerRed);
    limit("Lower Yellow Limit", &LevelIndicator::m_lowerYellow);
    limit("Lower Green Limit", &LevelIndicator::m_lowerGreen);
    AddProperty<std::uint32_t>(String("Indicator Alpha"), String("UInt"), m_indicatorAlpha);
    GetPropertyChangedSignal(String("Indicator Alpha")).Connect(*this, [this] {
        m_indicatorAlpha = GetStoredValue<std::uint32_t>(String("Indicator Alpha"));
        Invalidate();
    });
    RebuildColorRamps();
}

LevelIndicator::~LevelIndicator() = default;

// Entries 0 to 9 of both ramps are indexed elsewhere, so each needs at least ten. A running
// animation plays its own copy and keeps the old colours.
void LevelIndicator::RebuildColorRamps()
{
    m_greenToYellow = MakeColorRamp(m_green, m_yellow);
    m_yellowToRed = MakeColorRamp(m_yellow, m_red);
}

// Cuts the span into steps 0 to 9: v = -4 between -6 and -2 gives 4.5, so 4, and v at hi gives 9.
int LevelIndicator::RampIndex(float v, float lo, float hi)
{
    if (lo == hi)
        return 0;
    const float t = std::trunc(9.0f * (v - lo) / (hi - lo));
    return t <= 0.0f ? 0 : t >= 9.0f ? 9 : static_cast<int>(t);
}

std::optional<std::uint32_t> LevelIndicator::ColorForLevel(float v) const
{
    // Must come before the red test, which would also match these levels: by default -50 is gray
    // and -30 is red.
    if (v < m_lowerGray)
        return m_gray;
    if (v > m_upperRed || v <= m_lowerRed)
        return m_red;
    if (m_lowerGreen < v && v <= m_upperGreen)
        return m_green;
    if (m_upperYellow < v && v <= m_upperRed)
        return m_yellowToRed[RampIndex(v, m_upperYellow, m_upperRed)];
    if (m_upperGreen < v && v <= m_upperYellow)
        return m_greenToYellow[RampIndex(v, m_upperGreen, m_upperYellow)];
    // Below the target the colour nears green as the level rises, so the index is reversed: by
    // default -15 gives 9 - 7 = 2.
    if (m_lowerYellow < v && v <= m_lowerGreen)
        return m_greenToYellow[9 - RampIndex(v, m_lowerYellow, m_lowerGreen)];
    if (m_lowerRed < v && v <= m_lowerYellow)
        return m_yellowToRed[9 - RampIndex(v, m_lowerRed, m_lowerYellow)];
    // Reached when the limits leave a gap, and for NaN, which fails every comparison above.
    return std::nullopt;
}

void LevelIndicator::SetLevel(float v)
{
    // A NaN difference takes the animated path too.
    const bool direct = !m_animating && (m_lastLevel - v < 1.5f);
    // A running animation goes on whatever the new level is. The last level starts at 0, so a
    // first level of -1.5 or lower takes the animated path.
    const std::optional<std::uint32_t> colour = direct ? ColorForLevel(v) : AnimatedColorForLevel(v);
    const std::uint32_t previous = m_currentColor;
    m_currentColor = colour.value_or(0u);
    // Stored only after the colour is chosen, since the animated path compares v with the previous
    // level.
    m_lastLevel = v;
    if (m_currentColor != previous)
        Invalidate();
}

std::optional<std::uint32_t> LevelIndicator::AnimatedColorForLevel(float v)
{
    std::optional<std::uint32_t> zoneColour;
    if (m_animating) {
        const int next = m_index + m_step;
        // Steps run over 1 to 9, so a ramp shows nine colours, the first on the starting call. The
        // tenth call ends it and keeps the colour.
        if (next < 1 || next > 9) {
            m_index = 0;
            m_animating = false;
            m_sequence.clear();
        } else {
            m_index = next;
        }
    } else {
        // Negative for a fall, so the upper ramps play from 9 down and the lower ones from 1 up,
        // in the order a falling level passes the colours.
        const float d = v - m_lastLevel;
        auto startRamp = [&](const std::vector<std::uint32_t>& ramp, bool fromTop) {
            m_sequence = ramp;
            m_index = fromTop ? 9 : 1;
            m_animating = true;
        };
        if (v < m_lowerGray) {
            zoneColour = m_gray;
        } else if (m_lowerGreen < v && v <= m_upperGreen) {
            zoneColour = m_green;
            // Animating with an empty sequence holds green: the next nine updates keep the current
            // colour before levels count again.
            m_animating = true;
            m_index = 1;
            m_sequence.clear();
        } else if (v > m_upperRed || v <= m_lowerRed) {
            zoneColour = m_red;
        } else if (m_upperYellow < v && v <= m_upperRed) {
            startRamp(m_yellowToRed, d < 0.0f);
        } else if (m_lowerRed < v && v <= m_lowerYellow) {
            startRamp(m_yellowToRed, d > 0.0f);
        } else if (m_upperGreen < v && v <= m_upperYellow) {
            startRamp(m_greenToYellow, d < 0.0f);
        } else if (m_lowerYellow < v && v <= m_lowerGreen) {
            startRamp(m_greenToYellow, d > 0.0f);
        }
        m_step = (!m_animating || m_index == 1) ? 1 : -1;
    }
    if (m_animating && !m_sequence.empty())
        return m_sequence[static_cast<std::size_t>(m_index)];
    if (zoneColour)
        return zoneColour;
    return m_currentColor;
}

void LevelIndicator::Draw(DrawContext& dc)
{
    // Clamped before scaling: 205 with an effective alpha of 128 gives 102.
    const std::uint32_t alpha = m_indicatorAlpha > 255 ? 255 : m_indicatorAlpha;
    const unsigned effective = alpha * GetEffectiveAlpha() / 255;
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Fill, m_currentColor & 0xFFFFFFu,
                static_cast<std::uint8_t>(effective));
    Window::Draw(dc);
}

} // namespace UI
