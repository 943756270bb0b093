/*
 * Shows the value of one float parameter as text and edits it by dragging, wheel, keys or typing.
 * Drags and wheel steps meet in moveBy, which shifts a normalised position and maps it through the
 * scale to the parameter. The parameter's change signal leads back to RefreshReadout, which renews
 * the text and the position. Typed text skips the position: an interpreter turns it into a value
 * that is set directly. The parameter is not owned and may be absent or destroyed first, so its
 * pointer is tested before use. Init must run to install the edit handlers and connect the
 * signals.
 */
#include "glass/controls/ScrubText.h"

#include "glass/controls/TypedValueParser.h"
#include "glass/controls/ValueKeyStepper.h"
#include "glass/core/PropertyTypeData.h"

#include <boost/variant/get.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace Glass {

namespace {

constexpr std::uint32_t kShift = KeyModifierBit(KeyModifier::SHIFT);
// Either key is enough, as the wheel code tests for any common bit.
constexpr std::uint32_t kFine = KeyModifierBit(KeyModifier::CONTROL) | KeyModifierBit(KeyModifier::COMMAND);
constexpr std::uint32_t kOption = KeyModifierBit(KeyModifier::OPTION);

// An event may combine several parts by inheritance, so the modifier part is found by a cast. An
// event without one counts as having no modifiers pressed.
std::uint32_t Modifiers(const Event& event)
{
    const auto* part = dynamic_cast<const ModifierEvent*>(&event);
    return part ? part->modifiers : 0u;
}

// Removes the space character only, wherever it stands: "+3.5 dB" becomes "+3.5dB", while tabs
// remain.
std::string WithoutBlanks(std::string text)
{
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    return text;
}

} // namespace

Util::PropertyDeserializationResult ScrubTextProperties::Controller::GetDefaultValue() const
{
    // Reads the default from text as a range from 0 to 100. The null pointer passes a type and no
    // object. If nothing is read, the plain default value is returned with an empty first member.
    if (auto read = Private::ReadControllerProperty(static_cast<FloatControllerPropertyType*>(nullptr),
                                                    "range(0,100)", boost::any()))
        return std::move(*read);
    return {boost::any(), boost::any(DefaultValue())};
}

struct ScrubText::Impl {
    // Position in 0..1 from which the next drag or wheel step starts. moveBy writes it, and
    // RefreshReadout replaces it.
    float normalizedPosition = 0.0f;
    // Set exactly while a scrub is running; it holds the pointer location of the last event
    // handled.
    std::optional<Point> dragAnchor;
    DisplayState displayState = DisplayState::Normal;
    // Held from press to release, and dropped early if the parameter is destroyed.
    std::shared_ptr<Controller::GrabbedParamHandle<float>> grabbedHandle;
    Controller::FloatParam* param = nullptr;
    // Ends with the view: the trackable goes with the implementation.
    Trackable tracker;
    Connection controllerConnection;
    Connection destroyedConnection;
    std::optional<ReadoutOptions::CustomFormatter> readoutFormatter;
    InlineEditFormatter inlineEditFormatter;
    InlineEditInterpreter inlineEditInterpreter;
    // The text the editor was opened with. CommitInlineEdit compares against it to detect an edit
    // that changed nothing.
    std::string editStartText;
    KeyboardValueStepper keyStepper;

    ~Impl()
    {
        // Both slots capture the view, so they are cut before the members they use are destroyed.
        controllerConnection.Disconnect();
        destroyedConnection.Disconnect();
    }
};

ScrubText::ScrubText(MVTag tag, const Rect& frame)
    : Primitive::EditText(tag, frame),
      HasProperties<ScrubText, ScrubTextProperties::List>(this),
      HasFlexItemProperties<ScrubText>(this),
      HasUIControlProperties<ScrubText>(this),
      HasToolTipProperties<ScrubText>(this),
      HasAccessibilityProperties<ScrubText>(this),
      m_impl(std::make_unique<Impl>())
{
    SetEditsOnDoubleClick();
    m_impl->inlineEditInterpreter = makeDefaultInlineEditInterpreter(*this);
}

// Defined here because unique_ptr needs the complete Impl to delete it.
ScrubText::~ScrubText() = default;

