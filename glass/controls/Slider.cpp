/*
 * Runs a slider built from a primitive track and handle, an editable readout and a label, bound to
 * a float or enumeration parameter. Gestures, keys and typed text change the parameter;
 * UpdateReadout then carries its value back to the readout's text and the handle's position. Init
 * must run before the slider is used, since it installs the handlers, binds the parameter and adds
 * the children. Hover, gestures and inline edits feed one interaction state, and in Dynamic mode
 * that state decides whether label or readout shows. Label and readout share one spot through
 * negative margins, sized from the widest and tallest text the range can give, so swapping them
 * moves nothing else.
 */
#include "glass/controls/Slider.h"

#include "controller/ParamMemory.h"
#include "glass/controls/TypedValueParser.h"
#include "glass/controls/ValueKeyStepper.h"
#include "glass/controls/detail/ControllerBinding.h"
#include "glass/controls/detail/OneShotDelay.h"
#include "glass/controls/detail/ValueGesture.h"
#include "glass/core/Flex.h"

#include <boost/variant/get.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Glass {

namespace {

namespace SP = SliderProperties;
using Mode = SP::LabelAndReadoutDisplayMode;
constexpr float kPi = std::numbers::pi_v<float>;

// The readout: an edit text whose inline editing opens on a double click.
class SliderReadout : public Primitive::EditText {
public:
    SliderReadout(MVTag tag, const Rect& frame) : EditText(tag, frame) { SetEditsOnDoubleClick(); }
};


// False for a value outside the four enumerators, such as one cast from a stored integer;
// interactionStateChanged handles those like Dynamic.
bool IsKnownMode(Mode mode)
{
    return mode == Mode::Hidden || mode == Mode::Dynamic || mode == Mode::OnlyReadout || mode == Mode::Both;
}

// The order is left, top, right, bottom, and the four edges are all written, so a margin left by
// an earlier layout position does not survive.
void SetMargins(View& view, float left, float top, float right, float bottom)
{
    Flex& flex = view.GetFlex();
    flex.SetMargin(FlexEdge::Left, left);
    flex.SetMargin(FlexEdge::Top, top);
    flex.SetMargin(FlexEdge::Right, right);
    flex.SetMargin(FlexEdge::Bottom, bottom);
}

} // namespace

// The interaction state with the timers, gesture and key helpers that drive it. The state is
// derived from the active and hovered flags and is stored so that a change can be told from a
// repeat.
struct Slider::Impl {
    InteractionState state = InteractionState::Normal;
    Slider* owner;
    // Set while a gesture or an inline edit runs, and until the linger delay after it has passed.
    bool active = false;
    // Follows the pointer with a delay: it changes when the enter or exit timer fires, not when
    // the pointer crosses the edge.
    bool hovered = false;
    Private::OneShotDelay enterTimer;
    Private::OneShotDelay exitTimer;
    Private::OneShotDelay releaseTimer;
    Private::ValueGesture gesture;
    std::optional<ReadoutOptions::CustomFormatter> readoutFormatter;
    Private::ControllerBinding controller;
    KeyboardValueStepper keyStepper;
    // The token handed to the timers when they start. ViewDidMoveToWindow fills it, so it is null
    // until the slider has been in a window that yields one.
    std::shared_ptr<UI::CanvasUICodeToken> timerContext;
    // The float value the inline editor opened with. CommitInlineEdit formats it again to see
    // whether the text was changed.
    float lastEditValue = 0.0f;

    explicit Impl(Slider* slider) : owner(slider) {}

    // Active wins over hovered: a drag that leaves the slider stays Active, and falls back to
    // Hover or Normal once active clears. An unchanged result returns early, so the owner hears of
    // real changes only.
    void Recompute()
    {
        const InteractionState derived =
            active ? InteractionState::Active : hovered ? InteractionState::Hover : InteractionState::Normal;
        if (derived == state)
            return;
        state = derived;
        owner->interactionStateChanged(state);
    }
    // The pending release has to be cancelled here. Otherwise the timer of an interaction that
    // ended a moment ago would clear active in the middle of the new one.
    void MarkActive()
    {
        active = true;
        releaseTimer.Cancel();
        Recompute();
    }
    // The slider stays active for the linger delay after an interaction.
    void Release()
    {
        releaseTimer.Start(kLingerDelay, timerContext, [this] {
            active = false;
            Recompute();
        });
    }
};

