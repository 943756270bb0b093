#pragma once

#include "canvas/draw/Geometry.h"
#include "controller/Trackable.h"
#include "editor/main/WindowResizeState.h"

#include <functional>
#include <memory>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class BoolParam;
}
namespace Glass {
class Pane;
class View;
} // namespace Glass

namespace UI {

class Canvas;
class Frame;

// The target menu tray (a 220-point column at the editor's left edge holding the target pane with
// the pending-reference strip) and the header's target button that names the current target,
// shows whether the blender is on and opens or closes the tray. Opening the tray widens the editor
// by 220 points, closing it narrows it again. The tray is built when first shown and then kept:
// it holds views for every target, megabytes that an editor whose tray stays closed never needs.
// Its connections end with it. UI thread only.
class TargetMenuTray {
public:
    struct Inputs {
        Frame* frame = nullptr;
        // The key-value root in which "Plumb Line UI.Show Blender" is looked up.
        Canvas* canvas = nullptr;
        Context::PlumblineContextBase* context = nullptr;
        // The view the tray enters at index 0.
        std::weak_ptr<Glass::View> root;
        // The three tray switches; "Show Target Menu" drives this tray.
        Controller::BoolParam* showTargetMenu = nullptr;
        Controller::BoolParam* showAssistant = nullptr;
        Controller::BoolParam* showExtraMeters = nullptr;
        // The editor's current size (the window's content, which a resize sets before the views
        // are laid out again), and where the tray asks for a new one.
        std::function<Size()> currentSize;
        std::function<void(const WindowResizeState&)> resize;
    };

    static constexpr float kWidth = 220.0f;

    explicit TargetMenuTray(Inputs inputs);

    // Builds the tray and its panes without showing it; null without a reference controller or a
    // target list in the context.
    const std::shared_ptr<Glass::Pane>& Build();
    const std::shared_ptr<Glass::Pane>& GetTray() const { return m_tray; }

    // The header's target button, bound when its layout has loaded.
    std::shared_ptr<Glass::Pane> MakeHeaderButton();

    // Inserts the tray at index 0 of the root (shown; built first when it was not) or takes it
    // out, then asks for the width
    // changed by the tray's, with the trays' extents as the switches stand now. A value that
    // leaves the tray where it is asks for nothing.
    void OnShownChanged(bool shown);

private:
    void bindHeaderButton(Glass::View& button);

    Inputs m_inputs;
    std::shared_ptr<Glass::Pane> m_tray;
    bool m_visibilityBound = false;
    // Last, so the connections end before what they reach.
    Trackable m_tracker;
};

} // namespace UI
