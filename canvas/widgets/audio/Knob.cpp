/*
 * Turns mouse, keyboard, typed and pasted input into values of a float parameter and shows the
 * value as a dot on a circle. Drags, wheel and step keys work on an integer position, which is
 * mapped through the scale type to a value and sent to the controller. SyncFromParam maps the
 * parameter's value back to m_position, so input handlers do not write m_position themselves.
 * Drags and key presses hold the controller from GrabController to ReleaseController, and
 * m_previousValue keeps the value that a Shift-click swaps back.
 */
#include "canvas/widgets/audio/Knob.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "canvas/widgets/Text.h"
#include "controller/Clipboard.h"
#include "controller/Properties/PropertySerializer.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace UI {

using XqCore::Private::checked_value;

namespace {

constexpr int kRightButton = 0x04;
// Every knob registers this same name, so a value copied from one knob can be pasted into another.
constexpr const char* kClipboardFormatName = "Korvane_Audio_KnobValue";

// The cast truncates towards zero, so the half is added away from zero: 2.5 gives 3 and -2.5 gives
// -3.
int RoundHalfAway(double v) { return static_cast<int>(v >= 0.0 ? v + 0.5 : v - 0.5); }

// The colour at the weight of its own alpha times the window's, over opaque black.
std::uint32_t OverBlack(std::uint32_t argb, std::uint8_t windowAlpha)
{
    // The result is always opaque: transparency is expressed by darkening. At window alpha 90,
    // opaque white has weight 90 and each channel becomes (255 * 90 + 127) / 255 = 90, while a
    // channel of 33 becomes 12.
    const unsigned weight = static_cast<unsigned>(
        std::lround(static_cast<double>(argb >> 24) * static_cast<double>(windowAlpha) / 255.0));
    auto channel = [&](int shift) {
        const unsigned c = (argb >> shift) & 0xFFu;
        return ((c * weight + 127u) / 255u) << shift;
    };
    return 0xFF000000u | channel(16) | channel(8) | channel(0);
}

// NaN fails both comparisons and comes back unchanged, so text entry and paste test for finite
// values before calling this.
float ClampInto(float v, value_range<float> r)
{
    if (v < r.min)
        return r.min;
    if (r.max < v)
        return r.max;
    return v;
}

} // namespace

Knob::Knob(Frame* frame, Window* parent, String name, String label)
    : Window(frame, parent, std::move(name)), ParamView<float>(this), m_labelText(std::move(label)),
      m_readoutPrecision(0)
{
    m_clipboardFormat = Util::RegisterClipboardFormat(String(kClipboardFormatName));
    initDefaults();
    SetDynamicLayout(0);
}

Knob::Knob(Frame* frame, Window* parent, String name, String label, Controller::FloatParam* param,
           int readoutPrecision)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param), m_labelText(std::move(label)),
      m_readoutPrecision(readoutPrecision)
{
    m_clipboardFormat = Util::RegisterClipboardFormat(String(kClipboardFormatName));
    initDefaults();
    SetDynamicLayout(0);
}

Knob::Knob(Frame* frame, Window* parent, String name, String label, const String& keyPath, int readoutPrecision)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath), m_labelText(std::move(label)),
      m_readoutPrecision(readoutPrecision)
{
    m_clipboardFormat = Util::RegisterClipboardFormat(String(kClipboardFormatName));
    initDefaults();
    SetDynamicLayout(0);
}

Knob::~Knob() = default;

