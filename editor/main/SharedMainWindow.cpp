/*
 * Builds the editor's content tree in one pass and then keeps its parts in step through shared
 * switches, signals and callbacks. Initialize looks up the visibility switches first, because the
 * trays, header and spectrum pane are handed those pointers as they are made. initMetersTray and
 * initErrorView rely on the container, footer and spectrum view that Initialize leaves behind.
 * Errors come from the header's failure callback or the reference controller's status; both end in
 * showError, which fills labels that are bound only when the error layout loads.
 */
#include "editor/main/SharedMainWindow.h"
#include "editor/main/AnalyticsOptIn.h"
#include "editor/main/ChatTray.h"
#include "editor/main/HeaderBar.h"
#include "editor/main/ProductUpdate.h"
#include "editor/main/TargetMenuTray.h"
#include "editor/main/WindowCallbacks.h"
#include "editor/main/detail/MainViews.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "XqBase/Util/Shell.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "assistant/CaptureContext.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/widgets/audio/MarigalToolTip.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "editor/CaptureHeader.h"
#include "editor/screens/PlumblineSpectrumView.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "glass/core/Window.h"
#include "targets/PlumblineTargetList.h"
#include "targets/ReferenceController.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

namespace UI {

namespace {

using XqCore::Private::String;
using namespace MainDetail;

const Glass::Color kContentBackground = Glass::Color::FromRGB(0x10141A, 1.0f);
const Glass::Color kMeterBorderColour = Glass::Color::FromRGB(0x2F3941, 1.0f);

// Whole units that cover the frame: a negative extent first moves the origin to the other
// corner, then the left and top edges round down and the right and bottom edges up.
Glass::View::Rect RoundedOutFrame(Glass::View::Rect frame)
{
    // For example, x = 2.1 with width -1.5 becomes x = 0.6 with width 1.5, the same span written
    // from its left end.
    if (frame.size.width < 0.0f) {
        frame.origin.x += frame.size.width;
        frame.size.width = -frame.size.width;
    }
    if (frame.size.height < 0.0f) {
        frame.origin.y += frame.size.height;
        frame.size.height = -frame.size.height;
    }
    const float left = std::floor(frame.origin.x);
    const float top = std::floor(frame.origin.y);
    const float right = std::ceil(frame.origin.x + frame.size.width);
    const float bottom = std::ceil(frame.origin.y + frame.size.height);
    // The size comes from the rounded edges, not from rounding the size itself: a span from 0.6 to
    // 2.1 becomes 0 to 3, width 3, while rounding its width of 1.5 up to 2 would cut off the right
    // end.
    return Glass::View::Rect(left, top, right - left, bottom - top);
}

// On an absolutely positioned view, 0 pins all four edges to the parent's, so the view follows the
// parent's size.
void SetEdgesTo(Glass::Flex& flex, float points)
{
    flex.SetPosition(Glass::FlexEdge::All, points);
}

} // namespace

// No children are made here: the trays are given weak_from_this(), which stays empty until a
// shared_ptr owns this view.
SharedMainWindow::SharedMainWindow(MVTag tag, const Rect& frame) : Glass::LayoutContainer(tag, RoundedOutFrame(frame)) {}

SharedMainWindow::~SharedMainWindow()
{
    // In reverse order of building; the connections end with the Trackable base after them.
    errorDetailLabels.clear();
    errorTitleLabel.reset();
    // The status connection belongs to the Trackable base and still exists while this body runs;
    // with the overlay null, updateErrorView returns at once.
    errorOverlay.reset();
    updateCheck.reset();
    chatTray.reset();
    // The header's callbacks reach the target menu and the spectrum view through this window, so
    // it goes before both.
    header.reset();
    targetMenu.reset();
    // Ends the repaint connection before metersTray, which its handler reads, is released further
    // down.
    currentTargetReaction.reset();
    chatTrayContainer.reset();
    toolTip.reset();
    // The tool tip's host window goes with the editor, so that the display can be let go.
    if (canvas)
        canvas->ReleaseToolTipHost();
    headerAndBodyContainer.reset();
    footerView.reset();
    metersTray.reset();
    captureStatusView.reset();
    spectrumView.reset();
}

void SharedMainWindow::Initialize(Canvas* canvasIn, Frame* frameIn, Context::PlumblineContextBase* contextIn,
                                  AudioCanvas* audioCanvas, XqCore::Private::ConfigFileImpl* settings,
                                  const String& versionText, std::shared_ptr<Glass::View> footer,
                                  std::shared_ptr<Glass::Window> window, Controller::BoolParam* analyticsEnabled)
{
    // Stored before any step runs, since the steps read these members. The pointers are borrowed:
    // the canvas must outlive this view, because the destructor still calls it.
    canvas = canvasIn;
    frame = frameIn;
    context = contextIn;
    settingsStore = settings;
    glassWindow = window;
    SetDebugName("SharedMainWindow");

    const Controller::KeyValueCoding& ui = *context->GetUIStateHolder();
    showTargetMenu = BoolAt(ui, String("Show Target Menu"));
    showExtraMetersTray = BoolAt(ui, String("Show Extra Meters Tray"));
    // The key comes out as "oqagent.show-oqagent". Unlike the other two switches, this one is
    // looked up in the canvas, not in the UI state holder.
    showAssistant = BoolAt(*canvas, String(fmt::format("{}.{}", "oqagent", "show-oqagent")));
    // With the feature flag off the assistant's tray never opens, so its switch must not widen the
    // editor either (it may be on from a session that had the flag).
    if (!IsAssistantFeatureOn(canvas))
        showAssistant = nullptr;

    Glass::Flex& flex = GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    SetEdgesTo(flex, 0.0f);
    flex.SetFlexDirection(Glass::FlexDirection::Row);

    headerAndBodyContainer = Glass::View::Make<Glass::Pane>(kInitialFrame);
    headerAndBodyContainer->SetDebugName("Header and Body Container");
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*headerAndBodyContainer,
                                                               Glass::ColorOrGradient(kContentBackground));
    headerAndBodyContainer->GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
    // In the row, this container takes the width that the trays beside it leave over.
    headerAndBodyContainer->GetFlex().SetFlexGrow(1.0f);
    AddChild(headerAndBodyContainer);

