#include "canvas/widgets/SliderGroup.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeMenu.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "controller/Clipboard.h"
#include "controller/EnumParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <cmath>
#include <limits>

namespace UI {

namespace {

const char* const kLabelFont = "Label Font";
const char* const kUnitLabelFont = "Unit Label Font";
const char* const kLabelX = "Label X Offset";
const char* const kLabelY = "Label Y Offset";
const char* const kReadoutX = "Readout X Offset";
const char* const kReadoutY = "Readout Y Offset";
const char* const kUnitLabelX = "Unit Label X Offset";
const char* const kUnitLabelY = "Unit Label Y Offset";
const char* const kOrientation = "Orientation";
const char* const kScaleType = "Scale Type";
const char* const kInverseRatio = "Inverse Ratio Percent";
const char* const kInlinePrecision = "Inline Edit Decimal Precision";
const char* const kFixedKeyDelta = "Fixed Key Adjust Delta";
const char* const kSnapToInteger = "Snap To Integer";
const char* const kReadoutEnum = "Readout Enum Controller";
const char* const kLabelColor = "Label Color";
const char* const kUnitLabelColor = "Unit Label Color";
const char* const kAutoDecimals = "Auto-adjust Readout Decimals";
const char* const kNumDecimals = "Num Readout Decimals";
const char* const kReadoutScale = "Readout Scale Amount";

constexpr std::uint8_t kDisabledLabelAlpha = 90;
constexpr std::uint32_t kClipboardDataLimit = 10000;
constexpr std::uint32_t kClipboardTextLimit = 1000;

double RoundHalfAwayDouble(double v) { return v >= 0.0 ? std::trunc(v + 0.5) : std::trunc(v - 0.5); }

// Saturating, so that no out-of-range float reaches an integer conversion.
long long ToInteger(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 9.0e18)
        return 9000000000000000000LL;
    if (v <= -9.0e18)
        return -9000000000000000000LL;
    return static_cast<long long>(v);
}

unsigned int ToPosition(double v)
{
    const long long i = ToInteger(v);
    if (i <= 0)
        return 0;
    return i >= 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<unsigned int>(i);
}

} // namespace

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, const String& unused, Orientation orientation,
                         Controller::FloatParam* controller)
    : SliderGroupBase(frame, parent, std::move(name), controller)
{
    init(unused, orientation);
}

SliderGroup::SliderGroup(Frame* frame, Window* parent, String name, const String& unused, Orientation orientation,
                         const String& keyPath)
    : SliderGroupBase(frame, parent, std::move(name), keyPath)
{
    init(unused, orientation);
}

