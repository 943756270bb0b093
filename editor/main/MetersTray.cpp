/*
 * Builds a strip of three single-value meters from one table and moves it in and out of the
 * editor's container as a switch changes. The constructor makes a bare view whose initializer sets
 * the height and creates the meters once the layout has loaded; it then hooks up the switch and
 * applies its present value. applyShown changes the view tree and asks for a window height that
 * differs by the tray's own. createMeters looks up each row's panes and records plain pointers to
 * the meters, which stay null until then.
 */
#include "editor/main/MetersTray.h"

#include "canvas/core/Canvas.h"
#include "canvas/meters/ExtendedSingleValueMeterUI.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/HostingView.h"

#include <cstdint>
#include <string>

namespace UI {

namespace {

using XqCore::Private::String;

// Flex takes a float while window sizes are added up as ints; both come from the same constant, so
// the strip and the window's growth agree.
constexpr float kTrayHeight = static_cast<float>(kExtraMetersTrayHeight);
constexpr int kMeterWidth = 150;
constexpr int kMeterHeight = 14;
constexpr std::uint32_t kMeterLineColor = 0x10141A;

// One meter's fixed data. The pane and container strings must match identifiers in the loaded
// layout, or createMeters skips the row; overlay, canvasView and window name things that are
// created for it. The meter value also chooses the row's slot in m_meters.
struct MeterRow {
    ExtraMeter meter;
    const char* pane;
    const char* overlay;
    const char* container;
    const char* canvasView;
    const char* window;
    const char* result;
    const char* module;
    value_range<float> displayRange;
    value_range<float> defaultBand;
    std::uint32_t centre, edge, line;
    bool invert, showBand, smooth;
    float smoothing;
    bool perceptual;
    const char* toolTip;
};

// clang-format off
const MeterRow kMeters[] = {
    {ExtraMeter::VocalBalance, "VocalMeter", "Vocal Tooltip Overlay", "Vocal Meter Container",
     "Vocals LUFS Meter Canvas", "Vocals LUFS Meter", "Vocal Balance", "Vocals LUFS Detector", {-14.75f, 8.25f},
     {-7.85f, 1.2f}, 0x2F2A5B, 0x2E324B, 0x6C47DF, false, true, true, 0.015f, false,
     "Compares vocal loudness against the mix using real-time source separation. Lower values (left) "
     "indicate the vocal is tucked into the track. Higher values (right) indicate the vocal is sitting on "
     "top of the mix."},
    {ExtraMeter::Loudness, "LoudnessMeter", "Loudness Tooltip Overlay", "Loudness Meter Container",
     "Loudness Meter Canvas", "Loudness Meter", "Loudness", "Loudness Meter", {0.0f, 18.0f}, {5.5f, 12.5f},
     0x7B5728, 0x433F35, 0xB36E1B, true, true, true, 0.05f, false,
     "Displays the dynamics of the signal with Peak-to-Short-Term Ratio (PSR). The left side indicates more "
     "transient punch and dynamic range. The right side indicates a more dense, compressed sound."},
    {ExtraMeter::Width, "WidthMeter", "Width Tooltip Overlay", "Correlation Meter Container",
     "Correlation Meter Canvas", "Correlation Meter", "Correlation", "Phase Meter", {0.3f, 1.0f}, {0.59f, 0.88f},
     0x18818B, 0x23454D, 0x09B2DE, true, true, true, 0.015f, true,
     "Displays broadband phase correlation. The left side indicates a focused, mono-compatible image. The "
     "right side indicates a wider, less correlated stereo image."},
};
// clang-format on

std::shared_ptr<Vuzizi::View<Window>> makeHostingView(Canvas* canvas, const char* name)
{
    auto view = Vuzizi::MakeView<Window>(canvas, String(name));
    view->SetDebugName(name);
    return view;
}

} // namespace

MetersTray::MetersTray(Inputs inputs) : m_inputs(std::move(inputs))
{
    m_view = Glass::View::Make<Glass::View>(std::string_view(kLayoutName), Glass::View::Rect(0, 0, 100, 100));
    m_view->SetDebugName(kLayoutName);
    // Runs once, when the tray first joins the window and its layout has loaded.
    m_view->SetInitializer([this](Glass::View& loaded) {
        const std::shared_ptr<Glass::View> tray = loaded.shared_from_this();
        tray->GetFlex().SetHeight(kTrayHeight);
        createMeters(*tray);
    });
    // The switch is used below without a test, so Inputs must bring one.
    Controller::BoolParam* show = m_inputs.trays.showExtraMeters;
    // A later change comes in with opening false and so also grows or shrinks the window; the
    // present value is applied separately below with opening true.
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *this, [this](bool shown) { applyShown(shown, false); },
        static_cast<Controller::ValueReporter<bool>*>(show));
    applyShown(show->GetValue(), true);
}

MetersTray::~MetersTray()
{
    // The meter windows go with the views that host them.
    m_meters = {};
    if (m_view)
        m_view->RemoveFromParent();
}