    // The header's target button is the tray's, so the tray's component comes first.
    makeTargetMenu();
    // The column stacks its children in the order they are added, so the header, the spectrum pane
    // and later the footer must be built in this sequence.
    initHeader(settings, versionText);
    initSpectrumPane(audioCanvas);
    initChatTray();
    setupToolTips();
    initTargetMenu();

    footerView = std::move(footer);
    if (footerView)
        headerAndBodyContainer->AddChild(footerView);

    connectTargetMeters();

    // The tray exists here only if initTargetMenu built it, and it may have a parent by now;
    // adding it twice is avoided. Index 0 puts it ahead of the header and body container in the
    // row.
    if (const std::shared_ptr<Glass::Pane>& tray = GetTargetMenuTray(); tray && !tray->GetParent().lock())
        AddChild(tray, 0);

    // Only while the assistant's feature flag is on.
    if (chatTray)
        chatTray->AttachIfShown();

    initAnalyticsOptIn(settings, analyticsEnabled);
    // Comes after initHeader because the check looks for the logo inside the header and body
    // container.
    startUpdateCheck();
}

// With a 900 x 600 window, a widthChange of 250 asks for 1150 x 600 and one of -250 for 650 x 600.
// Once the window is gone the base size is 0 x 0, so only the changes remain.
WindowResizeState SharedMainWindow::MakeResizeState(int widthChange, int heightChange) const
{
    const Size size = currentSize();
    return MakeWindowResizeState(trays(), size.width + widthChange, size.height + heightChange);
}

TrayVisibility SharedMainWindow::trays() const
{
    // The values are matched by position: target menu, assistant, extra meters. The assistant's is
    // null while its feature flag is off.
    return TrayVisibility{showTargetMenu, showAssistant, showExtraMetersTray};
}

