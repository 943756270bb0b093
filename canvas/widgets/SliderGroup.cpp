/*
 * Sets up the control around one slider and its captions, and applies its settings, window events
 * and layout to them. init publishes the settings as named properties, with change handlers that
 * update fields, the slider or the captions; some setters just write a property and leave the work
 * to its handler, while others write a field directly. The caption and slider slots start null and
 * are filled by a subclass, so the methods here test them before use. Captions are siblings of the
 * group, placed in its parent's coordinates, so visibility, enabling, colour and alpha have to be
 * passed on to them by hand. The slider is a child and sits at the group's origin.
 */
#include "canvas/widgets/SliderGroup.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/detail/SliderGroupDetail.h"
#include "controller/Clipboard.h"
#include "controller/EnumParam.h"
#include "controller/Properties/PropertySerializer.h"

#include <algorithm>
#include <cmath>

// Construction, the window operations and the settings; the mapping and the readout are in
// SliderGroupReadout.cpp, the input and the clipboard in SliderGroupInput.cpp.
namespace UI {

using SliderGroupDetail::kFixedKeyDelta;

namespace {

// These strings are the lookup keys for the properties, used by both the setters and the handlers.
// kOrientation and kScaleType also serve as the type names of their own properties.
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
const char* const kSnapToInteger = "Snap To Integer";
const char* const kReadoutEnum = "Readout Enum Controller";
const char* const kLabelColor = "Label Color";
const char* const kUnitLabelColor = "Unit Label Color";
const char* const kAutoDecimals = "Auto-adjust Readout Decimals";
const char* const kNumDecimals = "Num Readout Decimals";
const char* const kReadoutScale = "Readout Scale Amount";

// Dims the captions of a disabled group. The slider side uses its own, separate level in
// OnEnabledChanged.
constexpr std::uint8_t kDisabledLabelAlpha = 90;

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
    // The fields run left, right, top, bottom with inclusive edges, so adding 49 gives 50 by 50
    // pixels. SetOrientation later reads this stored size back.
    SetLayoutRect({rect.left, rect.left + 49, rect.top, rect.top + 49});
    if (Canvas* canvas = GetFrame() ? GetFrame()->GetCanvas() : nullptr)
        RegisterSliderPropertyTypes(canvas->GetPropertySerializer());

