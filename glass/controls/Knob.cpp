/*
 * Ties a controller to a primitive knob with a label and a readout that take turns in one place.
 * Drags, keys, accessibility actions and inline edits write to the controller; its change callback
 * leads to refreshFromController, which sets the position and the readout text. Gestures and
 * pointer events set flags in Impl, from which one display state is derived, and applyDisplayState
 * turns that state into the visible text view and sprite sheet. Init must run after construction,
 * since the handlers, the controller binding and the child views are put in place there.
 */
#include "glass/controls/Knob.h"

#include "glass/controls/TypedValueParser.h"
#include "glass/controls/ValueKeyStepper.h"
#include "glass/controls/detail/ControllerBinding.h"
#include "glass/controls/detail/OneShotDelay.h"
#include "glass/controls/detail/ValueGesture.h"
#include "glass/core/Flex.h"
#include "glass/core/PropertyTypeData.h"

#include <boost/variant/get.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace Glass {

namespace {

// The readout: an edit text whose inline editing opens on a double click.
class KnobReadout : public Primitive::EditText {
public:
    KnobReadout(MVTag tag, const Rect& frame) : EditText(tag, frame) { SetEditsOnDoubleClick(); }
};

std::string WithoutBlanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

// Truncated toward zero and kept inside int.
int WholeValue(float value)
{
    const float whole = std::trunc(value);
    // INT_MAX becomes 2147483648 as a float, so the comparison has to be >= to catch the first
    // value the cast cannot hold. Infinities end in these two branches; NaN fails both comparisons
    // and becomes 0 below.
    if (whole >= static_cast<float>(INT_MAX))
        return INT_MAX;
    if (whole <= static_cast<float>(INT_MIN))
        return INT_MIN;
    return std::isfinite(whole) ? static_cast<int>(whole) : 0;
}


} // namespace

// The flags say what is going on and displayState holds what was last applied to the views. Code
// that changes active, settling or hovering has to call Recompute, or apply the state itself as
// Release does.
struct Knob::Impl {
    DisplayState displayState = DisplayState::Normal;
    Knob* owner;
    bool active = false;
    bool settling = false;
    // Follows the pointer after the enter and exit delays and helps decide between label and
    // readout, while hoverVisual follows at once and affects only the sprite sheet.
    bool hovering = false;
    bool hoverVisual = false;
    Private::OneShotDelay enterTimer;
    Private::OneShotDelay exitTimer;
    Private::OneShotDelay settleTimer;
    Private::ValueGesture gesture;
    std::optional<ReadoutOptions::CustomFormatter> readoutFormatter;
    InlineEditFormatter inlineEditFormatter;
    InlineEditInterpreter inlineEditInterpreter;
    std::string editStartText;
    Private::ControllerBinding controller;
    KeyboardValueStepper keyStepper;
    std::shared_ptr<UI::CanvasUICodeToken> timerHost;

    explicit Impl(Knob* knob) : owner(knob) {}

    // Active outranks Settling, and both outrank the pointer, so leaving the knob during a drag
    // does not bring the label back.
    DisplayState Derived() const
    {
        if (active)
            return DisplayState::Active;
        if (settling)
            return DisplayState::Settling;
        return hovering ? DisplayState::Hover : DisplayState::Normal;
    }
    void Recompute()
    {
        const DisplayState state = Derived();
        if (state == displayState)
            return;
        displayState = state;
        owner->applyDisplayState(state);
    }
    // Needed when only hoverVisual has changed: the display state is the same, so Recompute would
    // return early, yet the sprite sheet may differ.
    void Reapply() { owner->applyDisplayState(displayState); }

    void BeginGesture()
    {
        active = true;
        // Stops a settle delay left from the last gesture. settling may still be true, but active
        // hides it, and Release sets it again and starts a new delay.
        settleTimer.Cancel();
        Recompute();
    }
    // The end of a gesture shows Settling at once, whatever the pointer does, for the settle delay.
    void Release()
    {
        active = false;
        settling = true;
        if (displayState != DisplayState::Settling) {
            displayState = DisplayState::Settling;
            owner->applyDisplayState(displayState);
        }
        settleTimer.Start(kSettleDelay, timerHost, [this] {
            settling = false;
            Recompute();
        });
    }
};

