/*
 * Presents a canvas window through the interface that layout code and design tools use for any
 * designable object. The window adaptor keeps no state but its window pointer: it forwards most
 * calls, and translates where the two sides differ, as with rectangles, missing keys and the save
 * flag. The helpers at the end use only the interface's virtual methods, so they work for every
 * implementation. Rectangles include their right and bottom edges, which is why extents add 1
 * throughout.
 */
#include "canvas/core/DesignInterface.h"

#include "canvas/core/Window.h"

namespace UI {

Util::PropertyHolder* WindowDesignInterface::GetPropertyHolder()
{
    return m_window;
}

bool WindowDesignInterface::BoolProperty(const char* name) const
{
    // The qualified name selects the property holder's GetValue even if the window class declares
    // a member of the same name.
    return m_window->Util::PropertyHolder::GetValue<bool>(name).value;
}

bool WindowDesignInterface::ShouldSaveXPosition()
{
    return BoolProperty("SaveXPosition");
}
bool WindowDesignInterface::ShouldSaveYPosition()
{
    return BoolProperty("SaveYPosition");
}
bool WindowDesignInterface::ShouldSaveWidth()
{
    return BoolProperty("SaveWidth");
}
bool WindowDesignInterface::ShouldSaveHeight()
{
    return BoolProperty("SaveHeight");
}
bool WindowDesignInterface::ShouldSaveProperties()
{
    return BoolProperty("SaveProperties");
}

const std::type_info& WindowDesignInterface::GetObjectType()
{
    // Dereferencing makes typeid report the dynamic class, so a derived control gives its own type
    // and not Window.
    return typeid(*m_window);
}

// The pointer is a Window* turned into void*, so cast it back to Window* before going on to a
// derived class; with several bases the addresses can differ.
void* WindowDesignInterface::GetObject()
{
    return m_window;
}

WindowDesignInterface::String WindowDesignInterface::GetDisplayName()
{
    return m_window->GetName();
}
WindowDesignInterface::String WindowDesignInterface::GetIdentifier()
{
    return m_window->GetName();
}
void WindowDesignInterface::SetVisible(bool visible)
{
    m_window->SetVisible(visible);
}
bool WindowDesignInterface::IsVisible()
{
    return m_window->IsVisible();
}
bool WindowDesignInterface::IsEnabled()
{
    return m_window->IsEnabled();
}
bool WindowDesignInterface::IsHiddenInLayout()
{
    return m_window->IsHiddenInLayout();
}
void WindowDesignInterface::SetHiddenInLayout(bool hidden)
{
    m_window->SetHiddenInLayout(hidden);
}
Rect WindowDesignInterface::GetRect()
{
    return m_window->GetRect();
}
Point WindowDesignInterface::GetFramePosition()
{
    return m_window->GetFramePosition();
}

void WindowDesignInterface::SetRect(const Rect& r)
{
    // Converts inclusive edges to a position and size: left 10 and right 19 give a width of 10.
    m_window->SetGeometry(r.left, r.top, r.right - r.left + 1, r.bottom - r.top + 1);
}

void WindowDesignInterface::SetLayoutRect(const Rect& rect)
{
    m_window->SetLayoutRect(rect);
}
bool WindowDesignInterface::IsWidthFixed()
{
    return m_window->IsFixedWidth();
}
bool WindowDesignInterface::IsHeightFixed()
{
    return m_window->IsFixedHeight();
}
Frame* WindowDesignInterface::GetFrame()
{
    return m_window->GetFrame();
}

Vuzizi::DesignInterface* WindowDesignInterface::GetParent()
{
    return m_window->GetParent() ? m_window->GetParent()->GetDesignInterface() : nullptr;
}

std::vector<Vuzizi::DesignInterface*> WindowDesignInterface::GetChildren()
{
    std::vector<Vuzizi::DesignInterface*> list;
    for (Window* child : m_window->GetChildren())
        list.push_back(child->GetDesignInterface());
    return list;
}

void WindowDesignInterface::AdoptChild(Vuzizi::DesignInterface* child)
{
    // A null child, or an object that is not a window adaptor, fails the cast and is ignored.
    if (auto* other = dynamic_cast<WindowDesignInterface*>(child); other && other->m_window)
        other->m_window->SetParent(m_window);
}

std::optional<WindowDesignInterface::String> WindowDesignInterface::GetLayoutKey()
{
    // An empty key counts as no key, which lets callers test the optional alone.
    if (m_window->GetLayoutKey().IsEmpty())
        return std::nullopt;
    return m_window->GetLayoutKey();
}

void WindowDesignInterface::SetLayoutKey(const String& key)
{
    m_window->SetLayoutKey(key);
}

// What the layout created earlier is deleted before loading, even when there is no key and nothing
// is loaded in its place. Pointers to those descendants or their adaptors must not be kept across
// this call.
void WindowDesignInterface::ReloadLayout()
{
    m_window->DeleteLayoutCreatedDescendants();
    if (const std::optional<String> key = GetLayoutKey())
        m_window->LoadOwnLayout();
}

int WindowDesignInterface::GetDynamicLayout()
{
    return m_window->GetDynamicLayout();
}
void WindowDesignInterface::SetDynamicLayout(int value)
{
    m_window->SetDynamicLayout(value);
}
bool WindowDesignInterface::IsCreatedByLayout()
{
    return m_window->IsCreatedByLayout();
}
void WindowDesignInterface::SetCreatedByLayout(bool created)
{
    m_window->SetCreatedByLayout(created);
}
bool WindowDesignInterface::IsSavedInLayout()
{
    return m_window->IsSavedInLayout();
}
bool WindowDesignInterface::SaveLayout(bool childrenOnly)
{
    // The window's flag has the opposite sense: childrenOnly true is passed on as false.
    return m_window->SaveLayout(!childrenOnly);
}
void WindowDesignInterface::NotifyLayoutLoaded()
{
    m_window->OnLayoutLoaded();
}

bool WindowDesignInterface::IsAtomicControl()
{
    // Window need not derive from the marker: dynamic_cast searches the whole object, so a control
    // that has both as bases is found.
    return dynamic_cast<AtomicControl*>(m_window) != nullptr;
}

bool WindowDesignInterface::IsExcludedFromLayout()
{
    return dynamic_cast<ExcludedFromLayout*>(m_window) != nullptr;
}

void WindowDesignInterface::DeleteObject()
{
    // The window owns this adaptor: nothing of it may be touched afterwards.
    delete m_window;
}

} // namespace UI