void MetersTray::Repaint() const
{
    for (ExtendedSingleValueMeterUI* meter : m_meters)
        if (meter)
            meter->Invalidate();
}

// Works out what to do from the tray's actual parent and not from a stored flag, so a repeated
// value moves nothing and leaves delta at 0. The resize request still goes out then, with the
// height unchanged.
void MetersTray::applyShown(bool shown, bool opening)
{
    const std::shared_ptr<Glass::View> container = m_inputs.container.lock();
    const std::shared_ptr<Glass::View> parent = m_view->GetParent().lock();
    int delta = 0;
    // With the container gone a shown tray stays where it is. A tray under some other parent is
    // taken out first, so that it has one parent at a time.
    if (shown && container && parent != container) {
        if (parent)
            m_view->RemoveFromParent();
        const std::shared_ptr<Glass::View> footer = m_inputs.footer.lock();
        // The footer can serve as the anchor only while it is a child of this same container.
        if (footer && footer->GetParent().lock() == container)
            container->AddChildAfter(m_view, footer);
        else
            container->AddChild(m_view);
        delta = kExtraMetersTrayHeight;
    } else if (!shown && parent) {
        m_view->RemoveFromParent();
        delta = -kExtraMetersTrayHeight;
    }
    // At opening the editor already has its saved size: only the minimum follows the tray.
    if (opening)
        delta = 0;
    if (!m_inputs.resize)
        return;
    const Size current = m_inputs.currentSize ? m_inputs.currentSize() : Size{};
    // At a height of 600, showing the tray asks for 600 + kExtraMetersTrayHeight, and hiding it
    // from there asks for 600 again. At opening the request is 600 either way.
    m_inputs.resize(MakeWindowResizeState(m_inputs.trays, current.width, current.height + delta));
}

// Needs the loaded layout, since the panes are searched among the tray's descendants; the
// initializer is therefore the place that calls it.
void MetersTray::createMeters(Glass::View& tray)
{
    const std::shared_ptr<Glass::View> root = tray.shared_from_this();
    for (const MeterRow& row : kMeters) {
        auto* pane = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, row.pane);
        auto* container = Glass::FindDescendantWithIdentifier<Glass::LayoutContainer>(root, row.container);
        // A row without its panes leaves its slot in m_meters null, which callers of GetMeter have
        // to expect.
        if (!pane || !container)
            continue;

        // A transparent cover over the whole pane that carries the meter's tool tip.
        auto overlay = makeHostingView(m_inputs.canvas, row.overlay);
        Glass::Flex& cover = overlay->GetFlex();
        // An absolute position with zero distance to all edges gives the cover the pane's size
        // without taking room from the pane's other children.
        cover.SetFlexPosition(Glass::FlexPosition::Absolute);
        cover.SetPosition(Glass::FlexEdge::All, 0.0f);
        overlay->GetHostedWindow().SetValue<String>(String("ToolTip"), String(row.toolTip));
        pane->AddChild(overlay);

        auto host = makeHostingView(m_inputs.canvas, row.canvasView);
        host->GetFlex().SetWidth(static_cast<float>(kMeterWidth));
        host->GetFlex().SetHeight(static_cast<float>(kMeterHeight));
        container->AddChild(host);

        ExtendedSingleValueMeterUI::Config config;
        config.resultName = String(row.result);
        config.displayRange = row.displayRange;
        config.targetRange = row.defaultBand;
        // The config carries both the row's fixed band and a function that looks up the band for
        // this meter through the context.
        config.targetRangeProvider = MakeTargetRangeFunction(m_inputs.context, row.meter);
        config.bandCentreColor = row.centre;
        config.bandEdgeColor = row.edge;
        config.bandLineColor = row.line;
        // Set for loudness and width, whose tool tips put the high values on the left: a
        // correlation of 1.0, the top of that display range, belongs at the mono end.
        config.invertDirection = row.invert;
        config.showTargetRange = row.showBand;
        config.smoothValues = row.smooth;
        config.smoothingFactor = row.smoothing;
        config.perceptualCurve = row.perceptual;
        Window& hosted = host->GetHostedWindow();
        // No delete matches this new: the meter is made under the hosted window and goes with it,
        // so m_meters only observes it.
        auto* meter = new ExtendedSingleValueMeterUI(hosted.GetFrame(), &hosted, String(row.window), config);
        meter->SetGeometry(0, 0, kMeterWidth, kMeterHeight);
        meter->SetDynamicLayout(0);
        // Forms the key path that binds the meter to its result. For the first row, "Vocal Balance
        // Result Delegate" is set to "meter.Vocals LUFS Detector.Vocal Balance", so module and
        // result must be spelled as the publisher of the values spells them.
        meter->SetValue<String>(String(std::string(row.result) + " Result Delegate"),
                                String(std::string("meter.") + row.module + "." + row.result));
        meter->SetValue<std::uint32_t>(String("Line Color"), kMeterLineColor);
        // The enum value is the array index, so it must stay below the array's size of 3.
        m_meters[static_cast<int>(row.meter)] = meter;
    }
}

} // namespace UI