// Shared by all constructors, and order matters. The three child texts must exist before the
// parameter view starts or SyncFromParam runs, because a sync writes the readout and may lay out
// all three.
void Knob::initDefaults()
{
    // Position 0 lies below the first valid position, 1, so the first sync finds a difference,
    // emits PositionChanged and repaints.
    m_position = 0;
    m_positions = {1, 20000};
    // Angles are in radians, counter-clockwise from the right. The sweep from 3.927 down to -0.785
    // runs clockwise from the lower left over the top to the lower right, 270 degrees in all.
    m_startAngle = 3.9269909858703613f;
    m_endAngle = -0.7853981852531433f;
    m_scaleType = SliderScaleType::Linear;
    m_wheelFactor = 1.0f;
    m_modifierFactor = 10.0f;
    m_ratio = 50.0f;
    m_keyGestureActive = false;
    m_keyStartPosition = 0;
    m_leadingPlus = false;
    // A Shift-click made before any edit therefore returns to the value the knob started with.
    m_previousValue = GetParamValue();
    m_editWidth = 50;
    m_mouseSensitivity = 1.0f;
    m_wheelSensitivity = 1.0f;

    Frame* frame = GetFrame();
    auto makeText = [&](const char* suffix) {
        auto* text = new Text(frame, this, GetName() + String(suffix), String());
        text->SetColor(0xFFFFFFFFu);
        return text;
    };
    m_readout = makeText(" Readout Text");
    m_label = makeText(" Label");
    m_label->SetText(m_labelText);
    m_unit = makeText(" Unit");
    const Trackable& self = *this;
    m_readout->DoubleClicked.Connect(self, [this] { EditValueText(); });

    m_pointerColour = 0xFFFFFFFFu;
    m_ringColour = 0xFFFFFFFFu;
    m_bodyColour = 0xFF212121u;
    initDerivedParamView();
    // Outside a frame the view does not report; the position still starts from the value.
    if (!frame)
        SyncFromParam();

    if (frame && frame->GetCanvas()) {
        Util::PropertySerializer& serializer = frame->GetCanvas()->GetPropertySerializer();
        // The serializer belongs to the canvas and is shared by its widgets, so the enum type is
        // registered by whichever knob comes first and found by the later ones.
        if (!serializer.IsTypeRegistered("Scale Type"))
            serializer.RegisterNamedEnumType<SliderScaleType>("Scale Type", SliderScaleTypeNames());
    }
    AddProperty("Scale Type", "Scale Type", SliderScaleType::Linear);
    GetPropertyChangedSignal(String("Scale Type")).Connect(self, [this] {
        const checked_value<SliderScaleType> type = PropertyHolder::GetValue<SliderScaleType>(String("Scale Type"));
        // An invalid value leaves the current scale type alone.
        if (type.valid)
            SetScaleType(type.value);
    });
    AddProperty("Leading Plus In Readout", "Bool", false);
    GetPropertyChangedSignal(String("Leading Plus In Readout")).Connect(self, [this] {
        SetLeadingPlus(PropertyHolder::GetValue<bool>(String("Leading Plus In Readout")).value);
    });
    AddProperty("Mouse Sensitivity", "Float", 1.0f);
    GetPropertyChangedSignal(String("Mouse Sensitivity")).Connect(self, [this] {
        m_mouseSensitivity = PropertyHolder::GetValue<float>(String("Mouse Sensitivity")).value;
    });
    AddProperty("Mouse Wheel Sensitivity", "Float", 1.0f);
    GetPropertyChangedSignal(String("Mouse Wheel Sensitivity")).Connect(self, [this] {
        m_wheelSensitivity = PropertyHolder::GetValue<float>(String("Mouse Wheel Sensitivity")).value;
    });
    AddProperty("Show Readout", "Bool", true);
    GetPropertyChangedSignal(String("Show Readout")).Connect(self, [this] {
        // One property governs label, unit and readout together; the separate Show methods can
        // still set each one alone.
        const bool show = PropertyHolder::GetValue<bool>(String("Show Readout")).value;
        ShowLabel(show);
        ShowUnit(show);
        ShowReadout(show);
    });
}

// Mapping.

int Knob::PositionCount() const
{
    // Both ends count, so 1 to 20000 gives 20000. An inverted range gives 0, which makes the drag,
    // wheel and key steps zero too.
    return m_positions.max < m_positions.min ? 0 : m_positions.max - m_positions.min + 1;
}

int Knob::ClampPosition(int position) const
{
    if (position < m_positions.min)
        return m_positions.min;
    if (position > m_positions.max)
        return m_positions.max;
    return position;
}

value_range<float> Knob::GetValueRange() const
{
    // The override narrows or widens what the knob maps and clamps to, without touching the
    // controller's own range.
    return m_valueRangeOverride ? *m_valueRangeOverride : GetController()->GetValueRange();
}

// Positions are mapped from the range's first position, so every scale type works for any range.
float Knob::ValueForPosition(int position) const
{
    // A range of one position or none has no slope to map, so it stands for the lowest value.
    // Returning here also keeps the unsigned subtraction below from wrapping and the scale from
    // getting an empty span. For 1 to 20000, last is 19999 and position 1 maps from p = 0.
    const value_range<float> values = GetValueRange();
    if (m_positions.max <= m_positions.min)
        return values.min;
    const auto last = static_cast<std::uint32_t>(m_positions.max - m_positions.min);
    const auto p = static_cast<std::uint32_t>(ClampPosition(position) - m_positions.min);
    return ScalePositionToValue(m_scaleType, p, m_ratio, value_range<std::uint32_t>{0u, last}, values);
}

