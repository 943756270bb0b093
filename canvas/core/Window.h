#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/CommandInvocation.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/DesignInterface.h"
#include "canvas/core/DragInfo.h"
#include "canvas/draw/Geometry.h"
#include "canvas/draw/WindowAnimator.h"
#include "controller/BoolParam.h"
#include "controller/Object.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace UI {

class AccessibilityInterface;
class DrawContext;
class Frame;

// The base of every canvas widget: a named node of a frame's window tree with a rectangle relative
// to its parent, visibility, an enabled state, four alphas, focus flags, typed properties and the
// virtual event interface. Only the UI thread touches windows; nothing locks. A window owns its
// children and deletes them, last first, when it is destroyed.
class Window : public Object, public Util::PropertyHolder, public AnimationTarget {
public:
    using String = XqCore::Private::String;
    using DynamicLayout = int;
    class ProvidesCustomDesignInterface {};
    class DesignInterface;

    // Virtual operations, in their fixed order.
    ~Window() override;
    virtual void OnLayoutLoaded() {}
    virtual void Draw(DrawContext& dc);
    virtual int GetChildFocusOrder(Window*) { return 0; }
    virtual Rect GetFocusRect();
    virtual int GetFocusIndicatorStyle() { return 0; }
    virtual Window* GetFocusDelegate() { return nullptr; }
    virtual void OnNotify(void*, int) {}
    virtual bool QueryFlag() { return false; }
    virtual bool QueryFlagForObject(void*, int) { return false; }
    virtual bool QueryFlagForValue(int) { return false; }
    virtual bool QueryFlagForObjectValue(void*, int) { return false; }
    virtual bool WantsDialogKey(int) { return false; }
    virtual Rect GetToolTipRect() { return GetLocalRect(); }
    virtual String GetTypeName() { return String(); }
    virtual String GetAccessibleValueText() { return String(); }
    virtual bool ExposesChildrenToAccessibility() { return true; }
    virtual AccessibilityInterface* GetAccessibilityInterface() { return nullptr; }
    virtual void OnRefresh() {}
    virtual bool ExecuteCommand(const String& command, Window* sender);
    virtual bool HandleCommand(Command::CommandInvocation& invocation);
    virtual void LayoutGlassViews();
    virtual void OnChildAdded(Window*) {}
    virtual void OnChildRemoved(Window*) {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnEnabledChanged(bool) {}
    virtual void OnResized() {}
    virtual void UpdateColor();
    virtual void UpdateAlpha();
    virtual void OnColorChanged() {}
    virtual void OnAlphaChanged() {}
    virtual void OnPaletteChanged() {}
    virtual void OnFocusGained() {}
    virtual void OnFocusLost() {}
    virtual void OnFocusIndicatorShown() {}
    virtual void OnTimer(unsigned) {}
    virtual void OnScaleFactorChanged() {}
    virtual bool OnLeftMouseDown(Point, int) { return false; }
    virtual bool OnLeftMouseUp(Point, int) { return false; }
    virtual bool OnLeftMouseDoubleClick(Point p, int m) { return OnLeftMouseDown(p, m); }
    virtual bool OnRightMouseDown(Point, int) { return false; }
    virtual bool OnRightMouseUp(Point, int) { return false; }
    virtual bool OnRightMouseDoubleClick(Point p, int m) { return OnRightMouseDown(p, m); }
    virtual bool OnMiddleMouseDown(Point, int) { return false; }
    virtual bool OnMiddleMouseUp(Point, int) { return false; }
    virtual bool OnMiddleMouseDoubleClick(Point p, int m) { return OnMiddleMouseDown(p, m); }
    virtual bool OnMouseMove(Point, int) { return false; }
    virtual void OnMouseEnter() {}
    virtual void HandleMouseEnter(Point, int) { OnMouseEnter(); }
    virtual void OnMouseLeave() {}
    virtual void HandleMouseLeave(Point, int) { OnMouseLeave(); }
    virtual bool OnMouseWheel(Point p, float dx, float dy, int modifiers);
    virtual bool OnMouseWheelSteps(Point, int, int) { return false; }
    virtual bool OnKeyDown(int, int, bool) { return false; }
    virtual bool OnKeyUp(int, int) { return false; }
    virtual std::uint32_t OnDragEnter(Point, Native::DragInfo& drag)
    {
        return drag.GetAllowedEffects() & Native::DropEffectCopy;
    }
    virtual std::uint32_t OnDragOver(Point, Native::DragInfo& drag)
    {
        return drag.GetAllowedEffects() & Native::DropEffectCopy;
    }
    virtual void OnDragLeave() {}
    virtual bool OnDrop(Point, Native::DragInfo&) { return false; }
    virtual Window* GetOwningOverlay() { return m_parent ? m_parent->GetOwningOverlay() : nullptr; }

    // What the frame's window animator changes.
    void SetAnimatedAlpha(std::uint8_t alpha) override { SetAlpha(alpha); }
    void SetAnimatedGeometry(int x, int y, int width, int height) override
    {
        SetGeometry(x, y, width, height);
    }

    // Tree.
    Frame* GetFrame() const { return m_frame; }
    Window* GetParent() const { return m_parent; }
    const std::vector<Window*>& GetChildren() const { return m_children; }
    const std::map<String, Window*>& GetNamedChildren() const { return m_namedChildren; }
    void SetParent(Window* newParent, std::optional<Frame*> newFrame = std::nullopt);
    void MoveToFrame(Frame* frame);
    void AddChild(Window* child);
    void RemoveChild(Window* child);
    void RemoveChildQuietly(Window* child);
    Window* FindChild(const String& name) const;
    void AppendChildIfPresent(const String& name, std::vector<Window*>& list) const;
    String MakeUniqueChildName(const String& name) const;
    Window* GetChildAt(std::size_t index) const;
    // A visitor's answer: Continue walks into the window's children and on to its next sibling;
    // SkipRest leaves the window's children and its later siblings unvisited.
    enum class TraversalControl { SkipRest = 0, Continue = 1 };
    using TraversalVisitor = std::function<TraversalControl(Window*)>;
    // Visits the descendants of window depth first, not the window itself. An empty visitor throws
    // std::bad_function_call at the first child.
    static void TraverseChildren(Window* window, const TraversalVisitor& visitor);
    std::optional<std::size_t> FindChildIndex(const Window* window) const;
    bool HasChild(const Window* window) const { return FindChildIndex(window).has_value(); }
    std::size_t GetIndexInParent() const;
    bool IsAncestorOf(const Window* other, bool includeSelf) const;
    bool IsSelfOrDescendantOf(const Window* other) const;
    void DeleteChildren();
    // Deletes, at any depth, the descendants a layout created.
    void DeleteLayoutCreatedDescendants();

    // Geometry.
    void SetGeometry(int x, int y, int width, int height);
    void SetPosition(int x, int y) { SetGeometry(x, y, Width(), Height()); }
    void SetPosition(Point p) { SetPosition(p.x, p.y); }
    void SetTop(int y) { SetGeometry(m_rect.left, y, Width(), Height()); }
    void SetWidth(int width) { SetGeometry(m_rect.left, m_rect.top, width, Height()); }
    void SetHeight(int height) { SetGeometry(m_rect.left, m_rect.top, Width(), height); }
    void SetGeometryInFrame(int x, int y, int width, int height);
    void SetAnchoredPosition(int x, int y, int anchor);
    void SetFixedWidth(int width);
    void SetFixedHeight(int height);
    void SetFixedSize(int width, int height);
    void RestoreLayoutSize()
    {
        SetGeometry(m_rect.left, m_rect.top, m_layoutRect.Width(), m_layoutRect.Height());
    }
    const Rect& GetRect() const { return m_rect; }
    int Width() const { return m_rect.Width(); }
    int Height() const { return m_rect.Height(); }
    Rect GetLocalRect() const { return {0, Width() - 1, 0, Height() - 1}; }
    Rect GetFrameRect() const
    {
        return m_rect.Offset({m_framePosition.x - m_rect.left, m_framePosition.y - m_rect.top});
    }
    Point GetFramePosition() const { return m_framePosition; }
    Point FrameToLocal(Point p) const { return {p.x - m_framePosition.x, p.y - m_framePosition.y}; }
    Point GetHalfSize() const { return {Width() / 2, Height() / 2}; }
    Rect GetVisibleFrameRect() const;
    const Rect& GetLayoutRect() const { return m_layoutRect; }
    void SetLayoutRect(const Rect& rect) { m_layoutRect = rect; }
    bool IsFixedWidth() const { return m_fixedWidth; }
    bool IsFixedHeight() const { return m_fixedHeight; }
    void SetFixedWidthFlag(bool flag) { m_fixedWidth = flag; }
    void SetFixedHeightFlag(bool flag) { m_fixedHeight = flag; }
    void UpdateFramePosition();

    // Visibility, enabled state, order.
    void Show();
    void Hide();
    void SetVisible(bool visible) { visible ? Show() : Hide(); }
    bool IsVisible() const { return m_visible; }
    bool IsShownInTree() const;
    bool IsEnabled() const { return m_enabled; }
    bool IsEnabledInTree() const;
    void SetEnabled(bool enabled);
    void MoveBehindSibling(Window* sibling);
    void SendToBack();

    // Focus.
    void RequestFocus();
    void SetFocused(bool focused);
    bool HasFocus() const { return m_hasFocus; }
    bool ContainsFocus() const { return m_containsFocus; }
    bool TracksMouseMoves() const { return m_trackMouseMoves; }
    // A window that swallows clicks: the search for the window under the pointer whose tool tip
    // shows stops at it.
    void SetBlocksMouse(bool flag) { m_blocksMouse = flag; }
    bool BlocksMouse() const { return m_blocksMouse; }
    void SetTrackMouseMoves(bool flag) { m_trackMouseMoves = flag; }

    // Colour and alpha.
    void SetColor(std::uint32_t argb);
    std::uint32_t GetColor() const;
    std::uint32_t GetStoredColor() const { return m_color; }
    std::optional<std::uint32_t> ResolvePaletteColor(const std::optional<String>& key) const;
    // The canvas palette's colour of that name, else the fallback.
    std::uint32_t PaletteColorOr(const char* key, std::uint32_t fallback) const
    {
        return ResolvePaletteColor(String(key)).value_or(fallback);
    }
    void SetAlpha(unsigned value);
    // The own alpha alone, the "Alpha" property left as it is; the subtree's effective alpha
    // follows and the window is invalidated. An unchanged value does nothing.
    void SetOwnAlpha(std::uint8_t alpha);
    void SetSubtreeAlpha(std::uint8_t alpha);
    void UpdateEffectiveAlpha(std::uint8_t parentInherited);
    std::uint8_t GetOwnAlpha() const { return m_ownAlpha; }
    std::uint8_t GetSubtreeAlpha() const { return m_subtreeAlpha; }
    std::uint8_t GetInheritedAlpha() const { return m_inheritedAlpha; }
    std::uint8_t GetEffectiveAlpha() const { return m_effectiveAlpha; }

    // Enabled-state binding.
    void SetEnableDisableController(Controller::BoolParam* param);
    void UpdateEnabledFromController(bool value);

    // Invalidation and drawing.
    void Invalidate();
    void InvalidateRect(std::optional<Rect> rect = std::nullopt, bool frameCoordinates = false,
                        bool evenWhenHidden = false);
    void RepaintNow(std::optional<Rect> localRect = std::nullopt);
    Rect GetVisibleClipRect(const DrawContext& dc) const;
    bool ChildNeedsDrawing(const Window* child, const Rect& r) const;
    void NotifyPaletteChanged();

    // Cursor.
    Cursor GetCursor() const { return m_cursor ? *m_cursor : Cursor(); }
    bool HasExplicitCursor() const { return m_explicitCursor; }
    void SetCursor(const Cursor& cursor, bool force);
    void ResetCursor();
    void UpdateCursor(const Cursor& cursor, bool force);

    // Other services.
    Window* GetEventHook() const { return m_eventHook; }
    void SetEventHook(Window* hook);
    using ControllersProvider = std::function<std::vector<Object*>(Point)>;
    void SetControllersProvider(ControllersProvider provider) { m_controllersProvider = std::move(provider); }
    std::vector<Object*> GetControllersAtPoint(Point local) const;
    bool HasControllersProvider() const { return static_cast<bool>(m_controllersProvider); }
    void SetGlassLayoutCallback(std::function<void()> callback) { m_glassLayout = std::move(callback); }
    void SetGlassLayoutHook(std::function<void()> hook) { SetGlassLayoutCallback(std::move(hook)); }
    void SetNeedsGlassLayout();
    void SetAcceptedDropTypes(std::set<String> types);
    std::set<String> GetAcceptedDropTypes() const { return m_acceptedDropTypes; }
    String Localize(const String& text) const;
    // The tool-tip text: the source window's "ToolTip" when one is set, else the own one.
    String GetToolTip() const;
    // A text, or the force flag of the same window (source or self).
    bool HasToolTip() const;
    void SetToolTipSource(Window* source) { m_toolTipSource = source; }
    Window* GetToolTipSource() const { return m_toolTipSource; }
    void SetForceToolTip(bool force) { m_forceToolTip = force; }
    // Takes the pointer's tool tip without showing one, so windows below it show none.
    void SetToolTipBlocker(bool blocker) { m_toolTipBlocker = blocker; }
    bool IsToolTipBlocker() const { return m_toolTipBlocker; }
    bool HasHelpLayoutKey() const { return m_helpLayoutKeyValid && !m_helpLayoutKey.IsEmpty(); }
    XqCore::Private::checked_value<String> GetHelpLayoutKey() const
    {
        return m_helpLayoutKeyValid ? XqCore::Private::checked_value<String>(m_helpLayoutKey)
                                    : XqCore::Private::checked_value<String>();
    }

    // Plain state.
    bool GetDeleteWithParent() const { return m_deleteWithParent; }
    void SetDeleteWithParent(bool flag) { m_deleteWithParent = flag; }
    DynamicLayout GetDynamicLayout() const { return m_dynamicLayout; }
    void SetDynamicLayout(DynamicLayout value) { m_dynamicLayout = value; }
    const String& GetLayoutKey() const { return m_layoutKey; }
    void SetLayoutKey(String key) { m_layoutKey = std::move(key); }
    bool IsCreatedByLayout() const { return m_layoutCreated; }
    void SetCreatedByLayout(bool flag) { m_layoutCreated = flag; }
    bool IsHiddenInLayout() const { return m_hiddenInLayout; }
    void SetHiddenInLayout(bool flag) { m_hiddenInLayout = flag; }
    bool IsSavedInLayout() const { return m_savedInLayout; }
    void ClearSavedInLayout() { m_savedInLayout = false; }
    bool IsDying() const { return m_dying; }
    Vuzizi::DesignInterface* GetDesignInterface() const { return m_designInterface.get(); }
    // Deletes the one in place. For classes whose bases build the window with the standard
    // interface, and for views that host the window.
    void ReplaceDesignInterface(std::unique_ptr<Vuzizi::DesignInterface> design)
    {
        m_designInterface = std::move(design);
    }

    // Layouts by key: the file "<canvas layout folder>/<key>.layout" from the first override folder
    // that holds it, else from the embedded archive. False for an empty key, one that would leave
    // its folder, or when nothing loaded.
    bool LoadLayout(const String& key);
    bool LoadOwnLayout() { return LoadLayout(m_layoutKey); }
    // Any file on disk; the file's name without its extension becomes the layout key.
    bool LoadLayoutFromFile(const String& path);
    // Into the first override folder, with `save` for every part of the window's own geometry and
    // its properties; false without a key or that folder.
    bool SaveLayout(bool save);
    // Leaves the position (or size) to code that places this window: false for the save switches
    // that exist, none added.
    void DisablePositionSaving();
    void DisableSizeSaving();

    // Signals.
    Signal<>& DestroyedSignal() { return m_destroyed; }
    Signal<>& ParentChangedSignal() { return m_parentChanged; }
    Signal<>& FrameChangedSignal() { return m_frameChanged; }
    Signal<bool>& VisibilityChangedSignal() { return m_visibilityChanged; }
    Signal<bool>& FocusChangedSignal() { return m_focusChanged; }
    Signal<>& GeometryChangedSignal() { return m_geometryChanged; }
    Signal<>& FramePositionChangedSignal() { return m_framePositionChanged; }
    // A completed user change worth an undo step, described as "UndoPrefix: value".
    Signal<const String&>& UndoDescriptionSignal() { return m_undoDescription; }
    // Emitted with the window before the canvas shows its tool tip; a handler may hide it.
    Signal<Window*>& ToolTipSignal() { return m_toolTip; }

protected:
    Window(Frame* frame, Window* parent, String name, std::unique_ptr<Vuzizi::DesignInterface> design);
    Window(Frame* frame, Window* parent, String name);

private:
    friend class Frame;
    // False when a slot deleted this window; the caller must then touch nothing of it.
    template <class... A, class... V> bool EmitAndSurvive(Signal<A...>& signal, V&&... values)
    {
        const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
        signal.Emit(std::forward<V>(values)...);
        return !alive.expired();
    }
    void DestroyTree();
    void SetFrameRecursive(Frame* frame);
    void InvalidateFrameRect(const Rect& rect);
    void ApplyCursorProperty();
    void ApplyEnableDisableControllerProperty();
    void ApplySystemCursor();

    Frame* m_frame;
    Window* m_parent;
    std::unique_ptr<Vuzizi::DesignInterface> m_designInterface;
    bool m_deleteWithParent = true;
    Window* m_eventHook = nullptr;
    DynamicLayout m_dynamicLayout = 3;
    String m_layoutKey;
    String m_helpLayoutKey;
    bool m_helpLayoutKeyValid = false;
    std::vector<Window*> m_children;
    std::map<String, Window*> m_namedChildren;
    bool m_dying = false;
    bool m_fixedWidth = false;
    bool m_fixedHeight = false;
    bool m_blocksMouse = false;
    Rect m_rect{0, 0, 0, 0};
    Rect m_layoutRect{0, 0, 0, 0};
    Point m_framePosition;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hasFocus = false;
    bool m_containsFocus = false;
    bool m_trackMouseMoves = false;
    std::uint32_t m_color;
    std::uint8_t m_ownAlpha = 255;
    std::uint8_t m_subtreeAlpha = 255;
    std::uint8_t m_inheritedAlpha = 255;
    std::uint8_t m_effectiveAlpha = 255;
    std::unique_ptr<Cursor> m_cursor;
    bool m_explicitCursor = false;
    bool m_layoutCreated = false;
    bool m_hiddenInLayout = false;
    bool m_savedInLayout = true;
    std::set<String> m_acceptedDropTypes;
    ControllersProvider m_controllersProvider;
    std::function<void()> m_glassLayout;
    Signal<> m_destroyed;
    Signal<> m_parentChanged;
    Signal<> m_frameChanged;
    Signal<bool> m_visibilityChanged;
    Signal<bool> m_focusChanged;
    Signal<> m_geometryChanged;
    Signal<> m_framePositionChanged;
    Signal<const String&> m_undoDescription;
    Signal<Window*> m_toolTip;
    Window* m_toolTipSource = nullptr;
    bool m_forceToolTip = false;
    bool m_toolTipBlocker = false;
};

// The adaptor every plain window owns.
class Window::DesignInterface : public WindowDesignInterface {
public:
    using WindowDesignInterface::WindowDesignInterface;
    bool IsPositionFixed() override { return false; }
};

// Draws one window with its clip and origin set, for a parent's Draw and the frame's painting.
// The clip, the offset and the drawing stack are restored also when the window's Draw throws.
void DrawWindow(DrawContext& dc, Window* window);

} // namespace UI
