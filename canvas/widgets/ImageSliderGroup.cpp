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
    if (!FitSliderToGroup())
        return;
    if (IsVertical(slider->GetOrientation())) {
        LayoutVerticalCaptions(0);
    } else {
        const Rect& r = GetRect();
        const Point lo = GetLabelOffset();
        const int middle = r.left + r.Width() / 2;
        const int row = r.top + r.Height() / 2;
        if (label)
            PlaceCaption(label, middle + lo.x, row - label->Height() / 2 + lo.y);
        if (secondLabel && label)
            PlaceCaption(secondLabel, label->GetRect().left + label->Width() / 2 - secondLabel->Width() / 2, row + lo.y);
        if (unitLabel)
            PlaceCaption(unitLabel, middle + GetUnitLabelOffset().x,
                         row + GetUnitLabelOffset().y - unitLabel->Height() / 2);
    }
    SyncSliderPosition();
    UpdateMarker();
}

} // namespace UI