void SliderGroup::init(const String&, Orientation orientation)
{
    clipboardFormat = Util::RegisterClipboardFormat(String("Korvane_Audio_SliderValue"));
    const Rect rect = GetRect();
    SetLayoutRect({rect.left, rect.left + 49, rect.top, rect.top + 49});
    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr)
        RegisterSliderPropertyTypes(canvas->GetPropertySerializer());

    const Trackable& self = *this;
    auto add = [&](const char* name, const char* type, auto value, auto handler) {
        AddProperty(name, type, value);
        GetPropertyChangedSignal(name).Connect(self, handler);
    };
    auto intValue = [this](const char* name) { return PropertyHolder::GetValue<int>(name).ValueOr(0); };

    add(kLabelFont, "Font", DEFAULTFONT_NORMAL, [this] {
        ApplyLabelFont(label, kLabelFont);
        ApplyLabelFont(secondLabel, kLabelFont);
        Invalidate();
    });
    add(kUnitLabelFont, "Font", DEFAULTFONT_NORMAL, [this] {
        ApplyLabelFont(unitLabel, kUnitLabelFont);
        Invalidate();
    });
    add(kLabelX, "Int", 0, [this, intValue] {
        labelOffset.x = intValue(kLabelX);
        OnResized();
    });
    add(kLabelY, "Int", 0, [this, intValue] {
        labelOffset.y = intValue(kLabelY);
        OnResized();
    });
    add(kReadoutX, "Int", 0, [this, intValue] {
        if (slider)
            slider->SetReadoutOffsetX(intValue(kReadoutX));
    });
    add(kReadoutY, "Int", 0, [this, intValue] {
        if (slider)
            slider->SetReadoutOffsetY(intValue(kReadoutY));
    });
    add(kUnitLabelX, "Int", 0, [this, intValue] {
        unitLabelOffset.x = intValue(kUnitLabelX);
        OnResized();
    });
    add(kUnitLabelY, "Int", 0, [this, intValue] {
        unitLabelOffset.y = intValue(kUnitLabelY);
        OnResized();
    });
    add(kOrientation, kOrientation, orientation, [this] {
        SetOrientation(PropertyHolder::GetValue<Orientation>(kOrientation).ValueOr(Horizontal));
    });
    add(kScaleType, kScaleType, SliderScaleType::Linear, [this] {
        OnScaleTypeChanged();
        SyncSliderPosition();
        UpdateMarker();
    });
    add(kInverseRatio, "Float", 50.0f, [this] {
        SyncSliderPosition();
        UpdateMarker();
    });
    add(kInlinePrecision, "UInt", 0u,
        [this] { inlineEditPrecision = PropertyHolder::GetValue<unsigned int>(kInlinePrecision); });
    AddProperty(kFixedKeyDelta, "Checked Float", checked_value<float>());
    add(kSnapToInteger, "Bool", false, [this] {
        const checked_value<bool> v = PropertyHolder::GetValue<bool>(kSnapToInteger);
        if (v.valid)
            snapToInteger = v.value;
    });
    add(kReadoutEnum, "KeyPath", String(), [this] {
        BindReadoutEnumController();
        UpdateReadout();
    });
    add(kLabelColor, "Color", 0xFFFFFFFFu, [this] { OnLabelColorChanged(); });
    add(kUnitLabelColor, "Color", 0u, [this] {
        if (!unitLabel)
            return;
        unitLabel->SetColor(PropertyHolder::GetValue<unsigned int>(kUnitLabelColor).ValueOr(0u));
        Invalidate();
    });
    add(kAutoDecimals, "Bool", false, [this] {
        autoReadoutDecimals = PropertyHolder::GetValue<bool>(kAutoDecimals).ValueOr(false);
        Invalidate();
    });
    add(kNumDecimals, "UInt", 1u, [this] {
        readoutDecimals = static_cast<int>(PropertyHolder::GetValue<unsigned int>(kNumDecimals).ValueOr(0u));
        UpdateReadout();
        Invalidate();
    });
    add(kReadoutScale, "Float", 1.0f, [this] {
        readoutScale = PropertyHolder::GetValue<float>(kReadoutScale).ValueOr(0.0f);
        UpdateReadout();
    });

    initDerivedParamView();
}

SliderGroup::~SliderGroup()
{
    customValueMap = nullptr;
    customPositionMap = nullptr;
    readoutEnumDestroyed.Disconnect();
    delete unitLabel;
    unitLabel = nullptr;
    delete secondLabel;
    secondLabel = nullptr;
    delete label;
    label = nullptr;
}

void SliderGroup::StoreCaption(Text*& slot, Text* window)
{
    if (slot != window)
        delete slot;
    slot = window;
    if (window)
        window->SetDeleteWithParent(false);
}

void SliderGroup::PlaceCaption(Text* text, int x, int y)
{
    if (text)
        text->SetGeometry(x, y, text->Width(), text->Height());
}

bool SliderGroup::FitSliderToGroup()
{
    if (!slider)
        return false;
    slider->SetGeometry(0, 0, Width(), Height());
    if (IsVertical(slider->GetOrientation()))
        slider->LayoutReadoutVertical();
    else
        slider->LayoutReadoutHorizontal();
    return true;
}

