#include "canvas/widgets/SimpleSliderGroup.h"

#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Text.h"
#include "controller/FloatParam.h"

namespace UI {

namespace {
const char* const kLabel = "Label";
constexpr Window::DynamicLayout kCaptionLayout = 4;
constexpr std::uint32_t kCaptionBlack = 0xFF000000u;
} // namespace

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText,
                                     Orientation orientation, Controller::FloatParam* controller)
    : SliderGroup(frame, parent, std::move(name), String(), orientation, controller)
{
    init(labelText, orientation, false);
}

SimpleSliderGroup::SimpleSliderGroup(Frame* frame, Window* parent, String name, String labelText,
                                     Orientation orientation, const String& keyPath, bool withoutSlider)
    : SliderGroup(frame, parent, std::move(name), String(), orientation, keyPath)
{
    init(labelText, orientation, withoutSlider);
}

SimpleSliderGroup::~SimpleSliderGroup() = default;

void SimpleSliderGroup::init(const String& labelText, Orientation orientation, bool withoutSlider)
{
    Frame* frame = GetFrame();
    Window* parent = GetParent();
    const String name = GetName();
    labelsFollowColor = false;
    StoreCaption(label, new Text(frame, parent, name + String(" Label"), String()));
    label->SetToolTipSource(this);
    label->SetDynamicLayout(kCaptionLayout);
    StoreCaption(secondLabel, nullptr);

    const Trackable& self = *this;
    AddProperty(kLabel, "String", labelText);
    GetPropertyChangedSignal(kLabel).Connect(self, [this] { applyLabelText(); });
    StoreCaption(unitLabel, new Text(frame, parent, name + String(" Unit Label"), String()));
    SetDynamicLayout(0);
    label->SetEnabled(true);
    label->LeftButtonDown.Connect(self, [this] {
        FocusSlider();
        labelClicked.Emit();
    });

    if (!withoutSlider) {
        slider = new Slider(frame, this, name + String(" Slider"), orientation);
        slider->SetDynamicLayout(0);
        ConnectSlider();
        const bool vertical = IsVertical(orientation);
        SetGeometry(GetRect().left, GetRect().top, vertical ? 41 : 100, vertical ? 100 : 21);
        UpdateReadout();
        SyncSliderPosition();
        Slider* s = slider;
        s->GetReadout()->LeftButtonDown.Connect(*s, [s] { s->BeginReadoutEdit(); });
        s->GetReadout()->SetEnabled(true);
    }
    applyLabelText();
    if (!IsVertical(orientation))
        SetValue<int>(String("Label Y Offset"), label->GetRect().top - label->GetRect().bottom - 3);
    OnPaletteChanged();
    initDerivedParamView();
}

void SimpleSliderGroup::applyLabelText()
{
    const String text = GetLabelText();
    const std::string& raw = text.StdString();
    const std::size_t at = raw.find('\n');
    if (at != std::string::npos) {
        label->SetText(String(raw.substr(0, at)));
        const String rest(raw.substr(at + 1));
        if (secondLabel) {
            secondLabel->SetText(rest);
        } else {
            StoreCaption(secondLabel, new Text(GetFrame(), GetParent(), GetName() + String(" Second Label"), rest));
            secondLabel->SetToolTipSource(this);
            secondLabel->SetDynamicLayout(kCaptionLayout);
        }
    } else {
        label->SetText(text);
        StoreCaption(secondLabel, nullptr);
    }
    OnResized();
}

SimpleSliderGroup::String SimpleSliderGroup::GetLabelText()
{
    return PropertyHolder::GetValue<String>(kLabel).ValueOr(String());
}

void SimpleSliderGroup::SetLabel(const String& text) { SetValue<String>(String(kLabel), text); }

int SimpleSliderGroup::GetLabelWidth() const { return label ? label->Width() : 0; }

void SimpleSliderGroup::SetFixedReadoutText(const String& text)
{
    if (text == fixedReadoutText)
        return;
    fixedReadoutText = text;
    UpdateReadout();
}

void SimpleSliderGroup::OnResized()
{
    if (!FitSliderToGroup())
        return;
    if (IsVertical(slider->GetOrientation())) {
        LayoutVerticalCaptions(2);
    } else {
        const Rect& r = GetRect();
        const Point lo = GetLabelOffset();
        const int row = r.top + r.Height() / 2;
        if (label) {
            // A second line lifts the first so that the two sit around the middle.
            const int lift = secondLabel ? label->Height() / 2 - 2 : 0;
            PlaceCaption(label, r.left + lo.x, row - label->Height() / 2 - lift + lo.y);
        }
        if (secondLabel && label)
            PlaceCaption(secondLabel, label->GetRect().left + label->Width() / 2 - secondLabel->Width() / 2, row + lo.y);
        if (unitLabel)
            PlaceCaption(unitLabel, r.right + 1 + GetUnitLabelOffset().x,
                         row - unitLabel->Height() / 2 + GetUnitLabelOffset().y);
    }
    SyncSliderPosition();
    UpdateMarker();
}

void SimpleSliderGroup::OnColorChanged()
{
    if (labelsFollowColor)
        SliderGroup::OnColorChanged();
    else if (slider)
        slider->SetColor(GetColor());
}

void SimpleSliderGroup::OnPaletteChanged()
{
    SetLabelColor(kCaptionBlack);
    if (unitLabel)
        unitLabel->SetColor(kCaptionBlack);
}

void SimpleSliderGroup::SetControllerValue(float value)
{
    SetValueFromText(String("%1").Arg(String::NumberDouble(static_cast<double>(value))));
}

void SimpleSliderGroup::UpdateReadout()
{
    if (!fixedReadoutText.IsEmpty() && slider) {
        slider->GetReadout()->SetText(fixedReadoutText);
        slider->LayoutReadout();
        return;
    }
    SliderGroup::UpdateReadout();
}

value_range<float> SimpleSliderGroup::GetRange()
{
    if (rangeOverride.max >= rangeOverride.min)
        return rangeOverride;
    return SliderGroup::GetRange();
}

void SimpleSliderGroup::onRebindController()
{
    if (GetController()->IsMinusInfinityAtMinimum())
        SetBottomValue(GetRange().min, String("-Inf"));
    else
        SetBottomValue({}, String());
}

} // namespace UI
