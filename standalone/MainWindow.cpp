/*
 * Hosts the shared editor content in the program's own window, adds a footer and a small console
 * view, and shows capture notices over them as modals. The view must be in a window before
 * Initialize, which takes the frame and canvas from there, connects the content to the context and
 * hands it callbacks for opening and closing trays. Those callbacks end in resizeKeeping, which
 * changes the window's minimum, size and position together. Load statuses and failure causes
 * arrive separately and are joined in ShowLoadStatus. All of this state is kept in Impl, whose
 * destructor sets the order of release.
 */
#include "standalone/MainWindow.h"

#include "PluginCore/Plugin/PluginEvents.h"
#include "canvas/core/Application.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/widgets/audio/AudioCanvas.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "glass/controls/Button.h"
#include "glass/core/Flex.h"
#include "standalone/AppContext.h"
#include "standalone/CaptureStatusNotices.h"
#include "standalone/ProductInfo.h"
#include "standalone/ProgramConsole.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace Plumbline {

namespace {

using XqCore::Private::String;

// Null means that the status needs no notice. ShowLoadStatus then just takes down the one that is
// up.
std::shared_ptr<Glass::View> MakeNotice(SystemAudioDeviceLoadStatus status, XqPlatform::AudioCapture::Failure failure)
{
    switch (status) {
    case SystemAudioDeviceLoadStatus::ScreenCaptureKitUserPermissionNeeded:
        return MakeScreenCaptureUserPermissionInstructionsView();
    case SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure: return MakeCaptureFailureView(failure);
    default: return nullptr;
    }
}

// Does nothing when the layout has no button with this identifier or the button has no backing
// view yet.
void ShowButton(Glass::View& root, std::string_view identifier, bool shown)
{
    // Views of a layout belong to the view that loaded it; a shared owner is its tree.
    const std::shared_ptr<Glass::View> self = root.shared_from_this();
    if (auto* button = Glass::FindDescendantWithIdentifier<Glass::Button>(self, identifier))
        if (UI::Window* backing = button->GetBackingView()) {
            if (shown)
                backing->Show();
            else
                backing->Hide();
        }
}

} // namespace

struct MainWindow::Impl {
    Impl()
        : consoleView(Glass::View::Make<SneakyConsoleView>(Rect(0.0f, 0.0f, 100.0f, 100.0f))),
          sharedContent(MakeMainWindowContent())
    {
    }
    // The notice is dismissed only if its window still exists. The shared content goes before the
    // audio canvas, of which it was handed a plain pointer; the order is written out because the
    // members' own order would not give it.
    ~Impl()
    {
        if (statusOverlay)
            if (const std::shared_ptr<Glass::Window> window = statusWindow.lock())
                window->DismissModal(*statusOverlay);
        statusOverlay.reset();
        sharedContent.reset();
        consoleDelegate.reset();
        consoleView.reset();
        consoleManager.reset();
        audioCanvas.reset();
    }

    std::optional<float> sampleRate;
    std::optional<std::int64_t> channelCount;
    UI::Frame* frame = nullptr;
    UI::Canvas* canvas = nullptr;
    std::unique_ptr<UI::AudioCanvas> audioCanvas;
    std::shared_ptr<ConsoleCommand::Manager> consoleManager;
    Context::AppContext* context = nullptr;
    std::shared_ptr<SneakyConsoleView> consoleView;
    std::unique_ptr<MainWindowConsoleCommandDelegate> consoleDelegate;
    std::shared_ptr<MainWindowContent> sharedContent;
    std::shared_ptr<Glass::View> footer;
    std::optional<Glass::ModalToken> statusOverlay;
    // The window that shows the notice, kept for the destructor, which has no view to ask. It is
    // weak so that a notice does not keep its window alive.
    std::weak_ptr<Glass::Window> statusWindow;
    // The target menu took its width on the window's right, for want of room on its left.
    bool targetMenuGrewRight = false;
    // What the failure notice says, and the status last shown.
    XqPlatform::AudioCapture::Failure failure = XqPlatform::AudioCapture::Failure::Other;
    // Empty until the first call of ShowLoadStatus.
    std::optional<SystemAudioDeviceLoadStatus> shownStatus;
};