void SliderGroup::LayoutVerticalCaptions(int secondRaise)
{
    const Rect& r = GetRect();
    const int middle = r.left + r.Width() / 2;
    if (label)
        PlaceCaption(label, middle - label->Width() / 2 + labelOffset.x, r.top + labelOffset.y);
    if (secondLabel && label)
        PlaceCaption(secondLabel, middle + labelOffset.x - secondLabel->Width() / 2,
                     label->GetRect().bottom - secondRaise);
    if (unitLabel)
        PlaceCaption(unitLabel, middle - unitLabel->Width() / 2 + unitLabelOffset.x, r.bottom + 1 + unitLabelOffset.y);
}

void SliderGroup::ApplyLabelFont(Text* text, const char* property)
{
    if (!text)
        return;
    const checked_value<DefaultFont> font = PropertyHolder::GetValue<DefaultFont>(property);
    text->SetFont(checked_value<unsigned int>(static_cast<unsigned int>(font.ValueOr(DEFAULTFONT_NORMAL))));
}

void SliderGroup::BindReadoutEnumController()
{
    readoutEnumDestroyed.Disconnect();
    readoutEnumController = nullptr;
    const String path = PropertyHolder::GetValue<String>(kReadoutEnum).ValueOr(String());
    if (path.IsEmpty() || !GetFrame())
        return;
    readoutEnumController = Controller::GetParam<Controller::EnumParam>(*GetFrame(), path);
    if (readoutEnumController)
        readoutEnumDestroyed = readoutEnumController->DestroyedSignal().Connect(*this, [this] {
            readoutEnumController = nullptr;
            UpdateReadout();
        });
}

// Window operations.

Window* SliderGroup::GetFocusDelegate() { return slider; }

Window* SliderGroup::GetControlWindow() { return slider; }

void SliderGroup::UpdateLabelVisibility()
{
    for (Text* text : {label, secondLabel, unitLabel})
        if (text)
            text->SetVisible(IsVisible());
}

void SliderGroup::OnShow()
{
    UpdateLabelVisibility();
    if (slider)
        slider->Show();
}

void SliderGroup::OnHide()
{
    UpdateLabelVisibility();
    if (slider)
        slider->Hide();
}

void SliderGroup::OnEnabledChanged(bool enabled)
{
    for (Text* text : {label, secondLabel, unitLabel})
        if (text) {
            text->SetEnabled(enabled);
            text->SetSubtreeAlpha(enabled ? 255 : kDisabledLabelAlpha);
        }
    if (!slider) {
        SetSubtreeAlpha(enabled ? 255 : 120);
        return;
    }
    slider->SetEnabled(enabled);
    // Dimmed once: a slider that lowers its own alpha while disabled would vanish under a dimmed
    // group (the two factors multiply below the visible range).
    const bool sliderDims = slider->GetSubtreeAlpha() < 255;
    SetSubtreeAlpha(enabled || sliderDims ? 255 : slider->GetDisabledAlpha());
}

void SliderGroup::OnResized()
{
    if (!unitLabel)
        return;
    const Rect& r = GetRect();
    const Rect& u = unitLabel->GetRect();
    const int x = r.right + 1 + unitLabelOffset.x;
    unitLabel->SetGeometry(x, u.top, unitLabel->Width(), unitLabel->Height());
    unitLabel->SetGeometry(x, r.bottom + 1 + unitLabelOffset.y, unitLabel->Width(), unitLabel->Height());
}

void SliderGroup::OnColorChanged()
{
    const std::uint32_t colour = GetColor();
    if (label)
        label->SetColor(colour);
    if (secondLabel)
        secondLabel->SetColor(colour);
    if (slider)
        slider->SetColor(colour);
}

void SliderGroup::OnAlphaChanged()
{
    const std::uint8_t alpha = GetOwnAlpha();
    if (label)
        label->SetAlpha(alpha);
    if (secondLabel)
        secondLabel->SetAlpha(alpha);
    if (slider)
        slider->SetAlpha(alpha);
}

void SliderGroup::OnLabelColorChanged()
{
    const std::uint32_t colour = PropertyHolder::GetValue<unsigned int>(kLabelColor).ValueOr(0u);
    if (colour == labelColor)
        return;
    SetLabelColor(colour);
    Invalidate();
}

// Settings.

