#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/design/DesignAidLink.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace Controller {
class BoolParamConfigFile;
}

namespace UI {
class Canvas;
class HostWindow;
class SimpleTimer;
class Image;

// The live design mode of one frame: an overlay over the whole frame that, while active, takes
// every pointer and key message before the frame's windows and lets a developer select, move,
// resize, align, space, re-parent and place windows, undo that, and save the result as layout
// files. It edits windows only through their design interfaces. Off unless the settings switch
// "RuntimeDesignEnable" is set. UI thread only; nothing locks.
class Design : public OverlayWindow, public Window::ProvidesCustomDesignInterface, public FrameDesignObserver {
public:
    using DI = Vuzizi::DesignInterface;
    using WindowList = std::vector<DI*>;

    enum HandleZone : int {
        Move = 0,
        TopLeft = 1,
        Left = 2,
        BottomLeft = 3,
        Bottom = 4,
        BottomRight = 5,
        Right = 6,
        TopRight = 7,
        Top = 8,
        Locked = 9,
    };
    enum PromptKind : int {
        AlignMinimum = 0,
        AlignMaximum = 1,
        Space = 2,
        SpaceByX = 3,
        SpaceByY = 4,
        PlaceNewWindow = 5,
        PickNewParent = 6,
    };

    // Process-wide hooks, set at start-up on the UI thread.
    // The canvas's design aid, made on first request; null when there is none.
    using DesignAidProvider = std::function<std::shared_ptr<DesignAidLink>(Canvas*)>;
    static void SetDesignAidProvider(DesignAidProvider provider);
    // Replaces the platform's in-place text box (for tests); empty when cancelled.
    using TextPrompt = std::function<std::optional<String>(Frame& frame, const Rect& box, const String& initial)>;
    static void SetTextPrompt(TextPrompt prompt);
    // Where the window-tree dump goes (standard error by default).
    using ConsoleWriter = std::function<void(const String& line)>;
    static void SetConsoleWriter(ConsoleWriter writer);
    // Every frame made afterwards gets its design mode.
    static void Install();

    Design(Frame* frame, Window* parent, String name);
    ~Design() override;

    // Activation.
    void UpdateActive() override;
    void ReadDesignSwitches();
    bool IsActive() const { return m_active; }
    // For frames of auxiliary host windows, which never enter design mode.
    void SetNever(bool never);
    bool IsNever() const { return m_never; }
    void SetZoomArea(const Rect& area) { m_zoomArea = area; }
    Rect GetZoomArea() const;
    DesignAidLink* GetDesignAid() const { return m_designAid.get(); }
    Window* GetMouseProxyWindow() const { return m_mouseProxy; }
    HostWindow* GetDesignHostWindow() const { return m_designHost.get(); }
    Signal<>& ChangeSignal() { return m_change; }

    // The frame's seam.
    void WindowCreated(Window*) override {}
    void WindowAttached(Window*) override {}
    void WindowDetached(Window* window) override;
    bool IsDesignMode() const override { return m_active; }
    void ReloadDesignSwitches() override;
    void SetDesignAidVisible(bool visible) override;
    void SetDesignEnabled(bool enabled) override { m_notEnabled = !enabled; }
    bool IsDesignEnabled() const override { return !m_notEnabled && !m_prevented; }
    void SetSize(int width, int height) override;
    bool HandleKey(KeyboardMessage message, unsigned key, std::string_view text, unsigned modifiers,
                   bool repeat) override
    {
        return handleKeyboardMessage(message, key, text, modifiers, repeat);
    }
    bool HandleMouse(MouseMessage message, Point point, unsigned modifiers, int wheel) override
    {
        return handleMouseMessage(message, point, modifiers, wheel);
    }
    void NotifySelection() override;
    bool HandleInactiveKey(KeyboardMessage message, unsigned key) override
    {
        return m_designAid && m_designAid->HandleAltF(message, key);
    }
    // Drawn by the frame after its windows unless the overlay has a layer of its own.
    int GetOverlayMode() const override { return 2; }
    void DrawOverlay(DrawContext& dc, int) override { DrawOverlay(dc); }
    void DrawLayer(DrawContext& dc) override;

    void DrawOverlay(DrawContext& dc);

    // Input.
    bool handleMouseMessage(MouseMessage message, Point point, unsigned modifiers, int wheel);
    bool handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text, unsigned modifiers,
                               bool repeat);

