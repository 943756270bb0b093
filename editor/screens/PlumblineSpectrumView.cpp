/*
 * Assembles the spectrum pane: one frequency scale, two rulers that read it and a meter that plots
 * against it. The UI-state parameters drive the pane through change signals: scale type,
 * averaging, mode and target each have a handler, and most are also applied once by hand at the
 * start. The visible range runs the other way, from the scale back into its parameters. A pick in
 * the ruler menu only sets the scale type parameter, whose signal then changes the axis and swaps
 * the rulers. The scale has to exist before the rulers and the meter, which are given it when they
 * are made.
 */
#include "editor/screens/PlumblineSpectrumView.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Menu.h"
#include "canvas/meters/SingleValueMeterUI.h"
#include "canvas/widgets/Orientation.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/audio/FreqScale.h"
#include "canvas/widgets/audio/MarigalFreqRuler.h"
#include "canvas/widgets/audio/PianoRollFreqRuler.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "editor/screens/VeltraneMeter.h"

#include <fmt/format.h>

namespace Veltrane {

namespace {

using XqCore::Private::String;

// Each row pairs a property that the meter's constructor adds with the image path to store in it.
constexpr const char* kSoloImages[3][2] = {
    {"Solo Button Normal Image", "UI/png/common/solo.png"},
    {"Solo Button Hover Image", "UI/png/common/solo-hover.png"},
    {"Solo Button Pressed Image", "UI/png/common/solo-active.png"},
};

} // namespace

// The averaging handler holds the meter by plain pointer but is tied to the life of `parent`, so
// the meter must not be destroyed before its parent.
Meter* MakeVeltraneMeter(UI::Frame* frame, UI::Window* parent, Controller::BoolParam* soloEnabled,
                         Controller::EnumParam* soloIndex, Controller::EnumParam& averageWindowSize,
                         UI::FreqScale& freqScale, float samplingRate, int channelCount)
{
    auto* meter = new Meter(frame, parent, String("Target Curve UI"), freqScale, samplingRate, channelCount);
    // Values outside the enumeration are ignored: the meter keeps its size and averager.
    const auto apply = [meter](unsigned value) {
        const auto size =
            XqCore::EnumFromIntegralNothrow<DSP::SmoothSpectrumCalculatorConstants::AverageWindowSize>(value);
        if (size)
            meter->SetAverageWindowSize(static_cast<int>(*size));
    };
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *parent, apply, static_cast<Controller::ValueReporter<unsigned int>*>(&averageWindowSize));
    // Applies the value held now, since the handler is there for later reports. With value 2 the
    // meter picks its 3000 ms entry and rebuilds its averager for 3 seconds.
    apply(averageWindowSize.GetValue());
    // The meter takes both controllers by reference, so one without the other is no use. Without
    // them its solo buttons ignore presses.
    if (soloEnabled != nullptr && soloIndex != nullptr) {
        meter->SetSoloControllers(*soloEnabled, *soloIndex);
        // Set after construction because the meter's own property handlers, connected in its
        // constructor, pass each path on to its four solo buttons.
        for (const auto& [property, path] : kSoloImages)
            (void)meter->SetValue<String>(String(property), String(path));
    }
    new UI::SingleValueMeterUI(frame, meter, String("Crest Factor Meter"),
                               UI::SingleValueMeterUI::CrestFactorConfig(&freqScale));
    return meter;
}

} // namespace Veltrane

