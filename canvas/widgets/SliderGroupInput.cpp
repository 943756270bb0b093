/*
 * Turns drags, key and wheel steps, clicks, menu choices and clipboard contents into new parameter
 * values. ConnectSlider wires the slider's signals to the handlers, and every write goes through
 * ApplyValue, which drops a value equal to the current one. valueAtGestureStart links otherwise
 * separate paths: a press, a plain click or a paste stores the value from before the edit there,
 * CommitIfChanged compares with it, and a shift-click returns to it. A BeginGesture must be
 * matched by an EndGesture, which releases the controller.
 */
#include "canvas/widgets/SliderGroup.h"

#include "canvas/core/Frame.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/detail/ClipboardLimits.h"
#include "canvas/widgets/detail/SliderGroupDetail.h"
#include "controller/Clipboard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// The slider group's input: the slider's drags and keys, the wheel, clicks, the context menu and
// the clipboard.
namespace UI {

using SliderGroupDetail::kFixedKeyDelta;
using SliderGroupDetail::ToPosition;

void SliderGroup::ConnectSlider()
{
    if (!slider)
        return;
    const Trackable& self = *this;
    slider->FocusGained.Connect(self, [this] { focusGained.Emit(); });
    slider->FocusLost.Connect(self, [this] { focusLost.Emit(); });
    slider->Pressed.Connect(self, [this] { RememberValue(); });
    // Kept in a member so that SyncSliderPosition can block just this connection while it moves
    // the thumb itself.
    sliderPositionConnection =
        slider->PositionChanged.Connect(self, [this](unsigned int p) { OnSliderPositionChanged(p); });
    slider->DragDelta.Connect(self, [this](unsigned int p, int steps) { NudgeFromPosition(p, steps); });
    slider->UserPositionChanged.Connect(self, [this](unsigned int p) { OnSliderDragPosition(p); });
    slider->Released.Connect(self, [this] { CommitIfChanged(); });
    slider->ReadoutTextEntered.Connect(self, [this](const String& text) { SetValueFromText(text); });
    slider->DoubleClicked.Connect(self, [this] { ResetToDefault(); });
    slider->AltClicked.Connect(self, [this] { ResetToDefault(); });
    slider->PressBegan.Connect(self, [this] { BeginGesture(); });
    slider->GestureEnded.Connect(self, [this] { EndGesture(); });
    slider->KeyStep.Connect(self, [this](bool increase, const checked_value<unsigned int>& decade, bool repeat) {
        AdjustByKey(increase, decade, repeat);
    });
    slider->KeyStepEnded.Connect(self, [this] { EndKeyAdjust(); });
    slider->MouseActivity.Connect(self, [this] { adjustActivity.Emit(); });
    Slider* s = slider;
    editRequested.Connect(*slider, [s] { s->BeginReadoutEdit(); });
    SyncSizeToSlider();
}

// Saves the value for two uses: valueAtGestureStart serves the undo check, while pressValue and
// pressPosition let NudgeFromPosition start from the exact value. The position alone would give
// back only the value it maps to.
void SliderGroup::RememberValue()
{
    valueAtGestureStart = GetController()->GetValue();
    pressValue = valueAtGestureStart;
    pressPosition = slider ? slider->GetPosition() : 0u;
}

void SliderGroup::OnSliderPositionChanged(unsigned int position)
{
    // From here on the thumb's position is what the value came from.
    pressValue = {};
    ApplyValue(PositionToValue(position));
    if (snapToInteger || (quantum.valid && quantum.value != 0.0))
        SyncSliderPosition();
}

// Makes a step finer than one slider position. The value difference across one position at
// mid-track sets the scale, and the nudge is the power of ten one decade below it: a difference of
// 0.05 has a log10 of about -1.3, floor gives -2, and one step is 10^-3 = 0.001. A difference
// below 1e-36 makes the power 0, so nothing is added.
void SliderGroup::NudgeFromPosition(unsigned int position, int steps)
{
    const unsigned int h = PositionCount() / 2;
    const double s = static_cast<double>(PositionToValue(h + 1)) - static_cast<double>(PositionToValue(h));
    if (!std::isfinite(s))
        return;
    const double l = std::fabs(s) < 1e-36 ? -1e35 : std::log10(std::fabs(s));
    // The local step's sign keeps a decreasing (inverted) mapping moving with the pointer.
    const double nudge = std::copysign(std::pow(10.0, std::floor(l) - 1.0), s) * steps;
    // Each call starts again from this base and not from the current value, so steps is an offset
    // from the base, not a change since the last call. Once the thumb has moved, pressValue is
    // empty and the position supplies the base.
    const double base = pressValue.valid && position == pressPosition ? pressValue.value : PositionToValue(position);
    const value_range<float> range = GetRange();
    const double v = base + nudge;
    if (!std::isfinite(v))
        return;
    // Limited as a double before narrowing. The upper limit is kept from falling below the lower
    // one because std::clamp is undefined with reversed limits.
    ApplyValue(static_cast<float>(std::clamp(v, static_cast<double>(range.min),
                                             static_cast<double>(std::max(range.min, range.max)))));
}

// Compares only the two ends of the gesture, so a drag that returns to its starting value records
// nothing.
void SliderGroup::CommitIfChanged()
{
    if (GetController()->GetValue() != valueAtGestureStart)
        RecordUndoPoint();
}

void SliderGroup::BeginGesture() { GrabController(); }

void SliderGroup::EndGesture() { ReleaseController(); }

// Takes the first case that applies: leaving a special end value, moving between detents, stepping
// by a decade, or jumping to an end of the range when no decade is given.
void SliderGroup::AdjustByKey(bool increase, const checked_value<unsigned int>& decade, bool)
{
    if (!slider)
        return;
    const value_range<float> range = GetRange();
    const float top = std::max(range.min, range.max);
    const unsigned int n = PositionCount();
    const unsigned int at = slider->GetPosition();
    // bottomValue and topValue may lie outside the range, so they pass unchanged; clamping would
    // turn them into an ordinary range end.
    auto clampUnlessEnd = [&](float v) {
        if ((bottomValue.valid && v == bottomValue.value) || (topValue.valid && v == topValue.value))
            return v;
        return std::clamp(v, range.min, top);
    };
    if (bottomValue.valid && at == 0) {
        if (increase)
            ApplyValue(clampUnlessEnd(decade.valid ? PositionToValue(1) : range.max));
        return;
    }
    if (topValue.valid && at == n) {
        if (!increase)
            ApplyValue(clampUnlessEnd(decade.valid ? PositionToValue(n == 0 ? 0 : n - 1) : range.min));
        return;
    }

    double v = GetController()->GetValue();
    std::vector<int> detents = slider->GetDetents();
    if (!detents.empty()) {
        std::sort(detents.begin(), detents.end());
        const auto found = std::find(detents.begin(), detents.end(), static_cast<long long>(at));
        std::size_t i = found == detents.end() ? 0 : static_cast<std::size_t>(found - detents.begin());
        if (increase && i + 1 < detents.size())
            ++i;
        else if (!increase && i > 0)
            --i;
        v = PositionToValue(static_cast<unsigned int>(std::max(0, detents[i])));
    } else if (decade.valid) {
        const double sign = (increase ? 1.0 : -1.0) * (inverted ? -1.0 : 1.0);
        const double shown = std::max(readoutDecimals, 0);
        const double e = static_cast<double>(decade.value);
        if (IsRatioScale()) {
            // Below 1, the ratio is mapped to 2 - 1/v, so that equal steps change the reciprocal
            // evenly and pass through 1 without a jump. A downward step of 0.5 from 0.5 goes from
            // 0 to -0.5 and comes back as 1 / 2.5 = 0.4.
            if (v < 1.0)
                v = 2.0 - 1.0 / v;
            const double g = stepSize.valid ? std::pow(10.0, e - 1.0) * stepSize.value : std::pow(10.0, e - shown);
            v += sign * g;
            if (v < 1.0)
                v = 1.0 / (2.0 - v);
        } else {
            const checked_value<checked_value<float>> fixed =
                PropertyHolder::GetValue<checked_value<float>>(kFixedKeyDelta);
            double g;
            if (fixed.valid && fixed.value.valid) {
                g = fixed.value.value;
            } else {
                // The offset shifts the decade before either formula. With no offset, decade 2 and
                // a stepSize of 0.5 give 10 * 0.5 = 5; without a stepSize, decade 2 and two shown
                // decimals give 10^0 = 1.
                const double digit = e + stepDigitOffset.ValueOr(0.0f);
                g = stepSize.valid ? std::pow(10.0, digit - 1.0) * stepSize.value : std::pow(10.0, digit - shown);
            }
            v += sign * g;
        }
    } else {
        v = increase ? range.max : range.min;
    }
    // std::clamp lets NaN through, so it has to stop here, before a gesture is opened.
    if (std::isnan(v))
        return;
    // The gesture opens before the first write, so that the host sees the whole adjustment inside it.
    if (!keyAdjustActive) {
        // Further steps of the same key hold find the flag set, so the controller is grabbed once
        // and EndKeyAdjust releases it once.
        keyAdjustActive = true;
        BeginGesture();
    }
    ApplyValue(std::clamp(static_cast<float>(std::clamp(v, -1e38, 1e38)), range.min, top));
}

// Gives the whole key hold a single undo point, recorded while the controller is still held.
void SliderGroup::EndKeyAdjust()
{
    if (!keyAdjustActive)
        return;
    keyAdjustActive = false;
    RecordUndoPoint();
    EndGesture();
}

// Adds the step to the value by default. With wheelByPosition it is added to the slider position
// and converted back; with Control held as well, it becomes a fraction of the value difference to
// the neighbouring position. Control divides the step by ten and Shift multiplies it by ten, so
// both together cancel out.
bool SliderGroup::OnMouseWheelSteps(Point, int delta, int modifiers)
{
    const bool control = (modifiers & ControlModifier) != 0;
    double notches = static_cast<double>(delta) / 120.0;
    if (control)
        notches /= 10.0;
    if (modifiers & ShiftModifier)
        notches *= 10.0;
    const double unit = stepSize.valid ? stepSize.value : 10.0 * std::pow(10.0, -std::max(readoutDecimals, 0));
    double d = notches * unit * (inverted ? -1.0 : 1.0);
    const float current = GetController()->GetValue();
    const bool byPosition = wheelByPosition && slider;
    double b = current;
    if (byPosition && !control)
        b = ValueToPosition(current);
    if (byPosition && control) {
        const unsigned int p = ValueToPosition(current);
        d *= p + 1 > PositionCount() ? static_cast<double>(current) - PositionToValue(p == 0 ? 0 : p - 1)
                                     : static_cast<double>(PositionToValue(p + 1)) - current;
    }
    double candidate = b + d;
    // When stepping by value, a ratio up to 1 moves by its reciprocal: 0.5 with d = 0.1 becomes 1
    // / (2 - 0.1), about 0.526, not 0.6.
    if (IsRatioScale() && candidate <= 1.0)
        candidate = 1.0 / (1.0 / b - d);
    if (byPosition && !control)
        candidate = PositionToValue(ToPosition(std::max(0.0, candidate)));
    if (std::isnan(candidate))
        return true;
    float value = static_cast<float>(std::clamp(candidate, -1e38, 1e38));
    if (slider && bottomValue.valid && ValueToPosition(value) == 0)
        value = bottomValue.value;
    else if (slider && topValue.valid && ValueToPosition(value) >= PositionCount())
        value = topValue.value;
    if (!((bottomValue.valid && value == bottomValue.value) || (topValue.valid && value == topValue.value))) {
        const value_range<float> range = GetRange();
        value = std::clamp(value, range.min, std::max(range.min, range.max));
    }
    adjustActivity.Emit();
    ApplyValue(value);
    // Asks the parameter again, since it may have stored something other than value.
    if (GetController()->GetValue() != current)
        RecordUndoPoint();
    return true;
}

// A plain click only stores the current value. A shift-click swaps the stored and current values:
// with 3 stored and 7 current it applies 3 and stores 7, so the next shift-click brings 7 back.
bool SliderGroup::OnLeftMouseDown(Point, int modifiers)
{
    const float current = GetController()->GetValue();
    if (!(modifiers & ShiftModifier)) {
        valueAtGestureStart = current;
        return false;
    }
    ApplyValue(valueAtGestureStart);
    valueAtGestureStart = current;
    if (GetController()->GetValue() != current)
        RecordUndoPoint();
    return true;
}

// The undo point and the signal follow even when the value already was the default, because only
// ApplyValue checks for a change.
void SliderGroup::ResetToDefault()
{
    ApplyValue(GetController()->GetDefaultValue());
    RecordUndoPoint();
    resetToDefault.Emit(this);
}

void SliderGroup::FocusSlider()
{
    if (Frame* frame = GetFrame(); frame && slider)
        frame->SetFocusWindow(slider, 1);
}

bool SliderGroup::OnRightMouseDown(Point point, int)
{
    Frame* frame = GetFrame();
    if (!frame)
        return false;
    if (frame->GetCaptureWindow())
        return true;
    bool hit = false;
    if (slider) {
        const Point at = slider->GetFramePosition();
        const Point own = GetFramePosition();
        // point is relative to the group and has to become relative to the slider. With the group
        // at (100, 50) and the slider at (110, 70), (15, 30) becomes (5, 10).
        const Point local{point.x - (at.x - own.x), point.y - (at.y - own.y)};
        const Rect readout = IsVertical(slider->GetOrientation()) ? slider->GetVerticalReadoutRect()
                                                                  : slider->GetHorizontalReadoutRect();
        hit = slider->GetTrackRect().Contains(local) || readout.Contains(local);
    }
    if (!hit && label)
        hit = point.x >= 0 && point.y >= 0 && point.x < label->Width() && point.y < label->Height();
    if (!hit)
        return false;

    std::shared_ptr<Native::PopupMenu> menu(Native::PlatformSupport::CreatePopupMenu());
    if (!menu)
        return false;
    const Trackable& self = *this;
    auto add = [&](const char* text, unsigned int item) {
        if (Signal<>* chosen = menu->AddItem(String(text)))
            chosen->Connect(self, [this, item] { OnMenuItem(item); });
    };
    if (copyPasteEnabled)
        add("Copy", ITEM_COPY);
    if (copyPasteEnabled && CanPaste())
        add("Paste", ITEM_PASTE);
    if (editEnabled)
        add("Edit", ITEM_EDIT);
    if (menu->GetItems().empty())
        return true;
    // The platform keeps the menu on the screen; it opens at the click.
    Point screen = point + GetFramePosition();
    if (auto* host = frame->GetHostWindow())
        screen = screen + host->GetScreenOrigin();
    menu->Track(frame->GetHostWindowHandle(), screen);
    return true;
}

void SliderGroup::OnMenuItem(unsigned int item)
{
    switch (item) {
    case ITEM_COPY:
        Copy();
        break;
    case ITEM_PASTE:
        Paste();
        break;
    case ITEM_EDIT:
        if (Frame* frame = GetFrame(); frame && frame->GetPopupWindow())
            frame->GetPopupWindow()->Hide();
        editRequested.Emit();
        break;
    default:
        break;
    }
}

// Clipboard.

SliderGroup::checked_value<double> SliderGroup::ParseClipboardText(const String& text)
{
    if (text.IsEmpty())
        return {};
    const checked_value<double> parsed = text.ToDouble();
    if (!parsed.valid || std::isnan(parsed.value))
        return {};
    return parsed;
}

// The group's own format counts by its presence alone, and its bytes are left for Paste to check.
// Text has to parse as a number before Paste is offered.
bool SliderGroup::CanPaste() const
{
    if (Util::IsClipboardFormatAvailable(clipboardFormat))
        return true;
    void* owner = GetFrame() ? GetFrame()->GetHostWindowHandle() : nullptr;
    return ParseClipboardText(Util::GetClipboardText(owner, ClipboardLimits::kText)).valid;
}

// Offers the value in two forms: the float's four raw bytes, which Paste reads back without
// rounding, and text with five decimals, where 0.1234567 becomes 0.12346.
void SliderGroup::Copy()
{
    const float v = GetController()->GetValue();
    const String text = String("%1").Arg(String::NumberDouble(v, 5));
    std::array<std::uint8_t, 4> bytes{};
    std::memcpy(bytes.data(), &v, sizeof v);
    Util::SetClipboardData(GetFrame() ? GetFrame()->GetHostWindowHandle() : nullptr, clipboardFormat, bytes, text);
}

void SliderGroup::Paste()
{
    void* owner = GetFrame() ? GetFrame()->GetHostWindowHandle() : nullptr;
    checked_value<double> value;
    if (Util::IsClipboardFormatAvailable(clipboardFormat)) {
        std::vector<std::uint8_t> bytes;
        Util::GetClipboardData(owner, clipboardFormat, bytes, ClipboardLimits::kData);
        // Too few bytes end the paste; the text form is not tried instead.
        if (bytes.size() < 4)
            return;
        float v = 0.0f;
        std::memcpy(&v, bytes.data(), sizeof v);
        value = static_cast<double>(v);
    } else {
        value = ParseClipboardText(Util::GetClipboardText(owner, ClipboardLimits::kText));
    }
    // Clipboard bytes come from other programs: what is not a finite number changes nothing, and
    // the rest stays inside the range.
    if (!value.valid || !std::isfinite(value.value))
        return;
    const value_range<float> range = GetRange();
    // Stored before the write, so that a shift-click can return to the value from before the
    // paste.
    valueAtGestureStart = GetController()->GetValue();
    ApplyValue(static_cast<float>(std::clamp(value.value, static_cast<double>(range.min),
                                             static_cast<double>(std::max(range.min, range.max)))));
    RecordUndoPoint();
}

} // namespace UI