MainWindow::MainWindow(MVTag tag, const Rect& frame) : Glass::View(tag, frame), m_impl(std::make_unique<Impl>())
{
    GetFlex().SetAlignItems(Glass::FlexAlignment::Stretch);
    GetFlex().SetFlexDirection(Glass::FlexDirection::Column);
}

MainWindow::~MainWindow()
{
    // The context is set only by Initialize, so the closing events are sent only if the opening
    // ones were, and in reverse order: closed, then stopped. The context has to outlive this view.
    if (Context::AppContext* context = m_impl->context) {
        context->OnUIClosed();
        context->GetStore()->Dispatch(Analytics::NotifyUIClosed{});
        context->GetStore()->Dispatch(Analytics::NotifyStopped{});
    }
    m_impl.reset();
}

void MainWindow::Initialize(Context::AppContext& context)
{
    // A second call changes nothing; the stored context marks the view as initialized.
    if (m_impl->context)
        return;
    SetDebugName("App MainWindow");
    // The frame and canvas stay null when the view has no backing view.
    if (UI::Window* backing = GetBackingView())
        m_impl->frame = backing->GetFrame();
    m_impl->canvas = m_impl->frame ? m_impl->frame->GetCanvas() : nullptr;
    if (m_impl->canvas)
        m_impl->canvas->SetupDefaultFonts(UI::FontSet::Archive);

    m_impl->context = &context;
    context.OnUIOpened();

    ::Application* application = ::Application::GetInstance();
    // Null when no application object exists; the console delegate and the content are then set up
    // without a settings store.
    const std::shared_ptr<XqCore::Private::ConfigFileImpl> settings =
        application ? application->GetConfigFileShared() : nullptr;
    m_impl->consoleDelegate =
        std::make_unique<MainWindowConsoleCommandDelegate>(m_impl->frame, context.GetDSPSet(), settings.get());
    m_impl->consoleManager = std::make_shared<ConsoleCommand::Manager>(m_impl->consoleDelegate.get());
    m_impl->consoleView->SetConsole(m_impl->frame, m_impl->consoleManager);
    // Absolute placement takes the 100 x 10 strip out of the column, so it lies over the top-left
    // corner and does not push the content down.
    Glass::Flex& strip = m_impl->consoleView->GetFlex();
    strip.SetFlexPosition(Glass::FlexPosition::Absolute);
    strip.SetPosition(Glass::FlexEdge::Left, 0.0f);
    strip.SetPosition(Glass::FlexEdge::Top, 0.0f);
    strip.SetHeight(10.0f);
    strip.SetWidth(100.0f);

    context.GetStore()->Dispatch(Analytics::NotifyStarted{});
    context.GetStore()->Dispatch(Analytics::NotifyUIOpened{});

    m_impl->audioCanvas = std::make_unique<UI::AudioCanvas>(48000.0f);

    MainWindowContent& content = *m_impl->sharedContent;
    AddChild(content.GetView());
    // Over the shared content, which fills the window and would take the corner's clicks first.
    AddChild(m_impl->consoleView);

    // Built before the content is initialized because the setup below carries it. The initializer
    // captures nothing, so ConfigureFooter works from the footer alone.
    m_impl->footer = Glass::View::Make<Glass::View>(std::string_view("Footer_app"), Rect(0.0f, 0.0f, 100.0f, 100.0f));
    m_impl->footer->SetInitializer([](Glass::View& footer) { ConfigureFooter(footer); });
    m_impl->footer->SetDebugName("Footer_app");
    // With no shrinking and a set height, the footer keeps its size when the window gets low, and
    // the rest of the content gives way.
    m_impl->footer->GetFlex().SetFlexShrink(0.0f);
    m_impl->footer->GetFlex().SetHeight(kFooterHeight);

    MainWindowContent::Setup setup;
    setup.canvas = m_impl->canvas;
    setup.frame = m_impl->frame;
    setup.context = &context;
    setup.audioCanvas = m_impl->audioCanvas.get();
    setup.settings = settings;
    setup.versionText = GetProductInfo().versionText;
    setup.footer = m_impl->footer;
    setup.window = GetWindow();
    setup.analyticsSwitch = context.GetAnalyticsSwitch();
    content.Initialize(setup);
    content.SetWebViewHostMode(0);

    // This view owns the content and the content holds the callbacks, so a shared pointer here
    // would form a cycle and neither would be freed. A callback that comes after the view is gone
    // does nothing.
    const std::weak_ptr<View> self = weak_from_this();
    auto call = [self](void (MainWindow::*member)(const UI::WindowResizeState&)) {
        return [self, member](const UI::WindowResizeState& state) {
            if (const std::shared_ptr<View> view = self.lock())
                (static_cast<MainWindow*>(view.get())->*member)(state);
        };
    };
    // Only the third callback keeps the right edge in place. Its choice of side is what
    // targetMenuGrewRight remembers between opening and closing.
    content.SetResizeCallbacks(call(&MainWindow::resizeKeepingLeftEdge), call(&MainWindow::resizeKeepingLeftEdge),
                               call(&MainWindow::resizeKeepingRightEdge));
    content.InitMetersTray();
    content.InitErrorView();

    // Trays can already be open at this point, so the minimum is raised to hold them. The window
    // itself is not resized here.
    if (const std::shared_ptr<Glass::Window> window = GetWindow().lock()) {
        const Glass::Window::Rect frame = window->GetContentRect();
        UI::WindowResizeState state;
        state.requestedWidth = static_cast<int>(frame.size.width);
        state.requestedHeight = static_cast<int>(frame.size.height);
        state.targetMenuWidth = content.IsTargetMenuShown() ? UI::kTargetMenuTrayWidth : 0;
        state.assistantWidth = content.IsChatTrayShown() ? UI::kAssistantTrayWidth : 0;
        state.extraMetersHeight = content.IsMetersTrayShown() ? UI::kExtraMetersTrayHeight : 0;
        updateMinimumSize(state);
    }
}

