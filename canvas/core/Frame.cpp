/*
 * Holds the top-level windows of one drawing surface in bottom-to-top order, and turns changes to
 * them into paint passes. Invalidations are clipped, merged into a dirty list and reported to the
 * host; ProcessUpdate takes that list, paints background and windows into the back buffer, passes
 * the background to the animation renderer and then renders the dirty overlay layers. Hit testing
 * walks the same window list backwards, so what is drawn last is hit first. Focus, capture, drag
 * target and similar are plain pointers, which WindowRemoved clears when a window goes.
 */
#include "canvas/core/Frame.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/CustomOpenGLWindowBase.h"
#include "canvas/core/FocusIndicatorOverlay.h"
#include "canvas/core/LayoutLoader.h"
#include "canvas/core/Menu.h"
#include "canvas/core/Window.h"
#include "canvas/core/detail/FrameLayers.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <utility>

namespace UI {

using XqCore::Private::checked_value;

namespace {

// Clips to `bounds`; the result may be empty (right < left or bottom < top).
Rect ClipTo(const Rect& r, const Rect& bounds)
{
    Rect c{std::max(bounds.left, r.left), std::min(r.right, bounds.right), std::max(bounds.top, r.top),
           std::min(r.bottom, bounds.bottom)};
    // Limits an empty result to a width or height of zero. Columns 50 to 60 clipped to 0 to 39
    // first give left 50 and right 39; right then becomes 49.
    c.right = std::max(c.right, c.left - 1);
    c.bottom = std::max(c.bottom, c.top - 1);
    return c;
}

std::uint64_t Area(const Rect& r)
{
    // Computed in 64 bits, since the difference of two int edges can exceed an int.
    const std::int64_t w = std::int64_t(r.right) - r.left + 1;
    const std::int64_t h = std::int64_t(r.bottom) - r.top + 1;
    return w < 0 || h < 0 ? 0 : std::uint64_t(w) * std::uint64_t(h);
}

// Overlapping or touching: the new rectangle meets the old one grown by a pixel.
bool Touches(const Rect& e, const Rect& n)
{
    // With an old rectangle in columns 0 to 9, the grown one reaches column 10, so a new one
    // starting at 10 touches and one starting at 11 does not. Rectangles meeting at a corner count
    // as touching too.
    const Rect grown{e.left - 1, e.right + 1, e.top - 1, e.bottom + 1};
    return Area(ClipTo(n, grown)) != 0;
}

// Settings of the redraw flash, which tints repainted areas. There is one instance for the whole
// process, so a change affects all frames.
struct FlashState {
    int mode = 0;
    bool textOnly = false;
    std::uint32_t seed = static_cast<std::uint32_t>(std::time(nullptr));
};
FlashState& Flash()
{
    static FlashState state;
    return state;
}

// Read by the Frame constructor, so it takes effect for frames made after it was set.
Frame::DesignMaker g_designMaker = nullptr;

// The deepest window on the visited branch that has its own cursor.
class CursorWindowVisitor : public Frame::WindowVisitor {
public:
    WindowVisitorResult PreVisit(Window* w) override
    {
        // Parents are pre-visited before their children, so replacing the window found so far with
        // a descendant of it ends at the deepest one.
        if (w->HasExplicitCursor() && (!m_window || m_window->IsAncestorOf(w, false)))
            m_window = w;
        return Continue;
    }
    // The first call comes once the innermost window of a branch is reached. If a cursor window is
    // known by then the walk ends; otherwise windows further back get their turn.
    WindowVisitorResult Visit(Window*) override { return m_window ? Stop : Continue; }
    Window* m_window = nullptr;
};

} // namespace

Frame::Frame(Canvas* canvas) : Frame(canvas, nullptr, nullptr, Point{}, Rect{0, -1, 0, -1}) {}

Frame::Frame(Canvas* canvas, void* nativeWindow, DrawContext* backBuffer, const Point& origin,
             const Rect& frameRect)
    : m_canvas(canvas), m_width(frameRect.Width()), m_height(frameRect.Height()), m_origin(origin),
      m_frameRect(frameRect)
{
    // The host is still null here, so the attachment leaves out its host steps; the constructor
    // that takes a host attaches afterwards.
    if (nativeWindow || backBuffer)
        AttachToHost(nativeWindow, backBuffer);
    if (m_canvas) {
        m_canvas->AddFrame(this);
        m_canvas->EnsureDefaultFonts();
    }
    Canvas* c = m_canvas;
    // The callbacks hold the canvas and not the frame, so the canvas has to outlive the animator.
    // Without a canvas the animator gets an empty tick source.
    m_animator = std::make_unique<WindowAnimator>(
        c ? WindowAnimator::TickSource([c] { return static_cast<std::uint32_t>(c->GetTickCount()); })
          : WindowAnimator::TickSource());
    // The canvas's master update steps the animator; one that rests starts again.
    if (c)
        m_animator->SetScheduledCallback([c] { c->WakeMasterUpdate(); });
    m_dirty.assign(1, m_frameRect);
    if (IsAttached() && m_host)
        m_host->RequestUpdate();
    m_shownByHost.Connect(*this, [this](bool showing) { HostShowingChanged(showing); });
    // The design editor comes last, so that it sees the frame whole.
    if (DesignMaker maker = g_designMaker)
        maker(*this);
}

Frame::Frame(Canvas* canvas, HostWindow* host) : Frame(canvas)
{
    // Set before attaching, because AttachToHost resets the host's pending update, asks it for the
    // pointer and requests the first paint.
    m_host = host;
    if (host)
        AttachToHost(host->GetHandle(), nullptr);
}

Controller::KVCAny Frame::LookupKey(std::string_view key) const
{
    // The frame's own value hides one of the same key in the canvas.
    Controller::KVCAny own = KeyValueCodingMap::LookupKey(key);
    if (own.IsEmpty() && m_canvas)
        return m_canvas->LookupKey(key);
    return own;
}

std::set<Frame::String> Frame::ListKeys() const
{
    std::set<String> keys = KeyValueCodingMap::ListKeys();
    if (m_canvas) {
        const std::set<String> shared = m_canvas->ListKeys();
        keys.insert(shared.begin(), shared.end());
    }
    return keys;
}

Frame::~Frame()
{
    // The stored renderer is touched only while the host still hands out the same one; a different
    // answer means the pointer may be stale.
    if (m_installedRenderer && m_host && m_host->GetAnimationRenderer() == m_installedRenderer)
        m_installedRenderer->SetAnimationRenderer(nullptr);
    m_installedRenderer = nullptr;
    if (!m_destroying) {
        // Set before any window goes: from here on WindowRemoved and RemoveTopLevelWindow write
        // null instead of erasing, and windows can no longer be added or reordered.
        m_destroying = true;
        if (m_accessibilityRoot)
            m_accessibilityRoot->Disconnect();
        ReleaseMouseCapture();
        // Deletions null their entries (WindowRemoved), so the indices stay put.
        for (std::size_t i = 0; i < m_topLevel.size(); ++i) {
            Window* window = m_topLevel[i];
            if (!window)
                continue;
            // A window that is not deleted with its parent outlives the frame, so it and its
            // subtree lose their pointer to it.
            if (window->GetDeleteWithParent())
                delete window;
            else
                window->SetFrameRecursive(nullptr);
        }
        if (m_canvas)
            m_canvas->RemoveFrame(this);
    }
    m_pendingKeyContinuation.reset();
    if (m_accessibilityRoot)
        std::exchange(m_accessibilityRoot, nullptr)->ReleaseReference();
}

// Switches the frame to another native window and back buffer, or to none. The old renderer is
// released before the new one is looked up, and the whole frame becomes dirty because the new
// buffer holds nothing of it. Repeating the current pair does nothing.
void Frame::AttachToHost(void* nativeWindow, DrawContext* backBuffer)
{
    if (nativeWindow == m_nativeWindow && backBuffer == m_backBuffer)
        return;
    m_nativeWindow = nativeWindow;
    m_backBuffer = backBuffer;
    ClearOverlayRecords();
    if (m_installedRenderer)
        std::exchange(m_installedRenderer, nullptr)->SetAnimationRenderer(nullptr);
    if (m_nativeWindow)
        if (VeruzorAruzov::VeruzorAruzovInterface* renderer = GetAnimationRenderer()) {
            m_smoothRenderer->SetFrameRate(renderer->GetFrameRate());
            renderer->SetAnimationRenderer(m_smoothRenderer.get());
            m_installedRenderer = renderer;
        }
    // An indicator that exists is kept across attachments and merely hidden; a new one is moved to
    // the end of the window list, where painting and hit testing expect it.
    if (m_focusIndicator) {
        m_focusIndicator->Hide();
    } else if (m_canvas) {
        m_focusIndicator = m_canvas->MakeFocusIndicator(*this);
        if (m_focusIndicator) {
            m_focusIndicator->Hide();
            MoveTopLevelWindowAbove(m_focusIndicator, nullptr);
        }
    }
    if (m_backBuffer)
        m_backBuffer->SetWindowOrigin(m_origin);
    m_dirty.assign(1, Rect{0, m_width - 1, 0, m_height - 1});
    if (m_designObserver)
        m_designObserver->SetSize(m_width, m_height);
    // The dirty list alone does not make ProcessUpdate paint the background; it needs this flag as
    // well.
    m_needsRepaint = true;
    if (m_host) {
        m_host->ResetPendingUpdate();
        m_pointerInsideHost = IsAttached() && m_host->IsPointerOverWindow();
        if (IsAttached())
            m_host->RequestUpdate();
    }
}

void Frame::SetFrameRect(const Rect& requested)
{
    // Edges are inclusive, so {0, 0, 0, 0} is one pixel: an empty request leaves a frame of 1 by
    // 1, not of zero size.
    const Rect rect = requested.IsEmpty() ? Rect{0, 0, 0, 0} : requested;
    if (rect == m_frameRect)
        return;
    // The new rectangle must be stored before InvalidateRect below, which clips to it.
    m_frameRect = rect;
    m_width = rect.Width();
    m_height = rect.Height();
    if (m_designObserver)
        m_designObserver->SetSize(m_width, m_height);
    if (m_rootWindow) {
        const Rect& r = m_rootWindow->GetRect();
        m_rootWindow->SetGeometry(r.left, r.top, m_width, m_height);
    }
    InvalidateRect(nullptr, Rect{0, m_width - 1, 0, m_height - 1}, true);
    // The renderer's copy of the background has the old size, so updating parts of it would not
    // do.
    m_needsFullBackgroundUpload = true;
    // Emitted last, so that listeners find the size, the root window and the dirty list already
    // updated.
    m_sizeChanged.Emit();
}

void Frame::SetOrigin(const Point& origin)
{
    m_origin = origin;
    if (m_backBuffer)
        m_backBuffer->SetWindowOrigin(origin);
}

void Frame::SetRootWindow(Window* window)
{
    // A second root is ignored while one is set; replacing it takes a call with null first.
    if (m_rootWindow && window && window != m_rootWindow)
        return;
    m_rootWindow = window;
    if (!m_rootWindow)
        return;
    m_rootWindow->SetGeometry(0, 0, m_width, m_height);
    if (Native::AccessibilityServerRoot* root = GetAccessibilityRoot())
        root->Rebuild();
}

namespace {
Frame::AccessibilityRootMaker g_accessibilityRootMaker = nullptr;
}

void Frame::SetDesignMaker(DesignMaker maker)
{
    g_designMaker = maker;
}

void Frame::SetAccessibilityRootMaker(AccessibilityRootMaker maker)
{
    g_accessibilityRootMaker = maker;
}

Native::AccessibilityServerRoot* Frame::GetAccessibilityRoot()
{
    // Made on first demand and kept with one reference, which the destructor releases. The check
    // of m_destroying keeps a late request during teardown from making a new root.
    if (!m_accessibilityRoot && !m_destroying && g_accessibilityRootMaker && m_canvas &&
        m_canvas->IsAccessibilityEnabled()) {
        m_accessibilityRoot = g_accessibilityRootMaker(*this);
        if (m_accessibilityRoot)
            m_accessibilityRoot->AddReference();
    }
    return m_accessibilityRoot;
}

void Frame::AddTopLevelWindow(Window* window)
{
    if (m_destroying || !window)
        return;
    AddWindowDragFormats(window);
    m_topLevel.push_back(window);
    // The indicator goes back to the end: it is then drawn over the others, and
    // visitWindowsAtPoint leaves out the last entry on that assumption.
    if (m_focusIndicator && window != m_focusIndicator) {
        m_topLevel.erase(std::find(m_topLevel.begin(), m_topLevel.end(), m_focusIndicator));
        m_topLevel.push_back(m_focusIndicator);
    }
}

void Frame::MoveTopLevelWindowAbove(Window* window, Window* below)
{
    if (m_destroying)
        return;
    auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
    if (it == m_topLevel.end())
        return;
    m_topLevel.erase(it);
    // Looked up after the erase, which invalidates iterators. Moving A above B in [A, B, C] leaves
    // [B, C] and then gives [B, A, C]. A null or unknown neighbour means the top.
    const auto at = below ? std::find(m_topLevel.begin(), m_topLevel.end(), below) : m_topLevel.end();
    m_topLevel.insert(at == m_topLevel.end() ? m_topLevel.end() : at + 1, window);
    if (m_focusIndicator && window != m_focusIndicator) {
        it = std::find(m_topLevel.begin(), m_topLevel.end(), m_focusIndicator);
        if (it != m_topLevel.end()) {
            m_topLevel.erase(it);
            m_topLevel.push_back(m_focusIndicator);
        }
    }
}

void Frame::MoveTopLevelWindowBelow(Window* window, Window* above)
{
    if (m_destroying)
        return;
    const auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
    if (it == m_topLevel.end())
        return;
    m_topLevel.erase(it);
    // A null or unknown neighbour means the bottom. The window goes in front of an existing entry,
    // so an indicator at the end stays there when another window is moved.
    const auto at = above ? std::find(m_topLevel.begin(), m_topLevel.end(), above) : m_topLevel.begin();
    m_topLevel.insert(at == m_topLevel.end() ? m_topLevel.begin() : at, window);
}

// Drops what the frame remembers about a window that is leaving it. A new member that points to a
// window needs a line here, or it is left dangling.
void Frame::WindowRemoved(Window* window)
{
    if (!window)
        return;
    if (m_popup == window)
        m_popup = nullptr;
    if (m_accessibilityRoot)
        m_accessibilityRoot->NotifyWindowRemoved(window);
    if (m_canvas)
        m_canvas->ToolTipWindowGone(window);
    m_animator->RemoveWindowAnimations(window);
    const auto tab = std::find(m_tabOrder.begin(), m_tabOrder.end(), window);
    if (tab != m_tabOrder.end())
        m_tabOrder.erase(tab);
    m_hovered.erase(window);
    UnregisterOverlayWindow(window);
    // Also matches descendants, so focus or capture held by a child goes when its parent is
    // removed.
    auto inside = [window](Window* w) { return w && window->IsAncestorOf(w, true); };
    if (inside(m_focus))
        m_focus = nullptr;
    if (inside(m_pendingFocus))
        m_pendingFocus = nullptr;
    if (inside(m_capture))
        m_capture = nullptr;
    if (inside(m_dragTarget))
        m_dragTarget = nullptr;
    if (window == m_rootWindow)
        m_rootWindow = nullptr;
    if (window == m_focusIndicator)
        m_focusIndicator = nullptr;
    if (m_contextMenu && inside(m_contextMenu))
        m_contextMenu = nullptr;
    if (m_designObserver)
        m_designObserver->WindowDetached(window);
    if (!m_destroying)
        RemoveWindowDragFormats(window);
    if (!window->GetParent()) {
        const auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
        if (it != m_topLevel.end()) {
            // The destructor is walking the list by index; erasing would shift the next window
            // into the slot it has just passed.
            if (m_destroying)
                *it = nullptr;
            else
                m_topLevel.erase(it);
        }
    }
}

// Takes away the list entry alone. Focus, capture, animations and the other references remain,
// unlike in WindowRemoved.
void Frame::RemoveTopLevelWindow(Window* window)
{
    const auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
    if (it == m_topLevel.end())
        return;
    if (m_destroying)
        *it = nullptr;
    else
        m_topLevel.erase(it);
}

Window* Frame::GetTopLevelWindow(unsigned index) const
{
    return index < m_topLevel.size() ? m_topLevel[index] : nullptr;
}

Window* Frame::FindTopLevelWindow(const String& name) const
{
    for (Window* w : m_topLevel)
        if (w && w->GetName() == name)
            return w;
    return nullptr;
}

std::optional<unsigned> Frame::IndexOfTopLevelWindow(const Window* window) const
{
    const auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
    if (it == m_topLevel.end())
        return std::nullopt;
    return static_cast<unsigned>(it - m_topLevel.begin());
}

void Frame::AddWindowDragFormats(Window* window)
{
    if (!window)
        return;
    // The old registration goes first, so a window that has stopped accepting drops disappears
    // from the map. When it had none and still has none, the host is not bothered.
    const bool removed = m_dropRegistrations.erase(window) != 0;
    std::set<String> types = window->GetAcceptedDropTypes();
    if (!removed && types.empty())
        return;
    if (!types.empty())
        m_dropRegistrations[window] = std::move(types);
    RecomputeDragFormats();
}

void Frame::RemoveWindowDragFormats(Window* window)
{
    if (m_destroying)
        return;
    if (m_dropRegistrations.erase(window) != 0)
        RecomputeDragFormats();
}

void Frame::RecomputeDragFormats()
{
    if (m_destroying)
        return;
    // Rebuilt from all registrations, because windows may share a type: when one of two windows
    // accepting the same type goes, the type has to stay.
    m_dropTypes.clear();
    for (const auto& [w, types] : m_dropRegistrations)
        m_dropTypes.insert(types.begin(), types.end());
    if (m_host)
        m_host->SetAcceptedDropTypes(m_dropTypes);
}

bool Frame::ExecuteCommand(const String& command, Window* sender)
{
    Command::CommandInvocation invocation(command, sender);
    return HandleCommandInvocation(invocation);
}

bool Frame::HandleCommandInvocation(Command::CommandInvocation& invocation)
{
    Command::CommandManager* manager = m_canvas ? m_canvas->GetCommandManager() : nullptr;
    return manager && manager->HandleCommand(invocation);
}

unsigned Frame::SetTimer(Window* window, unsigned interval)
{
    return m_canvas ? m_canvas->SetTimer(window, interval, false) : 0;
}

void Frame::KillTimer(unsigned id)
{
    if (m_canvas)
        m_canvas->KillTimer(id);
}

void Frame::SetCurrentDialog(FrameDialog* dialog)
{
    if (dialog == m_currentDialog)
        return;
    if (FrameDialog* old = m_currentDialog) {
        // Still current while it closes, so that its close reports through DialogClosed.
        old->DismissWithoutAnimation();
        // The close may have cleared this through DialogClosed, or a listener may have put another
        // dialog in its place, so it is cleared only if unchanged.
        if (m_currentDialog == old)
            m_currentDialog = nullptr;
    }
    m_currentDialog = dialog;
}

void Frame::DialogClosed(FrameDialog* dialog)
{
    if (!dialog || dialog != m_currentDialog)
        return;
    // Cleared before the signal, so that a listener sees no current dialog and can set the next
    // one.
    m_currentDialog = nullptr;
    m_dialogClosed.Emit();
}

FrameDialog* Frame::GetVisibleDialog() const
{
    if (!m_currentDialog)
        return nullptr;
    Window* w = m_currentDialog->GetDialogWindow();
    return w && w->IsShownInTree() ? m_currentDialog : nullptr;
}

// Builds a path such as "layouts/main.layout" from the layout folder and the key, and takes the
// first override folder, slot 0 before slot 1, that has this file. With neither, the
// override-or-archive loader gets the relative path.
bool Frame::LoadLayout()
{
    if (m_layoutKey.IsEmpty() || !m_canvas)
        return false;
    const std::string relative =
        m_canvas->GetLayoutFolder().StdString() + "/" + m_layoutKey.StdString() + ".layout";
    if (!Util::IsSafeResourcePath(relative))
        return false;
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    for (int slot = 0; slot < 2; ++slot) {
        const std::optional<FolderPath> folder = resources.GetOverrideFolder(slot);
        if (!folder || folder->IsEmpty())
            continue;
        const std::filesystem::path file =
            std::filesystem::path(folder->ToNativeString().StdString()) / relative;
        std::error_code error;
        // With an error code given, a failed query does not throw; it counts as no file, and the
        // search goes on.
        if (std::filesystem::is_regular_file(file, error))
            return LoadLayoutFromFile(String(file.string()), this, nullptr);
    }
    return LoadLayoutFromOverrideOrArchive(FolderPath(), String(relative), this, nullptr);
}

bool Frame::SaveLayout()
{
    if (m_layoutKey.IsEmpty() || !m_canvas)
        return false;
    // Writes to slot 0, the folder LoadLayout looks in first, so a saved layout takes precedence
    // at the next load.
    const std::optional<FolderPath> folder = Util::ResourceManager::Instance().GetOverrideFolder(0);
    const std::string relative =
        m_canvas->GetLayoutFolder().StdString() + "/" + m_layoutKey.StdString() + ".layout";
    if (!folder || folder->IsEmpty())
        return false;
    return SaveLayoutFile(*folder, String(relative), this, nullptr, {false, false, false, false, false});
}

void Frame::SetDesignEnabled(bool enabled)
{
    if (m_designObserver) {
        m_designObserver->SetDesignEnabled(enabled);
        m_designObserver->UpdateActive();
    }
}

// Painting.

void Frame::SetRedrawFlashMode(int mode)
{
    Flash().mode = mode;
}
int Frame::GetRedrawFlashMode()
{
    return Flash().mode;
}
void Frame::SetRedrawFlashTextOnly(bool textOnly)
{
    Flash().textOnly = textOnly;
}
bool Frame::IsRedrawFlashTextOnly()
{
    return Flash().textOnly;
}
void Frame::SeedRedrawFlash(std::uint32_t seed)
{
    Flash().seed = seed;
}

std::uint32_t Frame::NextRedrawFlashColor()
{
    std::uint32_t& state = Flash().seed;
    state = state * 214013u + 2531011u;
    const std::uint32_t c = (state >> 16) & 0x7FFFu;
    // Since 51 equals -205 modulo 256, this works out as c % 205 + 50, a red from 50 to 254. For c
    // = 1000 it is (204 + 1000 + 50) % 256 = 230, and 1000 % 205 + 50 is 230 as well. Green and
    // blue stay zero.
    const std::uint32_t red = (51u * (c / 205u) + c + 50u) % 256u;
    return 0xFF000000u | (red << 16);
}

// Records a changed area of the background or of one overlay layer. The rectangle is clipped,
// merged into the dirty list, charged to the layer or the background, and passed to the host. With
// updateNow false the host learns of the area but is not asked to paint yet.
void Frame::InvalidateRect(Window* window, const Rect& rect, bool updateNow)
{
    const Rect n = ClipTo(rect, m_frameRect);
    if (n.IsEmpty())
        return;
    // What a hidden window invalidates is painted when it shows again, without the master update.
    if (m_canvas && !(m_host && m_host->IsHidingFrame()))
        m_canvas->WakeMasterUpdate();
    // A rectangle covering the whole frame makes the other entries superfluous.
    if (n == m_frameRect) {
        m_dirty.assign(1, n);
    } else {
        std::optional<std::size_t> first;
        std::vector<std::size_t> merged;
        for (std::size_t i = 0; i < m_dirty.size(); ++i) {
            const Rect e = m_dirty[i];
            // Merging is refused when the union would be at least twice the two areas together.
            // Neighbouring 10 by 10 squares merge, as 200 is below 400; a 100 by 1 row and a 1 by
            // 100 column sharing a corner stay apart, as their union is 10000 against 400.
            if (!Touches(e, n) || Area(e.Union(n)) >= 2 * (Area(e) + Area(n)))
                continue;
            if (!first) {
                first = i;
                m_dirty[i] = e.Union(n);
            } else {
                // Further matches are folded into the first one. They are tested against the new
                // rectangle, not against the union grown so far.
                m_dirty[*first] = m_dirty[*first].Union(e);
                merged.push_back(i);
            }
        }
        // Erased from the back, so that the smaller indices still to come remain valid.
        for (auto it = merged.rbegin(); it != merged.rend(); ++it)
            m_dirty.erase(m_dirty.begin() + static_cast<std::ptrdiff_t>(*it));
        if (!first)
            m_dirty.push_back(n);
    }
    // A change inside an overlay marks that overlay's layer and leaves m_needsRepaint alone, so
    // the background under it is not painted again for its sake.
    if (Window* overlay = window ? window->GetOwningOverlay() : nullptr) {
        const auto layer = m_overlayLayers.find(overlay);
        if (layer == m_overlayLayers.end())
            return;
        layer->second->dirty = true;
    } else {
        m_needsRepaint = true;
    }
    if (IsAttached() && m_host) {
        m_host->DidInvalidate(n);
        if (updateNow)
            m_host->RequestUpdate();
    }
}

// Asks for layers to be blended again over a background that has not changed, so m_needsRepaint
// stays as it is. The area joins the first entry that is near enough, by the same rule as the
// dirty list, and is otherwise added.
void Frame::InvalidateLayers(const Rect& rect)
{
    const Rect n = ClipTo(rect, m_frameRect);
    if (n.IsEmpty())
        return;
    if (m_canvas && !(m_host && m_host->IsHidingFrame()))
        m_canvas->WakeMasterUpdate();
    for (Rect& e : m_layerDirty)
        if (Touches(e, n) && Area(e.Union(n)) < 2 * (Area(e) + Area(n))) {
            e = e.Union(n);
            if (IsAttached() && m_host)
                m_host->RequestUpdate();
            return;
        }
    m_layerDirty.push_back(n);
    if (IsAttached() && m_host)
        m_host->RequestUpdate();
}

// Keeps the pieces as they are instead of merging them, so the space between them is not blended
// again. A piece lying wholly inside one existing entry is dropped.
void Frame::InvalidateLayers(const std::vector<Rect>& pieces)
{
    bool added = false;
    for (const Rect& piece : pieces) {
        const Rect n = ClipTo(piece, m_frameRect);
        if (n.IsEmpty() || std::any_of(m_layerDirty.begin(), m_layerDirty.end(),
                                       [&n](const Rect& e) { return e.Intersect(n) == n; }))
            continue;
        m_layerDirty.push_back(n);
        added = true;
    }
    if (added && m_canvas && !(m_host && m_host->IsHidingFrame()))
        m_canvas->WakeMasterUpdate();
    if (added && IsAttached() && m_host)
        m_host->RequestUpdate();
}

void Frame::InvalidateRectNow(const Rect& rect)
{
    const Rect r = ClipTo(rect, m_frameRect);
    if (Area(r) == 0)
        return;
    m_dirty.push_back(r);
    // Paints at once and keeps the dirty list, so the area is still in it for the next regular
    // update, which this pass requests at its end.
    ProcessUpdate(false);
}

bool Frame::FlashTest() const
{
    switch (Flash().mode) {
    case 3:
        return true;
    case 1:
        return m_host && m_host->IsCapsLockOn();
    case 2: {
        // A failed query counts as the screen's origin.
        const Point p = (m_host ? m_host->GetScreenPointerPosition() : std::nullopt).value_or(Point{0, 0});
        return p.x >= 0 && p.x <= 19 && p.y >= 0 && p.y <= 19;
    }
    default:
        return false;
    }
}

// Runs one paint pass: scale change, glass layout, background with windows, layer blending, then
// dirty overlays. Without a back buffer, or with painting disabled, it returns before touching
// either list, so nothing recorded is lost. With clearList false the dirty rectangles survive the
// pass.
void Frame::ProcessUpdate(bool clearList)
{
    if ((m_dirty.empty() && m_layerDirty.empty()) || !m_backBuffer || !m_paintingEnabled)
        return;
    // Layers over an unchanged background are blended again from the compositor's copy of it;
    // without one they are painted with the rest.
    std::vector<Rect> layers = std::exchange(m_layerDirty, {});
    if (!layers.empty() && !(m_installedRenderer && m_installedRenderer->CanRecompositeLayers())) {
        for (const Rect& r : layers)
            InvalidateRect(nullptr, r, false);
        layers.clear();
    }
    const float scale = GetScaleFactor();
    // Also true on the first pass, when no scale is stored. It must come before the dirty list is
    // copied, because the handler marks the whole frame dirty for this same pass.
    if (!m_scale || !(*m_scale == scale)) {
        m_scale = scale;
        scaleFactorDidChange();
    }
    // Laid out before the list is copied too, so that what the layout invalidates is painted now.
    LayoutGlassViewsIfNeeded();
    // Its destructor puts back the flag and the text-only setting on any way out of the pass,
    // exceptions included.
    struct PaintingNow {
        bool& flag;
        bool textOnly;
        ~PaintingNow()
        {
            flag = false;
            Flash().textOnly = textOnly;
        }
    } paintingNow{m_paintingNow, Flash().textOnly};
    m_paintingNow = true;

    bool flash = false;
    if (clearList) {
        flash = FlashTest();
        // When the flash switches on or off or changes its kind, this pass repaints the whole
        // frame without tint, which removes the old tint; the tint itself starts with the
        // following pass.
        if (flash != m_lastFlash || Flash().mode != m_lastFlashMode ||
            Flash().textOnly != m_lastFlashTextOnly) {
            m_lastFlash = flash;
            m_lastFlashMode = Flash().mode;
            m_lastFlashTextOnly = Flash().textOnly;
            m_dirty.assign(1, m_frameRect);
            flash = false;
            Flash().textOnly = false;
        }
    } else {
        Flash().textOnly = false;
    }
    // The pass works on a copy, so that windows may invalidate while they draw without disturbing
    // the loops; such rectangles wait in m_dirty.
    const std::vector<Rect> rects = m_dirty;
    if (clearList)
        m_dirty.clear();
    const bool painted = m_needsRepaint || m_needsFullBackgroundUpload;
    if (painted) {
        Paint(rects, flash);
        m_needsRepaint = false;
    }
    RecompositeLayers(layers, painted ? rects : std::vector<Rect>{});
    ProbeOverlayLayers();
    // Drawing may unregister layers: each is looked up again.
    std::vector<Window*> dirtyLayers;
    for (const auto& [overlay, layer] : m_overlayLayers)
        if (layer->dirty)
            dirtyLayers.push_back(overlay);
    for (Window* overlay : dirtyLayers) {
        const auto it = m_overlayLayers.find(overlay);
        if (it == m_overlayLayers.end())
            continue;
        // Cleared before rendering, so that an invalidation made while the layer draws marks it
        // again.
        it->second->dirty = false;
        RenderOverlayLayer(rects, overlay, *it->second, flash);
    }

    // Something was invalidated during the pass, or the list was kept, so one more update is due.
    if (!m_dirty.empty() && IsAttached() && m_host)
        m_host->RequestUpdate();
}

// Paints the rectangles one at a time, with the background first and the windows over it from
// bottom to top, then sends the result to the renderer and presents it.
void Frame::Paint(const std::vector<Rect>& rects, bool flash)
{
    DrawContext& dc = *m_backBuffer;
    dc.Resize({m_frameRect.Width(), m_frameRect.Height()}, GetScaleFactor());
    const Rect bounds{0, m_width - 1, 0, m_height - 1};
    for (const Rect& dirty : rects) {
        const Rect r = ClipTo(dirty, bounds);
        dc.SetClipState(checked_value<Rect>(r));
        dc.SetClipRect(r);
        dc.SetOffset({0, 0});
        const Point at{r.left, r.top};
        if (m_backgroundImage && m_backgroundImage->size.width >= 0) {
            // An image of another size may leave part of the area bare, so the colour, if there is
            // one, goes underneath.
            const bool sameSize = m_backgroundImage->size == Size{m_frameRect.Width(), m_frameRect.Height()};
            if (!sameSize && m_backgroundColor.valid)
                dc.FillRect(r, DrawContext::DrawMode::Fill, m_backgroundColor.value, 255);
            dc.DrawBitmap(*m_backgroundImage, r, at, 255);
        } else if (m_backgroundColor.valid) {
            dc.FillRect(r, DrawContext::DrawMode::Fill, m_backgroundColor.value, 255);
        } else {
            dc.ClearRect(r);
        }
        // A copy, because drawing a window may change the list.
        for (Window* w : std::vector<Window*>(m_topLevel)) {
            if (!w || !w->IsVisible() || w->GetEffectiveAlpha() == 0)
                continue;
            if (Area(ClipTo(w->GetFrameRect(), r)) == 0)
                continue;
            DrawWindow(dc, w);
        }
        dc.SetClipState(checked_value<Rect>());
        if (flash && !Flash().textOnly) {
            dc.SetClipRect(r);
            dc.SetOffset({0, 0});
            dc.FillRect(r, DrawContext::DrawMode::Fill, NextRedrawFlashColor(), 255);
        }
    }
    DrawDesignOverlay();
    // The back buffer's pixels are device pixels.
    std::vector<Rect> device;
    device.reserve(rects.size());
    for (const Rect& r : rects)
        device.push_back(r.Scale(GetScaleFactor()));
    SendBackground(device);
    dc.Present(device, m_nativeWindow, nullptr);
    // Reset after SendBackground, which reads it to choose between a full and a partial upload.
    m_needsFullBackgroundUpload = false;
}

void Frame::RecompositeLayers(const std::vector<Rect>& layers, const std::vector<Rect>& painted)
{
    if (layers.empty())
        return;
    // What this update painted has its layers composited already.
    const Rect bounds{0, m_width - 1, 0, m_height - 1};
    std::vector<Rect> device;
    for (const Rect& r : layers) {
        const Rect c = ClipTo(r, bounds);
        // One painted rectangle has to contain the area by itself; an area covered by several
        // together is blended again.
        const bool covered = std::any_of(painted.begin(), painted.end(), [&c](const Rect& p) {
            return p.Intersect(c) == c;
        });
        if (!covered && Area(c) > 0)
            device.push_back(c.Scale(GetScaleFactor()));
    }
    // Overlaps are removed, since a translucent layer blended twice over the same pixels would
    // come out too strong.
    const std::vector<Rect> pieces = DisjointPieces(device);
    if (pieces.empty())
        return;
    // As a paint does: a presented back buffer shows only what lies within the size asked for.
    m_backBuffer->Resize({m_frameRect.Width(), m_frameRect.Height()}, GetScaleFactor());
    for (const Rect& r : pieces)
        if (!m_installedRenderer || !m_installedRenderer->RecompositeLayers({r.left, r.top}, {r.Width(), r.Height()})) {
            for (const Rect& l : layers)
                InvalidateRect(nullptr, l, true);
            break;
        }
    m_backBuffer->Present(pieces, m_nativeWindow, nullptr);
}

void Frame::SendBackground(const std::vector<Rect>& device)
{
    if (!m_installedRenderer)
        return;
    // The software compositor draws its layers into the back buffer itself: it needs only the word
    // of where the background was painted, before the back buffer is presented. It blends its
    // layers over what it is told was painted, so each device pixel is named once: a pixel
    // composited twice over the same background would show its translucent layers twice.
    if (!m_installedRenderer->IsHardwareAccelerated()) {
        for (const Rect& r : DisjointPieces(device)) {
            VeruzorAruzov::PixelPatch painted;
            painted.pixels.size = {r.Width(), r.Height()};
            painted.position = {r.left, r.top};
            m_installedRenderer->UpdatePartialBackground(std::move(painted));
        }
        return;
    }
    const std::shared_ptr<Native::DIBSection> section = m_backBuffer->GetPixelBuffer();
    if (!section || !section->bits)
        return;
    // Copies a rectangle into a buffer of its own with closely packed rows. For a 3 by 2 patch at
    // column 10, row 5 and a stride of 100, the rows start at offsets 510 and 610. The owner
    // member keeps the pixels alive as long as the buffer, so they do not depend on later
    // painting.
    const auto copy = [&](const Rect& r) {
        auto pixels = std::make_shared<std::vector<std::uint32_t>>(static_cast<std::size_t>(r.Width()) *
                                                                   static_cast<std::size_t>(r.Height()));
        for (int y = 0; y < r.Height(); ++y)
            std::copy_n(section->bits + static_cast<std::ptrdiff_t>(r.top + y) * section->stride + r.left, r.Width(),
                        pixels->data() + static_cast<std::ptrdiff_t>(y) * r.Width());
        VeruzorAruzov::PixelBuffer buffer;
        buffer.pixels = pixels->data();
        buffer.size = {r.Width(), r.Height()};
        buffer.rowLength = r.Width();
        buffer.owner = std::move(pixels);
        return buffer;
    };
    const Rect whole{0, section->size.width - 1, 0, section->size.height - 1};
    // Parts can be sent only against a full background of the same size, so a new size or the flag
    // sends everything.
    if (m_needsFullBackgroundUpload || section->size != m_sentBackgroundSize) {
        m_sentBackgroundSize = section->size;
        if (Area(whole) > 0)
            m_installedRenderer->UpdateBackground(copy(whole));
        return;
    }
    for (const Rect& r : device) {
        // A scaled rectangle can reach past the pixel buffer; without this cut the copy would read
        // outside it.
        const Rect clipped = ClipTo(r, whole);
        if (Area(clipped) > 0)
            m_installedRenderer->UpdatePartialBackground({copy(clipped), {clipped.left, clipped.top}});
    }
}

void Frame::DrawDesignOverlay()
{
    if (!m_designObserver || !m_designObserver->IsDesignMode())
        return;
    const int mode = m_designObserver->GetOverlayMode();
    if (mode != 1 && mode != 2)
        return;
    // Painting the windows left its own clip and offset behind, so both are set back to the whole
    // frame.
    m_backBuffer->SetClipRect({0, m_width - 1, 0, m_height - 1});
    m_backBuffer->SetOffset({0, 0});
    // Overlay modes 1 and 2 are passed on as 0 and 1.
    m_designObserver->DrawOverlay(*m_backBuffer, mode - 1);
}

void Frame::scaleFactorDidChange()
{
    // Only the update step runs this, and that very pass paints the whole frame: no further
    // update is asked for.
    InvalidateRect(nullptr, Rect{0, m_width - 1, 0, m_height - 1}, false);
    m_needsFullBackgroundUpload = true;
    const float scale = GetScaleFactor();
    // The layers' pixels were made for the old scale, so both contexts are resized and emptied,
    // and the layer is marked to be drawn and uploaded afresh.
    for (auto& [overlay, layer] : m_overlayLayers) {
        layer->overlayContext.Resize({overlay->Width(), overlay->Height()}, scale);
        layer->overlayContext.Clear();
        layer->animationContext.Resize({overlay->Width(), overlay->Height()}, scale);
        layer->animationContext.Clear();
        layer->uploaded = false;
        layer->dirty = true;
        UpdateOverlayLayer(overlay, *layer, scale);
    }
    for (const auto& [window, layer] : m_openGLLayers)
        MoveOpenGLLayer(window);
    // Children are told before their parent, so a parent reacting to its resize finds them already
    // adjusted. The child list is copied because the handlers may change it.
    std::function<void(Window*)> notify = [&](Window* w) {
        const std::vector<Window*> children = w->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            notify(*it);
        w->OnScaleFactorChanged();
        w->OnResized();
    };
    for (std::size_t i = 0; i < m_topLevel.size(); ++i)
        if (m_topLevel[i])
            notify(m_topLevel[i]);
}

void Frame::SetNeedsGlassLayout()
{
    m_needsGlassLayout = true;
    if (m_canvas)
        m_canvas->WakeMasterUpdate();
}

void Frame::LayoutGlassViewsIfNeeded()
{
    if (!m_needsGlassLayout)
        return;
    // Reset before the walk, so that a request made during the layout is kept for the next one.
    m_needsGlassLayout = false;
    // Goes from parent to child, so a child is laid out after the windows that contain it.
    std::function<void(Window*)> layout = [&](Window* w) {
        w->LayoutGlassViews();
        for (Window* child : std::vector<Window*>(w->GetChildren()))
            layout(child);
    };
    // The count is fixed at the start, so windows added by a layout are not visited in this walk;
    // the second test covers a list that has become shorter.
    const std::size_t count = m_topLevel.size();
    for (std::size_t i = 0; i < count && i < m_topLevel.size(); ++i)
        if (m_topLevel[i])
            layout(m_topLevel[i]);
}

void Frame::Tick()
{
    // Animations step first, so the glass layout below works with the positions they have just
    // set.
    m_animator->Step();
    if (m_designObserver)
        m_designObserver->UpdateActive();
    LayoutGlassViewsIfNeeded();
}

// Hit testing.

bool Frame::visitWindowsAtPoint(Point point, WindowVisitor& visitor)
{
    const std::vector<Window*> windows = m_topLevel;
    std::size_t end = windows.size();
    // Relies on the indicator being the last entry, which adding and raising windows maintain; it
    // must not take the pointer from what it outlines.
    if (m_focusIndicator && end != 0)
        --end;
    // From the top window down. Invisible or disabled windows are passed over with their whole
    // subtree.
    for (std::size_t i = end; i-- > 0;) {
        Window* w = windows[i];
        if (w && w->IsVisible() && w->IsEnabled() && visitWindowAtPoint(w, point, visitor))
            return true;
    }
    return false;
}

// PreVisit runs from the outside in and Visit from the inside out; a Stop from either ends the
// whole walk and comes back as true. A child is reached only if its parent contains the point, so
// parts sticking out of the parent are not hit.
bool Frame::visitWindowAtPoint(Window* window, Point point, WindowVisitor& visitor)
{
    if (!window || !window->GetFrameRect().Contains(point))
        return false;
    if (point.x < 0 || point.x > m_width - 1 || point.y < 0 || point.y > m_height - 1)
        return false;
    if (visitor.PreVisit(window) == WindowVisitor::Stop)
        return true;
    // Visits may add or remove children; the copy keeps the walk stable. A child deleted by an
    // earlier sibling's visit is skipped through the window's token.
    std::vector<std::weak_ptr<xq_signal_detail::TrackableInternals>> alive;
    const std::vector<Window*> children = window->GetChildren();
    alive.reserve(children.size());
    for (Window* child : children)
        alive.push_back(child->GetToken());
    for (std::size_t i = children.size(); i-- > 0;) {
        if (alive[i].expired())
            continue;
        Window* child = children[i];
        if (child->IsVisible() && child->IsEnabled() && visitWindowAtPoint(child, point, visitor))
            return true;
    }
    return visitor.Visit(window) == WindowVisitor::Stop;
}

std::optional<Window*> Frame::GetCursorWindowAtPoint(Point point)
{
    CursorWindowVisitor visitor;
    // Both tests are needed, since the walk may finish without a stop and then has no window to
    // give.
    if (visitWindowsAtPoint(point, visitor) && visitor.m_window)
        return visitor.m_window;
    return std::nullopt;
}

Window* Frame::FindWindowAt(Point point) const
{
    // Visit is first called for a window with no further child under the point, so stopping there
    // yields the topmost, innermost window.
    struct Deepest : WindowVisitor {
        WindowVisitorResult Visit(Window* w) override
        {
            found = w;
            return Stop;
        }
        Window* found = nullptr;
    } visitor;
    const_cast<Frame*>(this)->visitWindowsAtPoint(point, visitor);
    return visitor.found;
}

Window* Frame::FindCursorOwner(Point point, const Window* assumeExplicit) const
{
    // Climbs from the innermost window to the nearest ancestor with a cursor of its own. The
    // window passed as assumeExplicit counts as having one whether it does or not.
    for (Window* w = FindWindowAt(point); w; w = w->GetParent())
        if (w->HasExplicitCursor() || w == assumeExplicit)
            return w;
    return nullptr;
}

} // namespace UI
