/*
 * Shows a float parameter as text and turns mouse, wheel, key, typed and clipboard input into
 * changes of it. Relative input becomes a delta, is optionally mapped onto a logarithmic scale,
 * and goes to AdjustValue(), which clamps it and writes the parameter; typed and pasted numbers
 * pass ClampOutsideValue() and then SetValue(). The change notification leads back to
 * UpdateText(), which formats m_text and drops the cached bitmap that Draw() rebuilds when
 * pre-rendering is on. Drags and key steps grab the controller on the way in and must release it
 * at the end. m_previousValue is a single remembered value shared by drag, reset, typing and
 * paste, and Shift-click swaps with it.
 */
#include "canvas/widgets/ScrubText.h"

#include "canvas/core/AccessibilityInterface.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Menu.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/detail/ClipboardLimits.h"
#include "controller/Clipboard.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cmath>
#include <functional>
#include <vector>

namespace UI {

namespace {

using XqCore::Private::checked_value;
using String = XqCore::Private::String;

constexpr int kKeyF2 = 113;
// init() passes the length 3 separately when it registers these names, so both must change
// together.
const char* const kJustificationNames[3] = {"Left", "Center", "Right"};

// NaN fails both comparisons and comes out as r.max, so AdjustValue() tests for a finite sum
// before calling this.
float ClampToRange(float v, value_range<float> r)
{
    if (v < r.min)
        return r.min;
    return v < r.max ? v : r.max;
}

// The span counts one more than max - min: 0 to 1 gives 2 and two decimals, 0 to 100 gives 101 and
// one, 0 to 999 gives 1000 and none.
int DefaultDecimals(value_range<float> r)
{
    if (r.min > r.max)
        return 2;
    const float span = r.max - r.min + 1.0f;
    if (span >= 1000.0f)
        return 0;
    return span <= 20.0f ? 2 : 1;
}

// Uses the same span as DefaultDecimals(): 0 to 1 steps by 0.01, 0 to 10 by 0.1, 0 to 100 by 1 and
// 0 to 20000 by 10.
float DefaultDragStep(value_range<float> r)
{
    if (r.min > r.max)
        return 0.001f;
    const float span = r.max - r.min + 1.0f;
    if (span >= 1000.0f)
        return 10.0f;
    if (span >= 50.0f)
        return 1.0f;
    if (span >= 5.0f)
        return 0.1f;
    return span >= 0.5f ? 0.01f : 0.001f;
}

// A near-zero argument yields a huge finite negative number, which keeps minus infinity out of the
// subtractions in LogScaledDelta().
float Log10Guarded(float x) { return (x > -1e-36f && x < 1e-36f) ? -1e35f : std::log10(x); }

// The value change that moves the value by `delta` drag units along the logarithmic scale of the
// range, on which the log span covers the whole range.
float LogScaledDelta(float delta, float value, value_range<float> r, ScrubText::LogSpan span)
{
    // A range that starts at or below zero has no logarithm there, so it is shifted to start at 1:
    // -60 to 0 becomes 1 to 61.
    const float lo = r.min <= 0.0f ? 1.0f : r.min;
    const float hi = r.min <= 0.0f ? r.max + 1.0f - r.min : r.max;
    const float lh = Log10Guarded(hi), ll = Log10Guarded(lo);
    const float a = span.end >= span.start ? span.start : 0.0f;
    const float b = span.end >= span.start ? span.end : 100.0f;
    const float c = ClampToRange(value, r);
    const float t = r.min == r.max ? lo : (c - r.min) / (r.max - r.min) * (hi - lo) + lo;
    // p is the value's position in drag units; the delta is added there and the sum converted
    // back. For 20 to 20000 with the default span, 10 units are 0.3 decades: from 20 they add
    // about 19.9, from 2000 about 1990.
    const float p = ll == lh ? a : (Log10Guarded(t) - ll) / (lh - ll) * (b - a) + a;
    const float e = a == b ? ll : (p + delta - a) / (b - a) * (lh - ll) + ll;
    const float n = lo == hi ? r.min : (std::pow(10.0f, e) - lo) / (hi - lo) * (r.max - r.min) + r.min;
    // The result is relative to the clamped value and may overshoot the range or be non-finite;
    // AdjustValue() deals with both.
    return n - c;
}

// Turns "0.50" into ".50" and "-0.50" into "-.50"; other text passes unchanged.
String StripLeadingZero(const String& s)
{
    if (s.StartsWith(String("0")))
        return s.Mid(1);
    if (s.StartsWith(String("-0")))
        return String("-%1").Arg(s.Mid(2));
    return s;
}

String FixedText(float value, int decimals)
{
    // Adding 0.0 turns a negative zero into zero.
    return String("%1").Arg(String::NumberDouble(static_cast<double>(value) + 0.0, checked_value<int>(decimals)));
}

} // namespace

const char* const ScrubText::kClipboardFormatName = "Korvane_Audio_ScrubTextValue";

// Reports the readout as a scrub field with a float range; its actions are the keys that open the
// editor and step the value.
class ScrubText::AXInterface : public AccessibilityInterface {
public:
    // Decrement comes before increment here, while the action codes below put increment first;
    // swapping two arguments would still compile.
    AXInterface(ScrubText* owner, std::function<void()> activate, std::function<void()> decrement,
                std::function<void()> increment)
        : m_owner(owner), m_activate(std::move(activate)), m_decrement(std::move(decrement)),
          m_increment(std::move(increment))
    {
    }