    // Picking and geometry.
    DI* HitTest(Point point);
    std::pair<HandleZone, bool> FindHandleZone(Point point);
    HandleZone ComputeHandleZone(DI* window, Point point);
    void ApplyDrag(Point delta, bool shift);
    void SetWindowRect(DI* window, Point minCorner, Point maxCorner, HandleZone zone);
    void GeometryChanged(bool dropAB);

    // Selection.
    const WindowList& GetSelection() const { return m_selection; }
    void AddToSelection(DI* window);
    void ClearSelection();
    void SelectionChanged();
    void SelectOnly(DI* window);
    void SetSelection(const WindowList& windows);
    const WindowList& GetNoSelectWindows() const { return m_noSelect; }
    DI* GetInspectedWindow() const { return m_inspected; }

    // Status.
    void UpdateStatus();
    void ShowStatus(const String& text);
    void EndPrompt();
    bool IsPromptActive() const { return m_promptActive; }
    PromptKind GetPromptKind() const { return m_promptKind; }

    void UpdateInspectedWindow();
    void ToggleCrosshair();
    void UpdateCrosshair();
    bool IsCrosshairShown() const { return m_crosshair; }
    void ForgetWindow(DI* window);

    void InvalidateWindowArea(DI* window);
    void InvalidateSelection();
    void InvalidateHints(bool force);
    void InvalidateBand();
    void InvalidateCrosshair();
    void InvalidateGuides();

    // Commands that do not edit geometry.
    void SaveCurrentLayout();
    void ReloadCurrentLayout();
    void ToggleDesignAid();
    void BeginAlign(bool toMaximum);
    void BeginSpace();
    void SelectParent();
    void SelectFirstChild();
    void SelectSibling(bool forward);
    WindowList ListSiblings(DI* window);
    void DeselectAll();
    void ToggleOutlines();
    void ToggleCentreLines();
    void ToggleEdgeLines();
    void ToggleNoSelect();
    void ClearNoSelect();
    bool HasNoSelectWindows() const { return !m_noSelect.empty(); }
    void BeginSearch();
    void DumpWindowTree();
    void ReloadStyleSheet();
    bool AreOutlinesShown() const { return m_outlines; }
    bool AreCentreLinesShown() const { return m_centreLines; }
    bool AreEdgeLinesShown() const { return m_edgeLines; }

    // Search, dump, re-parenting and placing.
    void FindOrDumpWindows(bool ask, bool dump);
    void BeginReparent(const WindowList& windows);
    void CompleteReparent();
    void BeginPlaceNewWindow(const String& className, DI* parent, const String& windowName);
    static String FormatWindowList(const WindowList& windows);

    // Keys, prompts and undo.
    void DeleteSelectedWindows();
    void PushUndoSnapshot();
    void Undo();
    void Redo();
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    void ToggleOriginalGeometry(bool all);

    // Decorations.
    void DrawSelectionDecorations(DrawContext& dc);
    void DrawInspectedOutline(DrawContext& dc);
    void DrawAlignmentHints(DrawContext& dc);
    void DrawDesignGrids(DrawContext& dc);

    // Guides: full-length lines the user places to align windows against; axis 0 holds vertical
    // guides (x positions), axis 1 horizontal ones (y positions). Not saved anywhere.
    const std::vector<int>& GetGuides(int axis) const { return m_guides[axis & 1]; }
    std::vector<int> SelectedGuidePositions(int axis) const;
    bool IsGuideSelected(int axis, unsigned index) const { return m_selectedGuides[axis & 1].count(index) != 0; }
    void AddGuide(bool horizontal, bool extendSelection);
    void MoveSelectedGuides(int value, int axis);
    void NudgeSelectedGuides(int dx, int dy);
    void DeleteSelectedGuides();
    void ClearGuideSelection();
    void DrawGuides(DrawContext& dc);
    // The picture drawn translucently at the frame's top left while design mode is on.
    void SetGuideImage(std::shared_ptr<Image> image);
    void SetGuideImageAlpha(int alpha);
    int GetGuideImageAlpha() const { return m_guideImageAlpha; }
    const std::shared_ptr<Image>& GetGuideImage() const { return m_guideImage; }
    // 0-100 percent to 0-255, rounded half away from zero.
    static int GuideImageAlphaForOpacity(double percent);

private:
    struct SnapshotEntry {
        Rect rect;
        bool selected = false;
    };
    using Snapshot = std::map<DI*, SnapshotEntry>;
    struct Band {
        bool active = false;
        Point start;
        Point end;
        bool endSet = false;
    };