void SliderGroup::SetOrientation(Orientation orientation)
{
    if (!slider)
        return;
    slider->SetOrientation(orientation);
    SyncSizeToSlider();
    const Rect& stored = GetLayoutRect();
    SetGeometry(GetRect().left, GetRect().top, stored.Width(), stored.Height());
    OnResized();
}

Orientation SliderGroup::GetOrientation() const { return slider ? slider->GetOrientation() : Horizontal; }

void SliderGroup::SetScaleType(SliderScaleType type) { SetValue<SliderScaleType>(String(kScaleType), type); }

SliderScaleType SliderGroup::GetScaleType() const
{
    return PropertyHolder::GetValue<SliderScaleType>(kScaleType).ValueOr(SliderScaleType::Linear);
}

bool SliderGroup::IsRatioScale() const
{
    const SliderScaleType type = GetScaleType();
    return type == SliderScaleType::RatioLinear || type == SliderScaleType::RatioLog;
}

void SliderGroup::SetInverseRatioPercent(float percent) { SetValue<float>(String(kInverseRatio), percent); }

float SliderGroup::GetInverseRatioPercent() const { return PropertyHolder::GetValue<float>(kInverseRatio).ValueOr(0.0f); }

SliderGroup::String SliderGroup::GetUndoPrefix() const
{
    return PropertyHolder::GetValue<String>("UndoPrefix").ValueOr(String());
}

SliderGroup::String SliderGroup::GetUndoUnits() const
{
    return PropertyHolder::GetValue<String>("UndoUnits").ValueOr(String());
}

void SliderGroup::SetLabelOffset(int x, int y)
{
    if (x == labelOffset.x && y == labelOffset.y)
        return;
    SetValue<int>(String(kLabelX), x);
    SetValue<int>(String(kLabelY), y);
}

void SliderGroup::SetLabelYOffset(int y)
{
    if (y != labelOffset.y)
        SetValue<int>(String(kLabelY), y);
}

void SliderGroup::SetReadoutXOffset(int x)
{
    if (slider && x != slider->GetReadoutOffsetX())
        SetValue<int>(String(kReadoutX), x);
}

void SliderGroup::SetReadoutYOffset(int y)
{
    if (slider && y != slider->GetReadoutOffsetY())
        SetValue<int>(String(kReadoutY), y);
}

void SliderGroup::SetUnitLabelXOffset(int x)
{
    if (unitLabelOffset.x == x && unitLabelOffset.y == 0)
        return;
    SetValue<int>(String(kUnitLabelX), x);
    SetValue<int>(String(kUnitLabelY), 0);
}

void SliderGroup::SetUnitLabelText(const String& text)
{
    if (!unitLabel)
        return;
    unitLabel->SetText(text);
    Invalidate();
}

void SliderGroup::SetLabelColor(std::uint32_t colour)
{
    labelColor = colour;
    if (label)
        label->SetColor(colour);
    if (secondLabel)
        secondLabel->SetColor(colour);
}

void SliderGroup::SetLabelFont(DefaultFont font) { SetValue<DefaultFont>(String(kLabelFont), font); }

void SliderGroup::SetUnitLabelFont(DefaultFont font) { SetValue<DefaultFont>(String(kUnitLabelFont), font); }

void SliderGroup::SetReadoutColor(std::uint32_t colour)
{
    if (slider)
        slider->SetReadoutColor(colour);
    if (unitLabel)
        unitLabel->SetColor(colour);
}

void SliderGroup::SetNumReadoutDecimals(int decimals)
{
    readoutDecimals = decimals;
    UpdateReadout();
}

void SliderGroup::ClearMaxAutoDecimals()
{
    if (maxAutoDecimals == 0)
        return;
    maxAutoDecimals = 0;
    UpdateReadout();
}

void SliderGroup::SetMaxTotalDigits(const checked_value<int>& digits)
{
    if (digits == maxTotalDigits)
        return;
    maxTotalDigits = digits;
    UpdateReadout();
}

void SliderGroup::SetDecimalsCutoffDigits(const checked_value<int>& digits)
{
    if (digits == decimalsCutoffDigits)
        return;
    decimalsCutoffDigits = digits;
    UpdateReadout();
}