    String GetAccessibleName() override { return m_owner->GetName(); }
    bool IsAccessibilityIgnored() override { return false; }
    std::optional<AccessibilityRole> GetAccessibleRole() override { return AccessibilityRole::ScrubField; }
    std::optional<AccessibilityValue> GetAccessibleValue() override
    {
        const Controller::FloatParam* param = m_owner->GetController();
        const value_range<float> r = param->GetValueRange();
        return AccessibilityValue(AccessibleFloatRange{param->GetValue(), r.min, r.max});
    }
    void PerformAccessibleAction(int action) override
    {
        if (action == 0)
            m_activate();
        else if (action == 1)
            m_increment();
        else if (action == 2)
            m_decrement();
    }

private:
    // Not owned. The readout owns this object and resets it in its destructor, so the pointer
    // stays valid for the object's life.
    ScrubText* m_owner;
    std::function<void()> m_activate, m_decrement, m_increment;
};

ScrubText::ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, param)
{
    init();
}

ScrubText::ScrubText(Frame* frame, Window* parent, String name, const String& keyPath)
    : Window(frame, parent, std::move(name)), ParamView<float>(this, keyPath)
{
    init();
}

ScrubText::~ScrubText()
{
    // Goes first, while the members its callbacks reach through the readout still exist.
    m_accessibility.reset();
    m_rendered.reset();
}

void ScrubText::init()
{
    m_clipboardFormat = Util::RegisterClipboardFormat(String(kClipboardFormatName));
    // An accessibility step is a whole key press: the release ends its gesture.
    m_accessibility = std::make_unique<AXInterface>(
        this, [this] { OnKeyDown(Native::kKeypadEnterKey, 0, false); },
        [this] {
            // Key 37 takes the -1 branch of OnKeyDown() and key 39 the +1 branch. Without the
            // matching OnKeyUp() the controller would stay grabbed.
            OnKeyDown(37, 0, true);
            OnKeyUp(37, 0);
        },
        [this] {
            OnKeyDown(39, 0, true);
            OnKeyUp(39, 0);
        });

    const Trackable& self = *this;
    AddProperty<float>(String("Wheel Delta Multiplier"), String("Float"), 1.0f);
    const String inlineDecimals("Inline Edit Decimal Precision");
    // Keeps a plain copy for GetEditText(); an invalid copy makes the editor start from the
    // displayed text.
    auto copyInlineDecimals = [this, inlineDecimals] {
        const checked_value<unsigned int> v = PropertyHolder::GetValue<unsigned int>(inlineDecimals);
        m_inlineEditDecimals = v.valid ? v : checked_value<unsigned int>();
    };
    AddProperty<unsigned int>(inlineDecimals, String("UInt"), 0u);
    GetPropertyChangedSignal(inlineDecimals).Connect(self, copyInlineDecimals);
    AddProperty<checked_value<int>>(String("Decimal Precision"), String("Checked Int"), checked_value<int>());
    GetPropertyChangedSignal(String("Decimal Precision")).Connect(self, [this] { UpdateText(); });
    // The handler is connected after the property was added, so the first copy has to be made by
    // hand.
    copyInlineDecimals();
    AddProperty<bool>(String("Ratio Control"), String("Bool"), m_ratio);
    GetPropertyChangedSignal(String("Ratio Control")).Connect(self, [this] {
        m_ratio = PropertyHolder::GetValue<bool>(String("Ratio Control")).ValueOr(false);
    });
    AddProperty<String>(String("Ratio Suffix"), String("String"), String());
    AddProperty<unsigned int>(String("Readout Y Offset"), String("UInt"), 0u);
    // The serializer belongs to the canvas and can be reached by several readouts, hence the test
    // before registering. The type name is set up before the property that uses it is added.
    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr) {
        Util::PropertySerializer& serializer = canvas->GetPropertySerializer();
        if (!serializer.IsTypeRegistered(String("Text Justification")))
            serializer.RegisterNamedEnumType<HAlignment>(String("Text Justification"),
                                                         array_ref<const char*>(kJustificationNames, 3));
    }
    AddProperty<HAlignment>(String("Text Justification"), String("Text Justification"), m_justification);
    GetPropertyChangedSignal(String("Text Justification")).Connect(self, [this] {
        m_justification = PropertyHolder::GetValue<HAlignment>(String("Text Justification")).ValueOr(HAlignment::Left);
    });
    AddProperty<checked_value<float>>(String("Keyboard delta"), String("Checked Float"), checked_value<float>());
    AddProperty<bool>(String("Show Leading Zeros"), String("Bool"), true);
    GetPropertyChangedSignal(String("Show Leading Zeros")).Connect(self, [this] { UpdateText(); });

    // Stays below the property setup, because binding a controller leads through
    // onRebindController() to UpdateText(), which reads these properties.
    initDerivedParamView();
    // The first call sets the height to 14 and the second the width to 30, each keeping the other
    // dimension.
    SetGeometry(GetRect().left, GetRect().top, Width(), 14);
    SetGeometry(GetRect().left, GetRect().top, 30, Height());
    ShowIdleCursor();
    OnPaletteChanged();
}