// The child views are created here but joined to the slider in Init; the row container is joined
// later still, when the Both mode needs it.
Slider::Slider(MVTag tag, const Rect& frame)
    : FlexItemView(tag, frame),
      HasProperties<Slider, SP::List>(this),
      HasUIControlProperties<Slider>(this),
      HasToolTipProperties<Slider>(this),
      HasAccessibilityProperties<Slider>(this),
      m_impl(std::make_unique<Impl>(this)),
      m_primitive(View::Make<Primitive::Slider>(Rect(0, 0, 100, 100))),
      m_readout(View::Make<SliderReadout>(Rect(0, 0, 100, 100))),
      m_label(View::Make<Primitive::Label>(Rect(0, 0, 100, 100))),
      m_rowContainer(View::Make<View>(Rect(0, 0, 100, 100)))
{
}

// The views go before m_impl because the handlers installed in Init reach m_impl through the
// slider.
Slider::~Slider()
{
    m_rowContainer.reset();
    m_label.reset();
    m_readout.reset();
    m_primitive.reset();
    m_impl.reset();
}

void Slider::Init()
{
    // Reads the readout when it is called, not when it is made, so the listener gets the text as
    // it stands at the end of the interaction.
    const auto report = [this] { notifyInteractionFinished(m_readout->GetText()); };
    Primitive::Slider::Handlers handlers;
    handlers.onBeginGesture = [this] {
        // The handlers ask for the parameter at the time of the call instead of capturing it, so a
        // Controller property set later takes effect without installing them again.
        m_impl->gesture.Begin(GetController());
        m_impl->MarkActive();
    };
    handlers.onValueChange = [this, report](float position) {
        m_impl->gesture.Change(GetController(), position, GetPropertyValue<SP::Scale>(), m_impl->active, report);
    };
    handlers.onReset = [this, report] { m_impl->gesture.Reset(GetController(), report); };
    handlers.onEndGesture = [this, report] {
        m_impl->Release();
        m_impl->gesture.End(*this, report);
    };
    m_primitive->SetHandlers(std::move(handlers));
    Private::SetInlineEditHandlers(
        *m_readout, [this] { return InlineEditText(); }, [this](const std::string& text) { CommitInlineEdit(text); },
        [this] { CancelInlineEdit(); });

    // Calling the setter hook by hand binds the parameter the property already holds, since the
    // hook otherwise runs on a change. It also writes the first readout and does a first layout.
    didSet(SP::Controller{});
    m_primitive->SetSensitivity(Private::ValidSensitivity(GetPropertyValue<SP::Sensitivity>()));
    m_primitive->SetNormalHandle(GetPropertyValue<SP::NormalHandle>());
    m_primitive->SetActiveHandle(GetPropertyValue<SP::ActiveHandle>());
    m_primitive->SetActiveTrack(GetPropertyValue<SP::ActiveTrack>());
    m_primitive->SetNormalTrack(GetPropertyValue<SP::NormalTrack>());
    // The settings the primitive would otherwise keep at its own values until they next change.
    m_primitive->SetUseSensitivityForDrag(GetPropertyValue<SP::UseSensitivityForDrag>());
    m_primitive->SetDrawnHandleDiameter(GetPropertyValue<SP::DrawnHandleDiameter>());
    m_primitive->SetTrackStrokeWidth(GetPropertyValue<SP::TrackStrokeWidth>());
    m_primitive->SetFillDirection(GetPropertyValue<SP::FillDirection>());
    m_primitive->SetControlDirection(GetPropertyValue<SP::ControlDirection>());
    m_label->SetText(GetPropertyValue<SP::LabelText>());
    {
        const Color colour = GetPropertyValue<SP::LabelTextColor>();
        m_label->SetTextColor(colour);
        m_readout->SetTextColor(colour);
        const Typeface font = GetPropertyValue<SP::LabelFont>();
        // Typefaces are compared by their text form, and equal ones are not set again. The label
        // stands for both views here, as the two get their fonts together.
        if (m_label->GetFont().ToString() != font.ToString()) {
            m_label->SetFont(font);
            m_readout->SetFont(font);
        }
    }
    UpdateReadout();
    SetTracksMouseMoves();

    Flex& flex = GetFlex();
    flex.SetAlignItems(FlexAlignment::Center);
    flex.SetJustifyContent(JustifyContent::Center);
    flex.SetFlexDirection(FlexDirection::Column);
    m_label->GetFlex().SetFlexGrow(0.0f);
    m_readout->GetFlex().SetFlexGrow(0.0f);

    AddChild(m_primitive);
    // The label follows the readout in the column, so a top margin of minus its own height pulls
    // it up over the readout. LayoutLabelAndReadout replaces this with the measured overlap in the
    // modes other than Both.
    m_label->GetFlex().SetMargin(FlexEdge::Top, -m_label->GetIntrinsicSize().height);
    // The readout goes in before the label, and the negative margins in LayoutLabelAndReadout
    // count on that order. didSet(DisplayMode) keeps it when it puts the two back.
    AddChild(m_readout);
    AddChild(m_label);
    // Dynamic needs no rearranging at this point: both views are already children, and the
    // interactionStateChanged call below picks the visible one.
    if (GetPropertyValue<SP::DisplayMode>() != Mode::Dynamic)
        didSet(SP::DisplayMode{});
    UpdateOrientation();
    interactionStateChanged(m_impl->state);
    LayoutLabelAndReadout();
}