namespace UI {

namespace {

// Indexed by the scale type parameter's value, so the order must agree with the cases of
// ScaleMappingOf and with kPianoRoll.
const char* const kScaleTypeLabels[6] = {"Linear", "Mel", "Log", "Ext Log", "Flat Log", "Piano Roll"};
constexpr unsigned kPianoRoll = 5;

} // namespace

// A type of 6 or more gives an empty string, never null, so the result can go straight into a
// String.
const char* PlumblineSpectrumView::ScaleTypeLabel(unsigned type)
{
    return type < 6 ? kScaleTypeLabels[type] : "";
}

// Types 3 and 5 share a mapping: the piano roll differs from "Ext Log" in its ruler, not in its
// axis. Type 2 and values past the table take the default, which is also the mapping the
// constructor starts with.
int PlumblineSpectrumView::ScaleMappingOf(unsigned type)
{
    switch (type) {
    case 0:
        return FREQ_SCALE_LINEAR;
    case 1:
        return FREQ_SCALE_MEL;
    case 3:
    case 5:
        return FREQ_SCALE_LOG_PLUS_20;
    case 4:
        return FREQ_SCALE_LOG;
    default:
        return FREQ_SCALE_LOG_PLUS_100;
    }
}

// A missing view controller leaves the target reporter null. A DSP set that is null or of another
// type fails the cast and leaves the format at 44100 Hz and 2 channels. The format is a snapshot:
// the meter is built with it and the pane does not read it again.
PlumblineSpectrumView::Sources PlumblineSpectrumView::SourcesOf(Context::PlumblineContextBase& context)
{
    Sources sources;
    sources.uiState = context.GetUIStateHolder();
    if (Context::TargetListInterface* list = context.GetViewController())
        sources.targetCurve = list->GetCurrentTargetCurveReporter();
    if (const auto* set = dynamic_cast<const DSP::DSPSet*>(context.GetDSPSet())) {
        sources.samplingRate = set->GetSamplingRate();
        sources.channelCount = set->GetNumChannels();
    }
    return sources;
}

PlumblineSpectrumView::PlumblineSpectrumView(Frame* frame, Window*, String name,
                                             Context::PlumblineContextBase* context, AudioCanvas* canvas)
    : PlumblineSpectrumView(frame, std::move(name), SourcesOf(*context), canvas)
{
}

// `uiState` must not be null and must hold "Spectrum Average Window Size", which is passed on by
// reference. The other parameters may be absent; each is tested before use.
PlumblineSpectrumView::PlumblineSpectrumView(Frame* frame, String name, const Sources& sources, AudioCanvas* canvas)
    : Window(frame, nullptr, std::move(name))
{
    Controller::KeyValueCoding& ui = *sources.uiState;
    m_freqScaleTypeParam = Controller::GetParam<Controller::EnumParam>(ui, String("Spectrum Freq Scale Type"));
    m_minVisibleFreqParam = Controller::GetParam<Controller::FloatParam>(ui, String("Spectrum Min Visible Freq"));
    m_maxVisibleFreqParam = Controller::GetParam<Controller::FloatParam>(ui, String("Spectrum Max Visible Freq"));
    SetDynamicLayout(0);

    m_freqScale = std::make_shared<FreqScale>(String("Freq Scale"), false);
    m_freqScale->SetLaneCount(1);
    m_freqScale->SetLimits({20.0f, 20000.0f});
    m_freqScale->SetDefaultRange({20.0f, 20000.0f});
    m_freqScale->SetRange({20.0f, 20000.0f}, false);
    // Only a starting value: the stored scale type is first applied in OnResized, or earlier if
    // the parameter changes.
    m_freqScale->SetScaleType(FREQ_SCALE_LOG_PLUS_100);

    const Trackable& self = *this;
    m_freqRuler = new MarigalFreqRuler(canvas, frame, this, String("Freq Ruler"), Horizontal, m_freqScale.get(), 30);
    m_freqRuler->SetLabelFont(XqCore::Private::checked_value<unsigned int>(0u));
    m_freqRuler->RebuildLabels();
    (void)m_freqRuler->SetValue<bool>(String("Opaque (draw background)"), false);
    m_freqRuler->Invalidate();
    if (Text* unit = m_freqRuler->GetUnitLabel())
        unit->Hide();
    m_freqRuler->RightClicked.Connect(self, [this] { executeFreqScaleContextMenu(); });
    m_freqRuler->SetDragEnabled(false);

    m_pianoRollRuler =
        new PianoRollFreqRuler(frame, this, String("Piano Roll Freq Ruler"), canvas, m_freqScale.get(), Horizontal, 30);
    m_pianoRollRuler->SetLabelFont(XqCore::Private::checked_value<unsigned int>(2u));
    m_pianoRollRuler->RebuildLabels();
    m_pianoRollRuler->RightClicked.Connect(self, [this] { executeFreqScaleContextMenu(); });
    m_pianoRollRuler->SetDragEnabled(false);

    if (m_freqScaleTypeParam != nullptr)
        m_freqScaleTypeParam->GetValueChangedSignal().Connect(self, [this](const unsigned& type) {
            applyFreqScaleType(type);
        });
    m_freqScale->RangeChanged().Connect(self, [this] {
        const auto [low, high] = m_freqScale->GetRange();
        if (m_minVisibleFreqParam != nullptr)
            m_minVisibleFreqParam->SetValue(low);
        if (m_maxVisibleFreqParam != nullptr)
            m_maxVisibleFreqParam->SetValue(high);
    });
    // Both values are read before the scale changes, so the range handler above, which writes both
    // parameters, cannot overwrite one before it is used. Nothing here listens to these two
    // parameters, so setting them later does not move the scale.
    if (m_minVisibleFreqParam != nullptr && m_maxVisibleFreqParam != nullptr)
        m_freqScale->SetRange({m_minVisibleFreqParam->GetValue(), m_maxVisibleFreqParam->GetValue()}, false);

    // The solo parameters are looked up through the frame, not the UI state; the key comes out as
    // "dsp.Band Solo.Band Solo Enabled". Without a frame both stay null and the meter gets no solo
    // controls.
    auto* soloEnabled = frame != nullptr ? Controller::GetParam<Controller::BoolParam>(
                                               *frame, String(fmt::format("dsp.{}.{}", "Band Solo", "Band Solo Enabled")))
                                         : nullptr;
    auto* soloIndex = frame != nullptr ? Controller::GetParam<Controller::EnumParam>(
                                             *frame, String(fmt::format("dsp.{}.{}", "Band Solo", "Band Solo Index")))
                                       : nullptr;
    auto* average = Controller::GetParam<Controller::EnumParam>(ui, String("Spectrum Average Window Size"));
    m_meter = Veltrane::MakeVeltraneMeter(frame, this, soloEnabled, soloIndex, *average, *m_freqScale,
                                          sources.samplingRate, sources.channelCount);

    if (TargetReporter* target = sources.targetCurve) {
        m_meter->SetTargetCurve(target->GetValue());
        m_meter->ForceRedraw();
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            self,
            [this](const std::optional<Plumbline::TargetCurve>& curve) {
                m_meter->SetTargetCurve(curve);
                m_meter->ForceRedraw();
            },
            target);
    }
    (void)m_meter->SetValue<String>(String("Meter Data Stream Result Delegate"), String(kStreamKeyPath));