AccessibilityInterface* ScrubText::GetAccessibilityInterface() { return m_accessibility.get(); }

// Both the drag step and the default decimals derive from the parameter's range, so a new
// controller needs both worked out again.
void ScrubText::onRebindController()
{
    m_dragStep = DefaultDragStep(GetController()->GetValueRange());
    UpdateText();
}

// The passed value is ignored, since UpdateText() reads the parameter itself. The second call
// still repaints when an override of UpdateText() does not.
void ScrubText::OnParamValueChanged(float)
{
    UpdateText();
    InvalidateIfShown();
}

void ScrubText::InvalidateIfShown()
{
    if (IsShownInTree())
        Invalidate();
}

// The outer checked_value tells whether the property could be read, the inner one whether a
// precision was set. A set value is returned as it is, even a negative one; the callers here raise
// it to zero.
int ScrubText::GetDecimalPrecision() const
{
    const checked_value<checked_value<int>> set =
        PropertyHolder::GetValue<checked_value<int>>(String("Decimal Precision"));
    if (set.valid && set.value.valid)
        return set.value.value;
    return DefaultDecimals(GetController()->GetValueRange());
}

// The changed signal connected in init() reformats the text, so no call to UpdateText() is needed.
void ScrubText::SetDecimalPrecision(int decimals)
{
    PropertyHolder::SetValue<checked_value<int>>(String("Decimal Precision"), checked_value<int>(decimals));
}

bool ScrubText::ShowsLeadingZeros() const
{
    return PropertyHolder::GetValue<bool>(String("Show Leading Zeros")).ValueOr(false);
}

// Picks the decimals, formats the number, then adds ratio marks and suffix. Adaptive precision
// overrides even a set Decimal Precision, while the logarithmic rule applies only when none is
// set.
void ScrubText::UpdateText()
{
    Controller::FloatParam* param = GetController();
    const float v = param->GetValue();
    const value_range<float> r = param->GetValueRange();
    int d = GetDecimalPrecision();
    const checked_value<checked_value<int>> fixed =
        PropertyHolder::GetValue<checked_value<int>>(String("Decimal Precision"));
    if (m_adaptiveDecimals) {
        const float m = std::fabs(v);
        d = m <= 1.0f ? 2 : (m < 100.0f ? 1 : 0);
    } else if (m_logarithmic && !(fixed.valid && fixed.value.valid)) {
        // Fewer decimals the nearer the value comes to the magnitude of the range's ends.
        const double big = std::max(std::fabs(r.min), std::fabs(r.max));
        // h ends as the largest power of ten below the bigger range end. For 0 to 20000 it is
        // 10000 and d starts at 0, so 5 gets two decimals, 50 gets one and 500 none.
        double h = 0.00001;
        while (big > h)
            h *= 10.0;
        h /= 10.0;
        // The small enlargement makes a value that sits on a power of ten count as having reached
        // it, despite rounding in h.
        const double m = std::fabs(static_cast<double>(v)) * 1.00001;
        int e = d - 2;
        if (h / 1000.0 > m)
            e = d + 2;
        else if (h / 100.0 > m)
            e = d + 1;
        else if (h / 10.0 > m)
            e = d;
        else if (h > m)
            e = d - 1;
        d = e < 0 ? 0 : std::min(e, m_maxAutoDecimals);
        // Zero would otherwise land in the first branch above and get the most decimals.
        if (std::fabs(v) < 0.00001f)
            d = 0;
    }
    if (m_minDisplayedDigits != 0 && std::pow(10.0, m_minDisplayedDigits - 1) > static_cast<double>(v)) {
        int h = 1;
        while (static_cast<double>(v) > std::pow(10.0, h))
            ++h;
        d = std::max(d, h - 1);
    }
    d = std::max(d, 0);

    // Ratios below one are shown as their reciprocal in parentheses: 0.25 with two decimals reads
    // "(4.00)". The decimals were chosen from the value itself, not from the reciprocal.
    const bool inverse = m_ratio && v < 1.0f;
    String s = FixedText(inverse ? 1.0f / v : v, d);
    if (!ShowsLeadingZeros())
        s = StripLeadingZero(s);
    m_text = inverse ? String("(%1)").Arg(s) : String("%1").Arg(s);
    if (m_ratio) {
        const checked_value<String> suffix = PropertyHolder::GetValue<String>(String("Ratio Suffix"));
        if (suffix.valid && !suffix.value.IsEmpty())
            m_text = m_text + suffix.value;
    }
    // GetFocusRect() measures m_text, so the indicator is refreshed only after the new text is in
    // place.
    if (Frame* frame = GetFrame())
        if (frame->GetFocusWindow() == this)
            frame->UpdateFocusIndicator();
    InvalidateRendering();
}

