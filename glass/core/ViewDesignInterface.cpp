/*
 * Describes views through the design interface of their canvas windows: what geometry to save,
 * what is fixed, and how each is named and placed. The geometry answers follow from the parent's
 * child layout mode, which a view reports as 1 with flex layout on and 0 with it off; the
 * identifier decides whether a view is saved. A second class of the same name builds on the first
 * and brings in the plain window interface's own answers.
 */
#include "glass/core/ViewDesignInterface.h"

#include "canvas/core/Window.h"
#include "glass/core/BackingView.h"
#include "glass/core/HasProperties.h"
#include "glass/core/View.h"

#include <boost/core/demangle.hpp>
#include <fmt/format.h>

namespace Glass {

ViewDesignInterface::ViewDesignInterface(UI::Window* window, View* view)
    : UI::WindowDesignInterface(window), m_view(view)
{
}

Util::PropertyHolder* ViewDesignInterface::GetPropertyHolder()
{
    const auto* properties = dynamic_cast<const HasPropertiesBase*>(m_view);
    return properties ? properties->GetPropertyHolder() : nullptr;
}

// Empty without a parent, which callers must tell apart from mode 0.
std::optional<Vuzizi::DesignInterface::ChildLayoutMode> ViewDesignInterface::ParentKind()
{
    Vuzizi::DesignInterface* parent = GetParent();
    if (!parent)
        return std::nullopt;
    return parent->GetChildLayoutMode();
}

bool ViewDesignInterface::SavesGeometry()
{
    // An empty optional differs from 0, so a view without a parent saves no geometry either.
    return ParentKind() == ChildLayoutMode{0};
}

bool ViewDesignInterface::FixedByParent()
{
    const std::optional<ChildLayoutMode> kind = ParentKind();
    // Without a parent the geometry counts as fixed too.
    return !kind || *kind == 1;
}

bool ViewDesignInterface::ShouldSaveXPosition()
{
    return SavesGeometry();
}
bool ViewDesignInterface::ShouldSaveYPosition()
{
    return SavesGeometry();
}
bool ViewDesignInterface::ShouldSaveWidth()
{
    return SavesGeometry();
}
bool ViewDesignInterface::ShouldSaveHeight()
{
    return SavesGeometry();
}

bool ViewDesignInterface::ShouldSaveProperties()
{
    return GetPropertyHolder() != nullptr;
}

const std::type_info& ViewDesignInterface::GetObjectType()
{
    return typeid(*m_view);
}

void* ViewDesignInterface::GetObject()
{
    return m_view;
}

ViewDesignInterface::String ViewDesignInterface::GetDisplayName()
{
    const std::string& identifier = m_view->GetIdentifier();
    const std::string& name = m_view->GetDebugName();
    // With identifier ok and name Accept the result is ok 'Accept'; a name alone gives 'Accept',
    // and with neither the class name stands in.
    if (identifier.empty() && name.empty())
        return String(boost::core::demangle(typeid(*m_view).name()));
    if (name.empty())
        return String(identifier);
    if (identifier.empty())
        return String(fmt::format("'{}'", name));
    return String(fmt::format("{} '{}'", identifier, name));
}

ViewDesignInterface::String ViewDesignInterface::GetIdentifier()
{
    return String(m_view->GetIdentifier());
}

UI::Rect ViewDesignInterface::GetRect()
{
    return Vuzizi::CoveringRect(m_view->GetFrame());
}

UI::Point ViewDesignInterface::GetFramePosition()
{
    const View::Point origin = m_view->GetOriginInWindow();
    // Halves round away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return {Geometry::RoundHalfAway(origin.x), Geometry::RoundHalfAway(origin.y)};
}

void ViewDesignInterface::SetRect(const UI::Rect& rect)
{
    if (!GetParent())
        return;
    // The edges are inclusive, so left 10 and right 29 give a width of 20.
    m_view->SetFrame(View::Rect(static_cast<float>(rect.left), static_cast<float>(rect.top),
                                static_cast<float>(rect.right - rect.left + 1),
                                static_cast<float>(rect.bottom - rect.top + 1)));
}

bool ViewDesignInterface::IsPositionFixed()
{
    return FixedByParent();
}
bool ViewDesignInterface::IsWidthFixed()
{
    return FixedByParent();
}
bool ViewDesignInterface::IsHeightFixed()
{
    return FixedByParent();
}

void ViewDesignInterface::AdoptChild(Vuzizi::DesignInterface* child)
{
    // Tested first because a glass child is also a plain window interface. AddChild keeps list,
    // nodes and canvas in step, which reparenting the window alone would not.
    if (auto* glass = dynamic_cast<ViewDesignInterface*>(child)) {
        m_view->AddChild(glass->GetView()->shared_from_this());
        return;
    }
    if (dynamic_cast<UI::WindowDesignInterface*>(child))
        UI::WindowDesignInterface::AdoptChild(child);
}

void ViewDesignInterface::SetLayoutKey(const String& key)
{
    SetDynamicLayout(key.IsEmpty() ? 0 : 2);
    UI::WindowDesignInterface::SetLayoutKey(key);
}

int ViewDesignInterface::GetDynamicLayout()
{
    // Without an identifier the answer is 4; a saved layout key that is not empty gives 2;
    // otherwise it is 0 below a parent and 3 without one.
    if (m_view->GetIdentifier().empty())
        return 4;
    if (IsSavedInLayout())
        if (const std::optional<String> key = GetLayoutKey(); key && !key->IsEmpty())
            return 2;
    return GetParent() ? 0 : 3;
}

bool ViewDesignInterface::IsSavedInLayout()
{
    return !m_view->GetIdentifier().empty();
}

Vuzizi::DesignInterface::ChildLayoutMode ViewDesignInterface::GetChildLayoutMode()
{
    return m_view->IsFlexEnabled() ? 1 : 0;
}

void ViewDesignInterface::SetChildLayoutMode(ChildLayoutMode mode)
{
    // Any mode other than 1 turns flex layout off.
    m_view->SetFlexEnabled(mode == 1);
}

void ViewDesignInterface::DeleteObject()
{
    // The view is destroyed only when the last shared reference goes, which may be later than this
    // call.
    m_view->RemoveFromParent();
}

} // namespace Glass