Size SharedMainWindow::currentSize() const
{
    const std::shared_ptr<Glass::Window> window = glassWindow.lock();
    if (!window)
        return {0, 0};
    const Glass::Window::Rect content = window->GetContentRect();
    // Rounds to the nearest unit: 899.6 gives 900, where a plain cast would give 899 and shrink
    // the window on a resize.
    return {static_cast<int>(std::lround(content.size.width)), static_cast<int>(std::lround(content.size.height))};
}

void SharedMainWindow::makeTargetMenu()
{
    // The tray gets only a weak reference to this view, which owns it, so the two do not keep each
    // other alive. The lambda's `this` holds because the destructor resets the tray.
    targetMenu = std::make_unique<TargetMenuTray>(TargetMenuTray::Inputs{
        .frame = frame,
        .canvas = canvas,
        .context = context,
        .root = weak_from_this(),
        .showTargetMenu = showTargetMenu,
        .showAssistant = showAssistant,
        .showExtraMeters = showExtraMetersTray,
        .currentSize = [this] { return currentSize(); },
        .resize = ForwardResizeRequests(targetMenuResizeCallback, "Target menu")});
}

void SharedMainWindow::initHeader(XqCore::Private::ConfigFileImpl* settings, const String& versionText)
{
    // makeTargetButton uses targetMenu without a test, so makeTargetMenu must have run. bandMeter
    // looks up the spectrum view at call time, because that view is made only after the header and
    // is null until then.
    header = std::make_unique<HeaderBar>(HeaderBar::Inputs{
        .canvas = canvas,
        .frame = frame,
        .context = context,
        .settings = settings,
        .versionText = versionText,
        .showTargetMenu = showTargetMenu,
        .makeTargetButton = [this] { return targetMenu->MakeHeaderButton(); },
        .bandMeter = [this] { return spectrumView ? spectrumView->GetHostedWindow().GetMeter() : nullptr; },
        .showFailure = [this](const String& title, const std::vector<String>& detail) { showError(title, detail); }});
    header->Build(*headerAndBodyContainer);
}

void SharedMainWindow::initSpectrumPane(AudioCanvas* audioCanvas)
{
    auto* display = new PlumblineSpectrumView(canvas->GetDetachedFrame(), nullptr, String("Plumb Line Spectrum View"),
                                              context, audioCanvas);
    // A display that came up attached to a frame is detached from it before the Glass view below
    // takes it in.
    if (display->GetFrame())
        display->SetParent(nullptr, nullptr);
    // The display's own size is only the starting rectangle; the percentages below then make the
    // view fill the border pane's inner area.
    spectrumView = Glass::View::Make<SpectrumView>(
        display, Rect(0.0f, 0.0f, static_cast<float>(display->Width()), static_cast<float>(display->Height())));
    spectrumView->SetIdentifier("Plumb Line Spectrum View");
    spectrumView->SetDebugName("Plumb Line Spectrum View");
    spectrumView->GetFlex().SetWidthPercent(100.0f);
    spectrumView->GetFlex().SetHeightPercent(100.0f);

    auto border = Glass::View::Make<Glass::Pane>(kInitialFrame);
    border->SetDebugName("Meter Border Pane");
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*border, Glass::ColorOrGradient(kContentBackground));
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*border, kMeterBorderColour);
    Glass::SetProperty<Glass::PaneProperties::BorderWidth>(*border, 1.0f);
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*border, Glass::Private::Float4Dim(10.0f));
    Glass::Flex& flex = border->GetFlex();
    // Takes the column height that the header, footer and other fixed rows leave.
    flex.SetFlexGrow(1.0f);
    flex.SetAlignSelf(Glass::FlexAlignment::Center);
    flex.SetMargin(Glass::FlexEdge::Top, 0.0f);
    flex.SetMargin(Glass::FlexEdge::Right, 10.0f);
    flex.SetMargin(Glass::FlexEdge::Bottom, 0.0f);
    flex.SetMargin(Glass::FlexEdge::Left, 10.0f);
    flex.SetPadding(Glass::FlexEdge::Top, 5.0f);
    flex.SetPadding(Glass::FlexEdge::Right, 1.0f);
    flex.SetPadding(Glass::FlexEdge::Bottom, 0.0f);
    flex.SetPadding(Glass::FlexEdge::Left, 1.0f);
    border->AddChild(spectrumView);
    headerAndBodyContainer->AddChild(border);

    // The display builds its meter and rulers itself; its layout file only places them.
    display->SetLayoutKey(String("Layout_PlumblineSpectrumView"));
    display->LoadOwnLayout();

    // The cast gives null when "capture.state" is missing or has another type. Both it and the
    // meters switch are dereferenced below, so without either one captureStatusView stays null.
    auto* state = dynamic_cast<Controller::ValueReporter<Plumbline::CaptureState::Value>*>(
        Controller::GetParam<Controller::KVCObject>(*canvas, String(fmt::format("capture.{}", "state"))));
    if (state && showExtraMetersTray)
        captureStatusView =
            Plumbline::CreateCaptureHeaderAndConnectState(*canvas, headerAndBodyContainer, *state, *showExtraMetersTray);
}

