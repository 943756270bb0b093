/*
 * Turns the styled button's named properties into calls on the one primitive child that draws it
 * and takes its input. Each didSet reads the new value back from the property store and hands it
 * on, so the primitive never has to look anything up. Button adds the interaction: a change of it
 * or of its time rebuilds the whole binding through BindButtonInteraction, installs the resulting
 * handlers and keeps the bound interaction, from which the accessible name may be taken. The
 * tracker must be replaced before a new binding is made, because it holds the old parameter
 * connection.
 */
#include "glass/controls/Button.h"

#include "canvas/core/Window.h"
#include "dsp/element/ElementDispatcherControllerSet.h"
#include "glass/core/Flex.h"

#include <utility>

namespace Glass {

namespace BP = ButtonProperties;

ButtonBase::ButtonBase(MVTag tag, const Rect& frame)
    : FlexItemView(tag, frame), HasProperties<ButtonBase, ButtonProperties::List>(this),
      HasUIControlProperties<ButtonBase>(this), HasToolTipProperties<ButtonBase>(this),
      HasAccessibilityProperties<ButtonBase>(this),
      m_primitive(View::Make<Primitive::Button>(Rect(0.0f, 0.0f, 100.0f, 100.0f)))
{
}

ButtonBase::~ButtonBase() = default;

void ButtonBase::Init()
{
    Flex& flex = m_primitive->GetFlex();
    // Growth concerns the primitive as an item inside this button, while justification and padding
    // concern what the primitive lays out within itself.
    flex.SetFlexGrow(1.0f);
    flex.SetJustifyContent(GetPropertyValue<BP::Justification>());
    flex.SetPadding(FlexEdge::All, GetPropertyValue<BP::Padding>());
    AddChild(m_primitive);
    SetNeedsDisplay();
}

std::optional<std::string> ButtonBase::ownAccessibleName() const
{
    // A name that is set but empty still wins over the text, because the test is on the optional
    // and not on the string.
    if (std::optional<std::string> name = GetPropertyValue<AccessibilityProperties::Name>())
        return name;
    return GetPropertyValue<BP::Text>();
}

void ButtonBase::updateAccessibleName()
{
    // With no name to give, an empty string overwrites the one the primitive had before.
    m_primitive->SetAccessibilityName(ownAccessibleName().value_or(std::string()));
}

std::variant<CanFocus*, int> ButtonBase::FocusTargetForDirection(int)
{
    // The direction plays no part. The pointer does not own the primitive and is good only as long
    // as something holds it, normally this button.
    return static_cast<CanFocus*>(m_primitive.get());
}

void ButtonBase::OnEnabledChanged()
{
    // The primitive and its image draw the button: they take the disabled alpha of the control.
    m_primitive->GetBackingView()->SetSubtreeAlpha(IsEnabled() ? 255 : 135);
    if (IsEnabled())
        return;
    // Reached only on disabling; enabling again restores the alpha but neither of these looks.
    m_primitive->SetHover(false);
    m_primitive->SetPressed(false);
}

void ButtonBase::didSet(BP::CornerRadius)
{
    m_primitive->SetCornerRadius(GetPropertyValue<BP::CornerRadius>());
}

void ButtonBase::didSet(BP::BorderWidth)
{
    m_primitive->SetBorderWidth(GetPropertyValue<BP::BorderWidth>());
}

void ButtonBase::didSet(BP::TextImageSpacing)
{
    m_primitive->SetTextImageSpacing(GetPropertyValue<BP::TextImageSpacing>());
}

void ButtonBase::didSet(BP::TextPosition)
{
    m_primitive->SetTextPosition(GetPropertyValue<BP::TextPosition>());
}

void ButtonBase::didSet(BP::Text)
{
    m_primitive->SetText(GetPropertyValue<BP::Text>());
    // The text is the fallback for the accessible name. The call is virtual, so a Button also
    // applies its own fallback.
    updateAccessibleName();
}

void ButtonBase::didSet(BP::TextTruncation)
{
    m_primitive->SetTextTruncation(GetPropertyValue<BP::TextTruncation>());
}

void ButtonBase::didSet(BP::Font)
{
    m_primitive->SetFont(GetPropertyValue<BP::Font>());
}

void ButtonBase::didSet(BP::Justification)
{
    m_primitive->GetFlex().SetJustifyContent(GetPropertyValue<BP::Justification>());
}

void ButtonBase::didSet(BP::Padding)
{
    m_primitive->GetFlex().SetPadding(FlexEdge::All, GetPropertyValue<BP::Padding>());
}

void ButtonBase::didSet(AccessibilityProperties::Name)
{
    updateAccessibleName();
}

Button::Button(MVTag tag, const Rect& frame)
    : ButtonBase(tag, frame), HasProperties<Button, ButtonProperties::InteractionList>(this)
{
}

Button::~Button()
{
    // The tracker goes first, so the parameter connection ends while the interaction, which for a
    // radio owns the connected view, is still held.
    m_interactionTracker.reset();
    m_appliedInteraction.reset();
}

void Button::updateAccessibleName()
{
    std::optional<std::string> name = ownAccessibleName();
    Controller::BoolParam* param = m_appliedInteraction ? m_appliedInteraction->Param() : nullptr;
    const std::shared_ptr<const ButtonInteractionParamWatch> watch =
        m_appliedInteraction ? m_appliedInteraction->GetWatch() : nullptr;
    // The parameter is a raw pointer, so the watch must confirm that it still exists before it is
    // asked for its binding. A push has neither parameter nor watch and gets no name here.
    if (!name && param && watch && watch->IsAlive()) {
        // Kept in a local because the cast returns a pointer into it. A binding of another type
        // gives null and leaves the name unset.
        const boost::any binding = param->GetBinding();
        if (const auto* identity = boost::any_cast<Controller::ElementParamIdentity>(&binding))
            name = identity->second.StdString();
    }
    GetPrimitive()->SetAccessibilityName(name.value_or(std::string()));
}

void Button::didSet(BP::Interaction)
{
    setInteraction(GetPropertyValue<BP::Interaction>(), GetPropertyValue<BP::InteractionTime>());
}

void Button::didSet(BP::InteractionTime)
{
    // The time decides which handler receives the action when the binding is made, so changing it
    // means binding again from scratch.
    setInteraction(GetPropertyValue<BP::Interaction>(), GetPropertyValue<BP::InteractionTime>());
}

void Button::setInteraction(std::optional<ButtonInteraction> interaction, ButtonInteractionTime time)
{
    const std::shared_ptr<Primitive::Button>& primitive = GetPrimitive();
    // A new token ends the old binding's hold on the look, so a button that controls nothing no
    // longer follows the parameter it controlled.
    m_interactionTracker = std::make_unique<Trackable>();
    if (!interaction) {
        // The hook gets an empty optional here, and a filled one below even if the binding
        // supplied no handler, so a subclass can tell the two cases apart.
        std::optional<Primitive::Button::Handlers> handlers;
        adjustHandlers(handlers);
        primitive->SetHandlers(std::move(handlers));
        // Must come before the name update, which would otherwise still read the old parameter.
        m_appliedInteraction.reset();
        primitive->SetAccessibilityRole(2);
        updateAccessibleName();
        return;
    }
    // Weak, because the primitive stores these handlers and this button owns the primitive: a
    // strong reference would form a cycle. A shared_ptr must already own the button, or the
    // reference is empty and toggle, radio and push presses do nothing.
    const std::weak_ptr<View> self = weak_from_this();
    ButtonInteractionTarget target{
        self,
        [self](bool active) {
            if (const std::shared_ptr<View> view = self.lock())
                static_cast<Button&>(*view).GetPrimitive()->SetActive(active);
        },
        [self](const std::string& description) {
            if (const std::shared_ptr<View> view = self.lock())
                static_cast<Button&>(*view).notifyInteractionFinished(description);
        }};
    // This may call the first callback before it returns, to show the parameter's current value.
    ButtonInteractionBinding binding = BindButtonInteraction(*interaction, time, *m_interactionTracker, target);
    primitive->SetAccessibilityRole(static_cast<std::uint32_t>(binding.accessibilityRole));
    std::optional<Primitive::Button::Handlers> handlers(std::move(binding.handlers));
    adjustHandlers(handlers);
    primitive->SetHandlers(std::move(handlers));
    // Stored before the name update, which reads the parameter and its watch from here.
    m_appliedInteraction = std::move(binding.interaction);
    updateAccessibleName();
}

void ClearBackgroundColors(ButtonBase& button)
{
    namespace BP = ButtonProperties;
    using M = Primitive::Button::Mode;
    using S = Primitive::Button::State;
    // Each pairing of the four modes and two states is a property type of its own, so a new mode
    // or state needs its own lines here.
    SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::Normal, S::Active>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::Hover, S::Active>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::Pressed, S::Active>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::HoverPressed, S::Inactive>>(button, std::nullopt);
    SetProperty<BP::BackgroundColor<M::HoverPressed, S::Active>>(button, std::nullopt);
}

void SetButtonStateImages(ButtonBase& button, const std::string& base)
{
    namespace BP = ButtonProperties;
    using M = Primitive::Button::Mode;
    using S = Primitive::Button::State;
    const auto image = [&base](const char* suffix) {
        // With the base "icons/play", the suffix "-hover.png" loads "icons/play-hover.png".
        return Image::MakeOptional(Resource::Path{base + suffix}, ImageLoadMode{});
    };
    SetProperty<BP::Image<M::Normal, S::Inactive>>(button, image(".png"));
    SetProperty<BP::Image<M::Normal, S::Active>>(button, image("-active.png"));
    SetProperty<BP::Image<M::Hover, S::Inactive>>(button, image("-hover.png"));
    SetProperty<BP::Image<M::Hover, S::Active>>(button, image("-active.png"));
    // A press under the pointer shows the active image even while the button is off. The Pressed
    // mode without hover is not written and keeps the image it had.
    SetProperty<BP::Image<M::HoverPressed, S::Inactive>>(button, image("-active.png"));
    SetProperty<BP::Image<M::HoverPressed, S::Active>>(button, image("-active.png"));
}

} // namespace Glass