// The inverse of ValueForPosition, with the same guard. The unsigned result is limited to last
// before it becomes an int and is shifted by the first position, so an oversized answer cannot
// overflow.
int Knob::PositionForValue(float value) const
{
    if (m_positions.max <= m_positions.min)
        return m_positions.min;
    const auto last = static_cast<std::uint32_t>(m_positions.max - m_positions.min);
    const std::uint32_t p =
        ScaleValueToPosition(m_scaleType, value, m_ratio, value_range<std::uint32_t>{0u, last}, GetValueRange());
    return ClampPosition(m_positions.min + static_cast<int>(std::min(p, last)));
}

float Knob::AngleForPosition(int position) const
{
    // A single position has no fraction to compute and would divide by zero, so it sits at the
    // start angle. Over 0 to 100 with the default angles, position 50 gives t = 0.5 and 3.927 -
    // 2.356 = 1.571, straight up.
    if (m_positions.max == m_positions.min)
        return m_startAngle;
    const float t = static_cast<float>(position - m_positions.min) / static_cast<float>(m_positions.max - m_positions.min);
    return m_startAngle + t * (m_endAngle - m_startAngle);
}

// Inverts AngleForPosition. Equal angles would divide by zero, so they map to the first position;
// angles outside the sweep clamp to the nearer end of the position range.
int Knob::PositionForAngle(float angle) const
{
    if (m_endAngle == m_startAngle)
        return ClampPosition(m_positions.min);
    const double t = (static_cast<double>(angle) - m_startAngle) / (static_cast<double>(m_endAngle) - m_startAngle);
    return ClampPosition(RoundHalfAway(m_positions.min + t * (m_positions.max - m_positions.min)));
}

float Knob::AngleForValue(float value) const { return AngleForPosition(PositionForValue(value)); }

// The smaller side decides: 100 by 50 gives min(40, 20) = 20.
int Knob::KnobRadius() const
{
    return std::min(static_cast<int>(static_cast<float>(Width()) / 2.5f), static_cast<int>(static_cast<float>(Height()) / 2.5f));
}

// Also bound by the smaller side, 8 for 100 by 50. Draw halves it, so the dot's real radius there
// is 4.
int Knob::DotRadius() const
{
    return std::min(static_cast<int>(static_cast<float>(Width()) / 6.0f), static_cast<int>(static_cast<float>(Height()) / 6.0f));
}

// Position and value.

void Knob::SetPosition(int position)
{
    // m_position is not written here. It follows when SyncFromParam maps back the value that the
    // parameter holds.
    const float value = ValueForPosition(ClampPosition(position));
    GetController()->SetValue(TransformValue(value));
}

void Knob::SetPositionIfChanged(int position)
{
    if (position != m_position)
        SetPosition(position);
}

void Knob::SetValue(float value) { GetController()->SetValue(TransformValue(value)); }

// The readout is refreshed even when the position stays, because two different values can fall on
// the same position. PositionChanged and the repaint come only with a new position, and m_position
// is stored before the signal so that handlers read the new one.
void Knob::SyncFromParam()
{
    const int position = PositionForValue(GetParamValue());
    UpdateReadout();
    if (position != m_position) {
        m_position = position;
        PositionChanged.Emit(position);
        Invalidate();
    }
}

// Steps from the given start, not necessarily from m_position. A step that rounds to nothing or is
// stopped by the end of the range sends no value and no signal. PositionStepped marks steps made
// through this method, whereas PositionChanged follows any change of the parameter that moves the
// position.
void Knob::StepPosition(float delta, int start)
{
    const int q = ClampPosition(RoundHalfAway(static_cast<double>(start) + static_cast<double>(delta)));
    if (q == m_position)
        return;
    SetPosition(q);
    PositionStepped.Emit(q);
}

// The value is pulled into the new range first. The sync is needed even if the value was already
// inside, since the same value now maps elsewhere: on a linear scale, 50 is the middle of 0 to 100
// but the end of 0 to 50. Passing no range returns to the controller's range without clamping
// here.
void Knob::SetValueRangeOverride(std::optional<value_range<float>> range)
{
    m_valueRangeOverride = range;
    if (range)
        SetValue(ClampInto(GetParamValue(), *range));
    SyncFromParam();
}