void ScrubText::SetText(const String& text)
{
    m_text = text;
    InvalidateRendering();
}

void ScrubText::InvalidateRendering()
{
    m_rendered.reset();
    InvalidateIfShown();
}

// The default precision of 0 makes 3.7 appear as 4 in the editor. Without a valid precision the
// displayed text is used, including any parentheses and suffix.
ScrubText::String ScrubText::GetEditText() const
{
    String s;
    if (m_inlineEditDecimals.valid) {
        checked_value<int> precision;
        // The largest unsigned value leaves the precision unset; anything else is capped at 99,
        // which also keeps the cast to int in range.
        if (m_inlineEditDecimals.value != 0xFFFFFFFFu)
            precision = checked_value<int>(static_cast<int>(std::min(m_inlineEditDecimals.value, 99u)));
        s = String("%1").Arg(
            String::NumberDouble(static_cast<double>(GetController()->GetValue()) + 0.0, precision));
    } else {
        s = m_text;
    }
    if (!ShowsLeadingZeros())
        s = StripLeadingZero(s);
    return s;
}

// Does not clamp and emits UserChanged even for an equal value; typing and paste clamp and compare
// before they call it.
void ScrubText::SetValue(float value)
{
    GetController()->SetValue(value);
    UserChanged.Emit();
}

// Returns true only if a different value was written. At a range end the clamped sum equals the
// current value, so nothing is written or emitted, and the wheel handler skips WheelChanged.
bool ScrubText::AdjustValue(float delta)
{
    Controller::FloatParam* param = GetController();
    const float v = param->GetValue();
    const float sum = v + delta;
    // A degenerate logarithmic range or multiplier gives no step.
    if (!std::isfinite(sum))
        return false;
    const float n = ClampToRange(sum, param->GetValueRange());
    if (n == v)
        return false;
    param->SetValue(n);
    UserChanged.Emit();
    return true;
}

void ScrubText::ResetToDefault()
{
    Controller::FloatParam* param = GetController();
    // Saved before the reset so that a later Shift-click can bring the old value back.
    m_previousValue = param->GetValue();
    m_hasPreviousValue = true;
    param->ResetToDefault();
    UserChanged.Emit();
}

std::optional<float> ScrubText::ClampOutsideValue(double value) const
{
    if (!std::isfinite(value))
        return std::nullopt;
    const value_range<float> r = GetController()->GetValueRange();
    double n = value;
    if (n < r.min)
        n = r.min;
    else if (n > r.max)
        n = r.max;
    // An infinite range end lets a number such as 1e300 through the clamp; it has no finite float
    // form, so it is refused before the cast.
    if (!(std::fabs(n) <= FLT_MAX))
        return std::nullopt;
    return static_cast<float>(n);
}

// Text that does not parse leaves both the value and m_previousValue alone.
void ScrubText::SetValueFromText(const String& text)
{
    String s = text.Simplified();
    // The "hz" must go before the "k" test, because the "k" stands in front of it: "2.5kHz"
    // becomes "2.5k", then "2.5" with factor 1000, giving 2500.
    if (s.size() >= 2 && s.Right(2).ToLower() == String("hz"))
        s = s.Left(s.size() - 2);
    double factor = 1.0;
    if (s.size() >= 1 && s.Right(1).ToLower() == String("k")) {
        s = s.Left(s.size() - 1);
        factor = 1000.0;
    }
    // Read in double so that a finite number beyond the float range is clamped like any other.
    const checked_value<double> typed = s.ToDouble();
    if (!typed.valid)
        return;
    const std::optional<float> n = ClampOutsideValue(typed.value * factor);
    if (!n)
        return;
    const float current = GetController()->GetValue();
    m_previousValue = current;
    m_hasPreviousValue = true;
    if (*n != current) {
        SetValue(*n);
        PostUndoText();
    }
}