void SharedMainWindow::initChatTray()
{
    // trays() is evaluated here, so the assistant's switch must already have been cleared if its
    // feature flag is off.
    chatTray = std::make_unique<ChatTray>(ChatTray::Inputs{
        .valueTree = canvas,
        .context = context,
        .root = weak_from_this(),
        .trays = trays(),
        .currentSize = [this] { return currentSize(); },
        .resize = ForwardResizeRequests(assistantResizeCallback, "Chat tray"),
        .settings = settingsStore});
    chatTrayContainer = chatTray->GetContainer();
}

void SharedMainWindow::setupToolTips()
{
    // Drops an earlier tool tip first, so that without a tool tip frame GetToolTip returns null
    // and not a stale one.
    toolTip.reset();
    Frame* tips = canvas->GetToolTipFrame();
    if (!tips)
        return;
    toolTip = std::make_unique<MarigalToolTip>(tips);
    toolTip->SetMaximumWidth(400);
    toolTip->SetWrap(true);
    Controller::BoolParam* enabled = BoolAt(*context->GetUIStateHolder(), String("Tooltips Enabled"));
    if (!enabled)
        return;
    // Switching off only takes the tool tip from the canvas; the object is kept, so switching on
    // again can hand back the same one.
    auto apply = [this](bool on) { canvas->SetToolTipWindow(on ? toolTip.get() : nullptr); };
    enabled->GetValueChangedSignal().Connect(*this, [apply](const bool& on) { apply(on); });
    // The signal reports later changes; the switch's present value has to be applied by hand.
    apply(enabled->GetValue());
}

void SharedMainWindow::initTargetMenu()
{
    // With the switch off nothing is built, and Initialize then finds no tray to add.
    if (showTargetMenu && showTargetMenu->GetValue())
        targetMenu->Build();
}

const std::shared_ptr<Glass::Pane>& SharedMainWindow::GetTargetMenuTray() const
{
    // The method returns a reference, so the "no tray" answer needs an object that outlives the
    // call.
    static const std::shared_ptr<Glass::Pane> none;
    return targetMenu ? targetMenu->GetTray() : none;
}

// The extra meters draw the current target's bands: a new target repaints them.
void SharedMainWindow::connectTargetMeters()
{
    // A missing context, a controller of another type or a missing parameter all end here without
    // a connection.
    auto* list = context ? dynamic_cast<Controller::PlumblineTargetList*>(context->GetViewController()) : nullptr;
    Plumbline::TargetCurveParam* current = list ? list->GetViewController().GetCurrentTargetParam() : nullptr;
    if (!current)
        return;
    // A fresh Trackable ends the connections of an earlier one, so a repeated call does not
    // repaint twice. It is separate from the window's own Trackable so that it can be ended early
    // in the destructor.
    currentTargetReaction.emplace();
    auto repaint = [this](const std::optional<Plumbline::TargetCurve>&) {
        if (metersTray)
            metersTray->Repaint();
    };
    current->GetValueChangedSignal().Connect(*currentTargetReaction, repaint);
    // Does nothing during Initialize, since metersTray is made only later by initMetersTray.
    repaint(current->GetValue());
}