void Knob::SetPositionRange(int minimum, int maximum)
{
    // Any two inverted ranges count as the same empty range, so replacing one by another changes
    // nothing.
    const value_range<int> next{minimum, maximum};
    if ((next.min == m_positions.min && next.max == m_positions.max) ||
        (maximum < minimum && m_positions.max < m_positions.min))
        return;
    m_positions = next;
    const int clamped = ClampPosition(m_position);
    if (clamped != m_position) {
        m_position = clamped;
        PositionChanged.Emit(m_position);
    }
}

void Knob::SetAngleRange(float start, float end)
{
    if ((start == m_startAngle && end == m_endAngle) || (end < start && m_endAngle < m_startAngle))
        return;
    m_startAngle = start;
    m_endAngle = end;
    Invalidate();
}

void Knob::SetScaleType(SliderScaleType type)
{
    if (type == m_scaleType)
        return;
    m_scaleType = type;
    // The value stays and the position moves, because the new curve places the same value
    // elsewhere.
    SyncFromParam();
}

// Called for the sync's readout refresh; the position does not depend on the sign.
void Knob::SetLeadingPlus(bool leadingPlus)
{
    m_leadingPlus = leadingPlus;
    SyncFromParam();
}

// Texts.

void Knob::SetLabelText(const String& text)
{
    m_labelText = text;
    m_label->SetText(text);
    LayoutLabel();
}

void Knob::SetUnitText(const String& text)
{
    m_unitText = text;
    m_unit->SetText(text);
}

void Knob::ShowUnit(bool show) { m_unit->SetVisible(show); }
void Knob::ShowLabel(bool show) { m_label->SetVisible(show); }
void Knob::ShowReadout(bool show) { m_readout->SetVisible(show); }

// An override replaces the formatted value until it is set back to an empty text, which shows the
// value again.
void Knob::SetReadoutText(const String& text)
{
    if (text == m_readoutOverride)
        return;
    m_readoutOverride = text;
    UpdateReadout();
}

Knob::String Knob::FormatValue(float value) const
{
    // A precision of -1 means none is given, leaving the digits to the number formatter.
    const checked_value<int> precision =
        m_readoutPrecision == -1 ? checked_value<int>() : checked_value<int>(m_readoutPrecision);
    return String("%1").Arg(String::NumberDouble(static_cast<double>(value), precision));
}

void Knob::UpdateReadout()
{
    const int before = m_readout->Width();
    if (!m_readoutOverride.IsEmpty()) {
        m_readout->SetText(m_readoutOverride);
    } else {
        const float v = GetParamValue();
        String text = FormatValue(v);
        // The plus is for positive values only, so zero stays bare. An override text gets no sign.
        if (m_leadingPlus && v > 0.0f)
            text = String("+") + text;
        // A small negative value can round to "-0" in the text, which is shown as plain zero.
        if (text == String("-0"))
            text = String("0");
        m_readout->SetText(text);
    }
    // The readout is placed by its right edge, so a change of width must move its left edge.
    // Comparing with the old width spares the layout when the new text is equally wide.
    if (m_readout->Width() != before)
        OnResized();
}

void Knob::LayoutLabel()
{
    // Centres the label in the space to the right of twice the radius. With width 100, radius 20
    // and a label 30 wide, x = (100 - 40 - 30) / 2 + 40 = 55.
    const int r2 = 2 * KnobRadius();
    const int x = static_cast<int>(static_cast<float>(Width() - r2 - m_label->Width()) * 0.5f + static_cast<float>(r2));
    m_label->SetGeometry(x, Height() - m_label->Height() - 2, m_label->Width(), m_label->Height());
}

void Knob::OnResized()
{
    // Laid out from the right: the unit ends 2 pixels before the edge and the readout ends
    // m_readoutGap before the unit. The unit must therefore be placed from its current width
    // first.
    const int unitX = Width() - m_unit->Width() - 2;
    m_unit->SetGeometry(unitX, 3, m_unit->Width(), m_unit->Height());
    m_readout->SetGeometry(unitX - m_readoutGap - m_readout->Width(), 3, m_readout->Width(), m_readout->Height());
    LayoutLabel();
}