void Slider::SetReadoutFormatter(std::optional<ReadoutOptions::CustomFormatter> formatter)
{
    m_impl->readoutFormatter = std::move(formatter);
    UpdateReadout();
}

ReadoutOptions Slider::readoutOptions() const
{
    ReadoutOptions options;
    options.leadingPlus = GetPropertyValue<SP::DisplayLeadingPlus>();
    options.showUnits = GetPropertyValue<SP::ShowUnits>();
    options.spaceBeforeUnits = GetPropertyValue<SP::SpaceBeforeUnits>();
    options.decimalPlaces = GetPropertyValue<SP::ReadoutDecimalPlaces>();
    options.significantDigits = GetPropertyValue<SP::ReadoutPrecision>();
    return options;
}

// RefreshValueReadout writes the text and returns the value's position under the scale, which
// moves the handle. Without a parameter the handle goes to 0 and the readout keeps its text.
void Slider::UpdateReadout()
{
    const EnumOrFloatController controller = GetController();
    const float position = HasController(controller)
                               ? Private::RefreshValueReadout(controller, m_readout.get(), readoutOptions(),
                                                              GetPropertyValue<SP::Scale>())
                               : 0.0f;
    m_primitive->SetValue(position);
    m_primitive->SetNeedsDisplay();
}