// Call this after the change, because it reads the new value from the controller. Without an
// UndoPrefix nothing is emitted.
void ScrubText::PostUndoText()
{
    const checked_value<String> prefix = PropertyHolder::GetValue<String>(String("UndoPrefix"));
    if (!prefix.valid || prefix.value.IsEmpty())
        return;
    const String units = PropertyHolder::GetValue<String>(String("UndoUnits")).ValueOr(String());
    const String value = FixedText(GetController()->GetValue(), std::max(GetDecimalPrecision(), 0));
    // No space is put between value and units, so the units text must bring its own: "Gain", -3.5
    // and " dB" give "Gain: -3.5 dB".
    UndoDescriptionSignal().Emit(String("%1: %2%3").Arg(prefix.value).Arg(value).Arg(units));
}

void ScrubText::ShowIdleCursor() { SetCursor(Cursor(Cursor::Hand), false); }

void ScrubText::ShowDragCursor() { SetCursor(Cursor(Cursor::Hand), false); }

// Stores the replaced value in turn, so a second swap undoes the first. Callers must check
// m_hasPreviousValue, as this does not.
void ScrubText::Swap()
{
    Controller::FloatParam* param = GetController();
    const float before = param->GetValue();
    param->SetValue(m_previousValue);
    UserChanged.Emit();
    m_previousValue = before;
}

bool ScrubText::OnLeftMouseDown(Point p, int modifiers)
{
    using Live = Native::PlatformSupport;
    const bool alt = Live::IsAltKeyDown(), shift = Live::IsShiftKeyDown(), control = Live::IsControlKeyDown();
    // Alt resets alone or with Control, with or without Shift; Alt with Shift only falls through
    // to the Shift test below.
    if (alt && (!shift || control)) {
        MouseActivity.Emit();
        ResetToDefault();
        PostUndoText();
        return true;
    }
    if ((modifiers & ShiftModifier) && m_hasPreviousValue) {
        const float before = GetController()->GetValue();
        MouseActivity.Emit();
        Swap();
        if (GetController()->GetValue() != before)
            PostUndoText();
        return true;
    }
    MouseActivity.Emit();
    Frame* frame = GetFrame();
    if (frame)
        frame->SetFocusWindow(this, 1);
    PressBegan.Emit();
    if (frame)
        frame->SetMouseCapture(this);
    m_lastPoint = p;
    ShowDragCursor();
    // The value at the press is what OnLeftMouseUp() compares against and what a later Shift-click
    // returns to.
    m_previousValue = GetController()->GetValue();
    m_hasPreviousValue = true;
    // Balanced by ReleaseController() in OnLeftMouseUp(), so that the whole drag counts as one
    // gesture.
    GrabController();
    return true;
}

bool ScrubText::OnMouseMove(Point p, int modifiers)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    if (m_lastPoint && *m_lastPoint == p)
        return true;
    const Point last = m_lastPoint.value_or(p);
    // A logarithmic drag uses 0.1 drag units per pixel, so 1000 pixels cover the default span of
    // 100. A linear drag moves by m_dragStep per pixel.
    const float scale = IsLogarithmicDrag() ? 0.1f : m_dragStep;
    // Widening to 64 bits keeps the coordinate subtraction from overflowing. The vertical
    // difference is reversed so that moving up increases the value.
    const float dx = static_cast<float>(static_cast<std::int64_t>(p.x) - last.x) * scale;
    const float dy = static_cast<float>(static_cast<std::int64_t>(last.y) - p.y) * scale;
    float delta = CombineDragDelta(dx, dy);
    if (modifiers & ShiftModifier)
        delta *= 10.0f;
    if (modifiers & ControlModifier)
        delta *= 0.1f;
    // Each move counts from the last point, not from the press. Travel past a range end is
    // therefore not stored, and turning back takes effect at once.
    m_lastPoint = p;
    // No travel is no change, also where the logarithmic round trip would not come back exactly.
    if (delta == 0.0f)
        return true;
    if (IsLogarithmicDrag())
        delta = LogScaledDelta(delta, GetController()->GetValue(), GetController()->GetValueRange(), m_logSpan);
    AdjustValue(delta);
    return true;
}