// The alpha that reaches the texts too: a disabled knob fades as a whole.
void Knob::OnEnabledChanged(bool enabled) { SetSubtreeAlpha(enabled ? 255 : 90); }

// Drawing.

void Knob::Draw(DrawContext& dc)
{
    AGGInlineRenderer renderer(String("Knob renderer"), &dc);
    const int w = Width(), h = Height();
    const auto radius = static_cast<float>(KnobRadius());
    const auto cx = static_cast<float>(w / 4), cy = static_cast<float>(h / 2);
    const std::uint8_t alpha = GetEffectiveAlpha();
    renderer.FillCircle(cx, cy, radius, OverBlack(m_bodyColour, alpha));
    renderer.StrokeCircle(cx, cy, 1.5f, radius, OverBlack(m_ringColour, alpha), 1.0f);
    const float a = AngleForPosition();
    // The dot's centre lies at 0.65 of the radius, 13 pixels out for a radius of 20. The sine is
    // subtracted below because pixel rows grow downwards while angles grow upwards.
    const float dotX = static_cast<float>(w / 2) * 0.5f + std::cos(a) * 0.65f * radius;
    const float dotY = static_cast<float>(h / 2) - std::sin(a) * 0.65f * radius;
    renderer.FillCircle(dotX, dotY, static_cast<float>(DotRadius()) * 0.5f, OverBlack(m_pointerColour, alpha));
    Window::Draw(dc);
}

// Mouse.

bool Knob::IsCaptured() const
{
    Frame* frame = GetFrame();
    return frame && frame->GetCaptureWindow() == this;
}

void Knob::ReleaseCaptureIfHeld()
{
    if (Frame* frame = GetFrame(); frame && frame->GetCaptureWindow() == this)
        frame->ReleaseMouseCapture();
}

bool Knob::IsDragging() { return m_dragAnchor.has_value(); }

// Shift is tested before Alt, and both act at once without capture or drag, so their release is
// not handled by OnLeftMouseUp. Only a plain press grabs the controller and sets the anchor that
// EndDrag later clears.
bool Knob::OnLeftMouseDown(Point p, int)
{
    if (Native::PlatformSupport::IsShiftKeyDown()) {
        // The current value is saved before the old one is restored, so repeated Shift-clicks
        // switch between two values.
        const float restore = m_previousValue;
        m_previousValue = GetParamValue();
        SetValue(restore);
        RegisterUndo();
        return true;
    }
    if (Native::PlatformSupport::IsAltKeyDown()) {
        // Saving the value lets a Shift-click undo the reset. The default goes straight to the
        // controller, past TransformValue.
        m_previousValue = GetParamValue();
        GetController()->SetValue(GetDefaultValue());
        RegisterUndo();
        ResetToDefault.Emit();
        return true;
    }
    Frame* frame = GetFrame();
    if (frame)
        frame->SetMouseCapture(this);
    GrabController();
    if (frame)
        frame->SetFocusWindow(this, 1);
    m_previousValue = GetParamValue();
    m_dragAnchor = p;
    // m_dragBase moves along with each mouse move, whereas m_pressPosition stays put so that
    // EndDrag can tell whether the whole drag changed anything.
    m_dragBase = m_position;
    m_pressPosition = m_position;
    DragStarted.Emit();
    return true;
}

bool Knob::OnLeftMouseDoubleClick(Point p, int)
{
    // With Shift held, the second click of a quick pair counts as another press, so each click
    // swaps the values.
    if (Native::PlatformSupport::IsShiftKeyDown())
        return OnLeftMouseDown(p, 0);
    GetController()->SetValue(GetDefaultValue());
    RegisterUndo();
    return true;
}

bool Knob::OnMouseMove(Point p, int modifiers)
{
    if (!IsCaptured())
        return false;
    // While the right button is down, or when the capture came from a right press without a drag,
    // moves are consumed but change nothing.
    if ((modifiers & kRightButton) || !m_dragAnchor || !m_dragBase)
        return true;
    // Upward movement raises the position, and 100 pixels cover the whole range at sensitivity 1.
    // With 20000 positions one pixel is 200 steps, or 20 with Control held.
    float delta = static_cast<float>(m_dragAnchor->y - p.y) * 0.01f * static_cast<float>(PositionCount()) *
                  m_mouseSensitivity;
    if (Native::PlatformSupport::IsControlKeyDown())
        delta *= 0.1f;
    StepPosition(delta, *m_dragBase);
    // Measuring each move from the last one means that pressing or releasing Control in mid-drag
    // affects only later movement and does not make the knob jump.
    m_dragAnchor = p;
    m_dragBase = m_position;
    return true;
}

