#pragma once

#include "controller/Trackable.h"
#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/PrimitiveButton.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HasAccessibilityProperties.h"
#include "glass/core/UIControl.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>

// The styled button views. A button holds its look as named properties (layouts, style sheets and
// code write them by display name) and pushes every change into the one primitive button that
// fills it, draws it and takes its input. UI thread only.
namespace Glass {

class ButtonBase : public FlexItemView,
                   public UIControl,
                   public HasProperties<ButtonBase, ButtonProperties::List>,
                   public HasUIControlProperties<ButtonBase>,
                   public HasToolTipProperties<ButtonBase>,
                   public HasAccessibilityProperties<ButtonBase> {
public:
    ButtonBase(MVTag tag, const Rect& frame);
    ~ButtonBase() override;

    // Lays the primitive out to fill the button, with "Justify" and "Padding" applied once.
    void Init() override;

    // "AX Name", else "Text", else nothing, as the primitive's accessible name.
    virtual void updateAccessibleName();

    const std::shared_ptr<Primitive::Button>& GetPrimitive() const { return m_primitive; }

    // Keyboard focus goes to the primitive.
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override;
    // Disabled, the primitive loses its hover and pressed looks.
    void OnEnabledChanged() override;

    using HasToolTipProperties<ButtonBase>::didSet;
    void didSet(ButtonProperties::CornerRadius);
    void didSet(ButtonProperties::BorderWidth);
    void didSet(ButtonProperties::TextImageSpacing);
    void didSet(ButtonProperties::TextPosition);
    void didSet(ButtonProperties::Text);
    void didSet(ButtonProperties::TextTruncation);
    void didSet(ButtonProperties::Font);
    void didSet(ButtonProperties::Justification);
    void didSet(ButtonProperties::Padding);
    void didSet(AccessibilityProperties::Name);
    // Each member of a mode-and-state family writes its cell of the primitive's table.
    template <class M, class S> void didSet(ButtonProperties::BackgroundColor<M, S> tag)
    {
        m_primitive->SetBackgroundColor(GetPropertyValue<decltype(tag)>(), M{}, S{});
    }
    template <class M, class S> void didSet(ButtonProperties::BorderColor<M, S> tag)
    {
        m_primitive->SetBorderColor(GetPropertyValue<decltype(tag)>(), M{}, S{});
    }
    template <class M, class S> void didSet(ButtonProperties::TextColor<M, S> tag)
    {
        m_primitive->SetTextColor(GetPropertyValue<decltype(tag)>(), M{}, S{});
    }
    template <class M, class S> void didSet(ButtonProperties::Image<M, S> tag)
    {
        m_primitive->SetImage(GetPropertyValue<decltype(tag)>(), M{}, S{});
    }

protected:
    // The accessible name before the fallback to nothing.
    std::optional<std::string> ownAccessibleName() const;

private:
    std::shared_ptr<Primitive::Button> m_primitive;
};

// A styled button bound by its "Interaction" to a parameter or an action: a toggle, a momentary
// switch, one choice of a radio group or a push.
class Button : public ButtonBase, public HasProperties<Button, ButtonProperties::InteractionList> {
public:
    Button(MVTag tag, const Rect& frame);
    ~Button() override;

    // Adds the name of the bound parameter's element parameter before falling back to nothing.
    void updateAccessibleName() override;

    using ButtonBase::didSet;
    void didSet(ButtonProperties::Interaction);
    void didSet(ButtonProperties::InteractionTime);

    const std::optional<ButtonInteraction>& GetAppliedInteraction() const { return m_appliedInteraction; }

protected:
    // Sees the primitive's handlers (none: the primitive's own) each time an interaction is set or
    // cleared, before they are installed, so a subclass keeps an action of its own beside them.
    virtual void adjustHandlers(std::optional<Primitive::Button::Handlers>&) {}

private:
    // Replaces every connection and handler of the previous binding, also when clearing.
    void setInteraction(std::optional<ButtonInteraction> interaction, ButtonInteractionTime time);

    std::optional<ButtonInteraction> m_appliedInteraction;
    std::unique_ptr<Trackable> m_interactionTracker = std::make_unique<Trackable>();
};

// Every mode and state without a background colour, so only the images and texts show.
void ClearBackgroundColors(ButtonBase& button);

// The six state images of an image button from one archive base path: base + ".png" when plain,
// "-hover.png" under the pointer while inactive, "-active.png" when on or pressed under the
// pointer. An image that does not load leaves its state without one.
void SetButtonStateImages(ButtonBase& button, const std::string& base);

} // namespace Glass