Knob::Knob(MVTag tag, const Rect& frame)
    : FlexItemView(tag, frame),
      HasProperties<Knob, KnobProperties::List>(this),
      HasUIControlProperties<Knob>(this),
      HasToolTipProperties<Knob>(this),
      HasAccessibilityProperties<Knob>(this),
      m_impl(std::make_unique<Impl>(this)),
      m_primitive(View::Make<Primitive::Knob>(Rect(0, 0, 100, 100))),
      m_readout(View::Make<KnobReadout>(Rect(0, 0, 100, 100))),
      m_label(View::Make<Primitive::Label>(Rect(0, 0, 100, 100)))
{
    m_impl->inlineEditInterpreter = makeDefaultInlineEditInterpreter(*this);
}

Knob::~Knob()
{
    // The handlers set on these views use m_impl, so the references to the views are dropped
    // before m_impl is freed.
    m_label.reset();
    m_readout.reset();
    m_primitive.reset();
    m_impl.reset();
}

void Knob::Init()
{
    const auto report = [this] { notifyInteractionFinished(m_readout->GetText()); };
    Primitive::Knob::Handlers knobHandlers;
    knobHandlers.onBegin = [this] {
        m_impl->gesture.Begin(GetController());
        m_impl->BeginGesture();
    };
    knobHandlers.onValueChanged = [this, report](float position) {
        m_impl->gesture.Change(GetController(), position, GetPropertyValue<KnobProperties::Scale>(), m_impl->active,
                               report);
    };
    knobHandlers.onReset = [this, report] { m_impl->gesture.Reset(GetController(), report); };
    knobHandlers.onEnd = [this, report] {
        m_impl->Release();
        m_impl->gesture.End(*this, report);
    };
    m_primitive->SetHandlers(std::move(knobHandlers));
    Private::SetInlineEditHandlers(
        *m_readout, [this] { return InlineEditText(); }, [this](const std::string& text) { CommitInlineEdit(text); },
        [this] { CancelInlineEdit(); });

    // The children were built without the property values, so the current ones are pushed into
    // them here; this call also binds the controller.
    didSet(KnobProperties::Controller{});
    m_primitive->SetSensitivity(Private::ValidSensitivity(GetPropertyValue<KnobProperties::Sensitivity>()));
    m_primitive->SetSpriteSheet(GetPropertyValue<KnobProperties::SpriteSheet>());
    m_label->SetText(GetPropertyValue<KnobProperties::LabelText>());
    // The texts take the colour and typeface the properties hold; an unchanged typeface is not set
    // again, which would size a view without a parent to its text.
    didSet(KnobProperties::LabelTextColor{});
    if (m_label->GetFont().ToString() != GetPropertyValue<KnobProperties::LabelFont>().ToString())
        didSet(KnobProperties::LabelFont{});
    refreshFromController();
    SetTracksMouseMoves();

    Flex& flex = GetFlex();
    flex.SetAlignItems(FlexAlignment::Center);
    flex.SetJustifyContent(JustifyContent::Center);
    flex.SetFlexDirection(FlexDirection::Column);
    didSet(KnobProperties::TextImageSpacing{});
    m_label->GetFlex().SetFlexGrow(0.0f);
    m_readout->GetFlex().SetFlexGrow(0.0f);
    // Only the primitive is added here. applyDisplayState adds the one text view that fits the
    // state, the label for Normal.
    AddChild(m_primitive);
    applyDisplayState(m_impl->displayState);
}

void Knob::SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter)
{
    if (formatter && !*formatter)
        formatter.reset();
    m_impl->readoutFormatter = std::move(formatter);
    refreshFromController();
}

void Knob::SetInlineEditFormatter(InlineEditFormatter formatter)
{
    m_impl->inlineEditFormatter = std::move(formatter);
    refreshFromController();
}