// Places label and readout for positions 0 to 3: below the primitive, left of it, right of it,
// above it. Both get room for the largest text of the range, so the layout does not shift while
// the value changes.
void Slider::LayoutLabelAndReadout()
{
    std::int32_t p = GetPropertyValue<SP::LabelAndReadoutPosition>();
    // A position outside 0 to 3 is laid out as 0.
    if (p < 0 || p > 3)
        p = 0;
    const Mode mode = GetPropertyValue<SP::DisplayMode>();
    const bool vertical = GetPropertyValue<SP::Orientation>() != ::Glass::Orientation::horizontal;
    const float spacing = GetPropertyValue<SP::TextImageSpacing>();

    // The widest and tallest readout of the range: its ends for a float parameter, every text for
    // an enumeration (the first kMostMeasuredTexts of them).
    float wr = 0.0f;
    float hr = 0.0f;
    // The real readout serves as the measuring tool, so its font counts in the sizes. Its text is
    // overwritten on the way and has to be put back before returning.
    const std::string kept = m_readout->GetText();
    const auto measure = [&](const std::string& text) {
        m_readout->SetText(text);
        const Geometry::SizeType<float> size = m_readout->GetIntrinsicSize();
        wr = std::max(wr, size.width);
        hr = std::max(hr, size.height);
    };
    const EnumOrFloatController controller = GetController();
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        // The variant can hold the float alternative with a null pointer, so the type test and the
        // null test are separate. With null nothing is measured and the label alone gives the
        // size.
        if (Controller::FloatParam* param = *held) {
            const value_range<float> range = param->GetValueRange();
            // A scratch parameter with the same default, range and unit takes the end values.
            // Setting them on the bound parameter would change the user's value just to measure
            // it.
            Controller::FloatParamMemory probe(param->GetDefaultValue(), range, param->GetUnit());
            const ReadoutOptions options = readoutOptions();
            for (const float end : {range.min, range.max}) {
                probe.SetValue(end);
                measure(FormatControllerReadout(options, probe.GetValue(), EnumOrFloatController(&probe)));
            }
        }
    } else if (Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller)) {
        const value_range<unsigned int> range = param->GetValueRange();
        // Count and index are wider than the unsigned int values, so a range covering every
        // unsigned int can still be counted. The cap on texts keeps such a range from stalling the
        // layout.
        const unsigned long long count = Controller::EnumParamMemory::ValueCount(range);
        for (unsigned long long i = 0; i < std::min<unsigned long long>(count, kMostMeasuredTexts); ++i)
            measure(param->GetValueName(static_cast<unsigned int>(range.min + i)).StdString());
    }
    m_readout->SetText(kept);
    const Geometry::SizeType<float> labelSize = m_label->GetIntrinsicSize();
    const float w = std::max(labelSize.width, wr);
    const float h = std::max(labelSize.height, hr);
    // The top or bottom margin that lays the label over the readout. With a label 14 high and a
    // tallest readout of 16, h is 16 and the overlap is -16, or -13 when vertical.
    const float overlap = vertical ? 3.0f - h : -h;

    Flex& flex = GetFlex();
    switch (p) {
    case 0:
        flex.SetFlexDirection(FlexDirection::Column);
        flex.SetJustifyContent(JustifyContent::Center);
        SetMargins(*m_primitive, 0, 0, 0, spacing);
        // In Both the label sits beside the readout in the row container, and didSet(DisplayMode)
        // has set its top and left margins. An overlap here would pull it out of the row.
        if (mode != Mode::Both) {
            m_label->GetFlex().SetMargin(FlexEdge::Top, overlap);
            m_label->GetFlex().SetMargin(FlexEdge::Left, 0);
        }
        m_label->GetFlex().SetMargin(FlexEdge::Bottom, 0);
        m_label->GetFlex().SetMargin(FlexEdge::Right, 0);
        m_readout->SetAlignment(Alignment::CENTER);
        break;
    case 3:
        flex.SetFlexDirection(FlexDirection::ColumnReverse);
        flex.SetJustifyContent(JustifyContent::Center);
        SetMargins(*m_primitive, 0, spacing, 0, 0);
        SetMargins(*m_label, 0, 0, 0, overlap);
        m_readout->SetAlignment(Alignment::CENTER);
        break;
    case 1:
    case 2:
        // RowReverse puts the first child, the primitive, at the right end with the readout and
        // label to its left; Row does the opposite.
        flex.SetFlexDirection(p == 1 ? FlexDirection::RowReverse : FlexDirection::Row);
        flex.SetJustifyContent(p == 1 ? JustifyContent::FlexStart : JustifyContent::FlexEnd);
        if (p == 1) {
            SetMargins(*m_primitive, spacing, 0, 0, 0);
            // The margin faces the readout, on the right here and on the left for position 2. A w
            // of 40 gives -43, which slides the label back across the full width of the readout.
            // That works because both are given the width w further down.
            SetMargins(*m_label, 0, 0, -w - 3.0f, 0);
        } else {
            SetMargins(*m_primitive, 0, 0, spacing, 0);
            SetMargins(*m_label, -w - 3.0f, 0, 0, 0);
        }
        m_label->GetFlex().SetWidth(w);
        m_readout->GetFlex().SetWidth(w);
        m_readout->SetAlignment(Alignment::RIGHT);
        break;
    default:
        break;
    }
    m_readout->SetNeedsDisplay();
    SetNeedsLayout();
}