// Closes the controller gesture and clears the anchors before DragEnded, so handlers already see
// IsDragging as false. A drag that returns to its starting position registers no undo.
void Knob::EndDrag()
{
    ReleaseController();
    m_dragAnchor.reset();
    m_dragBase.reset();
    DragEnded.Emit();
    if (m_position != m_pressPosition)
        RegisterUndo();
}

bool Knob::OnLeftMouseUp(Point, int)
{
    if (!IsCaptured())
        return false;
    ReleaseCaptureIfHeld();
    EndDrag();
    return true;
}

bool Knob::OnRightMouseDown(Point, int)
{
    // During a left drag the knob already holds the capture, so a right press joins it instead of
    // taking it again.
    if (!IsCaptured()) {
        if (Frame* frame = GetFrame())
            frame->SetMouseCapture(this);
        Invalidate();
    }
    return true;
}

// Releases the capture first; a left release that still arrives then finds none and does not end
// the drag a second time.
bool Knob::OnRightMouseUp(Point, int)
{
    if (!IsCaptured())
        return false;
    ReleaseCaptureIfHeld();
    // The left release that would have ended a running drag no longer reaches the knob, so the
    // drag and its gesture end here.
    if (m_dragAnchor)
        EndDrag();
    Invalidate();
    RightClicked.Emit();
    return true;
}

bool Knob::OnMouseWheelSteps(Point, int delta, int modifiers)
{
    // A delta of 120 moves 2.5 percent of the range at the default factors: 500 of 20000
    // positions. Shift makes that 5000, Control 50, and both together cancel out.
    float step = static_cast<float>(PositionCount()) * 0.025f * m_wheelFactor * static_cast<float>(delta) / 120.0f *
                 m_wheelSensitivity;
    if (modifiers & ShiftModifier)
        step *= m_modifierFactor;
    if (modifiers & ControlModifier)
        step /= m_modifierFactor;
    StepPosition(step, m_position);
    RegisterUndo();
    return true;
}

// Keys.

bool Knob::OnKeyDown(int key, int modifiers, bool)
{
    // One percent of the range is the basic step: 200 of 20000 positions, 2000 with Shift and 20
    // with Control. Keys 33 and 34 multiply it by m_modifierFactor once more, while 35 and 36 jump
    // to the ends whatever the modifiers.
    float step = static_cast<float>(PositionCount()) * 0.01f;
    if (modifiers & ShiftModifier)
        step *= m_modifierFactor;
    if (modifiers & ControlModifier)
        step /= m_modifierFactor;
    // The start is recorded only on the first press, so all the repeats of a held key are compared
    // with where it began.
    if (!m_keyGestureActive)
        m_keyStartPosition = m_position;
    switch (key) {
    case 33:
        StepPosition(step * m_modifierFactor, m_position);
        break;
    case 34:
        StepPosition(-step * m_modifierFactor, m_position);
        break;
    case 35:
        SetPosition(m_positions.min);
        break;
    case 36:
        SetPosition(m_positions.max);
        break;
    case 38:
    case 39:
        StepPosition(step, m_position);
        break;
    case 37:
    case 40:
        StepPosition(-step, m_position);
        break;
    default:
        // Returning here leaves unknown keys to others and opens no gesture for them.
        return false;
    }
    if (!m_keyGestureActive) {
        GrabController();
        m_keyGestureActive = true;
    }
    return true;
}

bool Knob::OnKeyUp(int, int)
{
    // However many repeats came before, the release closes one gesture and registers at most one
    // undo, and none if the position ended where it started.
    if (m_keyGestureActive) {
        m_keyGestureActive = false;
        ReleaseController();
        if (m_position != m_keyStartPosition)
            RegisterUndo();
    }
    return true;
}

// Value entry, clipboard and undo.

Rect Knob::GetValueEditRect()
{
    // Centres the editor on the readout. A readout at left 60 and 30 wide with an edit width of 50
    // gives left 60 + 15 - 25 = 50 and right 99, the right edge being inclusive.
    const Rect r = m_readout->GetRect();
    Rect edit;
    edit.left = r.left + m_readout->Width() / 2 - m_editWidth / 2;
    edit.right = edit.left + m_editWidth - 1;
    edit.top = r.top;
    edit.bottom = r.bottom;
    return edit;
}