void MainWindow::SetAudioFormat(float sampleRate)
{
    m_impl->sampleRate = sampleRate;
    // Fixed at stereo, the format the application's module set is built for.
    m_impl->channelCount = 2;
}

std::optional<float> MainWindow::GetSampleRate() const
{
    return m_impl->sampleRate;
}

// The canvas is reached through the footer's own backing view. If any link of that chain is
// missing, the assistant's button stays hidden, while the meters' button is shown in either case.
void MainWindow::ConfigureFooter(Glass::View& footer)
{
    ShowButton(footer, "MetersTray Button", true);
    bool agent = false;
    if (UI::Window* backing = footer.GetBackingView())
        if (UI::Frame* frame = backing->GetFrame())
            if (UI::Canvas* canvas = frame->GetCanvas())
                agent = IsAssistantOffered(*canvas);
    ShowButton(footer, "Oq Agent Toggle Button", agent);
}

bool MainWindow::IsAssistantOffered(UI::Canvas& canvas)
{
    // A canvas without this parameter counts as having the feature off.
    auto* flag =
        Controller::GetParam<Controller::BoolParam>(canvas, String(fmt::format("feature.{}", "OqAgentFeatureFlag")));
    return flag && flag->GetValue();
}

// Trays at the side add to the width and the extra meters add to the height: side trays of 200 and
// 300 units raise the minimum width by 500. The requested size in the state plays no part, so the
// function also serves before a window exists, as when the application fits its drawing scale.
Glass::Window::Size MainWindow::MinimumSizeFor(const UI::WindowResizeState& state)
{
    return {kMinimumWidth + static_cast<float>(state.targetMenuWidth + state.assistantWidth),
            kMinimumHeight + static_cast<float>(state.extraMetersHeight)};
}

