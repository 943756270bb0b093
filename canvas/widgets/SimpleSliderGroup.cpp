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
    if (!slider)
        return;
    const Rect& r = GetRect();
    const int w = r.Width();
    const int h = r.Height();
    const Point lo = GetLabelOffset();
    const Point uo = GetUnitLabelOffset();
    slider->SetGeometry(0, 0, w, h);
    const bool vertical = IsVertical(slider->GetOrientation());
    if (vertical)
        slider->LayoutReadoutVertical();
    else
        slider->LayoutReadoutHorizontal();
    auto place = [](Text* text, int x, int y) { text->SetGeometry(x, y, text->Width(), text->Height()); };
    if (vertical) {
        if (label) {
            place(label, r.left + w / 2 - label->Width() / 2 + lo.x, label->GetRect().top);
            place(label, label->GetRect().left, r.top + lo.y);
        }
        if (secondLabel && label) {
            place(secondLabel, r.left + w / 2 + lo.x - secondLabel->Width() / 2, secondLabel->GetRect().top);
            place(secondLabel, secondLabel->GetRect().left, label->GetRect().bottom - 2);
        }
        if (unitLabel) {
            place(unitLabel, r.left + w / 2 - unitLabel->Width() / 2 + uo.x, unitLabel->GetRect().top);
            place(unitLabel, unitLabel->GetRect().left, r.bottom + 1 + uo.y);
        }
    } else {
        if (label) {
            const int lh = label->Height();
            const int d = secondLabel ? lh / 2 - 2 : 0;
            place(label, r.left + lo.x, label->GetRect().top);
            place(label, label->GetRect().left, r.top + h / 2 - lh / 2 - d + lo.y);
        }
        if (secondLabel && label) {
            place(secondLabel, label->GetRect().left + label->Width() / 2 - secondLabel->Width() / 2,
                  secondLabel->GetRect().top);
            const int centre = r.top + h / 2 + secondLabel->Height() / 2 + lo.y;
            place(secondLabel, secondLabel->GetRect().left, centre - secondLabel->Height() / 2);
        }
        if (unitLabel) {
            place(unitLabel, r.right + 1 + uo.x, unitLabel->GetRect().top);
            place(unitLabel, unitLabel->GetRect().left, r.top + h / 2 - unitLabel->Height() / 2 + uo.y);
        }
    }
    SyncSliderPosition();
    UpdateMarker();
}

void SimpleSliderGroup::OnColorChanged()
{
    const std::uint32_t colour = GetColor();
    if (labelsFollowColor) {
        if (label)
            label->SetColor(colour);
        if (secondLabel)
            secondLabel->SetColor(colour);
    }
    if (slider)
        slider->SetColor(colour);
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