void ScrubText::Init()
{
    Handlers handlers;
    // The handlers capture this view: the first supplies the editor's opening text, the second
    // receives the text when editing ends.
    handlers.textForEditing = [this] { return std::optional<std::string>(InlineEditText()); };
    handlers.onEditFinished = Handlers::TextOnly([this](const std::string& text) { CommitInlineEdit(text); });
    SetHandlers(std::move(handlers));
    // The label primitive takes the colour and the typeface the properties hold; an unchanged
    // typeface is not set again, which would size a view without a parent to its text.
    didSet(ScrubTextProperties::TextColor{});
    if (GetFont().ToString() != GetPropertyValue<ScrubTextProperties::Font>().ToString())
        didSet(ScrubTextProperties::Font{});
    // Connects the parameter the property already holds, through the same path as a later change.
    didSet(ScrubTextProperties::Controller{});
    RefreshReadout();
    SetTracksMouseMoves();
}

void ScrubText::SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter)
{
    // An optional that holds an empty function counts as no formatter, since calling an empty
    // std::function throws.
    if (formatter && !*formatter)
        formatter.reset();
    m_impl->readoutFormatter = std::move(formatter);
    RefreshReadout();
}

void ScrubText::SetInlineEditFormatter(InlineEditFormatter formatter)
{
    m_impl->inlineEditFormatter = std::move(formatter);
    RefreshReadout();
}

void ScrubText::SetInlineEditInterpreter(InlineEditInterpreter interpreter)
{
    // An empty interpreter brings back the default, so CommitInlineEdit can call the member
    // without testing it.
    m_impl->inlineEditInterpreter = interpreter ? std::move(interpreter) : makeDefaultInlineEditInterpreter(*this);
}

void ScrubText::SetDisplayState(DisplayState state)
{
    m_impl->displayState = state;
    SetNeedsDisplay();
}

ScrubText::DisplayState ScrubText::GetDisplayState() const
{
    return m_impl->displayState;
}

float ScrubText::GetNormalizedPosition() const
{
    return m_impl->normalizedPosition;
}

Controller::FloatParam* ScrubText::GetController() const
{
    return m_impl->param;
}

void ScrubText::RefreshReadout()
{
    ReadoutOptions options;
    options.leadingPlus = GetPropertyValue<ScrubTextProperties::DisplayLeadingPlus>();
    options.showUnits = GetPropertyValue<ScrubTextProperties::ShowUnits>();
    options.spaceBeforeUnits = true;
    options.decimalPlaces = GetPropertyValue<ScrubTextProperties::ReadoutDecimalPlaces>();
    options.customFormatter = m_impl->readoutFormatter;
    // Without a parameter the position returns to 0 and the text stays as it was.
    if (!m_impl->param) {
        m_impl->normalizedPosition = 0.0f;
        return;
    }
    // The returned position replaces the one moveBy stored, so the next step starts from the
    // parameter's actual value.
    m_impl->normalizedPosition = Private::RefreshValueReadout(
        m_impl->param, this, options, GetPropertyValue<ScrubTextProperties::Scale>());
}

void ScrubText::didSet(ScrubTextProperties::TextColor)
{
    SetTextColor(GetPropertyValue<ScrubTextProperties::TextColor>());
    SetNeedsDisplay();
}

void ScrubText::didSet(ScrubTextProperties::Font)
{
    SetFont(GetPropertyValue<ScrubTextProperties::Font>());
}

void ScrubText::didSet(ScrubTextProperties::ReadoutDecimalPlaces)
{
    RefreshReadout();
}

void ScrubText::didSet(ScrubTextProperties::ShowUnits)
{
    RefreshReadout();
}

void ScrubText::didSet(ScrubTextProperties::Controller)
{
    Impl& impl = *m_impl;
    // The old connections go first; otherwise the former parameter would still refresh this view,
    // and its destruction would clear the new pointer.
    impl.controllerConnection.Disconnect();
    impl.destroyedConnection.Disconnect();
    impl.param = GetPropertyValue<ScrubTextProperties::Controller>();
    if (impl.param) {
        impl.controllerConnection =
            impl.param->GetValueChangedSignal().Connect(impl.tracker, [this](const float&) { RefreshReadout(); });
        impl.destroyedConnection = impl.param->DestroyedSignal().Connect(impl.tracker, [this] {
            // The parameter is going away, so both the pointer and the grab are dropped. Later
            // input then finds no parameter and sets nothing.
            m_impl->param = nullptr;
            m_impl->grabbedHandle.reset();
        });
    }
    RefreshReadout();
}

