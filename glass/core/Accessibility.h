#pragma once

#include "canvas/core/AccessibilityInterface.h"

#include <cstdint>
#include <optional>
#include <string>

// What a Glass view tells accessibility clients; the canvas bridge forwards the canvas queries to
// it. A view without it is left out of the accessibility tree. UI thread only.
namespace Glass {

class IsAccessibleBase {
public:
    virtual ~IsAccessibleBase() = default;
    virtual bool IsAccessibilityIgnored() = 0;
    virtual void PerformAccessibilityAction() = 0;
    // The canvas's accessibility roles by number (0 is a pane).
    virtual std::uint32_t GetAccessibilityRole() = 0;
    virtual std::string GetAccessibilityName() = 0;
    virtual std::optional<UI::AccessibilityValue> GetAccessibilityValue() = 0;
};

// The common answers: left out while the "AX Name" property is empty or missing, no action, role
// 0, that name, no value. For views that carry the accessibility properties.
class IsAccessible : public IsAccessibleBase {
public:
    bool IsAccessibilityIgnored() override { return GetAccessibilityName().empty(); }
    void PerformAccessibilityAction() override {}
    std::uint32_t GetAccessibilityRole() override { return 0; }
    std::string GetAccessibilityName() override;
    std::optional<UI::AccessibilityValue> GetAccessibilityValue() override { return std::nullopt; }
};

} // namespace Glass
