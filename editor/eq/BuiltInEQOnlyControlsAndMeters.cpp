/*
 * Builds one set of dynamics views and lets it be pointed at different equalizer bands. The
 * constructor creates the views, nests them and adds them to the parent; canvas windows are first
 * created in the frame and then wrapped by hostWindow. Bind then selects the data, SetActive
 * switches the enabled look without touching that data, and SetUpCompExpLabelConnection keeps the
 * label in step with a parameter. Teardown and move assignment both go through release, which ends
 * the label connection and takes the views off their parent.
 */
#include "editor/eq/BuiltInEQOnlyControlsAndMeters.h"

#include "canvas/core/Frame.h"
#include "canvas/meters/SingleValueMeter.h"
#include "canvas/meters/SingleValueReadout.h"
#include "canvas/widgets/Text.h"
#include "controller/ContextBase.h"
#include "editor/eq/DefaultTypeface.h"
#include "editor/eqcontrol/BuiltInEqualizerViewController.h"
#include "glass/controls/Label.h"
#include "glass/controls/Slider.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/draw/Image.h"
#include "glass/style/FloatScale.h"

#include <utility>

namespace UI {

namespace HUDColors {
Glass::Color LabelGrey()
{
    return Glass::Color::FromRGB(0x74828C, 1.0f);
}
Glass::Color Light()
{
    return Glass::Color::FromRGB(0xEBEBEB, 1.0f);
}
Glass::Color DimLight()
{
    return Glass::Color::FromRGB(0xA5ACB2, 1.0f);
}
// Replaces both the label's LabelGrey and the readout's Light while the controls are inactive.
Glass::Color DisabledGrey()
{
    return Glass::Color::FromRGB(0x808080, 1.0f);
}
} // namespace HUDColors

namespace {

using XqCore::Private::String;
// Only a starting frame; the row's width and the slider's height and position are set through flex
// afterwards.
const Glass::View::Rect kGroupInitialFrame(0.0f, 0.0f, 100.0f, 100.0f);
// Same RGB value as HUDColors::DimLight but a separate constant, so changing one leaves the other
// as it is.
const Glass::Color kMeterTickGrey = Glass::Color::FromRGB(0xA5ACB2, 1.0f);
const Glass::Color kOrange = Glass::Color::FromRGB(0xFF601C, 1.0f);
const Glass::Color kMeterTrack = Glass::Color::FromRGB(0x434C54, 1.0f);
// Shared by the meters and the slider's height calculation, so the two stay matched when it
// changes.
constexpr float kMeterHeight = 61.0f;
constexpr unsigned int kReadoutFontIndex = 4;
constexpr const char* kThresholdToolTip =
    "Determines the signal level at which dynamic processing is triggered for the selected band";

// Meter windows are made for a frame and adopted by their view; the view then places them.
template <class T> std::shared_ptr<Vuzizi::View<T>> hostWindow(T* window)
{
    const Glass::View::Rect rect(0.0f, 0.0f, static_cast<float>(window->Width()),
                                 static_cast<float>(window->Height()));
    auto view = Glass::View::Make<Vuzizi::View<T>>(window, rect);
    const String& name = window->GetName();
    // Passing the size copies the whole name without depending on a terminating null.
    view->SetIdentifier(std::string(name.c_str(), name.size()));
    return view;
}

// The built-in equalizer's per-band meters; none for another equalizer.
struct BandMeters {
    Controller::BuiltInEqualizerViewController::MeterProvider* level = nullptr;
    Controller::BuiltInEqualizerViewController::MeterProvider* gain = nullptr;
    Controller::BuiltInEqualizerViewController::MeterProvider* peakHold = nullptr;
};

// The pointer form of dynamic_cast gives null for another kind of equalizer. The empty result then
// holds three null providers, which bindOnly turns into cleared meters.
BandMeters metersOf(Controller::EqualizerViewControllerBase& equalizer, int bandIndex)
{
    auto* builtIn = dynamic_cast<Controller::BuiltInEqualizerViewController*>(&equalizer);
    if (!builtIn)
        return {};
    return {builtIn->GetDynamicLevelMeter(bandIndex), builtIn->GetDynamicGainMeter(bandIndex),
            builtIn->GetDynamicGainPeakHoldMeter(bandIndex)};
}

using Provider = Controller::BuiltInEqualizerViewController::MeterProvider;

// The provider alone, or nothing.
void bindOnly(MeterUI<DSP::Meter::SingleValueResult>& meter, Provider* provider)
{
    // The else branch matters when rebinding: simply returning on null would leave the meter with
    // the provider of the previously bound band.
    if (provider)
        meter.BindOnly(provider, String());
    else
        meter.resetResultProviders({});
}

} // namespace

std::shared_ptr<Vuzizi::View<SingleValueMeter>>
MakeSingleValueMeterView(Context::ContextBase&, Frame& frame, const SingleValueMeterOptions& options)
{
    auto* window = new SingleValueMeter(&frame, options.name);
    // Checked before hosting, so that the window reports the requested frame by the time a view
    // wraps it.
    if (window->GetFrame() != &frame)
        window->SetParent(nullptr, &frame);
    std::shared_ptr<Vuzizi::View<SingleValueMeter>> view = hostWindow(window);
    SingleValueMeter& meter = view->GetHostedWindow();
    // The qualified call selects PropertyHolder's setter even if the meter class has a SetValue of
    // its own. Properties are looked up by these exact strings, and the template argument fixes
    // the value type, hence the unsigned literals below.
    meter.PropertyHolder::SetValue<bool>(String("Draw Center Line"), options.drawCenterLine);
    // With this conversion on, the ranges the constructor passes, -80 to 0 and 0 to 80, are in
    // decibels.
    meter.PropertyHolder::SetValue<bool>(String("Convert result to dB"), true);
    meter.PropertyHolder::SetValue<std::uint32_t>(String("Track Border Thickness"), 0u);
    meter.PropertyHolder::SetValue<bool>(String("Draw Track"), options.drawTrack);
    meter.PropertyHolder::SetValue<SliderScaleType>(String("Meter Scale"), options.meterScale);
    meter.PropertyHolder::SetValue<value_range<float>>(String("Range"), options.range);
    meter.PropertyHolder::SetValue<std::uint32_t>(String("Track Alpha Disabled"), 120u);
    meter.PropertyHolder::SetValue<std::uint32_t>(String("Track Color"), kMeterTrack.ToARGB());
    meter.PropertyHolder::SetValue<std::uint32_t>(String("Tick Color"), options.tickColor.ToARGB());
    // Without a start value the property is left as the window set it up.
    if (options.startValue)
        meter.PropertyHolder::SetValue<float>(String("Start Value"), *options.startValue);
    Glass::Flex& flex = view->GetFlex();
    // One given edge is enough to switch to absolute positioning, and an edge that is not given
    // stays unset. With neither, the view keeps its default flex placement, which the addition
    // meter relies on.
    if (options.left || options.top) {
        flex.SetFlexPosition(Glass::FlexPosition::Absolute);
        if (options.left)
            flex.SetPosition(Glass::FlexEdge::Left, *options.left);
        if (options.top)
            flex.SetPosition(Glass::FlexEdge::Top, *options.top);
    }
    flex.SetHeight(kMeterHeight);
    flex.SetWidth(4.0f);
    return view;
}

BuiltInEQOnlyControlsAndMeters::BuiltInEQOnlyControlsAndMeters(Context::ContextBase& context, Frame& frame,
                                                               const std::shared_ptr<Glass::View>& parent)
{
    m_slider = Glass::View::Make<Glass::Slider>(kGroupInitialFrame);

    m_label = Glass::View::Make<Glass::Primitive::Label>(kGroupInitialFrame);
    // Initial text only; SetUpCompExpLabelConnection replaces it with the parameter's state.
    m_label->SetText("Down");
    m_label->SetTextColor(HUDColors::LabelGrey());
    m_label->SetNeedsDisplay();
    m_label->SetFont(MakeDefaultTypeface(12.0f));
    m_labelRow = Glass::View::Make<Glass::LayoutContainer>(kGroupInitialFrame);
    m_labelRow->GetFlex().SetWidth(67.0f);
    // The row gets two children, the label here and the readout further down, and this setting
    // pushes them to opposite ends of its 67 units.
    m_labelRow->GetFlex().SetJustifyContent(Glass::JustifyContent::SpaceBetween);
    m_labelRow->GetFlex().SetPosition(Glass::FlexEdge::Bottom, 3.0f);
    m_labelRow->AddChild(m_label);
    parent->AddChild(m_labelRow);

    // The options are filled by position: name, tick colour, scale, range, start value, left, top,
    // centre line, track. Reordering the struct's fields could silently swap the floats. This
    // meter spans 91 to 95 horizontally and the next starts at 98, which leaves a gap of 3.
    m_gainMeter = MakeSingleValueMeterView(context, frame,
                                           {String("Gain Meter"),
                                            kMeterTickGrey,
                                            SliderScaleType::MirroredLog,
                                            {-80.0f, 0.0f},
                                            -80.0f,
                                            91.0f,
                                            11.0f,
                                            true,
                                            true});
    // Starts at 0 dB, meaning no reduction, whereas the level meter rests at the bottom of its
    // range, -80.
    m_reductionMeter = MakeSingleValueMeterView(context, frame,
                                                {String("Gain Reduction Meter"),
                                                 kOrange,
                                                 SliderScaleType::MirroredLog,
                                                 {-80.0f, 0.0f},
                                                 0.0f,
                                                 98.0f,
                                                 11.0f,
                                                 true,
                                                 true});
    // No position and no track, because this view becomes a child of the reduction meter, which
    // has both.
    m_additionMeter = MakeSingleValueMeterView(context, frame,
                                               {String("Gain Addition Meter"),
                                                kOrange,
                                                SliderScaleType::Log,
                                                {0.0f, 80.0f},
                                                std::nullopt,
                                                std::nullopt,
                                                std::nullopt,
                                                false,
                                                false});
    parent->AddChild(m_gainMeter);
    parent->AddChild(m_reductionMeter);
    // Both gain meters share one strip: the reduction down from 0 dB, the addition up from it.
    m_reductionMeter->AddChild(m_additionMeter);

    auto* readout = new SingleValueReadout(&frame, nullptr, String("Gain Readout"));
    if (readout->GetFrame() != &frame)
        readout->SetParent(nullptr, &frame);
    m_readout = hostWindow(readout);
    SingleValueReadout& text = m_readout->GetHostedWindow();
    // The font is set on the text child, which may be absent, so it is tested first.
    if (Text* child = text.GetTextChild())
        child->SetFont(kReadoutFontIndex);
    text.PropertyHolder::SetValue<bool>(String("Convert result to dB"), true);
    text.PropertyHolder::SetValue<std::uint32_t>(String("Text Color"), HUDColors::Light().ToARGB());
    text.PropertyHolder::SetValue<String>(String("Suffix"), String(""));
    text.PropertyHolder::SetValue<HAlignment>(String("Horizontal Alignment"), HAlignment::Right);
    m_readout->GetFlex().SetHeight(15.0f);
    m_readout->GetFlex().SetWidth(28.0f);
    m_readout->GetFlex().SetPosition(Glass::FlexEdge::Top, 2.0f);
    m_labelRow->AddChild(m_readout);

    namespace SP = Glass::SliderProperties;
    Glass::Slider& slider = *m_slider;
    Glass::SetProperty<SP::Orientation>(slider, Glass::Orientation::vertical);
    Glass::SetProperty<Glass::AccessibilityProperties::Name>(slider, std::string("Threshold"));
    slider.SetToolTip(kThresholdToolTip);
    Glass::SetProperty<SP::DisplayMode>(slider, SP::LabelAndReadoutDisplayMode::Hidden);
    Glass::SetProperty<SP::TextImageSpacing>(slider, 0.0f);
    Glass::SetProperty<SP::Scale>(slider, Glass::FloatScale::LogScale(2.8f));
    slider.GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    slider.GetFlex().SetPosition(Glass::FlexEdge::Left, 80.0f);
    // With a handle 10 high the slider is 71 high, and the handle's centre can travel from 6 + 5 =
    // 11 to 6 + 71 - 5 = 72. That is the meters' span, 11 to 11 + 61. A handle of another height
    // needs a different top offset to line up.
    slider.GetFlex().SetPosition(Glass::FlexEdge::Top, 6.0f);
    // The image is optional: without it the height falls back to 61 and the slider keeps its
    // default handle.
    const std::optional<Glass::Image> handle = Glass::Image::MakeOptional(
        Glass::Resource::Path("UI/png/Equalizer/hud/thresh-handle.png"), Glass::ImageLoadMode{});
    // The handle's centre reaches both ends of the meters.
    slider.GetFlex().SetHeight((handle ? handle->size.height : 0.0f) + kMeterHeight);
    if (handle)
        Glass::SetProperty<SP::NormalHandle>(slider, SP::NormalHandle::ValueType(*handle));
    // Added last, so the slider follows the label row and the meters among the parent's children.
    parent->AddChild(m_slider);
}

BuiltInEQOnlyControlsAndMeters::~BuiltInEQOnlyControlsAndMeters()
{
    // Destroying the members only drops this object's references; taking the views off the parent
    // needs this explicit call.
    release();
}

// Moving leaves the source's view pointers null, so the source's destructor finds no views to
// remove from the parent.
BuiltInEQOnlyControlsAndMeters::BuiltInEQOnlyControlsAndMeters(
    BuiltInEQOnlyControlsAndMeters&& other) noexcept = default;

BuiltInEQOnlyControlsAndMeters&
BuiltInEQOnlyControlsAndMeters::operator=(BuiltInEQOnlyControlsAndMeters&& other) noexcept
{
    // Without this test, self-assignment would take the object's own views off the parent.
    if (this != &other) {
        // Must come before the pointers are overwritten, since afterwards the old views could no
        // longer be reached from here to be removed.
        release();
        m_slider = std::move(other.m_slider);
        m_gainMeter = std::move(other.m_gainMeter);
        m_reductionMeter = std::move(other.m_reductionMeter);
        m_additionMeter = std::move(other.m_additionMeter);
        m_readout = std::move(other.m_readout);
        m_label = std::move(other.m_label);
        m_labelRow = std::move(other.m_labelRow);
        // The source is left with an empty connection, so its own release cannot end the one taken
        // over here.
        m_labelConnection = std::exchange(other.m_labelConnection, Connection());
    }
    return *this;
}

void BuiltInEQOnlyControlsAndMeters::release()
{
    // Disconnecting first means that no parameter change reaches the label while the views are
    // being removed.
    m_labelConnection.Disconnect();
    // The addition meter, readout and label are not listed because they are children of the
    // reduction meter and the label row, and leave with them. The casts give the list a single
    // element type, and the null test covers an object that has been moved from.
    for (const std::shared_ptr<Glass::View>& view :
         {std::static_pointer_cast<Glass::View>(m_slider), std::static_pointer_cast<Glass::View>(m_gainMeter),
          std::static_pointer_cast<Glass::View>(m_reductionMeter),
          std::static_pointer_cast<Glass::View>(m_labelRow)})
        if (view)
            view->RemoveFromParent();
}

// Can be called again for another band. It uses the view pointers unchecked, so it must not be
// called on an object that has been moved from.
void BuiltInEQOnlyControlsAndMeters::Bind(int bandIndex, Controller::EqualizerViewControllerBase& equalizer,
                                          Controller::FloatParam* threshold)
{
    Glass::SetProperty<Glass::SliderProperties::Controller>(*m_slider, threshold);
    // Resetting before rebinding keeps the previous band's last value from lingering, above all
    // when the new equalizer has no provider to overwrite it. The loop goes over addresses to
    // avoid copying the shared pointers.
    for (const auto* meter : {&m_gainMeter, &m_reductionMeter, &m_additionMeter}) {
        (*meter)->GetHostedWindow().ResetToStartValue();
        (*meter)->GetHostedWindow().Invalidate();
    }
    m_readout->GetHostedWindow().ResetToStartValue();
    m_readout->GetHostedWindow().Invalidate();
    const BandMeters meters = metersOf(equalizer, bandIndex);
    bindOnly(m_gainMeter->GetHostedWindow(), meters.level);
    // The same gain provider feeds this meter and the next; their ranges split it by sign. A
    // change of -6 dB lies within -80 to 0 here, while +6 dB lies within 0 to 80 on the addition
    // meter.
    bindOnly(m_reductionMeter->GetHostedWindow(), meters.gain);
    bindOnly(m_additionMeter->GetHostedWindow(), meters.gain);
    bindOnly(m_readout->GetHostedWindow(), meters.peakHold);
}

// Changes state and colours only. Providers and the threshold stay bound, so switching back on
// needs no new Bind.
void BuiltInEQOnlyControlsAndMeters::SetActive(bool active)
{
    m_slider->SetEnabled(active);
    for (const auto* meter : {&m_gainMeter, &m_reductionMeter, &m_additionMeter}) {
        (*meter)->GetHostedWindow().SetEnabled(active);
        (*meter)->GetHostedWindow().SetMeterEnabled(active);
    }
    SingleValueReadout& readout = m_readout->GetHostedWindow();
    readout.SetEnabled(active);
    readout.PropertyHolder::SetValue<std::uint32_t>(
        String("Text Color"), (active ? HUDColors::Light() : HUDColors::DisabledGrey()).ToARGB());
    // The label is only recoloured, not disabled, and is then asked to redraw.
    m_label->SetTextColor(active ? HUDColors::LabelGrey() : HUDColors::DisabledGrey());
    m_label->SetNeedsDisplay();
}

void BuiltInEQOnlyControlsAndMeters::SetUpCompExpLabelConnection(const Trackable& owner,
                                                                 Controller::BoolParam& down)
{
    // Ends the link to the earlier parameter, which could otherwise go on rewriting the label
    // after a switch to another band.
    m_labelConnection.Disconnect();
    // The callback captures the label's address rather than this, so it stays valid when the
    // object is moved: the shared pointer changes hands but the label stays where it is. release
    // disconnects before this object gives up its label.
    Glass::Primitive::Label* label = m_label.get();
    const auto apply = [label](bool isDown) {
        label->SetText(isDown ? "Down" : "Up");
        label->SetNeedsDisplay();
    };
    m_labelConnection =
        down.GetValueChangedSignal().Connect(owner, [apply](const bool& value) { apply(value); });
    // The signal reports later changes only, so the current value is applied once by hand.
    // Otherwise the label would show its old text until the parameter next changed.
    apply(down.GetValue());
}

} // namespace UI