void ScrubText::didSet(ScrubTextProperties::Scale)
{
    RefreshReadout();
}

void ScrubText::didSet(ScrubTextProperties::DisplayLeadingPlus)
{
    RefreshReadout();
}

void ScrubText::didSet(ScrubTextProperties::InlineEditDecimalPlaces)
{
    RefreshReadout();
}

std::string ScrubText::InlineEditText()
{
    const float value = m_impl->param ? m_impl->param->GetValue() : 0.0f;
    std::string text;
    if (m_impl->inlineEditFormatter) {
        // Truncated toward zero and kept inside int, so no value is out of the cast's range.
        const float whole = std::trunc(value);
        // Stays 0 for NaN, which fails both comparisons and the finite test. Infinities are caught
        // by the comparisons and end at the int limits.
        int n = 0;
        // As a float, INT_MAX rounds up to 2147483648, which is already outside int. The
        // comparison must therefore include equality.
        if (whole >= static_cast<float>(INT_MAX))
            n = INT_MAX;
        else if (whole <= static_cast<float>(INT_MIN))
            n = INT_MIN;
        else if (std::isfinite(whole))
            n = static_cast<int>(whole);
        text = m_impl->inlineEditFormatter(n);
    } else {
        const int decimals = std::clamp(GetPropertyValue<ScrubTextProperties::InlineEditDecimalPlaces>(), 0, 9);
        // The inner call builds the format string, its doubled braces becoming single ones: 2
        // decimals give "{:.2f}", and 3.14159 is then edited as "3.14".
        text = fmt::format(fmt::runtime(fmt::format("{{:.{}f}}", decimals)), value);
    }
    // Recorded on both paths, so that the commit can recognise untouched text.
    m_impl->editStartText = text;
    return text;
}

void ScrubText::CommitInlineEdit(const std::string& text)
{
    // Text the interpreter cannot read gives no value, and the parameter keeps its own.
    const std::optional<float> value = m_impl->inlineEditInterpreter(text);
    if (!value || !m_impl->param)
        return;
    // The editor shows a rounded value. Setting it back from untouched text would turn 3.14159
    // into 3.14 merely because the editor was opened and closed.
    if (WithoutBlanks(text) == WithoutBlanks(m_impl->editStartText))
        return;
    m_impl->param->SetValue(*value);
    notifyInteractionFinished(GetText());
}

void ScrubText::Draw(const Rect& rect, DrawContext& context)
{
    const Rect bounds = GetBounds();
    const float width = bounds.size.width;
    const float height = bounds.size.height;
    using namespace ScrubTextProperties;
    std::optional<ColorOrGradient> background = GetPropertyValue<BackgroundColor>();
    std::optional<Color> border = GetPropertyValue<BorderColor>();
    // The hover and active colours are optional. One that is not set leaves the normal colour in
    // place, separately for background and border.
    if (m_impl->displayState == DisplayState::Hover) {
        if (auto hover = GetPropertyValue<BackgroundColorHover>())
            background = std::move(hover);
        if (auto hover = GetPropertyValue<BorderColorHover>())
            border = hover;
    } else if (m_impl->displayState == DisplayState::Active) {
        if (auto active = GetPropertyValue<BackgroundColorActive>())
            background = std::move(active);
        if (auto active = GetPropertyValue<BorderColorActive>())
            border = active;
    }
    const Float4Dim radii = GetPropertyValue<CornerRadius>();
    if (background) {
        context.antiAlias = true;
        // A corner cannot exceed half the shorter side: in a view of 40 by 16 a radius of 20 is
        // drawn as 8.
        const float limit = std::min(width, height) / 2.0f;
        const Float4Dim limited = Private::MapRadii(radii, [limit](float r) { return std::min(r, limit); });
        if (const Color* colour = std::get_if<Color>(&*background)) {
            context.fillColor = *colour;
            context.FillRoundedRect(bounds, limited);
        } else {
            context.FillGradient(std::get<LinearGradient>(*background), bounds, limited);
        }
    }
    if (border) {
        context.antiAlias = true;
        context.strokeColor = *border;
        context.strokeWidth = 1.0f;
        // A stroke one unit wide is centred on its path, so the path is moved in by half a unit to
        // keep the whole line inside the bounds. The radii shrink by the same half: 4 becomes 3.5.
        const Rect inset(bounds.origin.x + 0.5f, bounds.origin.y + 0.5f, width - 1.0f, height - 1.0f);
        const float limit = std::min(width - 1.0f, height - 1.0f) / 2.0f;
        context.StrokeRoundedRect(inset, Private::MapRadii(radii, [limit](float r) { return std::min(r - 0.5f, limit); }));
    }
    // Comes last so that the text lies over the background and the border.
    Primitive::Label::Draw(rect, context);
}