int SliderGroup::GetReadoutAlignMode() const { return slider && slider->GetVerticalReadoutBias() ? 1 : 0; }

void SliderGroup::SetReadoutAlignMode(int mode)
{
    if (slider && (mode != 0) != slider->GetVerticalReadoutBias())
        slider->SetVerticalReadoutBias(mode != 0);
    OnResized();
}

void SliderGroup::SetInverted(bool invert)
{
    inverted = invert;
    SyncSliderPosition();
}

void SliderGroup::SetBottomValue(const checked_value<float>& value, const String& text)
{
    bottomValue = value;
    bottomText = text;
    UpdateReadout();
}

void SliderGroup::SetTopValue(const checked_value<float>& value, const String& text)
{
    topValue = value;
    topText = text;
}

void SliderGroup::SetMarkerValue(const checked_value<float>& value)
{
    if (value == markerValue)
        return;
    markerValue = value;
    UpdateMarker();
}

void SliderGroup::SetCustomMapping(std::function<float(float)> valueMap, std::function<float(float)> positionMap)
{
    customValueMap = std::move(valueMap);
    customPositionMap = std::move(positionMap);
    SyncSliderPosition();
}

void SliderGroup::SyncSizeToSlider()
{
    Window* control = GetControlWindow();
    if (!control)
        return;
    if (control->IsFixedHeight()) {
        SetFixedHeightFlag(false);
        if (Height() != control->Height())
            SetGeometry(GetRect().left, GetRect().top, Width(), control->Height());
        SetFixedHeightFlag(true);
    } else {
        SetFixedHeightFlag(false);
    }
    if (control->IsFixedWidth()) {
        SetFixedWidthFlag(false);
        if (Width() != control->Width())
            SetGeometry(GetRect().left, GetRect().top, control->Width(), Height());
        SetFixedWidthFlag(true);
    } else {
        SetFixedWidthFlag(false);
    }
}

void SliderGroup::SetReadoutVisible(bool visible)
{
    if (slider)
        slider->SetReadoutVisible(visible);
}

// Mapping.

value_range<float> SliderGroup::GetRange() { return GetController()->GetValueRange(); }

unsigned int SliderGroup::PositionCount() const { return slider ? slider->GetRange() : 0u; }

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
    if (!(range.max >= range.min))
        return range.min;
    float v;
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
    const unsigned int p =
        std::min(ScaleValueToPosition(GetScaleType(), value, GetInverseRatioPercent(), value_range<std::uint32_t>{0u, n}, range), n);
    return inverted ? n - p : p;
}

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
    if (PositionToValue(at) == PositionToValue(p) && (quantiseInput || at == p))
        return;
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
    const int c = std::clamp(static_cast<int>(RoundHalfAwayDouble((e - 20) * -0.3)), 0, 7);
    std::string text = String::NumberDouble(value, c).StdString();
    const int k = inlineEditPrecision.valid ? static_cast<int>(std::min(inlineEditPrecision.value, 99u))
                                            : std::max(ComputeDisplayDecimals(value), 0);
    int removed = 0;
    while (removed < c - k && !text.empty() && text.back() == '0') {
        text.pop_back();
        ++removed;
    }
    if (c > 0 && removed == c && !text.empty())
        text.pop_back();
    slider->SetReadoutEditText(String(text));
}

void SliderGroup::UpdateReadout()
{
    if (!slider)
        return;
    float v = GetController()->GetValue();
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
    if (n > 0.0 && !reciprocal && range.max == 0.0f && range.min < 0.0f)
        n = -n;
    if (!std::isfinite(n))
        return;
    valueAtGestureStart = current;
    float value = static_cast<float>(std::clamp(n, -static_cast<double>(std::numeric_limits<float>::max()),
                                                static_cast<double>(std::numeric_limits<float>::max())));
    if (quantiseInput)
        value = Quantize(value);
    value = std::clamp(value, range.min, std::max(range.min, range.max));
    ApplyValue(value);
    RecordUndoPoint();
}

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