void Knob::SetInlineEditInterpreter(InlineEditInterpreter interpreter)
{
    // An empty interpreter restores the default, so CommitInlineEdit can call the stored one
    // without a test.
    m_impl->inlineEditInterpreter = interpreter ? std::move(interpreter) : makeDefaultInlineEditInterpreter(*this);
}

// Serves both displays in one pass: RefreshValueReadout is given the readout and the options and
// returns the position for the primitive. Without a controller the position is 0.
void Knob::refreshFromController()
{
    ReadoutOptions options;
    options.leadingPlus = GetPropertyValue<KnobProperties::DisplayLeadingPlus>();
    options.showUnits = ShouldShowUnits();
    options.spaceBeforeUnits = GetBlankBeforeUnits();
    options.decimalPlaces = GetPropertyValue<KnobProperties::ReadoutDecimalPlaces>();
    options.significantDigits = GetPropertyValue<KnobProperties::ReadoutPrecision>();
    options.customFormatter = m_impl->readoutFormatter;
    const EnumOrFloatController controller = GetController();
    const float position = HasController(controller)
                               ? Private::RefreshValueReadout(controller, m_readout.get(), options,
                                                              GetPropertyValue<KnobProperties::Scale>())
                               : 0.0f;
    m_primitive->SetValue(position);
}

Knob::DisplayState Knob::GetDisplayState() const
{
    return m_impl->displayState;
}

bool Knob::IsHoverVisual() const
{
    return m_impl->hoverVisual;
}

EnumOrFloatController Knob::GetController() const
{
    return m_impl->controller.Get();
}

// No units for an enum controller, a null float parameter or an empty unit; callers see these as
// one case. The pointer form of get gives null where the reference form would throw.
std::optional<std::string> Knob::GetUnits() const
{
    const EnumOrFloatController controller = GetController();
    Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller);
    if (!param || !*param)
        return std::nullopt;
    std::string units = (*param)->GetUnit().StdString();
    if (units.empty())
        return std::nullopt;
    return units;
}

bool Knob::GetBlankBeforeUnits() const
{
    return true;
}

const std::shared_ptr<Primitive::Knob>& Knob::GetPrimitiveKnob() const
{
    return m_primitive;
}

const std::shared_ptr<Primitive::EditText>& Knob::GetReadout() const
{
    return m_readout;
}

const std::shared_ptr<Primitive::Label>& Knob::GetLabel() const
{
    return m_label;
}

// Runs as the readout's editor opens and, besides making the text, starts a gesture, so the state
// stays Active and the readout is not swapped out while the editor is open.
std::string Knob::InlineEditText()
{
    m_impl->BeginGesture();
    const EnumOrFloatController controller = GetController();
    std::string text;
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller)) {
        const float value = *param ? (*param)->GetValue() : 0.0f;
        if (m_impl->inlineEditFormatter) {
            text = m_impl->inlineEditFormatter(WholeValue(value));
        } else {
            // The setting is kept within 0 to 9: with 2 decimals 0.12345 reads "0.12", and a
            // setting of 12 gives nine decimals.
            const int decimals = std::clamp(GetPropertyValue<KnobProperties::InlineEditDecimalPlaces>(), 0, 9);
            text = fmt::format("{:.{}f}", value, decimals);
        }
    } else if (Controller::EnumParam* list = boost::get<Controller::EnumParam*>(controller)) {
        text = fmt::format("{}", list->GetValueName(list->GetValue()).StdString());
    }
    m_impl->editStartText = text;
    return text;
}

void Knob::CommitInlineEdit(const std::string& text)
{
    const EnumOrFloatController controller = GetController();
    if (HasController(controller)) {
        const std::optional<float> value = m_impl->inlineEditInterpreter(text);
        // An untouched text is not applied. The editor may show a rounded value, so committing
        // "0.12" unchanged leaves 0.12345 alone instead of writing 0.12. Text the interpreter
        // cannot read is dropped in the same way.
        if (value && WithoutBlanks(text) != WithoutBlanks(m_impl->editStartText)) {
            SetControllerTypedValue(controller, *value);
            notifyInteractionFinished(m_readout->GetText());
        }
    }
    // Runs whether or not a value was applied, since InlineEditText has started a gesture.
    m_impl->Release();
}