// Acts only while this window holds the capture, so a release without a drag is left unhandled.
bool ScrubText::OnLeftMouseUp(Point, int)
{
    Frame* frame = GetFrame();
    if (!frame || frame->GetCaptureWindow() != this)
        return false;
    frame->ReleaseMouseCapture();
    m_lastPoint.reset();
    ShowIdleCursor();
    ReleaseController();
    GestureEnded.Emit();
    // A click that changed nothing gives the undo history no entry.
    if (!(m_hasPreviousValue && m_previousValue == GetController()->GetValue()))
        PostUndoText();
    return true;
}

bool ScrubText::OnLeftMouseDoubleClick(Point, int modifiers)
{
    if ((modifiers & ShiftModifier) && m_hasPreviousValue)
        Swap();
    else
        BeginInlineEdit();
    return true;
}

bool ScrubText::OnMouseWheelSteps(Point, int delta, int modifiers)
{
    MouseActivity.Emit();
    const float multiplier = PropertyHolder::GetValue<float>(String("Wheel Delta Multiplier")).ValueOr(1.0f);
    // With multiplier 1 and a drag step of 10, one notch of 120 gives 10. On a linear scale that
    // is the value change, on a logarithmic one it is drag units.
    float f = static_cast<float>(delta) * multiplier / 120.0f * m_dragStep;
    if (modifiers & ShiftModifier)
        f *= 10.0f;
    if (modifiers & ControlModifier)
        f *= 0.1f;
    // Tests m_logarithmic alone: SetLogarithmicDrag() affects drags but leaves the wheel and the
    // keys linear.
    if (m_logarithmic && f != 0.0f)
        f = LogScaledDelta(f, GetController()->GetValue(), GetController()->GetValueRange(), m_logSpan);
    const float before = GetController()->GetValue();
    if (AdjustValue(f))
        WheelChanged.Emit();
    if (GetController()->GetValue() != before)
        PostUndoText();
    return true;
}

// Steps are not multiplied by m_dragStep. Shift, Control and the Keyboard delta scale them: Shift
// with an arrow and a delta of 0.5 moves by 5 on a linear scale. Keys with no step, and any key
// while Alt is down, return false.
bool ScrubText::OnKeyDown(int key, int modifiers, bool)
{
    if (Native::PlatformSupport::IsAltKeyDown())
        return false;
    if (key == Native::kKeypadEnterKey || key == kKeyF2) {
        BeginInlineEdit();
        return true;
    }
    float step = 0.0f;
    switch (key) {
    case 33:
        step = 10.0f;
        break;
    case 34:
        step = -10.0f;
        break;
    case 35:
        // On a linear scale this relies on the clamp in AdjustValue(): from 0.5 in a range of 0 to
        // 1 the sum is 100000.5, which becomes 1.
        step = 100000.0f;
        break;
    case 36:
        step = -100000.0f;
        break;
    case 38:
    case 39:
        step = 1.0f;
        break;
    case 37:
    case 40:
        step = -1.0f;
        break;
    default:
        return false;
    }
    if (modifiers & ShiftModifier)
        step *= 10.0f;
    if (modifiers & ControlModifier)
        step *= 0.1f;
    const checked_value<float> keyboard = GetKeyboardDelta();
    step *= keyboard.valid ? keyboard.value : 1.0f;
    if (m_logarithmic && step != 0.0f)
        step = LogScaledDelta(step, GetController()->GetValue(), GetController()->GetValueRange(), m_logSpan);
    AdjustValue(step);
    // Auto-repeat comes through here again; the flag makes one grab last until OnKeyUp(), so a
    // held key is a single gesture.
    if (!m_keyStepActive) {
        m_keyStepActive = true;
        GrabController();
    }
    return true;
}

bool ScrubText::OnKeyUp(int, int)
{
    if (m_keyStepActive) {
        m_keyStepActive = false;
        PostUndoText();
        ReleaseController();
        KeyStepEnded.Emit();
    }
    return true;
}

void ScrubText::BeginInlineEdit()
{
    Frame* frame = GetFrame();
    if (!frame)
        return;
    Font* font = GetTextFont();
    const int w = font ? static_cast<int>(font->GetStringWidth(m_text, frame->GetScaleFactor())) : 0;
    const String initial = GetEditText();
    String text = initial;
    const Point at = GetFramePosition();
    const Point anchor{at.x + w / 2, at.y + Height() / 2 - 1};
    // Taken before the modal loop. After the loop no member may be touched until this has been
    // checked.
    const std::weak_ptr<xq_signal_detail::TrackableInternals> alive = GetToken();
    const unsigned result = Native::EditTextInPlace(*frame, anchor, text, Width() + 10, {}, 1);
    // The modal loop may have destroyed the readout (its window closed meanwhile).
    if (alive.expired() || result == 0)
        return;
    // Leaving the editor untouched keeps the value, which the edit text may show rounded.
    if (text == initial)
        return;
    SetValueFromText(text);
}