    const Trackable& self = *this;
    auto add = [&](const char* name, const char* type, auto value, auto handler) {
        // The property gets its starting value before its handler is connected, so adding it does
        // not run the handler. The matching fields therefore start from their member initialisers,
        // and a changed default must be changed in both places.
        AddProperty(name, type, value);
        GetPropertyChangedSignal(name).Connect(self, handler);
    };
    // The handlers copy this lambda because they outlive init; it holds nothing but the group
    // pointer. An unset property reads as 0.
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
    // The base OnResized moves just the unit label, so the label itself follows a new offset
    // through a subclass override.
    add(kLabelX, "Int", 0, [this, intValue] {
        labelOffset.x = intValue(kLabelX);
        OnResized();
    });
    add(kLabelY, "Int", 0, [this, intValue] {
        labelOffset.y = intValue(kLabelY);
        OnResized();
    });
    // The readout offsets are held by the slider, not the group. A change made while there is no
    // slider stays in the property and is not passed on here.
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
    // SetOrientation applies the value to the slider and does not write the property back, so this
    // handler cannot trigger itself.
    add(kOrientation, kOrientation, orientation, [this] {
        SetOrientation(PropertyHolder::GetValue<Orientation>(kOrientation).ValueOr(Horizontal));
    });
    // The subclass hook runs first, so whatever it adjusts for the new scale is in place when the
    // handle and the marker are positioned again.
    add(kScaleType, kScaleType, SliderScaleType::Linear, [this] {
        OnScaleTypeChanged();
        SyncSliderPosition();
        UpdateMarker();
    });
    add(kInverseRatio, "Float", 50.0f, [this] {
        SyncSliderPosition();
        UpdateMarker();
    });
    // Keeps the checked value as it is, so an unset property leaves the precision unset instead of
    // turning it into 0.
    add(kInlinePrecision, "UInt", 0u,
        [this] { inlineEditPrecision = PropertyHolder::GetValue<unsigned int>(kInlinePrecision); });
    // Has no handler: a change here moves nothing by itself.
    AddProperty(kFixedKeyDelta, "Checked Float", checked_value<float>());
    // An unset value keeps the previous setting, unlike the handlers that fall back to a default.
    add(kSnapToInteger, "Bool", false, [this] {
        const checked_value<bool> v = PropertyHolder::GetValue<bool>(kSnapToInteger);
        if (v.valid)
            snapToInteger = v.value;
    });
    // The controller is bound again before the readout is rebuilt, so the new text already comes
    // from the new binding.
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

// The captions are deleted here because StoreCaption took them out of their parent's ownership.
// The slider is the group's child and is not deleted here.
SliderGroup::~SliderGroup()
{
    customValueMap = nullptr;
    customPositionMap = nullptr;
    // Cut early, so the enumeration parameter cannot call UpdateReadout on a group that is being
    // torn down.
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
    // Storing the window that is already in the slot must not delete it. A null window empties the
    // slot.
    if (slot != window)
        delete slot;
    slot = window;
    // The group's destructor deletes the caption, so letting the parent delete it too would free
    // it twice.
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
    // The origin is 0, 0 because the slider is a child of the group. It gets its size before the
    // readout is laid out, since the readout is placed around the slider.
    slider->SetGeometry(0, 0, Width(), Height());
    if (IsVertical(slider->GetOrientation()))
        slider->LayoutReadoutVertical();
    else
        slider->LayoutReadoutHorizontal();
    return true;
}

// Works in the parent's coordinates, like the captions. With the group's left at 100 and a width
// of 40 the middle is 120; a label 30 wide with an x offset of 3 then lands at 120 - 15 + 3 = 108.
void SliderGroup::LayoutVerticalCaptions(int secondRaise)
{
    const Rect& r = GetRect();
    const int middle = r.left + r.Width() / 2;
    if (label)
        PlaceCaption(label, middle - label->Width() / 2 + labelOffset.x, r.top + labelOffset.y);
    // Needs the label's new rectangle, so it must come after the label is placed; without a label
    // the second one stays where it is. A raise of 0 still overlaps the label's last row, because
    // bottom is inclusive.
    if (secondLabel && label)
        PlaceCaption(secondLabel, middle + labelOffset.x - secondLabel->Width() / 2,
                     label->GetRect().bottom - secondRaise);
    if (unitLabel)
        PlaceCaption(unitLabel, middle - unitLabel->Width() / 2 + unitLabelOffset.x, r.bottom + 1 + unitLabelOffset.y);
}

// An unset font property falls back to the normal default font, and an empty slot is skipped.
void SliderGroup::ApplyLabelFont(Text* text, const char* property)
{
    if (!text)
        return;
    const checked_value<DefaultFont> font = PropertyHolder::GetValue<DefaultFont>(property);
    text->SetFont(checked_value<unsigned int>(static_cast<unsigned int>(font.ValueOr(DEFAULTFONT_NORMAL))));
}

void SliderGroup::BindReadoutEnumController()
{
    // The old binding is dropped before anything can return, so an empty path or a missing frame
    // leaves the group with no controller rather than the previous one.
    readoutEnumDestroyed.Disconnect();
    readoutEnumController = nullptr;
    const String path = PropertyHolder::GetValue<String>(kReadoutEnum).ValueOr(String());
    if (path.IsEmpty() || !GetFrame())
        return;
    readoutEnumController = Controller::GetParam<Controller::EnumParam>(*GetFrame(), path);
    if (readoutEnumController)
        readoutEnumDestroyed = readoutEnumController->DestroyedSignal().Connect(*this, [this] {
            // The pointer is cleared first, so that UpdateReadout does not reach the parameter
            // that is going away.
            readoutEnumController = nullptr;
            UpdateReadout();
        });
}

// Window operations.

Window* SliderGroup::GetFocusDelegate() { return slider; }

Window* SliderGroup::GetControlWindow() { return slider; }

// The captions are not in the group's subtree, so hiding the group would leave them on screen
// without this.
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
        // With no slider to ask, this uses the same level as the base slider's GetDisabledAlpha.
        SetSubtreeAlpha(enabled ? 255 : 120);
        return;
    }
    // Must come before the alpha is read below, because the slider may dim itself in response.
    slider->SetEnabled(enabled);
    // Dimmed once: a slider that lowers its own alpha while disabled would vanish under a dimmed
    // group (the two factors multiply below the visible range).
    const bool sliderDims = slider->GetSubtreeAlpha() < 255;
    // A disabled slider still at 255 leaves the dimming to the group, at 120 by default. One that
    // has gone to 120 itself keeps the group at 255; dimming both would give about 120 * 120 / 255
    // = 56.
    SetSubtreeAlpha(enabled || sliderDims ? 255 : slider->GetDisabledAlpha());
}

