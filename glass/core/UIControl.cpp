/*
 * Implements the control mixins by casting each one across to the view it is part of and acting on
 * that view's backing window. Enabled state, alpha and the shown tool tip are read from or written
 * to that window. Without a view, setters do nothing and getters return an empty or false value.
 * Interaction reporting instead reads its name and callable through virtual getters.
 */
#include "glass/core/UIControl.h"

#include "canvas/core/Window.h"

#include <fmt/format.h>

namespace Glass {

namespace {

template <class Mixin> View* ViewOf(Mixin* mixin)
{
    // A cross-cast between sibling bases, which needs the run-time type; it gives null when the
    // object is not a View.
    return dynamic_cast<View*>(mixin);
}

template <class Mixin> const View* ViewOf(const Mixin* mixin)
{
    return dynamic_cast<const View*>(mixin);
}

constexpr std::uint8_t kEnabledAlpha = 255;
constexpr std::uint8_t kDisabledAlpha = 135;

} // namespace

View::Rect CanFocus::GetFocusRect()
{
    const View* view = ViewOf(this);
    if (!view)
        return {};
    View::Rect rect = view->GetBounds();
    const View::Point origin = view->GetOriginInWindow();
    // Bounds at (2, 3) in a view whose origin is (10, 20) give a focus rectangle at (12, 23).
    rect.origin.x += origin.x;
    rect.origin.y += origin.y;
    return rect;
}

void CanDisable::SetEnabled(bool enabled)
{
    View* view = ViewOf(this);
    if (!view)
        return;
    UI::Window* backing = view->GetBackingView();
    // Read before the flag is written, otherwise the comparison below could not detect a change.
    // The alpha is set even when the flag stays the same.
    const bool was = backing->IsEnabled();
    backing->SetEnabled(enabled);
    backing->SetOwnAlpha(enabled ? kEnabledAlpha : kDisabledAlpha);
    if (enabled != was)
        OnEnabledChanged();
}

bool CanDisable::IsEnabled() const
{
    const View* view = ViewOf(this);
    return view && view->GetBackingView()->IsEnabled();
}

void HasToolTip::SetToolTip(std::string_view text)
{
    View* view = ViewOf(this);
    if (!view)
        return;
    // While the property's didSet handler runs, the depth is above 0 and the store is skipped;
    // otherwise the handler would write the very property it is applying.
    if (m_applyDepth == 0 && dynamic_cast<HasToolTipPropertiesBase*>(this))
        if (auto* properties = dynamic_cast<HasPropertiesBase*>(this))
            SetProperty<ToolTipProperties::ToolTip>(*properties, std::string(text));
    // The canvas text is a C string's.
    const std::string_view shown = text.substr(0, text.find('\0'));
    view->GetBackingView()->SetValue<UI::Window::String>(UI::Window::String("ToolTip"),
                                                         UI::Window::String(shown));
}

std::string HasToolTip::GetToolTip() const
{
    const View* view = ViewOf(this);
    // Reads the window, not the property, so text after a NUL is missing here.
    return view ? view->GetBackingView()->GetToolTip().StdString() : std::string();
}

View::Rect HasToolTip::GetToolTipRect() const
{
    const View* view = ViewOf(this);
    return view ? view->GetBounds() : View::Rect{};
}

} // namespace Glass

namespace Glass {

void HasUIControlPropertiesBase::notifyInteractionFinished(const std::string& description) const
{
    const std::string name = GetInteractionName();
    // Held as a local copy, so the callable stays alive while it runs even if it replaces the
    // property.
    const std::function<void(const std::string&)> report = GetInteractionFinishedWithDesc();
    if (name.empty() || !report)
        return;
    report(description.empty() ? name : fmt::format("{} : {}", name, description));
}

} // namespace Glass
