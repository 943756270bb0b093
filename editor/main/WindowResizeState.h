#pragma once

#include <cstdint>
#include <functional>

namespace Controller {
class BoolParam;
}

namespace UI {

// What a tray asks of the editor window when it opens or closes: the size it wants and what each
// tray takes (0 while closed), from which the window sets its minimum size.
struct WindowResizeState {
    std::int32_t requestedWidth = 0;
    std::int32_t requestedHeight = 0;
    std::int32_t targetMenuWidth = 0;
    std::int32_t assistantWidth = 0;
    std::int32_t extraMetersHeight = 0;
    bool operator==(const WindowResizeState&) const = default;
};

inline constexpr std::int32_t kTargetMenuTrayWidth = 220;
inline constexpr std::int32_t kAssistantTrayWidth = 350;
inline constexpr std::int32_t kExtraMetersTrayHeight = 75;

// The three tray switches of the shared main window; a null switch counts as off.
struct TrayVisibility {
    Controller::BoolParam* showTargetMenu = nullptr;
    Controller::BoolParam* showAssistant = nullptr;
    Controller::BoolParam* showExtraMeters = nullptr;
};

// The request for that size, the trays' extents read from the switches as they are now.
// UI thread.
WindowResizeState MakeWindowResizeState(const TrayVisibility& trays, std::int32_t width, std::int32_t height);

using ResizeRequest = std::function<void(const WindowResizeState&)>;

// A tray's way to the window's size request: each request goes to `callback` as it stands at that
// moment (the editor window may set it after the tray was built). While it is empty a request
// changes nothing and this is logged, once per tray. `callback` must outlive what this returns.
ResizeRequest ForwardResizeRequests(const ResizeRequest& callback, const char* tray);

} // namespace UI