void Slider::UpdateOrientation()
{
    const float base = m_primitive->GetControlDirection() == Primitive::SliderControlDirection::Inverted ? kPi : 0.0f;
    const bool horizontal = GetPropertyValue<SP::Orientation>() == ::Glass::Orientation::horizontal;
    if (!horizontal) {
        m_primitive->SetAngle(base + kPi / 2.0f);
        if (GetPropertyValue<SP::DisplayMode>() != Mode::Both)
            m_primitive->GetFlex().SetHeightPercent(100.0f);
        return;
    }
    m_primitive->SetAngle(base);
    std::int32_t p = GetPropertyValue<SP::LabelAndReadoutPosition>();
    // Beside a label the primitive takes the width the row leaves over. At full width it would
    // compete with the text for the row; above or below the text it can have the whole width.
    if (p == 1 || p == 2) {
        m_primitive->GetFlex().SetWidthAuto();
        m_primitive->GetFlex().SetFlexGrow(1.0f);
    } else {
        m_primitive->GetFlex().SetWidthPercent(100.0f);
    }
}

Slider::InteractionState Slider::GetInteractionState() const
{
    return m_impl->state;
}

EnumOrFloatController Slider::GetController() const
{
    return m_impl->controller.Get();
}

const std::shared_ptr<Primitive::Slider>& Slider::GetPrimitive() const
{
    return m_primitive;
}

const std::shared_ptr<Primitive::EditText>& Slider::GetReadout() const
{
    return m_readout;
}

const std::shared_ptr<Primitive::Label>& Slider::GetLabel() const
{
    return m_label;
}

const std::shared_ptr<View>& Slider::GetRowContainer() const
{
    return m_rowContainer;
}

// Opening the editor marks the slider active, which in Dynamic mode keeps the readout visible
// while it is edited. CommitInlineEdit and CancelInlineEdit both end that through Release.
std::string Slider::InlineEditText()
{
    m_impl->MarkActive();
    const EnumOrFloatController controller = GetController();
    if (Controller::FloatParam* const* param = boost::get<Controller::FloatParam*>(&controller)) {
        m_impl->lastEditValue = *param ? (*param)->GetValue() : 0.0f;
        // The text has two decimals whatever the readout shows: 0.5 opens as "0.50".
        // CommitInlineEdit must use the same format for its comparison.
        return fmt::format("{:.2f}", m_impl->lastEditValue);
    }
    Controller::EnumParam* list = boost::get<Controller::EnumParam*>(controller);
    return list ? fmt::format("{}", list->GetValueName(list->GetValue()).StdString()) : std::string();
}

void Slider::CommitInlineEdit(const std::string& text)
{
    const EnumOrFloatController controller = GetController();
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        if (Controller::FloatParam* param = *held) {
            const std::optional<float> value = InterpretTypedValue(text, param->GetUnit().StdString());
            // Text left as it was is not written back, as that would round the parameter. A value
            // of 0.12345 opens as "0.12"; accepting it unchanged keeps 0.12345 instead of setting
            // 0.12.
            if (value && fmt::format("{:.2f}", m_impl->lastEditValue) != text)
                param->SetValue(*value);
        }
    } else if (lexicalFloat(text)) {
        SetControllerTypedValue(controller, *lexicalFloat(text));
    }
    // Reached on every path, including rejected text and a null parameter; otherwise the slider
    // would stay active after the editor closes.
    m_impl->Release();
}

void Slider::CancelInlineEdit()
{
    m_impl->Release();
}

// Swaps label and readout in Dynamic mode: the label at rest, the readout while hovered or active.
// The other known modes fix the visibility in didSet(DisplayMode) and must not be overridden here.
void Slider::interactionStateChanged(InteractionState state)
{
    const Mode mode = GetPropertyValue<SP::DisplayMode>();
    if (mode != Mode::Dynamic && IsKnownMode(mode))
        return;
    const bool showValue = state != InteractionState::Normal;
    m_readout->SetVisible(showValue);
    m_label->SetVisible(!showValue);
}