namespace UI {

// Input.

void SliderGroup::ConnectSlider()
{
    if (!slider)
        return;
    const Trackable& self = *this;
    slider->FocusGained.Connect(self, [this] { focusGained.Emit(); });
    slider->FocusLost.Connect(self, [this] { focusLost.Emit(); });
    slider->Pressed.Connect(self, [this] { RememberValue(); });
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

void SliderGroup::NudgeFromPosition(unsigned int position, int steps)
{
    const unsigned int h = PositionCount() / 2;
    const double s = static_cast<double>(PositionToValue(h + 1)) - static_cast<double>(PositionToValue(h));
    if (!std::isfinite(s))
        return;
    const double l = std::fabs(s) < 1e-36 ? -1e35 : std::log10(std::fabs(s));
    // The local step's sign keeps a decreasing (inverted) mapping moving with the pointer.
    const double nudge = std::copysign(std::pow(10.0, std::floor(l) - 1.0), s) * steps;
    const double base = pressValue.valid && position == pressPosition ? pressValue.value : PositionToValue(position);
    const value_range<float> range = GetRange();
    const double v = base + nudge;
    if (!std::isfinite(v))
        return;
    ApplyValue(static_cast<float>(std::clamp(v, static_cast<double>(range.min),
                                             static_cast<double>(std::max(range.min, range.max)))));
}

void SliderGroup::CommitIfChanged()
{
    if (GetController()->GetValue() != valueAtGestureStart)
        RecordUndoPoint();
}

void SliderGroup::BeginGesture() { GrabController(); }

void SliderGroup::EndGesture() { ReleaseController(); }

void SliderGroup::AdjustByKey(bool increase, const checked_value<unsigned int>& decade, bool)
{
    if (!slider)
        return;
    const value_range<float> range = GetRange();
    const float top = std::max(range.min, range.max);
    const unsigned int n = PositionCount();
    const unsigned int at = slider->GetPosition();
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
                const double digit = e + stepDigitOffset.ValueOr(0.0f);
                g = stepSize.valid ? std::pow(10.0, digit - 1.0) * stepSize.value : std::pow(10.0, digit - shown);
            }
            v += sign * g;
        }
    } else {
        v = increase ? range.max : range.min;
    }
    if (std::isnan(v))
        return;
    // The gesture opens before the first write, so that the host sees the whole adjustment inside it.
    if (!keyAdjustActive) {
        keyAdjustActive = true;
        BeginGesture();
    }
    ApplyValue(std::clamp(static_cast<float>(std::clamp(v, -1e38, 1e38)), range.min, top));
}

void SliderGroup::EndKeyAdjust()
{
    if (!keyAdjustActive)
        return;
    keyAdjustActive = false;
    RecordUndoPoint();
    EndGesture();
}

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
    if (GetController()->GetValue() != current)
        RecordUndoPoint();
    return true;
}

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

bool SliderGroup::CanPaste() const
{
    if (Util::IsClipboardFormatAvailable(clipboardFormat))
        return true;
    void* owner = GetFrame() ? GetFrame()->GetHostWindowHandle() : nullptr;
    return ParseClipboardText(Util::GetClipboardText(owner, kClipboardTextLimit)).valid;
}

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
        Util::GetClipboardData(owner, clipboardFormat, bytes, kClipboardDataLimit);
        if (bytes.size() < 4)
            return;
        float v = 0.0f;
        std::memcpy(&v, bytes.data(), sizeof v);
        value = static_cast<double>(v);
    } else {
        value = ParseClipboardText(Util::GetClipboardText(owner, kClipboardTextLimit));
    }
    // Clipboard bytes come from other programs: what is not a finite number changes nothing, and
    // the rest stays inside the range.
    if (!value.valid || !std::isfinite(value.value))
        return;
    const value_range<float> range = GetRange();
    valueAtGestureStart = GetController()->GetValue();
    ApplyValue(static_cast<float>(std::clamp(value.value, static_cast<double>(range.min),
                                             static_cast<double>(std::max(range.min, range.max)))));
    RecordUndoPoint();
}

} // namespace UI