// Puts the unit label just outside the bottom right corner, first sideways at its old height and
// then down. With right 149, bottom 49 and offsets 2 and -10 it ends at x 152, y 40.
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

// The unit label is left out; its colour comes from its own property or from SetReadoutColor.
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

// SetLabelColor also stores labelColor, so a colour already applied that way is not applied again.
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
    // The slider turns first, so that SyncSizeToSlider picks up the fixed dimensions of the new
    // orientation. After that the group takes its stored layout size at its current top left
    // corner.
    slider->SetOrientation(orientation);
    SyncSizeToSlider();
    const Rect& stored = GetLayoutRect();
    SetGeometry(GetRect().left, GetRect().top, stored.Width(), stored.Height());
    OnResized();
}

// Reads the slider rather than the property, and reports Horizontal while there is no slider.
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

// init does not add this property or the units one, so both read as empty until something else
// supplies them.
SliderGroup::String SliderGroup::GetUndoPrefix() const
{
    return PropertyHolder::GetValue<String>("UndoPrefix").ValueOr(String());
}

SliderGroup::String SliderGroup::GetUndoUnits() const
{
    return PropertyHolder::GetValue<String>("UndoUnits").ValueOr(String());
}

// If either offset differs, both properties are written, and their handlers update labelOffset and
// the layout.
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

// Compares with the slider's live offset, not with the property, and does nothing without a
// slider.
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

// Also resets the vertical offset to 0, so the early return needs y to be 0 already: with y at 4,
// passing the current x still writes both.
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

// Colours the unit label along with the readout. The group keeps no copy and leaves the unit
// label's colour property unchanged.
void SliderGroup::SetReadoutColor(std::uint32_t colour)
{
    if (slider)
        slider->SetReadoutColor(colour);
    if (unitLabel)
        unitLabel->SetColor(colour);
}

// Writes the field without touching the property, so a later change of the property replaces this
// value.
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

// Any nonzero mode counts as 1: passing 2 turns the bias on and GetReadoutAlignMode then returns
// 1. The layout runs again even if the mode is unchanged.
void SliderGroup::SetReadoutAlignMode(int mode)
{
    if (slider && (mode != 0) != slider->GetVerticalReadoutBias())
        slider->SetVerticalReadoutBias(mode != 0);
    OnResized();
}

// Moves the handle to match the new direction; the parameter is not written here.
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

// Both maps are replaced before the handle is placed again, so it is not positioned with one old
// and one new map.
void SliderGroup::SetCustomMapping(std::function<float(float)> valueMap, std::function<float(float)> positionMap)
{
    customValueMap = std::move(valueMap);
    customPositionMap = std::move(positionMap);
    SyncSliderPosition();
}

// Copies the control's fixed dimensions. A slider with a fixed height of 20 in a group 50 high
// makes the group 20 high and marks its height fixed. A dimension the control does not fix has its
// flag cleared, so nothing lingers from an earlier orientation.
void SliderGroup::SyncSizeToSlider()
{
    Window* control = GetControlWindow();
    if (!control)
        return;
    if (control->IsFixedHeight()) {
        // The flag is off while the group takes the new height and goes back on afterwards; the
        // width below follows the same order.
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

// The group stores no visibility of its own, so a call made before the slider exists has no later
// effect.
void SliderGroup::SetReadoutVisible(bool visible)
{
    if (slider)
        slider->SetReadoutVisible(visible);
}

} // namespace UI