void SharedMainWindow::initAnalyticsOptIn(XqCore::Private::ConfigFileImpl* settings,
                                          Controller::BoolParam* analyticsEnabled)
{
    // This file object lives until the end of the function, so the decision can use the pointer
    // only during the call.
    const std::unique_ptr<XqCore::Private::ConfigFileImpl> maker = XqCore::CreateMakerConfigFile();
    AnalyticsOptInFunctions answers = MakeAnalyticsOptInFunctions(glassWindow.lock(), analyticsEnabled, context);
    DecideAnalyticsOptIn(settings, maker.get(), std::move(answers.show), std::move(answers.seen));
}

void SharedMainWindow::startUpdateCheck()
{
    const ProductUpdateSettings update = ProductUpdateSettings::Read(settingsStore);
    // headerAndBody is held weakly, so a running check does not keep the container alive.
    // `threads` is left at its default, the shared instance.
    updateCheck = std::make_unique<ProductUpdateCheck>(ProductUpdateCheck::Inputs{
        .openService = update.MakeOpener([](const String& address) { return Util::OpenURLOrFile(address); }),
        .productIdentifier = update.productIdentifier,
        .headerAndBody = headerAndBodyContainer,
        .token = canvas->GetUICodeToken()});
    updateCheck->StartPolling();
}

void SharedMainWindow::initMetersTray()
{
    // Without the switch there is no meters tray: GetMetersTray stays null and the target repaint
    // skips it.
    if (!showExtraMetersTray)
        return;
    // Container and footer are copied from the members, so Initialize must have set them before
    // this runs.
    MetersTray::Inputs inputs;
    inputs.canvas = canvas;
    inputs.context = context;
    inputs.container = headerAndBodyContainer;
    inputs.footer = footerView;
    inputs.trays = trays();
    inputs.currentSize = [this] { return currentSize(); };
    inputs.resize = ForwardResizeRequests(metersTrayResizeCallback, "Meters tray");
    metersTray = std::make_unique<MetersTray>(std::move(inputs));
}

void SharedMainWindow::initErrorView()
{
    errorOverlay = Vuzizi::MakeView<OverlayWindow>(canvas, String("Error Overlay"));
    errorOverlay->SetDebugName("Error Overlay");
    errorOverlay->GetFlex().SetFlexPosition(Glass::FlexPosition::Absolute);
    SetEdgesTo(errorOverlay->GetFlex(), 0.0f);
    // Above the bypass overlay (100 as well, added before it) and below the resize grip.
    errorOverlay->GetHostedWindow().SetLayerZOrder(100.0f);
    // Needs the spectrum view from Initialize; as its child, the overlay covers the spectrum and
    // not the whole editor.
    spectrumView->AddChild(errorOverlay);

    auto backdrop = Glass::View::Make<Glass::Pane>(kInitialFrame);
    backdrop->SetDebugName("Error Backdrop");
    SetEdgesTo(backdrop->GetFlex(), 0.0f);
    backdrop->GetFlex().SetFlexGrow(1.0f);
    backdrop->GetFlex().SetJustifyContent(Glass::JustifyContent::Center);
    backdrop->GetFlex().SetAlignItems(Glass::FlexAlignment::Center);
    errorOverlay->AddChild(backdrop);

    auto errorView = Glass::View::Make<Glass::Pane>(std::string_view("Layout_ErrorView"), kInitialFrame);
    errorView->SetDebugName("Layout_ErrorView");
    // The labels and the OK button exist only once the layout has loaded, so they are bound from
    // this callback and not right here.
    errorView->SetInitializer([this](Glass::View& loaded) { bindErrorViewControls(loaded); });
    errorView->GetFlex().SetWidth(500.0f);
    errorView->GetFlex().SetHeight(300.0f);
    backdrop->AddChild(errorView);

    errorOverlay->GetHostedWindow().Hide();

    if (Controller::ReferenceController* references = referenceController())
        references->StatusChanged().Connect(*this, [this] { updateErrorView(); });
    // Picks up a message that was set before the connection above was made.
    updateErrorView();
}

