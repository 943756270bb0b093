#include "canvas/core/Frame.h"

#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/CustomOpenGLWindowBase.h"
#include "canvas/core/Window.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace UI {

namespace {
const std::vector<Rect> kNoRects;

bool Contains(const Rect& r, Point p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}
} // namespace

Frame::Frame(Canvas* canvas, HostWindow* host) : m_canvas(canvas), m_host(host)
{
    m_standardColors[2] = 0xFF000000u;
    if (m_canvas)
        m_canvas->AddFrame(this);
}

Frame::~Frame()
{
    m_beingDestroyed = true;
    if (m_accessibilityRoot)
        m_accessibilityRoot->Disconnect();
    if (m_canvas)
        m_canvas->RemoveFrame(this);
    // Windows that are not deleted with the frame are only let go.
    while (!m_topLevel.empty()) {
        Window* window = m_topLevel.back();
        if (window->GetDeleteWithParent())
            delete window;
        else {
            DetachWindow(window);
            window->m_frame = nullptr;
        }
        if (!m_topLevel.empty() && m_topLevel.back() == window)
            m_topLevel.pop_back();
    }
    if (m_accessibilityRoot)
        std::exchange(m_accessibilityRoot, nullptr)->ReleaseReference();
}

void Frame::AddTopLevelWindow(Window* window)
{
    if (m_beingDestroyed || !window)
        return;
    RegisterWindow(window);
    if (std::find(m_topLevel.begin(), m_topLevel.end(), window) == m_topLevel.end())
        m_topLevel.push_back(window);
}

void Frame::ReorderTopLevelWindow(Window* window, Window* sibling)
{
    if (m_beingDestroyed)
        return;
    const auto it = std::find(m_topLevel.begin(), m_topLevel.end(), window);
    if (it == m_topLevel.end())
        return;
    m_topLevel.erase(it);
    const auto at = sibling ? std::find(m_topLevel.begin(), m_topLevel.end(), sibling) : m_topLevel.end();
    m_topLevel.insert(at == m_topLevel.end() ? m_topLevel.end() : at + 1, window);
}

void Frame::DetachWindow(Window* window)
{
    if (m_accessibilityRoot)
        m_accessibilityRoot->NotifyWindowRemoved(window);
    auto inside = [window](Window* w) { return w && window->IsAncestorOf(w, true); };
    if (inside(m_focus))
        m_focus = nullptr;
    if (inside(m_pendingFocus))
        m_pendingFocus = nullptr;
    if (inside(m_capture))
        m_capture = nullptr;
    m_underPointer.erase(std::remove(m_underPointer.begin(), m_underPointer.end(), window),
                         m_underPointer.end());
    m_topLevel.erase(std::remove(m_topLevel.begin(), m_topLevel.end(), window), m_topLevel.end());
    m_layerDirty.erase(window);
    if (m_dropRegistrations.erase(window) != 0) {
        m_dropTypes.clear();
        for (const auto& [w, types] : m_dropRegistrations)
            m_dropTypes.insert(types.begin(), types.end());
        if (m_host)
            m_host->SetAcceptedDropTypes(m_dropTypes);
    }
    if (m_designObserver)
        m_designObserver->WindowDetached(window);
}

void Frame::RegisterWindow(Window* window)
{
    const std::set<String> types = window->GetAcceptedDropTypes();
    if (types.empty() && m_dropRegistrations.count(window) == 0)
        return;
    m_dropRegistrations[window] = types;
    m_dropTypes.clear();
    for (const auto& [w, t] : m_dropRegistrations)
        m_dropTypes.insert(t.begin(), t.end());
    if (m_host)
        m_host->SetAcceptedDropTypes(m_dropTypes);
}

void Frame::SetFocusWindow(Window* window, int)
{
    if (window)
        if (Window* delegate = window->GetFocusDelegate())
            window = delegate;
    if (m_host && !m_host->IsActive()) {
        m_pendingFocus = window;
        return;
    }
    if (window == m_focus)
        return;
    Window* old = m_focus;
    m_focus = window;
    if (window && m_accessibilityRoot)
        m_accessibilityRoot->NotifyFocusChanged(window);
    if (old)
        old->SetFocused(false);
    if (window)
        window->SetFocused(true);
}

