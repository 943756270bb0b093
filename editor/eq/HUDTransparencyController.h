#pragma once

#include "controller/Trackable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace UI {
class CanvasUICodeToken;
class SimpleTimer;
class Window;
} // namespace UI

// Decides how opaque the heads-up display's canvas window is: fully while the pointer is over it,
// it has focus or a keep-visible condition holds (its shape menu is open), and partly transparent
// once a full delay has passed without any of them. Only the window's own alpha is changed. The
// timer ticks on the thread that made it, inside the UI token. UI thread only.
namespace Rodedo {

class HUDTransparencyController {
public:
    struct Settings {
        std::uint8_t idleAlpha = 153;
        std::uint8_t activeAlpha = 255;
        std::int64_t fadeDelayMs = 250;
    };
    using Condition = std::function<bool()>;

    HUDTransparencyController() = default;
    ~HUDTransparencyController();
    HUDTransparencyController(const HUDTransparencyController&) = delete;
    HUDTransparencyController& operator=(const HUDTransparencyController&) = delete;

    // Stores the flags and the settings, keeps the condition of the first update only, then applies.
    void Update(const Settings& settings, bool mouseInside, bool hasFocus, bool ignoreConditions,
                Condition keepVisible, UI::Window& window, std::shared_ptr<UI::CanvasUICodeToken> token);
    // Shows the window at the active alpha at once, or (re)starts the full delay before fading.
    void apply(UI::Window& window, std::shared_ptr<UI::CanvasUICodeToken> token);

    bool IsWaiting() const { return m_idleTimer != nullptr; }
    const Settings& GetSettings() const { return m_settings; }
    std::size_t GetConditionCount() const { return m_keepVisibleConditions.size(); }

private:
    bool anyConditionHolds() const;
    void tick();
    void setAlpha(std::uint8_t alpha);
    void bindWindow(UI::Window& window);

    Settings m_settings;
    bool m_mouseInside = false;
    bool m_hasFocus = false;
    bool m_ignoreConditions = false;
    std::vector<Condition> m_keepVisibleConditions;
    std::unique_ptr<UI::SimpleTimer> m_idleTimer;
    // The window the timer fades; dropped, with the timer, when the window goes.
    UI::Window* m_window = nullptr;
    std::optional<Trackable> m_windowWatch;
};

} // namespace Rodedo
