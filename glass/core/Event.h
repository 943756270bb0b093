#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "glass/style/Geometry.h"

#include <chrono>
#include <cstdint>
#include <utility>

// Input events of the Glass views: a time-stamped Event combined with the parts it carries.
// A listener asks the event for a part with a dynamic cast; a missing part means there is nothing
// to do. Events live on the sender's stack for one dispatch. UI thread only.
namespace Glass {

// KeyModifier (CAPS_LOCK ... SHIFT) is one of the named view enumerations; an event carries one
// bit per member.
constexpr std::uint32_t KeyModifierBit(KeyModifier modifier) noexcept
{
    return std::uint32_t{1} << static_cast<std::int32_t>(modifier);
}

class Event {
public:
    using Clock = std::chrono::steady_clock;

    explicit Event(Clock::time_point time = Clock::now()) : timestamp(time) {}
    virtual ~Event() = default;

    Clock::time_point timestamp;
    // Set by a mouse or wheel listener that declines the event; the sender passes it on.
    bool ignored = false;
};

struct MouseEvent {
    // In the coordinates of the host canvas frame, not the view's.
    Geometry::PointType<float> location;
    // Bit 0 left, bit 1 right, bit 2 middle.
    std::uint32_t pressedButtons = 0;
    // 0 left, 1 right, 2 middle; 0 for moves, enters and exits.
    std::int32_t button = 0;
    // 1 for a press, 2 for the press of a double click, 0 otherwise.
    std::int32_t clickCount = 0;
};

struct ScrollEvent {
    float deltaX = 0.0f;
    float deltaY = 0.0f;
};

struct KeyboardEvent {
    // The canvas framework's key code (keypad Enter arrives as 4096).
    std::int32_t keyCode = 0;
};

struct ModifierEvent {
    // KeyModifierBit values.
    std::uint32_t modifiers = 0;
};

template <class... Parts> class CompositeEvent : public Event, public Parts... {
public:
    explicit CompositeEvent(Parts... parts) : Event(), Parts(std::move(parts))... {}
    CompositeEvent(Clock::time_point time, Parts... parts) : Event(time), Parts(std::move(parts))... {}
};

// The modifiers held now, from the live keyboard state of the platform services (not from the
// flags of an input message). FUNCTION is never set.
std::uint32_t CurrentKeyModifiers();
// A ModifierEvent part filled with CurrentKeyModifiers.
inline ModifierEvent CaptureModifiers()
{
    return ModifierEvent{CurrentKeyModifiers()};
}

// The canvas mouse-message flags (bit 0 left, bit 1 middle, bit 2 right) as pressedButtons.
constexpr std::uint32_t PressedButtonsFromCanvasFlags(std::uint32_t flags) noexcept
{
    return (flags & 1u) | ((flags & 4u) >> 1) | ((flags & 2u) << 1);
}

} // namespace Glass