void SharedMainWindow::bindErrorViewControls(Glass::View& errorView)
{
    const std::shared_ptr<Glass::View> root = errorView.shared_from_this();
    const auto shared = [](Glass::View* view) {
        return view ? std::static_pointer_cast<Glass::Label>(view->shared_from_this()) : nullptr;
    };
    errorTitleLabel = shared(Glass::FindDescendantWithIdentifier<Glass::Label>(root, "Error Title"));
    // Both lists are emptied together because showError uses one index for the two; a reloaded
    // layout must not leave old entries in either.
    errorDetailLabels.clear();
    referenceErrorDetail.clear();
    // Visits a view before its children and the children in order, which gives the labels their
    // order in the layout. It is a std::function because a lambda cannot call itself by name.
    const std::function<void(const std::shared_ptr<Glass::View>&)> collect = [&](const std::shared_ptr<Glass::View>& view) {
        if (auto label = std::dynamic_pointer_cast<Glass::Label>(view); label && view->GetIdentifier() == "Error Detail") {
            // The layout's own text is saved now, before showError can overwrite it with a
            // failure's detail.
            referenceErrorDetail.push_back(label->GetPropertyValue<Glass::LabelProperties::LabelText>());
            errorDetailLabels.push_back(std::move(label));
        }
        for (const std::shared_ptr<Glass::View>& child : view->GetChildren())
            collect(child);
    };
    collect(root);
    if (auto* ok = Glass::FindDescendantWithIdentifier<Glass::Button>(root, "OK Button")) {
        // The instance remembers the dismissed message, so an editor opened later does not show
        // it again.
        auto dismiss = [hide = MakeErrorDismissFunction(errorOverlay), this] {
            hide();
            Controller::ReferenceController* references = referenceController();
            // OK on a failure from the header only hides the view; the reference controller's
            // message is not marked as dismissed by it.
            if (references && errorFromReferences)
                references->DismissStatusMessage();
        };
        Glass::SetProperty<Glass::ButtonProperties::Interaction>(
            *ok, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(dismiss)}));
    }
    // The message may have come before the layout.
    updateErrorView();
}

void SharedMainWindow::updateErrorView()
{
    Controller::ReferenceController* references = referenceController();
    if (!references || !errorOverlay)
        return;
    const std::optional<String> message = references->GetStatusMessage();
    // Returning here does not hide the overlay: an error already on screen stays until OK, even
    // when the message has since been cleared.
    if (!message || *message == String(kProgressMessage) || references->IsStatusMessageDismissed())
        return;
    showError(*message, std::nullopt);
}

void SharedMainWindow::showError(const String& title, const std::optional<std::vector<String>>& detail)
{
    if (!errorOverlay)
        return;
    // Absent detail marks a reference controller message. An empty vector is different: it counts
    // as another failure and blanks every line.
    errorFromReferences = !detail;
    errorOverlay->GetHostedWindow().Show();
    // Null until the layout has loaded; bindErrorViewControls then calls updateErrorView, which
    // writes a pending reference message again.
    if (errorTitleLabel)
        Glass::SetProperty<Glass::LabelProperties::LabelText>(*errorTitleLabel, title.StdString());
    for (std::size_t i = 0; i < errorDetailLabels.size(); ++i) {
        // With three labels and two texts, the third label becomes empty; texts beyond the last
        // label are dropped. Without detail, the saved layout lines come back, replacing what an
        // earlier failure wrote.
        const std::string line = !detail ? referenceErrorDetail[i] : i < detail->size() ? (*detail)[i].StdString() : "";
        Glass::SetProperty<Glass::LabelProperties::LabelText>(*errorDetailLabels[i], line);
    }
}

Controller::ReferenceController* SharedMainWindow::referenceController() const
{
    // Looked up on each call and not cached; callers must expect null when there is no context or
    // the controller has another type.
    return context ? dynamic_cast<Controller::ReferenceController*>(context->GetReferenceController()) : nullptr;
}

} // namespace UI