void MainWindow::updateMinimumSize(const UI::WindowResizeState& state)
{
    if (const std::shared_ptr<Glass::Window> window = GetWindow().lock())
        window->SetMinimumContentSize(MinimumSizeFor(state));
}

void MainWindow::resizeKeepingLeftEdge(const UI::WindowResizeState& state)
{
    resizeKeeping(state, false);
}

void MainWindow::resizeKeepingRightEdge(const UI::WindowResizeState& state)
{
    resizeKeeping(state, true);
}

// Gives the window the requested size, chooses which side moves, and then pulls the result into
// the monitor's work area. Positions and sizes are in logical units; the work area comes in pixels
// and is converted with the window's scale.
void MainWindow::resizeKeeping(const UI::WindowResizeState& state, bool rightEdge)
{
    const std::shared_ptr<Glass::Window> window = GetWindow().lock();
    if (!window)
        return;
    // Read before the minimum changes, so that the growth is measured from the size the window had
    // when the request came.
    const Glass::Window::Rect frame = window->GetContentRect();
    updateMinimumSize(state);
    const float width = static_cast<float>(state.requestedWidth);
    const float height = static_cast<float>(state.requestedHeight);
    const float growth = width - frame.size.width;
    UI::Native::HostWindow* host = window->GetHostWindow();
    const UI::Native::HostWindow::FrameExtents extents = host ? host->GetFrameExtents()
                                                              : UI::Native::HostWindow::FrameExtents{};
    // The monitor's work area, less the window manager's frame: where the content may go. Its
    // edges round inwards to units, so that at a scale between steps no unit reaches past it.
    const float scale = host && host->GetHandle() ? UI::Native::GetWindowScaleFactor(host->GetHandle()) : 1.0f;
    // This rectangle's right and bottom name the last unit inside it, hence the - 1 here: x = 0
    // with a width of 800 runs from 0 to 799. The device rectangle below ends one past the last
    // pixel, hence the + 1.
    const UI::Rect physical =
        UI::Rect{static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.x + frame.size.width) - 1,
                 static_cast<int>(frame.origin.y), static_cast<int>(frame.origin.y + frame.size.height) - 1}
            .Scale(scale);
    const std::optional<UI::Native::DeviceRect> device = UI::Native::GetPlatformSupport()->GetMonitorWorkArea(
        {physical.left, physical.top, physical.right + 1, physical.bottom + 1});
    // With no work area, or an empty one, nothing is clamped and the window may grow to the left
    // without a limit.
    const bool hasArea = device && device->right > device->left && device->bottom > device->top;
    // At a scale of 1.5 a left edge at pixel 100 is 66.67 units and becomes 67, and a right edge
    // at pixel 1000 is 666.67 and becomes 666.
    const auto inward = [scale](int pixels, bool far) {
        const float units = static_cast<float>(pixels) / scale;
        return far ? std::floor(units) : std::ceil(units);
    };
    const float areaLeft = hasArea ? inward(device->left, false) + static_cast<float>(extents.left) : 0.0f;
    const float areaRight = hasArea ? inward(device->right, true) - static_cast<float>(extents.right) : 0.0f;
    const float areaTop = hasArea ? inward(device->top, false) + static_cast<float>(extents.top) : 0.0f;
    const float areaBottom = hasArea ? inward(device->bottom, true) - static_cast<float>(extents.bottom) : 0.0f;
    float x = frame.origin.x;
    if (rightEdge) {
        // Kept right, the window grows on its left side while there is room there, else on its
        // right; closing gives back on the side the opening took.
        if (growth > 0.0f) {
            // With the area starting at 0, a window at x = 300 that grows from 800 to 1000 moves
            // to x = 100 and keeps its right edge at 1100. From x = 100 it would land at -100, so
            // it stays and grows to the right. The choice is stored because the closing call
            // cannot work it out from the frame.
            m_impl->targetMenuGrewRight = hasArea && frame.origin.x - growth < areaLeft;
            if (!m_impl->targetMenuGrewRight)
                x = frame.origin.x - growth;
        } else if (!m_impl->targetMenuGrewRight) {
            // The growth is negative when closing, so this moves the left edge to the right: from
            // x = 100 and a growth of -200 back to x = 300.
            x = frame.origin.x - growth;
        }
    }
    float y = frame.origin.y;
    // The lower limit is applied last and so wins when the window is larger than the area: with an
    // area from 0 to 1000, a width of 1200 and x = 50, the first step gives -200 and the second 0.
    if (hasArea) {
        // What does not fit on one side moves towards the other; the top-left corner stays on screen.
        x = std::max(std::min(x, areaRight - width), areaLeft);
        y = std::max(std::min(y, areaBottom - height), areaTop);
        // A window's edge and extent round to pixels each on their own: against a far edge, both
        // rounding up would take it a pixel past.
        const auto pixels = [scale](float units) { return UI::RoundHalfAway(units * scale); };
        // At a scale of 1.5, x = 101 and a width of 801 round to 152 + 1202 = 1354 pixels, while
        // the limit of 902 units is 1353. One unit less gives 150 + 1202 = 1352. At the left limit
        // nothing is moved.
        if (x > areaLeft && pixels(x) + pixels(width) > pixels(areaRight))
            x -= 1.0f;
        if (y > areaTop && pixels(y) + pixels(height) > pixels(areaBottom))
            y -= 1.0f;
    }
    // Position and size go in one call, so the window does not pass through a state with just one
    // of them changed.
    window->SetContentRect(Glass::Window::Rect(x, y, width, height));
}