namespace {

float Sensitivity(const ScrubText& view)
{
    return Private::ValidSensitivity(view.GetPropertyValue<ScrubTextProperties::Sensitivity>());
}

} // namespace

void ScrubText::MouseDown(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    // Tested before EnableScrub, so a double click opens the editor even where scrubbing is turned
    // off.
    if (mouse && mouse->clickCount == 2) {
        EditText::MouseDown(event);
        return;
    }
    if (!GetPropertyValue<ScrubTextProperties::EnableScrub>()) {
        event.ignored = true;
        return;
    }
    // Returns before the anchor is set: a reset starts no drag, and its release sends no
    // notification.
    if ((Modifiers(event) & kOption) != 0) {
        if (m_impl->param)
            m_impl->param->ResetToDefault();
        return;
    }
    m_impl->dragAnchor = mouse ? mouse->location : Point{};
    // The grab lasts until MouseUp and brackets all values set by this drag into one gesture.
    if (m_impl->param)
        m_impl->grabbedHandle = m_impl->param->Grab();
    SetDisplayState(DisplayState::Active);
}

void ScrubText::MouseUp(Event& event)
{
    EditText::MouseUp(event);
    // Without an anchor no scrub was started here, as after a double click or a reset, so there is
    // nothing to finish.
    if (!m_impl->dragAnchor)
        return;
    m_impl->dragAnchor.reset();
    m_impl->grabbedHandle.reset();
    SetDisplayState(DisplayState::Normal);
    // Sent once for each scrub, even if the pointer never moved.
    notifyInteractionFinished(GetText());
}

void ScrubText::MouseMoved(Event& event)
{
    const auto* mouse = dynamic_cast<const MouseEvent*>(&event);
    // Bit 0 of the pressed buttons must still be set, so a move that arrives after the button went
    // up changes nothing.
    if (!m_impl->dragAnchor || !mouse || (mouse->pressedButtons & 1u) == 0)
        return;
    // Upward movement is positive, as y grows downward. With a sensitivity of 1, ten units up add
    // 10 * 0.01 = 0.1 of the range.
    const float delta = m_impl->dragAnchor->y - mouse->location.y;
    // Moving the anchor makes each delta relative to the last event. Without this the whole
    // distance would be added again on every move.
    m_impl->dragAnchor = mouse->location;
    moveBy(Sensitivity(*this) * (delta * 0.01f));
}

void ScrubText::moveBy(float step)
{
    const float position = std::clamp(m_impl->normalizedPosition + step, 0.0f, 1.0f);
    // clamp lets NaN through because its comparisons fail. Stored, it would spoil every later
    // step.
    if (std::isnan(position))
        return;
    // Stored before SetValue, whose change signal can run RefreshReadout and replace it.
    m_impl->normalizedPosition = position;
    if (Controller::FloatParam* param = m_impl->param) {
        const float value = GetPropertyValue<ScrubTextProperties::Scale>().FromNormalized(position, param->GetValueRange());
        // A scale can yield a value that is not finite for a valid position; the parameter is then
        // left alone.
        if (std::isfinite(value))
            param->SetValue(value);
    }
}

void ScrubText::MouseEntered(Event&)
{
    // While a scrub runs the pointer may leave and return; the view stays in the active state
    // until the release.
    if (!m_impl->dragAnchor)
        SetDisplayState(DisplayState::Hover);
}

void ScrubText::MouseExited(Event&)
{
    if (!m_impl->dragAnchor)
        SetDisplayState(DisplayState::Normal);
}

void ScrubText::ScrollWheel(Event& event)
{
    if (!GetPropertyValue<ScrubTextProperties::EnableScrub>()) {
        event.ignored = true;
        return;
    }
    const auto* scroll = dynamic_cast<const ScrollEvent*>(&event);
    if (!scroll || !std::isfinite(scroll->deltaY))
        return;
    // With a sensitivity of 1, a delta of 100 moves 0.05 of the range. Shift makes that 0.5 and a
    // fine key 0.005; with both held the factors cancel out.
    float step = scroll->deltaY * 0.0005f / Sensitivity(*this);
    const std::uint32_t modifiers = Modifiers(event);
    if ((modifiers & kShift) != 0)
        step *= 10.0f;
    if ((modifiers & kFine) != 0)
        step *= 0.1f;
    moveBy(step);
    // A wheel turn has no release, so every event handled counts as a finished interaction.
    notifyInteractionFinished(GetText());
}

