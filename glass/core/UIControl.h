#pragma once

#include "glass/core/HasProperties.h"
#include "glass/core/View.h"
#include "glass/core/ViewProperties.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

// The mixins of control views. They must be bases of a class derived from Glass::View, which they
// reach by a dynamic cast; the state they manage (enabled flag, alpha, tool-tip text) is the
// view's backing canvas window's, with no copy here. UI thread only.
namespace Glass {

// A view that takes part in keyboard focus; the canvas bridge asks it for its focus ring and its
// neighbours.
class CanFocus {
public:
    virtual ~CanFocus() = default;
    // The view's bounds moved by its origin in the root view.
    virtual View::Rect GetFocusRect();
    virtual CanFocus* NextFocusControl() { return nullptr; }
    virtual CanFocus* PreviousFocusControl() { return nullptr; }
    // A control to move to, or a direction (0 or 1) for the canvas's own search.
    virtual std::variant<CanFocus*, int> FocusTargetForDirection(int)
    {
        return static_cast<CanFocus*>(nullptr);
    }
    // True: traversal does not look among the control's children.
    virtual bool IsFocusLeaf() { return false; }
};

class CanDisable {
public:
    virtual ~CanDisable() = default;
    // The backing window's flag; a disabled control is drawn at alpha 135 (its own alpha, not
    // its "Alpha" property) and gives up the focus. OnEnabledChanged follows a change only.
    void SetEnabled(bool enabled);
    bool IsEnabled() const;
    virtual void OnEnabledChanged() {}
};

class HasToolTip {
public:
    virtual ~HasToolTip() = default;
    // The backing window shows the text up to its first NUL. A view with a "ToolTip" property
    // (HasToolTipPropertiesBase) also stores the whole text there, except from that property's
    // own handler.
    void SetToolTip(std::string_view text);
    void SetToolTip(const std::string& text) { SetToolTip(std::string_view(text)); }
    void SetToolTip(const char* text) { SetToolTip(std::string_view(text ? text : "")); }
    std::string GetToolTip() const;
    // Where the tool tip applies, in the view's coordinates: its bounds.
    virtual View::Rect GetToolTipRect() const;

    // Raised while the "ToolTip" handler applies the property; never below 0.
    std::int32_t GetApplyDepth() const { return m_applyDepth; }
    void RaiseApplyDepth() { ++m_applyDepth; }
    void LowerApplyDepth()
    {
        if (m_applyDepth > 0)
            --m_applyDepth;
    }

private:
    std::int32_t m_applyDepth = 0;
};

// Marks the views that carry the "ToolTip" property.
class HasToolTipPropertiesBase {};

// The "ToolTip" property on control class V (a View, a HasPropertiesBase and a HasToolTip).
template <class V>
class HasToolTipProperties : public HasProperties<V, ToolTipProperties::List>,
                             public HasToolTipPropertiesBase {
public:
    void didSet(ToolTipProperties::ToolTip)
    {
        V& view = static_cast<V&>(*this);
        HasToolTip& tip = view;
        const std::optional<std::string> text = view.template FindPropertyValue<ToolTipProperties::ToolTip>();
        if (!text)
            return;
        struct Depth {
            HasToolTip& tip;
            ~Depth() { tip.LowerApplyDepth(); }
        } depth{tip};
        tip.RaiseApplyDepth();
        tip.SetToolTip(*text);
    }

protected:
    explicit HasToolTipProperties(V* view) : HasProperties<V, ToolTipProperties::List>(view) {}
};

// The bundle of a control view.
class UIControl : public CanFocus, public CanDisable, public HasToolTip {};

} // namespace Glass