void Frame::InvalidateRect(Window* window, const Rect& rect, bool schedule)
{
    Rect area = rect;
    if (m_size.width > 0 && m_size.height > 0)
        area = area.Intersect({0, m_size.width - 1, 0, m_size.height - 1});
    if (area.IsEmpty())
        return;
    Window* overlay = window ? window->GetOwningOverlay() : nullptr;
    std::vector<Rect>& dirty = overlay ? m_layerDirty[overlay] : m_dirty;
    // Areas inside one another are painted once.
    auto inside = [](const Rect& a, const Rect& b) { return a.Intersect(b) == a; };
    if (std::none_of(dirty.begin(), dirty.end(), [&](const Rect& r) { return inside(area, r); })) {
        dirty.erase(
            std::remove_if(dirty.begin(), dirty.end(), [&](const Rect& r) { return inside(r, area); }),
            dirty.end());
        dirty.push_back(area);
    }
    if (schedule && m_host)
        m_host->RequestUpdate();
}

void Frame::AttachToHost(void* handle, DrawContext* backBuffer)
{
    if (handle == m_attachedHandle && backBuffer == m_drawContext)
        return;
    m_attachedHandle = handle;
    m_drawContext = backBuffer;
    if (backBuffer)
        backBuffer->SetWindowOrigin(m_paintOffset);
    m_dirty.clear();
    m_dirty.push_back({0, m_size.width - 1, 0, m_size.height - 1});
    if (m_host && handle)
        m_host->RequestUpdate();
}

const std::vector<Rect>& Frame::GetLayerDirtyRects(Window* overlay) const
{
    const auto it = m_layerDirty.find(overlay);
    return it == m_layerDirty.end() ? kNoRects : it->second;
}

void Frame::ClearDirtyRects()
{
    m_dirty.clear();
    m_layerDirty.clear();
}

void Frame::ProcessUpdate(bool)
{
    if (!m_drawContext) {
        m_dirty.clear();
        return;
    }
    const std::vector<Rect> dirty = std::move(m_dirty);
    m_dirty.clear();
    for (const Rect& area : dirty) {
        const Rect saved = m_drawContext->GetClipRect();
        m_drawContext->SetClipRect(area);
        m_drawContext->ClearRect(area);
        for (Window* window : std::vector<Window*>(m_topLevel))
            if (window->IsVisible() && window->GetEffectiveAlpha() != 0)
                DrawWindow(*m_drawContext, window);
        m_drawContext->SetClipRect(saved);
    }
}

namespace {
Frame::AccessibilityRootMaker g_accessibilityRootMaker = nullptr;
}

void Frame::RegisterCustomOpenGLWindow(CustomOpenGLWindowBase* window, CustomOpenGLWindowType type)
{
    if (!window || !m_customOpenGLWindows.emplace(window, type).second)
        return;
    // Without an animation renderer there is nothing to draw the content with; the record only
    // follows the window.
    window->DestroyedSignal().Connect(m_connections,
                                      [this, window] { m_customOpenGLWindows.erase(window); });
}

void Frame::SetAccessibilityRootMaker(AccessibilityRootMaker maker) { g_accessibilityRootMaker = maker; }

Native::AccessibilityServerRoot* Frame::GetAccessibilityRoot()
{
    if (!m_accessibilityRoot && !m_beingDestroyed && g_accessibilityRootMaker && m_canvas &&
        m_canvas->IsAccessibilityEnabled()) {
        m_accessibilityRoot = g_accessibilityRootMaker(*this);
        if (m_accessibilityRoot)
            m_accessibilityRoot->AddReference();
    }
    return m_accessibilityRoot;
}

bool Frame::HandleCommand(Command::CommandInvocation& invocation)
{
    Command::CommandManager* manager = m_canvas ? m_canvas->GetCommandManager() : nullptr;
    return manager && manager->HandleCommand(invocation);
}

Window* Frame::FindWindowAt(Point point) const
{
    std::function<Window*(Window*)> descend = [&](Window* w) -> Window* {
        if (!w->IsVisible() || !Contains(w->GetFrameRect(), point))
            return nullptr;
        const std::vector<Window*>& children = w->GetChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (Window* hit = descend(*it))
                return hit;
        return w;
    };
    for (auto it = m_topLevel.rbegin(); it != m_topLevel.rend(); ++it)
        if (Window* hit = descend(*it))
            return hit;
    return nullptr;
}

Window* Frame::FindCursorOwner(Point point, const Window* assumeExplicit) const
{
    for (Window* w = FindWindowAt(point); w; w = w->GetParent())
        if (w->HasExplicitCursor() || w == assumeExplicit)
            return w;
    return nullptr;
}

} // namespace UI
