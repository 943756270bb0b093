#pragma once

#include "canvas/core/Window.h"

#include <vector>

namespace Vuzizi {
class DesignInterface;
}

namespace UI {
class Frame;

// The tool window of live design mode: one per canvas, in a host window of its own. It follows
// the live design frame (the frame whose design mode was switched on last), keeps a copy of that
// frame's selection, and owns the design tools (window tree, window maker, property editor, pixel
// zoom), which share the selection and listen to its signals. UI thread only.
class DesignAid : public Window {
public:
    using Selection = std::vector<Vuzizi::DesignInterface*>;

    // Becomes the root window of `frame` (the frame of the canvas's design aid host window).
    explicit DesignAid(Frame* frame);
    ~DesignAid() override;

    // The frame live design edits, or null.
    Frame* GetTargetFrame() const { return m_liveFrame; }
    // Nothing when `frame` is already the live frame; otherwise empties the selection and emits
    // the live-frame signal.
    void SetLiveDesignFrame(Frame* frame);
    // The selected windows in selection order.
    const Selection& GetSelection() const { return m_selection; }
    // A non-empty list first makes the first window's frame the live frame.
    void SetSelection(const Selection& selection);

    // After every replacement of the selection.
    Signal<>& SelectionChangedSignal() { return m_selectionChanged; }
    // When design mode ends a place-new-window request (placed or abandoned).
    Signal<>& PlacementFinishedSignal() { return m_placementFinished; }
    // After design mode moved windows to a new parent.
    Signal<>& WindowsReparentedSignal() { return m_windowsReparented; }
    // After the property editor reloaded a window's layout.
    Signal<>& LayoutReloadedSignal() { return m_layoutReloaded; }
    // A window is leaving a frame that has design mode, children before their parent, just
    // before design mode forgets it.
    Signal<Window*>& WindowRemovedSignal() { return m_windowRemoved; }
    // After the live frame changed (the selection is emptied first).
    Signal<>& TargetFrameChangedSignal() { return m_targetFrameChanged; }
    // After the property editor changed window properties.
    Signal<>& PropertiesEditedSignal() { return m_propertiesEdited; }
    // Asks the tools to show their windows' state afresh (after a layout was loaded or saved).
    Signal<>& RefreshRequestedSignal() { return m_refreshRequested; }

    // Refreshes the status texts.
    virtual void UpdateStatus();

protected:
    Signal<> m_selectionChanged;
    Signal<> m_placementFinished;
    Signal<> m_windowsReparented;
    Signal<> m_layoutReloaded;
    Signal<Window*> m_windowRemoved;
    Signal<> m_targetFrameChanged;
    Signal<> m_propertiesEdited;
    Signal<> m_refreshRequested;

    Frame* m_liveFrame = nullptr;
    Selection m_selection;
};

} // namespace UI
