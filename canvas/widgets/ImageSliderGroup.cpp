#include "canvas/widgets/ImageSliderGroup.h"

#include "canvas/widgets/ImageSlider.h"
#include "canvas/widgets/Text.h"

namespace UI {

namespace {
const char* const kLabelText = "Label Text";
const char* const kUnitLabelText = "Unit Label Text";
constexpr Window::DynamicLayout kCaptionLayout = 4;
} // namespace

ImageSliderGroup::ImageSliderGroup(Frame* frame, Window* parent, String name)
    : SliderGroup(frame, parent, name, String(), Horizontal, static_cast<Controller::FloatParam*>(nullptr))
{
    StoreCaption(label, new Text(frame, parent, name + String(" Label"), String()));
    label->SetToolTipSource(this);
    label->SetDynamicLayout(kCaptionLayout);
    StoreCaption(secondLabel, nullptr);
    StoreCaption(unitLabel, new Text(frame, parent, name + String(" Unit Label"), String()));

    const Trackable& self = *this;
    AddProperty(kLabelText, "String", String());
    GetPropertyChangedSignal(kLabelText).Connect(self, [this] { ApplyCaption(label, kLabelText); });
    AddProperty(kUnitLabelText, "String", String());
    GetPropertyChangedSignal(kUnitLabelText).Connect(self, [this] { ApplyCaption(unitLabel, kUnitLabelText); });

    // Captions start disabled; this one takes presses to focus the slider.
    if (!label->IsEnabled())
        label->SetEnabled(true);
    label->LeftButtonDown.Connect(self, [this] { FocusSlider(); });

    slider = new ImageSlider(frame, this, String("%1 Slider").Arg(name));
    SliderGroup::ConnectSlider();
    ApplyCaption(label, kLabelText);
    ApplyCaption(unitLabel, kUnitLabelText);
    initDerivedParamView();
}

ImageSliderGroup::~ImageSliderGroup() = default;

void ImageSliderGroup::ApplyCaption(Text* text, const char* property)
{
    if (!text)
        return;
    text->SetText(PropertyHolder::GetValue<String>(property).ValueOr(String()));
    OnResized();
}

ImageSliderGroup::String ImageSliderGroup::GetLabelText() { return label ? label->GetText() : String(); }

Window* ImageSliderGroup::GetControlWindow() { return slider; }

void ImageSliderGroup::OnResized()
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
        if (secondLabel) {
            place(secondLabel, r.left + w / 2 + lo.x - secondLabel->Width() / 2, secondLabel->GetRect().top);
            if (label)
                place(secondLabel, secondLabel->GetRect().left, label->GetRect().bottom);
        }
        if (unitLabel) {
            place(unitLabel, r.left + w / 2 - unitLabel->Width() / 2 + uo.x, unitLabel->GetRect().top);
            place(unitLabel, unitLabel->GetRect().left, r.bottom + 1 + uo.y);
        }
    } else {
        if (label) {
            place(label, r.left + w / 2 + lo.x, label->GetRect().top);
            place(label, label->GetRect().left, r.top + h / 2 - label->Height() / 2 + lo.y);
        }
        if (secondLabel && label) {
            place(secondLabel, label->GetRect().left + label->Width() / 2 - secondLabel->Width() / 2,
                  secondLabel->GetRect().top);
            const int centre = r.top + h / 2 + secondLabel->Height() / 2 + lo.y;
            place(secondLabel, secondLabel->GetRect().left, centre - secondLabel->Height() / 2);
        }
        if (unitLabel) {
            place(unitLabel, r.left + w / 2 + uo.x, unitLabel->GetRect().top);
            place(unitLabel, unitLabel->GetRect().left, r.top + h / 2 + uo.y - unitLabel->Height() / 2);
        }
    }
    SyncSliderPosition();
    UpdateMarker();
}

} // namespace UI