bool ScrubText::OnRightMouseDown(Point p, int)
{
    Frame* frame = GetFrame();
    if (!frame)
        return false;
    // A running drag swallows the click, so no menu opens while the controller is grabbed.
    if (frame->GetCaptureWindow())
        return true;
    Menu* menu = frame->GetContextMenu();
    if (!menu)
        return false;
    // The menu comes from the frame, so entries left by an earlier use are cleared first.
    menu->ClearItems();
    const Trackable& self = *this;
    menu->AddTextItem(String("Copy")).Connect(self, [this] { OnContextMenuItem(ITEM_COPY); });
    // Text enables Paste only if it parses as a plain number; the "k" and "hz" forms of the inline
    // editor are not accepted here.
    bool canPaste = Util::IsClipboardFormatAvailable(m_clipboardFormat);
    if (!canPaste) {
        const String text = Util::GetClipboardText(frame->GetHostWindowHandle(), ClipboardLimits::kText);
        canPaste = !text.IsEmpty() && text.ToDouble().valid;
    }
    if (canPaste)
        menu->AddTextItem(String("Paste")).Connect(self, [this] { OnContextMenuItem(ITEM_PASTE); });

    const Point requested = GetFramePosition() + p;
    const Size size = frame->GetSize();
    // Moves the menu back inside the frame: in an 800 wide frame a 120 wide menu asked for at 750
    // opens at 680, and the offset passed on is -70.
    const int x = requested.x < 0 ? 0 : std::min(requested.x, size.width - menu->Width());
    const int y = requested.y < 0 ? 0 : std::min(requested.y, size.height - menu->Height());
    menu->SetOpeningOffset(Point{x - requested.x, y - requested.y});
    menu->SetGeometry(x, y, menu->Width(), menu->Height());
    menu->Popup();
    return true;
}

void ScrubText::OnContextMenuItem(unsigned item)
{
    Frame* frame = GetFrame();
    void* owner = frame ? frame->GetHostWindowHandle() : nullptr;
    const float current = GetController()->GetValue();
    if (item == ITEM_COPY) {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(current);
        // The byte order is fixed to lowest first, whatever the machine: 1.0 is stored as 00 00 80
        // 3F. The paste branch must mirror it.
        const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(bits), static_cast<std::uint8_t>(bits >> 8),
                                       static_cast<std::uint8_t>(bits >> 16), static_cast<std::uint8_t>(bits >> 24)};
        Util::SetClipboardData(owner, m_clipboardFormat, bytes, FixedText(current, 5));
        return;
    }
    if (item != ITEM_PASTE)
        return;
    double pasted = 0.0;
    // Checked again because the clipboard may have changed since the menu was built. The private
    // format comes first, as it carries the exact bits while the text is rounded to five decimals.
    if (Util::IsClipboardFormatAvailable(m_clipboardFormat)) {
        std::vector<std::uint8_t> data;
        Util::GetClipboardData(owner, m_clipboardFormat, data, ClipboardLimits::kData);
        if (data.size() < 4)
            return;
        const std::uint32_t bits = static_cast<std::uint32_t>(data[0]) | (static_cast<std::uint32_t>(data[1]) << 8) |
                                   (static_cast<std::uint32_t>(data[2]) << 16) |
                                   (static_cast<std::uint32_t>(data[3]) << 24);
        pasted = std::bit_cast<float>(bits);
    } else {
        const String text = Util::GetClipboardText(owner, ClipboardLimits::kText);
        const checked_value<double> parsed = text.IsEmpty() ? checked_value<double>() : text.ToDouble();
        if (!parsed.valid)
            return;
        pasted = parsed.value;
    }
    // The copied bits can form a NaN or an infinity, so private data is checked just like text.
    const std::optional<float> n = ClampOutsideValue(pasted);
    if (!n || *n == current)
        return;
    m_previousValue = current;
    m_hasPreviousValue = true;
    SetValue(*n);
    PostUndoText();
}

// The span is shared with SetLogarithmicDrag(): the later call wins, and leaving the argument out
// sets it back to 0 to 100.
void ScrubText::SetLogarithmic(bool on, LogSpan span)
{
    m_logarithmic = on;
    m_logSpan = span;
    UpdateText();
}

void ScrubText::SetLogarithmicDrag(bool on, LogSpan span)
{
    m_logarithmicDrag = on;
    m_logSpan = span;
    UpdateText();
}

void ScrubText::SetAdaptivePrecision(bool on)
{
    if (on == m_adaptiveDecimals)
        return;
    m_adaptiveDecimals = on;
    UpdateText();
}