// Returns 1 when the stepper took the key, and 0 otherwise or without a parameter.
std::int32_t ScrubText::KeyDown(Event& event)
{
    if (!m_impl->param)
        return 0;
    return m_impl->keyStepper.HandleKeyDown(event, m_impl->param, GetPropertyValue<ScrubTextProperties::Scale>(),
                                            2.5f * Sensitivity(*this))
               ? 1
               : 0;
}

std::int32_t ScrubText::KeyUp(Event& event)
{
    return m_impl->keyStepper.HandleKeyUp(event, this) ? 1 : 0;
}

void ScrubText::PerformAccessibilityAction()
{
    PerformAccessibilityAction(AccessibilityAction::Press);
}

void ScrubText::PerformAccessibilityAction(AccessibilityAction action)
{
    // Kept alive while its own handlers run.
    const std::shared_ptr<View> self = shared_from_this();
    switch (action) {
    case AccessibilityAction::Press: {
        const Rect frame = GetFrame();
        const Point centre{frame.origin.x + frame.size.width / 2.0f, frame.origin.y + frame.size.height / 2.0f};
        // A synthetic double click at the centre of the frame, which takes the editing branch of
        // MouseDown. It sets no anchor, so the release below ends after the base class has handled
        // it.
        CompositeEvent<MouseEvent, ModifierEvent> press(MouseEvent{centre, 1u, 0, 2}, ModifierEvent{});
        MouseDown(press);
        CompositeEvent<MouseEvent, ModifierEvent> release(MouseEvent{centre, 0u, 0, 0}, ModifierEvent{});
        MouseUp(release);
        break;
    }
    case AccessibilityAction::Increment:
    case AccessibilityAction::Decrement: {
        // Goes through the same KeyDown and KeyUp as a real key, so the parameter is stepped by
        // the same rules. The release follows at once, leaving no key held.
        const std::int32_t code = action == AccessibilityAction::Increment ? 38 : 40;
        CompositeEvent<KeyboardEvent, ModifierEvent> down(KeyboardEvent{code}, ModifierEvent{});
        KeyDown(down);
        CompositeEvent<KeyboardEvent, ModifierEvent> up(KeyboardEvent{code}, ModifierEvent{});
        KeyUp(up);
        break;
    }
    case AccessibilityAction::None:
        break;
    }
}

std::uint32_t ScrubText::GetAccessibilityRole()
{
    return static_cast<std::uint32_t>(UI::AccessibilityRole::ScrubField);
}

std::optional<UI::AccessibilityValue> ScrubText::GetAccessibilityValue()
{
    UI::AccessibleFloatRange range;
    // The range reports the parameter's own units and not the normalised position. Without a
    // parameter it keeps its default values.
    if (Controller::FloatParam* param = m_impl->param) {
        range.value = param->GetValue();
        range.minimum = param->GetValueRange().min;
        range.maximum = param->GetValueRange().max;
    }
    return UI::AccessibilityValue(range);
}

ScrubText::InlineEditInterpreter makeDefaultInlineEditInterpreter(ScrubText& view)
{
    // Keeps a pointer to the view, which must outlive the function. The parameter is looked up on
    // every call, so a changed parameter or unit is respected; without a parameter the unit is
    // empty.
    return [view = &view](const std::string& text) -> std::optional<float> {
        const Controller::FloatParam* param = view->GetController();
        return InterpretTypedValue(text, param ? param->GetUnit().StdString() : std::string());
    };
}

// The controller type is entered with its own function because its registration comes from
// ControllerRegistration, unlike the two types above it.
void Private::AddScrubTextPropertyTypes()
{
    using namespace GlobalPropertyData;
    (void)AddPropertyTypeData<IntPropertyType>();
    (void)AddPropertyTypeData<FloatScalePropertyType>();
    (void)detail::AddEntry(GetPropertyTypeDataMap(), FloatControllerPropertyType::TypeName(), [] {
        RegistrationInfo info = ControllerRegistration(static_cast<FloatControllerPropertyType*>(nullptr));
        return info;
    });
}

} // namespace Glass
