#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/Geometry.h"

#include <functional>
#include <vector>

namespace Vuzizi {
class DesignInterface;
}

class Trackable;

namespace UI {
class DrawContext;
class Frame;

// What live design mode needs of the canvas's design aid window and the tools it owns (status
// line, guides, pixel zoom, window tree, property editor, window maker). The design aid implements
// it; without one, design mode runs with messages dropped and snapping off. UI thread.
class DesignAidLink {
public:
    using String = XqCore::Private::String;
    using Selection = std::vector<Vuzizi::DesignInterface*>;

    struct DesignGrid {
        bool enabled = false;
        float x = 0.0f;
        float y = 0.0f;
    };
    struct DesignGrids {
        bool shown = false;
        float opacity = 0.0f; // 0..255
        std::vector<DesignGrid> grids;
    };

    virtual ~DesignAidLink() = default;

    // Status line and selection display.
    virtual void ShowStatus(const String& text) = 0;
    virtual void SelectionChanged(const Selection& selection) = 0;
    virtual void RefreshSelection() = 0;
    virtual void UpdateStatus() = 0;

    // The aid's host window and its "Force design mode on (D) [?]" check box.
    virtual void Show() = 0;
    virtual bool HasBeenShown() const = 0;
    virtual bool IsHostShown() const = 0;
    // Hides the host and unchecks the force box (when it has ever been shown).
    virtual void OnHostClosed() = 0;
    virtual bool IsForceDesignOn() const = 0;
    virtual void SetForceDesignOn(bool on) = 0;
    virtual void SetLiveDesignFrame(Frame* frame) = 0;

    // The tools.
    virtual void HideTools() = 0;
    virtual void ApplyPropertyEditorVisibility() = 0;
    virtual void TogglePropertyEditor() = 0;
    virtual void ShowWindowMaker() = 0;
    virtual void ShowWindowTree() = 0;
    // In the window tree, when it exists.
    virtual void SelectInWindowTree(bool next) = 0;
    virtual void ShowChildrenInWindowTree(bool show) = 0;
    virtual void ToggleLoupeFreeze() = 0;
    virtual DesignGrids GetDesignGrids() const = 0;
    // Calls `slot` on any change of the grids while `owner` lives.
    virtual void ConnectDesignGridsChanged(const Trackable& owner, std::function<void()> slot) = 0;

    // The "DesignSnapToGuides" setting the aid carries.
    virtual bool IsSnapToGuides() const = 0;
    virtual void SetSnapToGuides(bool on) = 0;

    // Design mode's notifications.
    virtual void PlacementEnded() = 0;
    virtual void WindowsReparented(const Selection& windows) = 0;
    virtual void LayoutReloaded() = 0;
    virtual void WindowGoingAway(Vuzizi::DesignInterface* window) = 0;
    // The frame is being destroyed: it can no longer be the live design frame.
    virtual void FrameGoingAway(Frame*) {}
    // A key in a frame whose design mode is off, before the frame's windows see it; true when taken.
    virtual bool HandleAltF(KeyboardMessage, unsigned) { return false; }
};

} // namespace UI