namespace Vuzizi::internal {

bool ViewDesignInterface::ShouldSaveXPosition()
{
    // Unlike in the base class, having no parent does not rule out saving; only mode 1 does, and
    // otherwise the window's own rule decides.
    return ParentKind() != ChildLayoutMode{1} && UI::WindowDesignInterface::ShouldSaveXPosition();
}
bool ViewDesignInterface::ShouldSaveYPosition()
{
    return ParentKind() != ChildLayoutMode{1} && UI::WindowDesignInterface::ShouldSaveYPosition();
}
bool ViewDesignInterface::ShouldSaveWidth()
{
    return ParentKind() != ChildLayoutMode{1} && UI::WindowDesignInterface::ShouldSaveWidth();
}
bool ViewDesignInterface::ShouldSaveHeight()
{
    return ParentKind() != ChildLayoutMode{1} && UI::WindowDesignInterface::ShouldSaveHeight();
}

bool ViewDesignInterface::IsWidthFixed()
{
    return FixedByParent() || UI::WindowDesignInterface::IsWidthFixed();
}
bool ViewDesignInterface::IsHeightFixed()
{
    return FixedByParent() || UI::WindowDesignInterface::IsHeightFixed();
}

void ViewDesignInterface::SetLayoutKey(const String& key)
{
    UI::WindowDesignInterface::SetDynamicLayout(key.IsEmpty() ? 0 : 2);
    UI::WindowDesignInterface::SetLayoutKey(key);
}

int ViewDesignInterface::GetDynamicLayout()
{
    // Replaces the base class's answer of 4 with the window's own.
    if (GetView()->GetIdentifier().empty())
        return UI::WindowDesignInterface::GetDynamicLayout();
    return Glass::ViewDesignInterface::GetDynamicLayout();
}

} // namespace Vuzizi::internal