// The limit applies only where UpdateText() derives the decimals from a logarithmic range.
void ScrubText::SetMaxAutoDecimals(int decimals)
{
    if (decimals == m_maxAutoDecimals)
        return;
    m_maxAutoDecimals = decimals;
    UpdateText();
    Invalidate();
}

void ScrubText::SetMinDisplayedDigits(int digits)
{
    if (digits == m_minDisplayedDigits)
        return;
    m_minDisplayedDigits = digits;
    UpdateText();
    Invalidate();
}

void ScrubText::SetPreRendered(bool on)
{
    if (on == m_preRendered)
        return;
    m_preRendered = on;
    m_rendered.reset();
}

void ScrubText::SetWheelDeltaMultiplier(float multiplier)
{
    PropertyHolder::SetValue<float>(String("Wheel Delta Multiplier"), multiplier);
}

// A missing property and an unset delta both come back invalid, which OnKeyDown() treats as a
// factor of 1.
checked_value<float> ScrubText::GetKeyboardDelta() const
{
    return PropertyHolder::GetValue<checked_value<float>>(String("Keyboard delta")).ValueOr(checked_value<float>());
}

void ScrubText::SetKeyboardDelta(const checked_value<float>& delta)
{
    PropertyHolder::SetValue<checked_value<float>>(String("Keyboard delta"), delta);
}

// Null without a frame or canvas, so callers must test the result.
Font* ScrubText::GetTextFont() const
{
    Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr;
    return canvas ? canvas->GetFont(checked_value<int>(static_cast<int>(m_fontId))) : nullptr;
}

// Text wider than the window gets a negative start: 40 in a width of 30 gives -10 when
// right-aligned and -5 when centred.
int ScrubText::GetTextX(int textWidth) const
{
    switch (m_justification) {
    case HAlignment::Center:
        return (Width() - textWidth) / 2;
    case HAlignment::Right:
        return Width() - textWidth;
    default:
        return 0;
    }
}

// When no image can be made, m_rendered stays empty and Draw() falls back to drawing the text
// directly.
void ScrubText::RenderText()
{
    Font* font = GetTextFont();
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    const int w = font ? static_cast<int>(font->GetStringWidth(m_text, scale)) : 0;
    if (!m_preRendered || m_text.IsEmpty() || !font || w <= 0) {
        m_rendered.reset();
        return;
    }
    // The colour is passed in when the image is made, so a new colour shows only after m_rendered
    // has been dropped.
    m_rendered = Text::RenderTextBitmap(m_text, font, {w, font->GetLineHeight()}, GetColor(), {}, {}, 1.0f);
}

void ScrubText::Draw(DrawContext& dc)
{
    if (m_preRendered && !m_rendered)
        RenderText();
    const std::uint8_t effective = GetEffectiveAlpha();
    // Disabled text is dimmed to 136 of 255, then scaled by the window's alpha: at 128 the result
    // is 68.
    const std::uint8_t alpha =
        static_cast<std::uint8_t>(std::lround((IsEnabled() ? 255.0 : 136.0) * effective / 255.0));
    Font* font = GetTextFont();
    if (!font)
        return;
    const int w = static_cast<int>(font->GetStringWidth(m_text, dc.GetScaleFactor()));
    const int x = GetTextX(w);
    const unsigned offset = PropertyHolder::GetValue<unsigned int>(String("Readout Y Offset")).ValueOr(0u);
    // Limiting the offset to INT_MAX keeps a large unsigned value from turning negative in the
    // cast.
    const int y = static_cast<int>(std::min<unsigned>(offset, INT_MAX));
    const std::uint32_t colour = GetColor();
    const bool shown = IsEnabled() || !m_hideWhenDisabled;
    if (shown && m_rendered)
        dc.DrawBitmap(*m_rendered, {0, m_rendered->Width() - 1, 0, m_rendered->Height() - 1}, {x, 0}, effective);
    else if (shown && !m_text.IsEmpty())
        dc.DrawText(*font, Point{x, y}, m_text, colour, alpha);
    if (m_dottedUnderline)
        for (int i = x; i < x + w; i += 2)
            dc.DrawPoint({i, font->GetAscent() + 1}, colour, alpha);
}

// The edges are inclusive, hence the -1 on the right. With height 14 and top 0 the rows run from 2
// to 11, two pixels in from either edge.
Rect ScrubText::GetFocusRect()
{
    Font* font = GetTextFont();
    const float scale = GetFrame() ? GetFrame()->GetScaleFactor() : 1.0f;
    const int w = font ? static_cast<int>(font->GetStringWidth(m_text, scale)) : 0;
    const Rect r = GetFrameRect();
    const int left = r.left + GetTextX(w);
    return {left, left + w - 1, r.top + 2, r.top + Height() - 3};
}

} // namespace UI
