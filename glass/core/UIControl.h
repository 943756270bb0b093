#pragma once

#include "glass/core/HasProperties.h"
#include "glass/core/View.h"
#include "glass/core/ViewProperties.h"

#include <cstdint>
#include <functional>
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

// Marks the views that carry "InteractionName" and "InteractionFinishedWithDesc"; reached through
// the holder, so a control reports its interactions without knowing its own class.
class HasUIControlPropertiesBase {
public:
    virtual ~HasUIControlPropertiesBase() = default;
    virtual std::function<void(const std::string&)> GetInteractionFinishedWithDesc() const = 0;
    virtual void SetInteractionFinishedWithDesc(std::function<void(const std::string&)> callable) = 0;
    virtual std::string GetInteractionName() const = 0;
    virtual void SetInteractionName(const std::string& name) = 0;

    // With a name and a callable: "name : description", or the name alone for an empty
    // description. Nothing while either is missing.
    void notifyInteractionFinished(const std::string& description) const;
};

// The two properties on control class V (a View and a HasPropertiesBase); neither has a handler.
template <class V>
class HasUIControlProperties : public HasProperties<V, UIControlProperties::List>,
                               public HasUIControlPropertiesBase {
public:
    std::function<void(const std::string&)> GetInteractionFinishedWithDesc() const override
    {
        return self().template GetPropertyValue<UIControlProperties::InteractionFinishedWithDesc>();
    }
    void SetInteractionFinishedWithDesc(std::function<void(const std::string&)> callable) override
    {
        (void)SetProperty<UIControlProperties::InteractionFinishedWithDesc>(mutableSelf(), std::move(callable));
    }
    std::string GetInteractionName() const override
    {
        return self().template GetPropertyValue<UIControlProperties::InteractionName>();
    }
    void SetInteractionName(const std::string& name) override
    {
        (void)SetProperty<UIControlProperties::InteractionName>(mutableSelf(), name);
    }

protected:
    explicit HasUIControlProperties(V* view) : HasProperties<V, UIControlProperties::List>(view) {}

private:
    const V& self() const { return static_cast<const V&>(*this); }
    V& mutableSelf() { return static_cast<V&>(*this); }
};

// The bundle of a control view.
class UIControl : public CanFocus, public CanDisable, public HasToolTip {};

} // namespace Glass