void MainWindow::SetCaptureFailure(XqPlatform::AudioCapture::Failure failure)
{
    // The cause starts as Other, so a first report of Other changes nothing, and the general
    // message is already the one a notice would show.
    if (failure == m_impl->failure)
        return;
    m_impl->failure = failure;
    // A failure notice already requested is built again with the new cause. Under any other status
    // the cause just waits for the next failure.
    if (m_impl->shownStatus == SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure)
        ShowLoadStatus(*m_impl->shownStatus);
}

void MainWindow::ShowLoadStatus(SystemAudioDeviceLoadStatus status)
{
    // Remembered even when there is no window to show it in, so that SetCaptureFailure can tell
    // which status is current.
    m_impl->shownStatus = status;
    std::shared_ptr<Glass::View> notice = MakeNotice(status, m_impl->failure);
    const std::shared_ptr<Glass::Window> window = GetWindow().lock();
    if (!window)
        return;
    // The old notice goes before the new one is presented, so this view has at most one up, and
    // repeating a status replaces its notice.
    if (m_impl->statusOverlay) {
        window->DismissModal(*m_impl->statusOverlay);
        m_impl->statusOverlay.reset();
    }
    if (notice) {
        m_impl->statusOverlay = window->PresentModal(std::move(notice), std::nullopt);
        m_impl->statusWindow = window;
    }
}

bool MainWindow::IsShowingLoadStatusNotice() const
{
    // The token stays here after the user dismisses the notice, so the overlay's own lifetime is
    // checked as well.
    return m_impl->statusOverlay && !m_impl->statusOverlay->overlay.expired();
}

MainWindowContent* MainWindow::GetContent() const
{
    // The content still belongs to this view; the pointer must not be kept beyond it.
    return m_impl->sharedContent.get();
}

std::shared_ptr<Glass::View> MainWindow::GetFooter() const
{
    // Null until Initialize has built the footer.
    return m_impl->footer;
}

} // namespace Plumbline