void Knob::CancelInlineEdit()
{
    m_impl->Release();
}

void Knob::applyDisplayState(DisplayState state)
{
    applySpriteSheetForState(state);
    std::shared_ptr<View> shown = m_readout;
    std::shared_ptr<View> hidden = m_label;
    if (state == DisplayState::Normal)
        std::swap(shown, hidden);
    // The old view leaves before the new one enters, so the two do not share the column. Reapply
    // comes here with the state unchanged; the parent test then avoids another add and layout.
    hidden->RemoveFromParent();
    if (shown->GetParent().lock().get() != this) {
        AddChild(std::move(shown));
        SetNeedsLayout();
        SetNeedsDisplay();
    }
}

void Knob::applySpriteSheetForState(DisplayState state)
{
    using Sheet = std::optional<Glass::SpriteSheet>;
    Sheet normal = GetPropertyValue<KnobProperties::SpriteSheet>();
    Sheet hover = GetPropertyValue<KnobProperties::HoverSpriteSheet>();
    Sheet active = GetPropertyValue<KnobProperties::ActiveSpriteSheet>();
    Sheet chosen;
    // Each case falls back to the next sheet that is set. With only a hover sheet and the normal
    // one, a drag shows the hover sheet; with only an active sheet and the normal one, the pointer
    // over the knob shows the active one. States other than Active choose by hoverVisual.
    if (state == DisplayState::Active)
        chosen = active ? std::move(active) : hover ? std::move(hover) : std::move(normal);
    else if (m_impl->hoverVisual)
        chosen = hover ? std::move(hover) : active ? std::move(active) : std::move(normal);
    else
        chosen = std::move(normal);
    m_primitive->SetSpriteSheet(std::move(chosen));
}

bool Knob::ShouldShowUnits() const
{
    return GetPropertyValue<KnobProperties::ShowUnits>();
}

void Knob::didSet(KnobProperties::TextImageSpacing)
{
    const float spacing = GetPropertyValue<KnobProperties::TextImageSpacing>();
    m_primitive->GetFlex().SetMargin(FlexEdge::Bottom,
                                     std::isfinite(spacing) ? spacing : std::numeric_limits<float>::quiet_NaN());
    spacingDidChange();
}

void Knob::didSet(KnobProperties::Sensitivity)
{
    m_primitive->SetSensitivity(Private::ValidSensitivity(GetPropertyValue<KnobProperties::Sensitivity>()));
}

// Through the fallbacks any of the three sheets may be the one on show, so a change to any of them
// chooses again.
void Knob::didSet(KnobProperties::SpriteSheet)
{
    applySpriteSheetForState(m_impl->displayState);
}

void Knob::didSet(KnobProperties::HoverSpriteSheet)
{
    applySpriteSheetForState(m_impl->displayState);
}

void Knob::didSet(KnobProperties::ActiveSpriteSheet)
{
    applySpriteSheetForState(m_impl->displayState);
}

void Knob::didSet(KnobProperties::LabelText)
{
    m_label->SetText(GetPropertyValue<KnobProperties::LabelText>());
    applyDisplayState(m_impl->displayState);
}

void Knob::didSet(KnobProperties::LabelTextColor)
{
    const Color colour = GetPropertyValue<KnobProperties::LabelTextColor>();
    m_label->SetTextColor(colour);
    m_readout->SetTextColor(colour);
    m_label->SetNeedsDisplay();
    m_readout->SetNeedsDisplay();
}

void Knob::didSet(KnobProperties::LabelFont)
{
    const Typeface font = GetPropertyValue<KnobProperties::LabelFont>();
    m_label->SetFont(font);
    m_readout->SetFont(font);
}

void Knob::didSet(KnobProperties::ReadoutPrecision)
{
    refreshFromController();
}

void Knob::didSet(KnobProperties::ReadoutDecimalPlaces)
{
    refreshFromController();
}

