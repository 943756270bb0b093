#pragma once

#include "editor/MainPluginWindow.h"
#include "glass/style/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace UI {
class OverlayWindow;
class ResizeButton;
} // namespace UI

namespace Glass {

class Window;

// The plug-in editor's main window when the editor is built with Glass views: a Glass window over
// the editor's host window, a resize grip in the bottom-right corner ("Resize Overlay" carrying the
// "Resize Indicator") whose drags ask the host for a new size, and the editor size kept in
// "Global UI.PluginWidth" and "Global UI.PluginHeight" of the canvas's key-value tree: read when
// the window is made, asked of the host at the first periodic update, written whenever the size
// changes and when the window goes. Sizes are the client area's, in the frame's units. UI thread
// only; `resizing` guards only against re-entry while the host resizes inside a request.
class MainPluginWindow : public UI::MainPluginWindow {
public:
    using SizeF = Geometry::SizeType<float>;

    // The smooth-animation mode is not used. `size` is the host's size of the editor (none: the
    // size rule's).
    MainPluginWindow(std::shared_ptr<UI::Canvas> canvas, void* parentWindow, const UI::Point& position,
                     Plugin* plugin, const std::shared_ptr<UI::MainPluginWindowNativeState>& nativeState,
                     UI::Native::SmoothAnimationMode mode, UI::Size size = {});
    ~MainPluginWindow() override;

    // Asks the host for the size (the plug-in limits it) and records the size the frame has then.
    void ResizeTo(const SizeF& size);
    // The smallest size a drag asks for; grows the editor to it when the saved size is smaller.
    // Stores nothing when the host cannot resize the editor.
    void SetMinimumSize(int width, int height);
    // Writes the size, clamped into the parameters' ranges; nothing without both parameters.
    void SaveEditorSize(int width, int height);
    void SetResizeHandleVisible(bool visible);
    bool IsResizeHandleVisible() const;
    const std::shared_ptr<Window>& GetGlassWindow() const { return glassWindow; }
    UI::ResizeButton* GetResizeButton() const { return resizeButton; }
    UI::OverlayWindow* GetResizeOverlay() const { return resizeOverlay; }
    SizeF GetSavedSize() const { return savedSize; }
    std::pair<int, int> GetMinimumEditorSize() const { return {minimumEditorSize.width, minimumEditorSize.height}; }

    // The saved size is asked for once, at the first call, which also stops the calls.
    void onPeriodicUpdate() override;
    // The host set the size: asked for again through ResizeTo, whatever else is going on.
    virtual void onHostSetSize(int width, int height);
    void onHostResized(UI::Size size) override { onHostSetSize(size.width, size.height); }

protected:
    // Read by the product's window, which replaces the periodic update with its own.
    std::shared_ptr<Window> glassWindow;
    bool pendingRestore = false;
    SizeF savedSize{0.0f, 0.0f};
    UI::ResizeButton* resizeButton = nullptr;   // owned by the overlay's window tree
    UI::OverlayWindow* resizeOverlay = nullptr; // owned by the frame
    bool resizing = false;
    struct {
        int width = 0;
        int height = 0;
    } minimumEditorSize;

private:
    bool HostCanResize() const;
    SizeF FrameClientSize();
    void PlaceOverlay();
    void OnFrameResized();
    void OnDragged(const UI::Point& offset);

    // The growth the minimum last asked for, and the size the editor had then: a host that takes
    // the request but keeps the size is not asked again until either changes.
    struct MinimumGrowth {
        SizeF from{0.0f, 0.0f};
        SizeF to{0.0f, 0.0f};
    };
    std::optional<MinimumGrowth> m_minimumGrowth;

    // Slots that the frame or the grip may still call while the base window goes check it first.
    std::shared_ptr<char> m_life = std::make_shared<char>();
};

} // namespace Glass