    // Without this parameter the meter stays in the CurveMode that its constructor sets.
    if (auto* mode = Controller::GetParam<Controller::EnumParam>(ui, String("Plumb Line Mode"))) {
        m_meter->SetMode(static_cast<int>(mode->GetValue()));
        mode->GetValueChangedSignal().Connect(self, [this](const unsigned& value) {
            m_meter->SetMode(static_cast<int>(value));
            m_meter->ForceRedraw();
        });
    }

    // Done last, when the rulers and the meter all exist. The stacking order matters because
    // OnResized lets them overlap by 5 pixels.
    m_freqRuler->MoveBehindSibling(nullptr);
    m_pianoRollRuler->MoveBehindSibling(nullptr);
}

PlumblineSpectrumView::~PlumblineSpectrumView() = default;

// Keeps exactly one ruler visible. Going from type 3 to 5 leaves the mapping as it was and only
// swaps the rulers.
void PlumblineSpectrumView::applyFreqScaleType(unsigned type)
{
    m_freqScale->SetScaleType(ScaleMappingOf(type));
    const bool pianoRoll = type == kPianoRoll;
    m_freqRuler->SetVisible(!pianoRoll);
    m_pianoRollRuler->SetVisible(pianoRoll);
}

// The meter stops 25 pixels above the bottom and the rulers start 30 above it: at a height of 300
// the meter covers 0 to 275 and the rulers begin at 270.
void PlumblineSpectrumView::OnResized()
{
    if (m_freqScaleTypeParam != nullptr)
        applyFreqScaleType(m_freqScaleTypeParam->GetValue());
    const int w = Width();
    const int h = Height();
    if (m_meter != nullptr)
        m_meter->SetGeometry(0, 0, w, h - 25);
    // The hidden ruler is laid out too, because a change of scale type shows it without another
    // layout.
    for (Window* ruler : {static_cast<Window*>(m_freqRuler), static_cast<Window*>(m_pianoRollRuler)}) {
        if (ruler == nullptr)
            continue;
        ruler->SetGeometry(ruler->GetRect().left, h - 30, ruler->Width(), ruler->Height());
        ruler->SetGeometry(ruler->GetRect().left, ruler->GetRect().top, w, ruler->Height());
    }
}

void PlumblineSpectrumView::executeFreqScaleContextMenu()
{
    Frame* frame = GetFrame();
    Menu* menu = frame != nullptr ? frame->GetContextMenu() : nullptr;
    if (menu == nullptr || m_freqScaleTypeParam == nullptr)
        return;
    const unsigned current = m_freqScaleTypeParam->GetValue();
    // The menu belongs to the frame, so items left from an earlier use have to go first.
    menu->ClearItems();
    const auto range = m_freqScaleTypeParam->GetValueRange();
    const Trackable& self = *this;
    // With a range of 0 to 5 and a current value of 2 this adds six items, the third reading "<
    // Log >". A range whose maximum is below its minimum adds none.
    for (unsigned i = range.min; i <= range.max && range.max >= range.min; ++i) {
        String label(ScaleTypeLabel(i));
        if (i == current)
            label = String("< %1 >").Arg(label);
        // Takes `i` by value, as the item is picked after the loop has ended. Setting the
        // parameter is enough to change the axis, through the handler connected in the
        // constructor.
        menu->AddTextItem(label).Connect(self, [this, i] {
            m_freqScaleTypeParam->SetValue(i);
            if (m_meter != nullptr)
                m_meter->ForceRedraw();
        });
        // Leaves before the increment: if the maximum were the largest unsigned value, `i` would
        // wrap to 0 and the loop condition would never fail.
        if (i == range.max)
            break;
    }
    // The popup position is relative to the pane: a cursor at (500, 400) with the pane at (120,
    // 50) gives (380, 350).
    const Point cursor = frame->GetCursorPosition();
    const Point origin = GetFramePosition();
    menu->PopupAt(this, Point{cursor.x - origin.x, cursor.y - origin.y});
    // The highlight counts items, not values: in a range starting at 1, value 3 is item 2.
    menu->SetHighlight(current - range.min);
}

} // namespace UI