void Knob::didSet(KnobProperties::Controller)
{
    m_impl->controller.Bind(
        GetPropertyValue<KnobProperties::Controller>(), [this] { refreshFromController(); });
    // Shows the new controller's value at once instead of waiting for its first change.
    refreshFromController();
}

void Knob::didSet(KnobProperties::Scale)
{
    refreshFromController();
}

void Knob::didSet(KnobProperties::InlineEditDecimalPlaces)
{
    refreshFromController();
}

namespace {

bool ButtonHeld(const Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    return mouse && mouse->pressedButtons != 0;
}

} // namespace

// Restores hoverVisual while a drag goes on, after MouseExited has cleared it. Active does not
// look at it, so the effect shows in Settling, which then takes the hover sheet.
void Knob::MouseMoved(Event& event)
{
    if (!ButtonHeld(event) || !m_impl->active)
        return;
    m_impl->hoverVisual = true;
    m_impl->Reapply();
}

void Knob::MouseEntered(Event& event)
{
    // A button pressed elsewhere and dragged over the knob does not count as hovering; during the
    // knob's own gesture it does.
    if (ButtonHeld(event) && !m_impl->active)
        return;
    // A quick return keeps the earlier hover: without this the pending exit would clear hovering
    // with the pointer inside.
    m_impl->exitTimer.Cancel();
    m_impl->enterTimer.Start(kEnterDelay, m_impl->timerHost, [this] {
        m_impl->hovering = true;
        m_impl->Recompute();
    });
    m_impl->hoverVisual = true;
    m_impl->Reapply();
}

void Knob::MouseExited(Event&)
{
    // A pointer that crosses within kEnterDelay never sets hovering, so the label stays. One that
    // was hovering keeps the readout for kExitDelay more, though the sprite sheet changes back at
    // once.
    m_impl->enterTimer.Cancel();
    m_impl->exitTimer.Start(kExitDelay, m_impl->timerHost, [this] {
        m_impl->hovering = false;
        m_impl->Recompute();
    });
    m_impl->hoverVisual = false;
    m_impl->Reapply();
}

// The last argument scales with sensitivity, 2 giving 5. The result is 1 for a handled key and 0
// otherwise; the finished interaction is reported from KeyUp, so this method does not report each
// step of a held key.
std::int32_t Knob::KeyDown(Event& event)
{
    const float sensitivity = Private::ValidSensitivity(GetPropertyValue<KnobProperties::Sensitivity>());
    return m_impl->keyStepper.HandleKeyDown(event, GetController(), GetPropertyValue<KnobProperties::Scale>(),
                                            2.5f * sensitivity)
               ? 1
               : 0;
}

std::int32_t Knob::KeyUp(Event& event)
{
    if (!m_impl->keyStepper.HandleKeyUp(event, m_readout.get()))
        return 0;
    notifyInteractionFinished(m_readout->GetText());
    return 1;
}

void Knob::ViewDidMoveToWindow()
{
    if (std::shared_ptr<UI::CanvasUICodeToken> token = Private::TimerTokenOf(*this))
        m_impl->timerHost = std::move(token);
}

// Press is neither Increment nor Decrement, so the overload returns without acting.
void Knob::PerformAccessibilityAction()
{
    PerformAccessibilityAction(AccessibilityAction::Press);
}

void Knob::PerformAccessibilityAction(AccessibilityAction action)
{
    if (action != AccessibilityAction::Increment && action != AccessibilityAction::Decrement)
        return;
    // Kept alive while its own handlers run.
    const std::shared_ptr<View> self = shared_from_this();
    // The action is played as a key press, so it steps and reports just as the keyboard does. Both
    // halves are needed: KeyDown moves the value and KeyUp sends the report.
    const std::int32_t code = action == AccessibilityAction::Increment ? 38 : 40;
    CompositeEvent<KeyboardEvent, ModifierEvent> down(KeyboardEvent{code}, ModifierEvent{});
    KeyDown(down);
    CompositeEvent<KeyboardEvent, ModifierEvent> up(KeyboardEvent{code}, ModifierEvent{});
    KeyUp(up);
}