    // Activation steps.
    bool DesiredState(bool& hideTools) const;
    void Activate();
    void Deactivate(bool hideTools);
    void TakeDesignAid();
    void ApplyLayerMode();

    // Helpers.
    Canvas* GetCanvasOf() const;
    unsigned HeldKeys() const;
    Rect FrameRectOf(DI* window);
    Rect FrameClientRect() const;
    bool IsSelected(DI* window) const;
    bool IsNoSelect(DI* window) const;
    DI* HitTestIn(DI* window, Point point);
    void AfterGeometryChange();
    void LeftButtonDown(Point point);
    void LeftButtonUp();
    void MouseMoved(Point point);
    void EndBand();
    Rect BandRect() const;
    Rect BandLabelRect(int textWidth) const;
    Snapshot TakeSnapshot() const;
    void RestoreSnapshot(std::vector<Snapshot>& from, std::vector<Snapshot>& to);
    void Nudge(unsigned key);
    void AnswerPrompt(unsigned key);
    void RunCommand(unsigned key, bool& updateStatus);
    void AlignEdges(int axis, bool maxEdge, bool toMaximum);
    void AlignCentres(int axis, bool toMaximum);
    void MatchSizes(int axis, bool toMaximum);
    void SpaceEvenly(int axis);
    void SpaceByValue(int axis);
    void PlaceNewWindowAt(Point point);
    std::vector<std::pair<DI*, int>> FlattenTree();
    void SetPointerShape(int shape);
    std::optional<Point> PointerPosition() const;
    int DesignFontHeight() const;
    void InvalidateFrameRect(const Rect& rect);
    bool ClickGuide(Point point, bool shift, bool ctrl);
    bool IsDraggingGuide() const { return m_guideDrag[0].active || m_guideDrag[1].active; }
    void DragGuide(Point point);
    void EndGuideDrag();
    void RefreshDesignAid();
    Rect GuideImageRect() const;
    void ForgetEverywhere(DI* window);
    // The frame's in-place text box at (100, frame height - 50), 200 wide; empty when cancelled.
    std::optional<String> AskText(const String& initial);
    static void WriteConsoleLine(const String& line);

    Frame* m_owner;
    bool m_active = false;
    bool m_never = false;
    bool m_prevented = false;
    bool m_notEnabled = true;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settings;
    std::unique_ptr<Controller::BoolParamConfigFile> m_designAidVisible;
    Window* m_mouseProxy = nullptr;
    std::unique_ptr<HostWindow> m_designHost;
    std::shared_ptr<DesignAidLink> m_designAid;
    std::unique_ptr<SimpleTimer> m_repeatTimer;
    bool m_outlines = true;
    bool m_centreLines = false;
    bool m_edgeLines = false;
    bool m_crosshair = false;
    struct GuideDrag {
        int index = 0;
        bool active = false;
    };
    std::vector<int> m_guides[2];
    std::set<unsigned> m_selectedGuides[2];
    GuideDrag m_guideDrag[2];
    std::shared_ptr<Image> m_guideImage;
    int m_guideImageAlpha = 51;
    std::optional<Rect> m_zoomArea;
    Signal<> m_change;

    // Editing state.
    WindowList m_selection;
    WindowList m_noSelect;
    std::map<DI*, Rect> m_originalGeometry;
    std::map<DI*, Rect> m_abSelection;
    std::map<DI*, Rect> m_abAll;
    std::vector<Snapshot> m_undo;
    std::vector<Snapshot> m_redo;
    bool m_dragging = false;
    std::optional<Point> m_dragStart;
    HandleZone m_dragZone = Move;
    std::map<DI*, Rect> m_dragStartRects;
    DI* m_singleDrag = nullptr;
    bool m_moved = false;
    bool m_clickedSelected = false;
    DI* m_inspected = nullptr;
    Band m_band;
    DI* m_bandContainer = nullptr;
    bool m_promptActive = false;
    PromptKind m_promptKind = AlignMinimum;
    Rect m_crosshairLines[2];
    int m_width = 0;
    int m_height = 0;

    // Search, re-parenting, placing.
    String m_lastSearch;
    WindowList m_pendingReparent;
    String m_newClassName;
    String m_newWindowName;
    DI* m_newParent = nullptr;
};

} // namespace UI