void Knob::EditValueText()
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    String text = m_readout->GetText();
    const Rect edit = GetValueEditRect();
    const Point at = GetFramePosition();
    const Point centre{edit.left + edit.Width() / 2 + at.x, edit.top + edit.Height() / 2 + at.y};
    // The token is taken before the editor opens, because afterwards it alone can tell whether the
    // members may still be touched.
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const unsigned result =
        Native::EditTextInPlace(*frame, centre, text, m_editWidth, Native::NumberEntryRefusedCharacters(), 0);
    // The editor's modal loop may have deleted the knob.
    if (alive.expired())
        return;
    if (result == Native::TextEntryCancelled) {
        frame->SetFocusWindow(this, 1);
        return;
    }
    const checked_value<float> parsed = ParseValueText(text.Trimmed().ToLower());
    // Typed text cannot hold the letters of "inf" or "nan" (the editor refuses them); the check
    // keeps any other road to a non-finite value out as well.
    if (!parsed.valid || !std::isfinite(parsed.value))
        return;
    // Saved only once the text has proved to be a finite number, so cancelled or unreadable input
    // leaves the value for Shift-click intact.
    m_previousValue = GetParamValue();
    SetValue(ClampInto(parsed.value, GetValueRange()));
    RegisterUndo();
    frame->SetFocusWindow(this, 1);
}

Knob::String Knob::FormatValueForClipboard(float value)
{
    return String("%1").Arg(String::NumberDouble(static_cast<double>(value), 5));
}

checked_value<float> Knob::ParseValueText(const String& text) { return text.ToFloat(); }

void Knob::HandleClipboardCommand(int command)
{
    Frame* frame = GetFrame();
    void* owner = frame ? frame->GetHostWindowHandle() : nullptr;
    switch (command) {
    case Copy: {
        const float v = GetParamValue();
        std::uint8_t bytes[4];
        std::memcpy(bytes, &v, sizeof bytes);
        // The value goes out twice: as the float's four raw bytes, which paste back exactly, and
        // as text for programs that do not know the private format.
        Util::SetClipboardData(owner, m_clipboardFormat, bytes, FormatValueForClipboard(v));
        break;
    }
    case Paste: {
        float value = 0.0f;
        // The private format wins over text. If it is present but shorter than a float, the paste
        // stops without trying the text.
        if (Util::IsClipboardFormatAvailable(m_clipboardFormat)) {
            std::vector<std::uint8_t> bytes;
            Util::GetClipboardData(owner, m_clipboardFormat, bytes, 10000);
            if (bytes.size() < 4)
                return;
            std::memcpy(&value, bytes.data(), sizeof value);
        } else {
            const checked_value<float> parsed = ParseValueText(Util::GetClipboardText(owner, 1000));
            if (!parsed.valid)
                return;
            value = parsed.value;
        }
        // Clipboard data comes from other programs: a non-finite value is no value, and the rest
        // is kept inside what the knob can show.
        if (!std::isfinite(value))
            return;
        m_previousValue = GetParamValue();
        SetValue(ClampInto(value, GetValueRange()));
        RegisterUndo();
        break;
    }
    case Edit:
        // Acts only while a popup window is open, and hides it before the editor's modal loop
        // starts.
        if (frame && frame->GetPopupWindow()) {
            frame->GetPopupWindow()->Hide();
            EditValueText();
        }
        break;
    default:
        break;
    }
}

// Does nothing unless the UndoPrefix property holds text. It must be called after the value has
// changed, because it describes the current state. A visible readout supplies its text as shown,
// including a plus sign or an override. Prefix "Gain", value "-6" and units " dB" give "Gain: -6
// dB".
void Knob::RegisterUndo()
{
    const checked_value<String> prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.valid || prefix.value.IsEmpty())
        return;
    const String value = m_readout->IsVisible() ? m_readout->GetText() : FormatValue(GetParamValue());
    const String units = PropertyHolder::GetValue<String>(String("UndoUnits")).ValueOr(String());
    UndoDescriptionSignal().Emit(String("%1: %2%3").Arg(prefix.value).Arg(value).Arg(units));
}

} // namespace UI