namespace Vuzizi {

UI::Rect DesignInterface::GetFrameRect()
{
    const UI::Rect r = GetRect();
    const UI::Point p = GetFramePosition();
    // Keeps the size and replaces the origin; the values go in as left, right, top, bottom. With
    // left 5, right 14 and a frame x of 100, the result runs from 100 to 109.
    return {p.x, p.x + r.right - r.left, p.y, p.y + r.bottom - r.top};
}

int DesignInterface::GetFrameEdge(int axis)
{
    const UI::Point p = GetFramePosition();
    return axis == 0 ? p.x : p.y;
}

int DesignInterface::GetFarFrameEdge(int axis)
{
    const UI::Rect r = GetFrameRect();
    return axis == 0 ? r.right : r.bottom;
}

int DesignInterface::GetExtent(int axis)
{
    const UI::Rect r = GetRect();
    return axis == 0 ? r.right - r.left + 1 : r.bottom - r.top + 1;
}

void DesignInterface::SetNearEdgeFromFrame(int value, int axis)
{
    UI::Rect r = GetRect();
    // The parent's frame position is the same before and after the move.
    const int delta = value - GetFrameEdge(axis);
    // Shifting both edges by the same delta keeps the extent. If the frame edge is 100 and the
    // target 120, left 5 and right 14 become 25 and 34, still 10 wide.
    if (axis == 0) {
        r.left += delta;
        r.right += delta;
    } else {
        r.top += delta;
        r.bottom += delta;
    }
    SetRect(r);
}

DesignInterface* DesignInterface::FindChildByName(const String& name)
{
    // Only direct children are searched, and null entries are skipped because GetChildren may
    // return them.
    for (DesignInterface* child : GetChildren())
        if (child && child->GetIdentifier() == name)
            return child;
    return nullptr;
}

} // namespace Vuzizi
