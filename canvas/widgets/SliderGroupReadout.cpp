/*
 * Converts values to slider positions and back, and values to readout text and back. A parameter
 * change enters at OnParamValueChanged, which updates the thumb, the marker and the readout; typed
 * text goes the other way through SetValueFromText and ApplyValue to the parameter. The special
 * values bottomValue and topValue are tested before any range arithmetic, since they may lie
 * outside the range. Without a slider, the conversions fall back to the range's lower end and the
 * display updates do nothing.
 */
#include "canvas/widgets/SliderGroup.h"

#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/detail/SliderGroupDetail.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The slider group's mapping between values and slider positions, and its readout: decimals, the
// shown and edited texts, typed values and undo descriptions.
namespace UI {

using SliderGroupDetail::RoundHalfAwayDouble;
using SliderGroupDetail::ToInteger;
using SliderGroupDetail::ToPosition;

value_range<float> SliderGroup::GetRange() { return GetController()->GetValueRange(); }

// Positions run from 0 to this number inclusive, so it counts steps, not stops.
unsigned int SliderGroup::PositionCount() const { return slider ? slider->GetRange() : 0u; }

// Works in double, rounding to an integer first and to the quantum second. A quantum of 0.25 turns
// 0.6 into 2.4 steps, then 2, then 0.5; a quantum of 0 is skipped because it would divide by zero.
float SliderGroup::Quantize(float value)
{
    double v = value;
    if (snapToInteger)
        v = RoundHalfAwayDouble(v);
    if (quantum.valid && quantum.value != 0.0)
        v = RoundHalfAwayDouble(v / quantum.value) * quantum.value;
    return static_cast<float>(v);
}

float SliderGroup::PositionToValue(unsigned int position)
{
    const value_range<float> range = GetRange();
    if (!slider)
        return range.min;
    const unsigned int n = PositionCount();
    const unsigned int q = inverted ? n - position : position;
    if (bottomValue.valid && q == 0)
        return bottomValue.value;
    if (topValue.valid && q >= n)
        return topValue.value;
    // Written as a negation so that a NaN range end also stops here, before std::clamp.
    if (!(range.max >= range.min))
        return range.min;
    float v;
    // The custom maps work on the raw position, without the flip for inverted, so they have to
    // carry the direction themselves. Position 25 of 100 gives f = 0.25; a map returning 0.0625 on
    // a range of 0 to 200 gives 12.5.
    if (customValueMap) {
        const float f = n == 0 ? 0.0f : static_cast<float>(position) / static_cast<float>(n);
        v = range.min + customValueMap(f) * (range.max - range.min);
    } else {
        v = ScalePositionToValue(GetScaleType(), q, GetInverseRatioPercent(), value_range<std::uint32_t>{0u, n}, range);
    }
    return Quantize(std::clamp(v, range.min, range.max));
}

unsigned int SliderGroup::ValueToPosition(float value)
{
    const value_range<float> range = GetRange();
    if (!slider)
        return ToPosition(std::trunc(range.min));
    const unsigned int n = PositionCount();
    if (bottomValue.valid && value == bottomValue.value)
        return inverted ? n : 0u;
    if (topValue.valid && value == topValue.value)
        return inverted ? 0u : n;
    if (customPositionMap) {
        const float f = range.max == range.min ? 0.0f : (value - range.min) / (range.max - range.min);
        return ToPosition(RoundHalfAwayDouble(static_cast<double>(n) * customPositionMap(f)));
    }
    // Capped at n so that the unsigned n - p below cannot wrap.
    const unsigned int p =
        std::min(ScaleValueToPosition(GetScaleType(), value, GetInverseRatioPercent(), value_range<std::uint32_t>{0u, n}, range), n);
    return inverted ? n - p : p;
}

// Skips a write that would change nothing, so valueEdited reports edits only. A NaN on either side
// counts as a change.
void SliderGroup::ApplyValue(float value)
{
    Controller::FloatParam* param = GetController();
    const float current = param->GetValue();
    if (current == value && !std::isnan(current) && !std::isnan(value))
        return;
    param->SetValue(value);
    valueEdited.Emit();
}

void SliderGroup::SyncSliderPosition()
{
    if (!slider)
        return;
    const unsigned int p = ValueToPosition(GetController()->GetValue());
    const unsigned int at = slider->GetPosition();
    // Several positions can stand for the same rounded value. With quantiseInput the thumb may
    // stay on any of them; otherwise it moves to the exact position p.
    if (PositionToValue(at) == PositionToValue(p) && (quantiseInput || at == p))
        return;
    // Without the block, the new position would come back through OnSliderPositionChanged and
    // overwrite the value: on a linear 0 to 1 slider with 100 steps, 0.333 would become 0.33.
    ConnectionBlock block(&sliderPositionConnection, true);
    slider->SetPosition(p);
}

void SliderGroup::UpdateMarker()
{
    if (!slider)
        return;
    if (markerValue.valid)
        slider->SetMarkerPosition(ValueToPosition(markerValue.value));
    else
        slider->SetMarkerPosition({});
}

void SliderGroup::OnParamValueChanged(float)
{
    if (!slider)
        return;
    SyncSliderPosition();
    UpdateMarker();
    UpdateReadout();
}

// Readout.

int SliderGroup::ComputeDisplayDecimals(float value)
{
    // In automatic mode, small values get more decimals. For a range of 0 to 1000 the loop stops
    // at k = 8 and p is 100, so with d = 0 the value 500 shows no decimals, 50 shows one, 5 two
    // and 0.5 three, before the limits below.
    const int d = readoutDecimals;
    int result;
    if (!autoReadoutDecimals || IsRatioScale()) {
        result = IsRatioScale() ? std::max(d, 0) : d;
    } else {
        const value_range<float> range = GetRange();
        const double m = std::fabs(std::fabs(range.min) < std::fabs(range.max) ? range.max : range.min);
        // Whole powers of ten, so that a range end of 1000 finds 1000 and not the next one up.
        int k = 0;
        while (k < 60 && std::pow(10.0, k - 5) < m)
            ++k;
        const double p = std::pow(10.0, k - 5) / 10.0;
        const double current = std::fabs(GetController()->GetValue());
        // The small factor lets a value just under a power of ten, such as 9.99995, count as
        // having reached it.
        const double a = current * 1.00001;
        if (p * 0.001 > a)
            result = d + 4;
        else if (p * 0.01 > a)
            result = d + 3;
        else if (p * 0.1 > a)
            result = d + 2;
        else if (p > a)
            result = d + 1;
        else
            result = d;
        result = std::min(result, maxAutoDecimals);
        if (current < 0.00001)
            result = 0;
    }
    if (maxTotalDigits.valid || decimalsCutoffDigits.valid) {
        // The length includes a minus sign, so -12.3 counts as 3. The subtraction below can go
        // negative, which is why callers raise the result to at least 0.
        const int n = static_cast<int>(String::NumberInt64(ToInteger(RoundHalfAwayDouble(value))).StdString().size());
        if (maxTotalDigits.valid)
            result = std::min(result, maxTotalDigits.value - n);
        if (decimalsCutoffDigits.valid && n > decimalsCutoffDigits.value)
            result = 0;
    }
    return result;
}

void SliderGroup::UpdateEditText(float value)
{
    if (!slider)
        return;
    int e = 0;
    std::frexp(value, &e);
    // Fits the decimals to the value's binary exponent, as 0.3 is about log10 of 2. For 1.5, e is
    // 1, so c is 5.7 rounded to 6 and the text is 1.500000; with k = 2 the loop below trims it to
    // 1.50, while 1.2345 keeps all its digits.
    const int c = std::clamp(static_cast<int>(RoundHalfAwayDouble((e - 20) * -0.3)), 0, 7);
    std::string text = String::NumberDouble(value, c).StdString();
    const int k = inlineEditPrecision.valid ? static_cast<int>(std::min(inlineEditPrecision.value, 99u))
                                            : std::max(ComputeDisplayDecimals(value), 0);
    int removed = 0;
    while (removed < c - k && !text.empty() && text.back() == '0') {
        text.pop_back();
        ++removed;
    }
    // When every decimal went, the point is left at the end and goes too. With c = 0 there is no
    // point, and this would cut a digit.
    if (c > 0 && removed == c && !text.empty())
        text.pop_back();
    slider->SetReadoutEditText(String(text));
}

void SliderGroup::UpdateReadout()
{
    if (!slider)
        return;
    float v = GetController()->GetValue();
    // Done first, so that the early returns for bottomText and topText still leave a number to
    // edit.
    UpdateEditText(v);
    if (readoutEnumController) {
        const String text = readoutEnumController->GetValueName(ToPosition(RoundHalfAwayDouble(v)));
        slider->SetReadoutText(text);
        slider->SetReadoutEditText(text);
        return;
    }
    if (bottomValue.valid && v == bottomValue.value && !bottomText.IsEmpty()) {
        slider->SetReadoutText(bottomText);
        return;
    }
    if (topValue.valid && v == topValue.value && !topText.IsEmpty()) {
        slider->SetReadoutText(topText);
        return;
    }
    if (readoutDecimals > 25)
        return;
    String text;
    if (!IsRatioScale()) {
        const int c = ComputeDisplayDecimals(v);
        if (readoutScale != 1.0f)
            v *= readoutScale;
        text = String::NumberDouble(v, std::max(c, 0));
    } else if (v >= 1.0f) {
        text = String::NumberDouble(v, std::max(readoutDecimals, 0));
    } else {
        text = String("(") + String::NumberDouble(1.0 / v, std::max(readoutDecimals, 0)) + String(")");
    }
    if (text == "-0.0")
        text = String("0.0");
    if (showPlusSign && v > 0.0f)
        text = String("+") + text;
    slider->SetReadoutText(text);
}

void SliderGroup::SetValueFromText(const String& input)
{
    String s = input.Trimmed().ToLower();
    if (readoutEnumController) {
        const value_range<unsigned int> r = readoutEnumController->GetValueRange();
        // The counter is wider than unsigned int, so the loop also ends when r.max is the largest
        // unsigned int.
        for (unsigned long long i = r.min; i <= r.max; ++i)
            if (readoutEnumController->GetValueName(static_cast<unsigned int>(i)).ToLower() == s) {
                ApplyValue(static_cast<float>(i));
                RecordUndoPoint();
                break;
            }
        return;
    }
    const float current = GetController()->GetValue();
    auto endValue = [&](const checked_value<float>& value, const String& text) {
        if (!value.valid || text.IsEmpty() || !(text.Trimmed().ToLower() == s))
            return false;
        valueAtGestureStart = current;
        ApplyValue(value.value);
        RecordUndoPoint();
        return true;
    };
    if (endValue(bottomValue, bottomText) || endValue(topValue, topText))
        return;
    bool reciprocal = false;
    const std::string& raw = s.StdString();
    // Reads back the form that UpdateReadout writes for ratios below 1: (2.0) becomes 0.5.
    if (IsRatioScale() && raw.size() >= 3 && raw.front() == '(' && raw.back() == ')') {
        s = String(raw.substr(1, raw.size() - 2));
        reciprocal = true;
    }
    if (s.IsEmpty())
        return;
    const checked_value<double> parsed = s.ToDouble();
    // Typed text is outside input: what does not read as a finite number changes nothing.
    if (!parsed.valid || !std::isfinite(parsed.value))
        return;
    double n = parsed.value;
    if (readoutScale != 1.0f)
        n /= readoutScale;
    if (IsRatioScale()) {
        if (n < 0.0) {
            n = -n;
            if (n != 0.0)
                n = 1.0 / n;
        }
        if (reciprocal && n != 0.0)
            n = 1.0 / n;
    }
    const value_range<float> range = GetRange();
    // In a range such as -60 to 0 a positive number cannot occur, so a typed 6 is taken as -6.
    if (n > 0.0 && !reciprocal && range.max == 0.0f && range.min < 0.0f)
        n = -n;
    if (!std::isfinite(n))
        return;
    valueAtGestureStart = current;
    float value = static_cast<float>(std::clamp(n, -static_cast<double>(std::numeric_limits<float>::max()),
                                                static_cast<double>(std::numeric_limits<float>::max())));
    // Rounding comes before the clamp because it can leave the range: with a quantum of 4 and a
    // maximum of 11, 11 rounds to 12 and is brought back to 11.
    if (quantiseInput)
        value = Quantize(value);
    value = std::clamp(value, range.min, std::max(range.min, range.max));
    ApplyValue(value);
    RecordUndoPoint();
}

// An empty prefix turns the description off. A visible readout supplies the value text, so the
// description matches the display. Units are joined without a space and have to bring their own.
void SliderGroup::RecordUndoPoint()
{
    const String prefix = GetUndoPrefix();
    if (prefix.IsEmpty())
        return;
    String valueText = String::NumberDouble(GetController()->GetValue(), std::max(readoutDecimals, 0));
    if (slider && slider->IsReadoutVisible())
        valueText = slider->GetReadoutText();
    UndoDescriptionSignal().Emit(String("%1: %2%3").Arg(prefix).Arg(valueText).Arg(GetUndoUnits()));
}

} // namespace UI