void Slider::didSet(SP::TextImageSpacing)
{
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::Sensitivity)
{
    m_primitive->SetSensitivity(Private::ValidSensitivity(GetPropertyValue<SP::Sensitivity>()));
}

void Slider::didSet(SP::UseSensitivityForDrag)
{
    m_primitive->SetUseSensitivityForDrag(GetPropertyValue<SP::UseSensitivityForDrag>());
}

void Slider::didSet(SP::Orientation)
{
    UpdateOrientation();
}

void Slider::didSet(SP::NormalHandle)
{
    m_primitive->SetNormalHandle(GetPropertyValue<SP::NormalHandle>());
}

void Slider::didSet(SP::ActiveHandle)
{
    m_primitive->SetActiveHandle(GetPropertyValue<SP::ActiveHandle>());
}

void Slider::didSet(SP::DrawnHandleDiameter)
{
    m_primitive->SetDrawnHandleDiameter(GetPropertyValue<SP::DrawnHandleDiameter>());
}

void Slider::didSet(SP::NormalTrack)
{
    m_primitive->SetNormalTrack(GetPropertyValue<SP::NormalTrack>());
}

void Slider::didSet(SP::ActiveTrack)
{
    m_primitive->SetActiveTrack(GetPropertyValue<SP::ActiveTrack>());
}

void Slider::didSet(SP::TrackStrokeWidth)
{
    m_primitive->SetTrackStrokeWidth(GetPropertyValue<SP::TrackStrokeWidth>());
    m_primitive->SetNeedsDisplay();
}

// The label's own size enters the overlap and the shared width, so new text needs a new layout and
// not just a redraw.
void Slider::didSet(SP::LabelText)
{
    m_label->SetText(GetPropertyValue<SP::LabelText>());
    interactionStateChanged(m_impl->state);
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::LabelTextColor)
{
    const Color colour = GetPropertyValue<SP::LabelTextColor>();
    m_label->SetTextColor(colour);
    m_readout->SetTextColor(colour);
    m_label->SetNeedsDisplay();
    m_readout->SetNeedsDisplay();
}

void Slider::didSet(SP::LabelFont)
{
    const Typeface font = GetPropertyValue<SP::LabelFont>();
    m_label->SetFont(font);
    m_readout->SetFont(font);
    LayoutLabelAndReadout();
}

// Formatting settings change the widest text as well as the current one: going from no decimals to
// two can turn "100" into "100.00". That is why this hook and the similar ones below measure again
// after writing the readout.
void Slider::didSet(SP::ReadoutPrecision)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::ReadoutDecimalPlaces)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::ShowUnits)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

// Bind receives two callbacks, one that refreshes text and handle and one that lays out again. The
// two calls after it show the new parameter at once, without waiting for it to change.
void Slider::didSet(SP::Controller)
{
    m_impl->controller.Bind(
        GetPropertyValue<SP::Controller>(), [this] { UpdateReadout(); },
        [this] { LayoutLabelAndReadout(); });
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::DisplayLeadingPlus)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::Scale)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::InlineEditDecimalPlaces)
{
    UpdateReadout();
}

void Slider::didSet(SP::FillDirection)
{
    m_primitive->SetFillDirection(GetPropertyValue<SP::FillDirection>());
    m_primitive->SetNeedsDisplay();
}

// The angle includes the half turn for an inverted direction, so UpdateOrientation has to run
// after the primitive has its new direction.
void Slider::didSet(SP::ControlDirection)
{
    m_primitive->SetControlDirection(GetPropertyValue<SP::ControlDirection>());
    m_primitive->SetNeedsDisplay();
    UpdateOrientation();
}

