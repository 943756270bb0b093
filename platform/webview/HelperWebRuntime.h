#pragma once

#include "platform/webview/WebRuntime.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace XqPlatform::WebView {

struct HelperShared;

// WebKitGTK in a helper program, one process per control: started at creation from an absolute
// path to a regular file, spoken to in frames over a socket pair, its GTK plug window embedded
// into a window of our own inside the parent (XEmbed), which this side maps, moves, sizes and
// focuses. A thread per control reads the helper's frames and the embedding window's events and
// hands them to the UI thread through the poster. A helper that has not answered when the start
// time-out passes is killed and the creation fails; one that goes away later fails its control.
// Destroying a control closes its socket and collects its helper, killed when it has not ended
// within the exit wait (the UI thread blocks that long at most). UI thread only (the one the
// poster runs tasks on).
class HelperWebRuntime : public WebRuntime {
public:
    // Runs a task later on the UI thread; any thread calls it. False when it cannot.
    using Poster = std::function<bool(std::function<void()>)>;

    struct Config {
        std::string helperPath;
        Poster post;
        // The X display; empty takes $DISPLAY.
        std::string display;
        std::uint64_t startTimeoutMs = 60000;
        // How long a helper gets to end by itself once its control is destroyed.
        std::uint64_t exitWaitMs = 500;
        // Added to the helper's environment ("NAME=value").
        std::vector<std::string> environment;
        // The DPI a window draws at, as the windowing layer has it; unset, the screen's size
        // says it.
        std::function<int(WindowHandle)> windowDpi;
        // The desktop's DPI setting (Xft.dpi; 0: none), by which the helper's toolkit would zoom
        // every page on top of the scale it draws at; the helper is told to undo it.
        int desktopDpi = 0;
    };

    // "VeltraneWebHelper" beside the module that holds this code.
    static std::string DefaultHelperPath();

    explicit HelperWebRuntime(Config config);
    ~HelperWebRuntime() override;

    void CreateController(const ControllerSettings& settings, WindowHandle parent,
                          CreationCompleted completed) override;
    WindowHandle GetParentOf(WindowHandle window) override;
    // The screen's, for every window.
    int GetWindowDpi(WindowHandle window) override;
    void PostKeyMessage(WindowHandle window, const KeyMessage& message) override;

    // The helper processes started and not yet collected, for tests.
    std::vector<int> GetHelperProcesses() const;

    class Controller;

private:
    xcb_connection_t* Connection();
    std::uint32_t KeycodeFor(std::uint32_t virtualKey);

    Config m_config;
    xcb_connection_t* m_connection = nullptr;
    std::vector<std::uint32_t> m_keysyms; // by keycode - min keycode, first level
    std::uint8_t m_minKeycode = 0;
    std::uint8_t m_keysymsPerCode = 0;
    // Creations that wait for their helper's first answer, and the helpers not yet collected.
    std::shared_ptr<HelperShared> m_shared;
};

} // namespace XqPlatform::WebView