std::uint32_t Knob::GetAccessibilityRole()
{
    return static_cast<std::uint32_t>(UI::AccessibilityRole::Knob);
}

std::string Knob::GetAccessibilityName()
{
    // A name that is set wins even when it is empty; only an unset one gives way to the label
    // text.
    if (std::optional<std::string> name = GetPropertyValue<AccessibilityProperties::Name>())
        return *name;
    return GetPropertyValue<KnobProperties::LabelText>();
}

std::optional<UI::AccessibilityValue> Knob::GetAccessibilityValue()
{
    const EnumOrFloatController controller = GetController();
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller)) {
        if (!*param)
            return std::nullopt;
        return UI::AccessibilityValue(UI::AccessibleFloatRange{(*param)->GetValue(), (*param)->GetValueRange().min,
                                                               (*param)->GetValueRange().max});
    }
    // This form of get throws on a mismatch; the float case has returned by now, which leaves the
    // enum.
    Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller);
    if (!param)
        return std::nullopt;
    const unsigned int index = param->GetValue();
    XqCore::Private::String text = param->GetValueName(index);
    // A value without a name is given as its number, index 3 as "3".
    if (text.IsEmpty())
        text = XqCore::Private::String(std::to_string(index));
    return UI::AccessibilityValue(
        UI::AccessibleEnumValue{index, param->GetValueRange().min, param->GetValueRange().max, std::move(text)});
}

// Looks the controller up on each call, so one interpreter serves across controller changes. It
// keeps a plain pointer to the view and must not be called after the view is gone. Missing units
// are passed as an empty string.
Knob::InlineEditInterpreter makeDefaultInlineEditInterpreter(Knob& view)
{
    return [view = &view](const std::string& text) -> std::optional<float> {
        const EnumOrFloatController controller = view->GetController();
        if (boost::get<Controller::EnumParam*>(&controller))
            return lexicalFloat(text);
        return InterpretTypedValue(text, view->GetUnits().value_or(std::string()));
    };
}

namespace {

using OptionalSheet = std::optional<SpriteSheet>;

boost::optional<std::string> WriteSpriteSheet(const boost::any& value, const boost::any&)
{
    const OptionalSheet* held = boost::any_cast<OptionalSheet>(&value);
    if (!held)
        return boost::none;
    if (!*held)
        return std::string(OptionalProperty<SpriteSheetPropertyType>::kEmptyText);
    // A sheet made in code has no text to print.
    if (!(*held)->sourceText)
        return boost::none;
    return *(*held)->sourceText;
}

boost::optional<Util::PropertyDeserializationResult> ReadSpriteSheet(const std::string& text, const boost::any& context)
{
    if (text == OptionalProperty<SpriteSheetPropertyType>::kEmptyText)
        return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalSheet())};
    std::optional<SpriteSheet> sheet =
        SpriteSheetPropertyType::deserialize(text, boost::any_cast<Image::Loader>(&context));
    if (!sheet)
        return boost::none;
    // The scratch stays empty because the sheet carries its own sourceText, which WriteSpriteSheet
    // prints.
    return Util::PropertyDeserializationResult{boost::any(), boost::any(OptionalSheet(std::move(*sheet)))};
}

} // namespace

void Private::AddKnobPropertyTypes()
{
    using namespace GlobalPropertyData;
    (void)AddPropertyTypeData<OptionalProperty<IntPropertyType>>();
    (void)detail::AddEntry(GetPropertyTypeDataMap(), OptionalProperty<SpriteSheetPropertyType>::TypeName(), [] {
        // The context type has to match the one ReadSpriteSheet casts to, as any_cast gives null
        // for any other.
        RegistrationInfo info;
        info.SetToTextFunction(WriteSpriteSheet)
            .SetFromTextFunction(ReadSpriteSheet)
            .SetContextType<Image::Loader>()
            .SetTypeForValueReporterConnection<OptionalSheet>();
        return info;
    });
}

} // namespace Glass