void Slider::didSet(SP::DisplayMode)
{
    const Mode mode = GetPropertyValue<SP::DisplayMode>();
    // Leaving Both puts label and readout back beside the primitive.
    if (mode != Mode::Both && m_rowContainer->GetParent().lock().get() == this) {
        m_label->RemoveFromParent();
        m_readout->RemoveFromParent();
        m_rowContainer->RemoveFromParent();
        AddChild(m_readout);
        AddChild(m_label);
    }
    switch (mode) {
    case Mode::Hidden:
        // Absolute takes the hidden views out of the flex flow, so they leave no gap beside the
        // primitive.
        m_readout->GetFlex().SetFlexPosition(FlexPosition::Absolute);
        m_label->GetFlex().SetFlexPosition(FlexPosition::Absolute);
        m_readout->SetVisible(false);
        m_label->SetVisible(false);
        break;
    case Mode::Both:
        // The shared row is built just for a horizontal slider at position 0. In other
        // arrangements Both leaves the children and their visibility as they are.
        if (GetPropertyValue<SP::LabelAndReadoutPosition>() == 0 &&
            GetPropertyValue<SP::Orientation>() == ::Glass::Orientation::horizontal) {
            m_rowContainer->GetFlex().SetAlignItems(FlexAlignment::Center);
            // Detached first: each view has one parent, and the container is added once.
            m_label->RemoveFromParent();
            m_readout->RemoveFromParent();
            m_rowContainer->AddChild(m_label);
            m_rowContainer->AddChild(m_readout);
            if (m_rowContainer->GetParent().lock().get() != this)
                AddChild(m_rowContainer);
            Flex& row = m_rowContainer->GetFlex();
            row.SetFlexDirection(FlexDirection::Row);
            row.SetJustifyContent(JustifyContent::SpaceBetween);
            row.SetWidthPercent(100.0f);
            m_label->GetFlex().SetMargin(FlexEdge::Left, 6.0f);
            m_readout->GetFlex().SetMargin(FlexEdge::Right, 6.0f);
            // Clears the negative overlap margin from the other modes, which would lift the text
            // out of the row.
            m_label->GetFlex().SetMargin(FlexEdge::Top, 0.0f);
            m_readout->GetFlex().SetMargin(FlexEdge::Top, 0.0f);
            m_label->GetFlex().SetFlexPosition(FlexPosition::Relative);
            m_readout->GetFlex().SetFlexPosition(FlexPosition::Relative);
            m_label->SetVisible(true);
            m_readout->SetVisible(true);
        }
        break;
    case Mode::OnlyReadout:
        m_readout->GetFlex().SetFlexPosition(FlexPosition::Relative);
        m_readout->SetVisible(true);
        m_label->GetFlex().SetFlexPosition(FlexPosition::Absolute);
        m_label->SetVisible(false);
        break;
    default:
        m_readout->GetFlex().SetFlexPosition(FlexPosition::Relative);
        m_label->GetFlex().SetFlexPosition(FlexPosition::Relative);
        break;
    }
    // Runs after the switch because the Dynamic branch restores the flow but not the visibility;
    // this call sets it from the current state.
    interactionStateChanged(m_impl->state);
}

void Slider::didSet(SP::SpaceBeforeUnits)
{
    UpdateReadout();
    LayoutLabelAndReadout();
}

void Slider::didSet(SP::LabelAndReadoutPosition)
{
    if (GetPropertyValue<SP::DisplayMode>() != Mode::Both || GetPropertyValue<SP::LabelAndReadoutPosition>() == 0) {
        UpdateOrientation();
        LayoutLabelAndReadout();
    }
    // A layout property: the parent and the slider lay out again in every case.
    if (std::shared_ptr<View> parent = GetParent().lock())
        parent->SetNeedsLayout();
    SetNeedsLayout();
}

// Enter and exit cancel each other's timer. A pointer that leaves before kEnterDelay has passed
// does not set hovered, and one that comes back before kExitDelay does not lose it.
void Slider::MouseEntered(Event&)
{
    m_impl->exitTimer.Cancel();
    m_impl->enterTimer.Start(kEnterDelay, m_impl->timerContext, [this] {
        m_impl->hovered = true;
        m_impl->Recompute();
    });
}

