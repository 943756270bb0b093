#pragma once

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "glass/core/Event.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

// Input habits that the value primitives (slider, knob) share. UI thread only.
namespace Glass::Primitive::Detail {

inline std::uint32_t Modifiers(const Event& event)
{
    const auto* part = dynamic_cast<const ModifierEvent*>(&event);
    return part ? part->modifiers : 0u;
}

inline bool Has(std::uint32_t modifiers, KeyModifier modifier)
{
    return (modifiers & KeyModifierBit(modifier)) != 0;
}

// A click with OPTION, or the press of a double click.
inline bool IsResetClick(const Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    return Has(Modifiers(event), KeyModifier::OPTION) || (mouse && mouse->clickCount == 2);
}

// The value change of one wheel event: the vertical delta (the horizontal one with SHIFT when it
// is larger), a notched wheel's 120 taken as 12, divided by the sensitivity; SHIFT doubles it,
// COMMAND or CONTROL takes a tenth. Nothing without a scroll part.
inline std::optional<float> WheelStep(const Event& event, float sensitivity)
{
    const auto* scroll = dynamic_cast<const ScrollEvent*>(&event);
    if (!scroll)
        return std::nullopt;
    const std::uint32_t modifiers = Modifiers(event);
    const bool shift = Has(modifiers, KeyModifier::SHIFT);
    float e = scroll->deltaY;
    if (shift && std::fabs(scroll->deltaX) > std::fabs(scroll->deltaY))
        e = scroll->deltaX;
    if (std::fabs(e) > 60.0f)
        e /= 10.0f;
    float s = e * 0.0005f / sensitivity;
    if (shift)
        s *= 2.0f;
    if (Has(modifiers, KeyModifier::COMMAND) || Has(modifiers, KeyModifier::CONTROL))
        s *= 0.1f;
    return s;
}

// Moves the keyboard focus to the view's canvas window while it is visible and enabled.
inline void FocusWindowOf(const View& view)
{
    UI::Window* window = view.GetBackingView();
    if (!window || !window->IsVisible() || !window->IsEnabled())
        return;
    if (UI::Frame* frame = window->GetFrame())
        frame->SetFocusWindow(window, 1);
}

// The superview that takes the keyboard focus back after a gesture: remembered when it is a
// focusable control, forgotten before the view moves.
class FocusableParent {
public:
    void Forget() { m_parent.reset(); }
    void Remember(const View& view)
    {
        std::shared_ptr<View> parent = view.GetParent().lock();
        if (dynamic_cast<CanFocus*>(parent.get()))
            m_parent = parent;
    }
    // Only while the parent's canvas window is visible and enabled.
    void GiveFocus() const
    {
        if (const std::shared_ptr<View> parent = m_parent.lock())
            FocusWindowOf(*parent);
    }

private:
    std::weak_ptr<View> m_parent;
};

} // namespace Glass::Primitive::Detail
