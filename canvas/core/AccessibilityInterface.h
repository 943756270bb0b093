#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <optional>
#include <variant>

namespace UI {

class Window;

// What a window is to accessibility clients.
enum class AccessibilityRole : std::uint32_t {
    Pane = 0,
    RadioButton = 1,
    PushButton = 2,
    CheckBox = 3,
    HorizontalSlider = 4,
    VerticalSlider = 5,
    Knob = 6,
    ScrubField = 7,
    StaticText = 8,
    ComboBox = 9,
    List = 10,
};

struct AccessibleFloatRange {
    float value = 0, minimum = 0, maximum = 0;
};
struct AccessibleEnumValue {
    std::uint32_t value = 0, minimum = 0, maximum = 0;
    XqCore::Private::String text;
};
using AccessibilityValue = std::variant<bool, AccessibleFloatRange, XqCore::Private::String, AccessibleEnumValue>;

// What a window offers accessibility clients in place of the answers its class would give. UI
// thread.
class AccessibilityInterface {
public:
    virtual ~AccessibilityInterface() = default;
    virtual XqCore::Private::String GetAccessibleName() = 0;
    // A container hidden from clients.
    virtual bool IsAccessibilityIgnored() = 0;
    // Codes outside the enumeration may come from a newer window; clients see them as a client area.
    virtual std::optional<AccessibilityRole> GetAccessibleRole() = 0;
    virtual std::optional<AccessibilityValue> GetAccessibleValue() = 0;
    // Action 0 is a button's default action.
    virtual void PerformAccessibleAction(int action) = 0;
    // A list's "select child": chooses item `index` (from 0). Other windows ignore it.
    virtual void PerformAccessibleSelectChild(unsigned) {}
};

namespace Native {

// The accessibility tree of one frame, made by the platform layer; the frame keeps one reference
// and tells it of windows that come, go and take the focus. UI thread.
class AccessibilityServerRoot {
public:
    virtual void NotifyWindowAdded(Window* window) = 0;
    virtual void NotifyWindowRemoved(Window* window) = 0;
    virtual void NotifyFocusChanged(Window* window) = 0;
    virtual void Rebuild() = 0;
    virtual void ProcessAddedWindows() = 0;
    virtual void Disconnect() = 0;
    // The reference the frame holds.
    virtual void AddReference() = 0;
    virtual void ReleaseReference() = 0;

protected:
    ~AccessibilityServerRoot() = default;
};

} // namespace Native
} // namespace UI