void Slider::MouseExited(Event&)
{
    m_impl->enterTimer.Cancel();
    m_impl->exitTimer.Start(kExitDelay, m_impl->timerContext, [this] {
        m_impl->hovered = false;
        m_impl->Recompute();
    });
}

// Returns 1 when the stepper took the key and 0 to leave the event to others. The step factor is
// 2.5 times the checked sensitivity, so 0.4 gives 1.0.
std::int32_t Slider::KeyDown(Event& event)
{
    return m_impl->keyStepper.HandleKeyDown(event, GetController(), GetPropertyValue<SP::Scale>(),
                                            2.5f * Private::ValidSensitivity(GetPropertyValue<SP::Sensitivity>()))
               ? 1
               : 0;
}

// The interaction is reported on release, not on each key down, so a held key that repeats leads
// to one report.
std::int32_t Slider::KeyUp(Event& event)
{
    if (!m_impl->keyStepper.HandleKeyUp(event, m_readout.get()))
        return 0;
    notifyInteractionFinished(m_readout->GetText());
    return 1;
}

// Without a token from the window the earlier one is kept, so timers started afterwards still have
// a context.
void Slider::ViewDidMoveToWindow()
{
    if (std::shared_ptr<UI::CanvasUICodeToken> token = Private::TimerTokenOf(*this))
        m_impl->timerContext = std::move(token);
}

void Slider::PerformAccessibilityAction()
{
    PerformAccessibilityAction(AccessibilityAction::Press);
}

// Plays a key press and its release through KeyDown and KeyUp, so a step from assistive technology
// has the same size and report as one from the keyboard. Press and None do nothing, which makes
// the default action a no-op.
void Slider::PerformAccessibilityAction(AccessibilityAction action)
{
    if (action != AccessibilityAction::Increment && action != AccessibilityAction::Decrement)
        return;
    // Kept alive while its own handlers run.
    const std::shared_ptr<View> self = shared_from_this();
    const bool horizontal =
        GetPropertyValue<SP::Orientation>() == ::Glass::Orientation::horizontal;
    const bool up = action == AccessibilityAction::Increment;
    // The code depends on the orientation: a horizontal slider sends 39 to increment and 37 to
    // decrement, a vertical one 38 and 40.
    const std::int32_t code = horizontal ? (up ? 39 : 37) : (up ? 38 : 40);
    CompositeEvent<KeyboardEvent, ModifierEvent> down(KeyboardEvent{code}, ModifierEvent{});
    KeyDown(down);
    CompositeEvent<KeyboardEvent, ModifierEvent> release(KeyboardEvent{code}, ModifierEvent{});
    KeyUp(release);
}

std::uint32_t Slider::GetAccessibilityRole()
{
    return static_cast<std::uint32_t>(GetPropertyValue<SP::Orientation>() ==
                                              ::Glass::Orientation::horizontal
                                          ? UI::AccessibilityRole::HorizontalSlider
                                          : UI::AccessibilityRole::VerticalSlider);
}

// An explicit accessibility name wins even when it is empty; the label text stands in only when
// none is set.
std::string Slider::GetAccessibilityName()
{
    if (std::optional<std::string> name = GetPropertyValue<AccessibilityProperties::Name>())
        return *name;
    return GetPropertyValue<SP::LabelText>();
}

// The optional is filled in every case. With a null float parameter it carries the range as
// default constructed, and an enumeration reports its indices as floats.
std::optional<UI::AccessibilityValue> Slider::GetAccessibilityValue()
{
    UI::AccessibleFloatRange range;
    const EnumOrFloatController controller = GetController();
    if (Controller::FloatParam* const* held = boost::get<Controller::FloatParam*>(&controller)) {
        if (Controller::FloatParam* param = *held)
            range = {param->GetValue(), param->GetValueRange().min, param->GetValueRange().max};
    } else if (Controller::EnumParam* param = boost::get<Controller::EnumParam*>(controller)) {
        range = {static_cast<float>(param->GetValue()), static_cast<float>(param->GetValueRange().min),
                 static_cast<float>(param->GetValueRange().max)};
    }
    return UI::AccessibilityValue(range);
}

} // namespace Glass
