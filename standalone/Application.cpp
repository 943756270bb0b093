/*
 * Runs the program from launch to teardown. Launching starts the core subsystems and the crash
 * reporter, then builds the context, the analysis modules, the canvas settings, the window with
 * its content and finally the capture, each step using what the earlier ones made. Captured blocks
 * go through ProcessCapturedBlock on the capture thread, while OnMasterUpdate services the modules
 * and passes on the capture's status and pace on the UI thread. The threads meet at the element
 * host's processing scope and at the window handle that PostSound reads atomically. The destructor
 * releases users before what they use.
 */
#include "standalone/Application.h"

#include "PluginCore/Library/CoreSubsystems.h"
#include "PluginCore/Plugin/FloatingPointMode.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/PNGDecoder.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/EnumParam.h"
#include "controller/KeyValueCoding.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/StandaloneElementHost.h"
#include "glass/animation/OpenGLRendererFactory.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/View.h"
#include "platform/messages/WindowMessages.h"
#include "standalone/CaptureStatusNotices.h"
#include "standalone/MainWindow.h"
#include "standalone/ProductInfo.h"
#include "standalone/crashhandler/CrashReporter.h"

#include <boost/any.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Plumbline {

namespace {

using XqCore::Private::String;

// The program's icon as _NET_WM_ICON wants it (width, height, ARGB rows per image), from the
// archive's drawings; images that are missing or do not decode are left out.
std::vector<std::uint32_t> LoadWindowIcon()
{
    std::vector<std::uint32_t> icon;
    for (const char* path : {"UI/png/AppIcon/VeltraneApp-48.png", "UI/png/AppIcon/VeltraneApp-128.png",
                             "UI/png/AppIcon/VeltraneApp-128@2x.png"}) {
        const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(String(path));
        if (bytes.empty())
            continue;
        const std::shared_ptr<UI::DIBits> image =
            UI::DecodePNG(static_cast<std::uint32_t>(bytes.size()), bytes.data(), 0.0f);
        if (!image || image->Width() <= 0 || image->Height() <= 0)
            continue;
        icon.push_back(static_cast<std::uint32_t>(image->Width()));
        icon.push_back(static_cast<std::uint32_t>(image->Height()));
        // Copied row by row, so the words come out packed whatever the distance between rows in
        // the image. A 48 x 48 image adds 2 + 2304 words to the list.
        for (int y = 0; y < image->Height(); ++y)
            icon.insert(icon.end(), image->Row(y), image->Row(y) + image->Width());
    }
    return icon;
}

// Rounds half away from zero, as the placement rule wants.
int RoundHalfAway(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// The settings store is set here, before launching, because the crash reporter, the context and
// the window all ask for it while they are set up. The element host also exists from here on,
// since GetElementHost dereferences it without a test.
Application::Application()
    : ::Application(ApplicationDescription(GetProductInfo().applicationDescription)),
      m_elementHost(std::make_unique<DSP::StandaloneElementHost>())
{
    SetConfigFile(std::make_shared<XqCore::Private::ConfigFileImpl>(GetProductInfo().settingsKey));
    m_elementHost->SetReconfiguring(false);
}

Application::~Application()
{
    // The load-status link goes first; then the capture stops, so no block arrives while the
    // window, its content and the context that use the modules go; only then the modules.
    m_connections.reset();
    m_audioDevice.reset();
    // The content and the window are null when the application goes without having launched.
    if (m_content)
        m_content->RemoveFromParent();
    m_content.reset();
    m_mainWindow.reset();
    m_windowVisibility.reset();
    // The callback captures this object, so it is taken off the canvas before the members it reads
    // are released.
    if (UI::Canvas* canvas = GetCanvas())
        canvas->SetMasterUpdateCallback(nullptr);
    // The context writes the program's switches to its settings as it goes.
    m_appContext.reset();
    // These are plain pointers to elements the set owns, so they go before the set does.
    m_captureOrder.clear();
    m_dspSet.reset();
    m_crashReporter.reset();
    // Last, because the set was built with a plain pointer to this host.
    m_elementHost.reset();
}

bool Application::IsCrashReporterActive() const
{
    return m_crashReporter && m_crashReporter->IsActive();
}

Glass::Window::Point Application::CentredOrigin(int screenWidth, int screenHeight, int dpi)
{
    // A 1920 x 1080 screen at 144 dpi has a scale of 1.5 and measures 1280 x 720 units, which puts
    // the window at (240, 60). The 400 and 300 below are half of the 800 x 600 size MakeMainWindow
    // opens with; on a screen of 800 units or less in width, x stays 0.
    const double scale = dpi > 0 ? static_cast<double>(dpi) / 96.0 : 1.0;
    const int width = std::max(0, RoundHalfAway(static_cast<double>(screenWidth) / scale));
    const int height = std::max(0, RoundHalfAway(static_cast<double>(screenHeight) / scale));
    const int x = std::max(0, RoundHalfAway(width * 0.5 - 400.0));
    const int y = std::max(0, RoundHalfAway(height * 0.5 - 300.0));
    return {static_cast<float>(x), static_cast<float>(y)};
}

std::shared_ptr<XqCore::Private::ConfigFileImpl> Application::GetSharedSettingsStore() const
{
    return GetConfigFileShared();
}

Glass::Window::NativeWindow Application::GetMainWindowHandle() const
{
    // The qualified name picks the base class's method; without it this override would call itself
    // without end.
    return ::Application::GetMainWindowHandle();
}

// The order matters. The context needs the canvas, the modules go into the context, the window
// needs the canvas set up, the content needs the context and the window, and the capture's
// callbacks need all of these.
void Application::onApplicationDidFinishLaunching()
{
    // The subsystems the shared editor content reaches through its factories, as the core has them.
    XqPluginCore::StartCoreSubsystems();
    StartCrashReporter();

    UI::Canvas* canvas = GetCanvas();
    m_appContext = std::make_unique<::Context::AppContext>(canvas->GetUICodeToken());
    // A boost::any gives its value back only for the exact type stored, so the pointer is stored
    // as the AppContextOwner interface and not as a pointer to this class.
    m_appContext->SetHost(boost::any(static_cast<::Context::AppContextOwner*>(this)));

    m_dspSet = std::make_unique<DSP::DSPSet>(m_elementHost.get(), 1);
    m_dspSet->CreateModules(static_cast<float>(kSamplingRate), DSP::kConfigStereo);
    // The order of this list is the order in which each block passes through the modules. A name
    // the set does not have, or has without an element, is left out and the others keep their
    // order.
    for (const char* name : {DSP::DSPSet::kCrestFactorMeter, DSP::DSPSet::kSmoothAudioStreamer,
                             DSP::DSPSet::kAnalysisCircularAudioRecorder, DSP::DSPSet::kSystemAudioRecorder,
                             DSP::DSPSet::kVocalsLUFSDetector, DSP::DSPSet::kLoudnessMeter, DSP::DSPSet::kPhaseMeter}) {
        const auto found = m_dspSet->GetElements().find(String(name));
        if (found != m_dspSet->GetElements().end() && found->second)
            m_captureOrder.push_back(found->second.get());
    }
    {
        // The local owner holds the store for the length of the call, which is given a plain
        // pointer.
        const std::shared_ptr<XqCore::Private::ConfigFileImpl> settings = GetConfigFileShared();
        m_appContext->OnPostInit(m_dspSet.get(), settings.get());
    }
    m_appContext->SetupPalette(canvas);
    SetUpCanvas();
    MakeMainWindow();

    if (m_contextProbe)
        m_contextProbe(*m_appContext);
    m_content = Glass::View::Make<MainWindow>(Glass::View::Rect(0.0f, 0.0f, 100.0f, 100.0f));
    // The view joins the window before Initialize, which finds its frame, canvas and window
    // through the view's place in that window.
    m_mainWindow->SetRootView(m_content);
    m_content->Initialize(*m_appContext);
    m_content->SetAudioFormat(static_cast<float>(kSamplingRate));

    // Without a native window, or if the message cannot be registered, the handle stays null and
    // PostSound does nothing. The usual pace then comes back with the next master update that
    // finds the capture no longer quiet.
    if (UI::Native::HostWindow* host = m_mainWindow->GetHostWindow(); host && host->GetHandle()) {
        m_soundMessage = Platform::WindowMessages::Register("VeltraneApp Sound After Silence");
        if (m_soundMessage != 0) {
            host->SetMessageHandler(
                [this](std::uint32_t, std::intptr_t) {
                    // The pace is restored first, then a master update runs at once, so the block
                    // that ended the silence does not wait for a slow tick.
                    FollowCapturePace(false);
                    if (UI::Canvas* c = GetCanvas())
                        c->MasterUpdate();
                    return std::intptr_t{0};
                },
                {m_soundMessage});
            // Stored after the message number and with release order: a capture thread that reads
            // this handle with acquire order also sees the number that belongs to it.
            m_soundWindow.store(host->GetHandle(), std::memory_order_release);
        }
    }
    // Made after everything its callbacks touch, since blocks can arrive on the capture thread
    // from here on. LinkLoadStatus follows because it reads the device's status.
    m_audioDevice = std::make_unique<SystemAudioDevice>(
        [this](DSP::MultichannelBufferRef<float> block) { ProcessCapturedBlock(std::move(block)); },
        kMaxFramesPerPacket, static_cast<std::uint32_t>(kSamplingRate), m_quietAfterMs,
        [this] { PostSound(); });
    LinkLoadStatus();
}

void Application::StartCrashReporter()
{
    // A second call keeps the running reporter.
    if (m_crashReporter)
        return;
    const ProductInfo& info = GetProductInfo();
    CrashReporterProductInfo record;
    record.product = info.applicationId.StdString();
    record.version = info.versionNumber.StdString();
    record.build = fmt::format("{}", info.buildNumber);
    record.productDisplay = info.productName.StdString();
    record.refcon = fmt::format("{}", info.referenceNumber);
    // Uploads are throttled when there is no settings store to ask.
    record.throttleUploads = GetConfigFile() ? GetConfigFile()->GetBool("ThrottleCrashReportUpload", true) : true;
    // The qualification is needed: inside this class the plain name finds the method itself, not
    // the namespace's function that takes the record.
    m_crashReporter = Plumbline::StartCrashReporter(record);
}

// Runs before MakeMainWindow, so the window classes, the property types and the renderer factory
// are registered when the first window is built.
void Application::SetUpCanvas()
{
    UI::Canvas* canvas = GetCanvas();
    canvas->GetWindowFactory().RegisterStandardClasses();
    Glass::Private::GlobalPropertyData::RegisterAllTypes(canvas->GetPropertySerializer());
    // Host windows that ask for OpenGL animation get the X11 renderer, as the editor's do.
    VeruzorAruzov::InstallOpenGLRendererFactory();
    canvas->SetMasterUpdateInterval(33);
    // The capture device does not exist yet when this is set, which is one reason OnMasterUpdate
    // tests its members before using them.
    canvas->SetMasterUpdateCallback([this] { OnMasterUpdate(); });
}

int Application::FitDrawingDpi(UI::Native::PlatformSupportFactoryX11& x11)
{
    // The window with every tray open must fit, so that no tray opens past the screen.
    const int desktop = x11.GetDesktopDpi();
    // The two leading zeros are the requested size, which MinimumSizeFor does not read; the tray
    // sizes alone decide the result. The assistant's tray counts only where its feature is on, so
    // a tray that cannot open does not shrink the drawing.
    const Glass::Window::Size largest = MainWindow::MinimumSizeFor(
        {0, 0, UI::kTargetMenuTrayWidth, MainWindow::IsAssistantOffered(*GetCanvas()) ? UI::kAssistantTrayWidth : 0,
         UI::kExtraMetersTrayHeight});
    // Rounded up, so that a fraction of a unit still counts as needed room.
    const int width = static_cast<int>(std::ceil(largest.width));
    const int height = static_cast<int>(std::ceil(largest.height));
    const UI::Native::DeviceRect screen = x11.GetScreenRect();
    // Without a known work area the whole screen is taken as the room there is.
    const UI::Native::DeviceRect area = x11.GetMonitorWorkArea(screen).value_or(screen);
    const int dpi = UI::Native::PlatformSupportFactoryX11::FittingDpi(desktop, width, height, area);
    if (dpi != desktop)
        std::fprintf(stderr,
                     "VeltraneApp: at the desktop's scale of %g the window (%d x %d with its trays) does not fit the "
                     "screen's work area of %d x %d pixels; it is drawn at %g\n",
                     desktop / 96.0, width, height, area.right - area.left, area.bottom - area.top, dpi / 96.0);
    x11.SetDrawingDpi(dpi);
    return dpi;
}

void Application::MakeMainWindow()
{
    UI::Canvas* canvas = GetCanvas();
    Glass::Window::Point origin{0.0f, 0.0f};
    // On a platform layer other than X11 the window opens at (0, 0), with no scale fitted and no
    // icon set.
    if (auto* x11 = dynamic_cast<UI::Native::PlatformSupportFactoryX11*>(UI::Native::GetPlatformSupport())) {
        const UI::Native::DeviceRect screen = x11->GetScreenRect();
        const int dpi = FitDrawingDpi(*x11);
        // Centred with the scale the window is really drawn at. With the desktop's own value, a
        // reduced scale would put the window off centre.
        origin = CentredOrigin(screen.right - screen.left, screen.bottom - screen.top, dpi);
        UI::Native::PlatformSupportFactoryX11::SetProgramIdentity(kWindowClass, LoadWindowIcon());
    }
    Glass::Window::Options options;
    options.serializationMode = Glass::WindowSerializationMode::Restore;
    // The meters and the spectrum draw their frames through the window's animation.
    options.smoothAnimationMode = UI::Native::SmoothAnimationMode::OpenGL;
    m_mainWindow = std::make_shared<Glass::Window>(Glass::Window::Rect(origin.x, origin.y, 800.0f, 600.0f),
                                                   canvas->shared_from_this(), GetConfigFileShared(), options);
    m_mainWindow->SetTitle(GetProductInfo().windowTitle);
    // A first minimum without trays. MainWindow::Initialize sets it again, with room for the trays
    // that are open at the start.
    m_mainWindow->SetMinimumContentSize(Glass::Window::Size{800.0f, 600.0f});
    m_mainWindow->SetContentSize(Glass::Window::Size{800.0f, 600.0f});
    if (UI::Native::HostWindow* host = m_mainWindow->GetHostWindow())
        host->Show(true);
    m_mainWindow->MakeMainWindow();
    m_windowVisibility = std::make_shared<UI::GlassEditorView>(m_mainWindow);
    m_appContext->SetEditorWindow(m_windowVisibility);
}

void Application::LinkLoadStatus()
{
    Controller::EnumParam* override = Controller::GetParam<Controller::EnumParam>(
        *GetCanvas(), String(::Context::AppContext::kLoadStatusOverrideKey));
    // The context registers the override in its value tree; should the canvas not list it, the
    // context's own parameter still serves.
    if (!override)
        override = &m_appContext->GetLoadStatusOverride();
    Controller::ValueReporter<SystemAudioDeviceLoadStatus>* status = &m_audioDevice->getLoadStatus();
    // The link shares ownership of the content, so the content cannot go while the link is held;
    // the destructor therefore releases the connections before it drops the content.
    auto link = [content = m_content](SystemAudioDeviceLoadStatus deviceStatus, unsigned overrideValue) {
        // Any override but the unspecified value wins over the device's status. While it is
        // unspecified, the device's own status passes through.
        const SystemAudioDeviceLoadStatus shown = overrideValue != ::Context::AppContext::kLoadStatusUnspecified
                                                      ? static_cast<SystemAudioDeviceLoadStatus>(overrideValue)
                                                      : deviceStatus;
        content->ShowLoadStatus(shown);
    };
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *m_connections, link, status, static_cast<Controller::ValueReporter<unsigned>*>(override));
    // Called once by hand, so the window starts with the present status and does not wait for a
    // first change.
    link(status->GetValue(), override->GetValue());
}

void Application::ProcessCapturedBlock(DSP::MultichannelBufferRef<float> block)
{
    const ScopedProcessingFloatMode floatMode;
    constexpr std::uint32_t kMaxChannels = 8;
    // The channel pointers are copied to a table on the stack, which needs no allocation and
    // leaves the block's own table alone. A block of 10 channels has its first 8 processed; a
    // stereo block fills two entries and the rest stay null.
    float* channels[kMaxChannels] = {};
    const std::uint32_t count = std::min(block.ChannelCount(), kMaxChannels);
    std::copy_n(block.ChannelPointers(), count, channels);
    // A block without channels gives the modules a null table and its frame count.
    float** table = count > 0 ? channels : nullptr;
    // Ends the processing scope on every way out of the function. It is declared after the
    // floating-point mode and so ends first, while that mode still holds.
    struct ProcessingScope {
        DSP::StandaloneElementHost& host;
        explicit ProcessingScope(DSP::StandaloneElementHost& h) : host(h) { host.BeginProcessing(); }
        ~ProcessingScope() { host.EndProcessing(); }
    } scope(*m_elementHost);
    // The modules share the same sample memory, so whatever one of them wrote would be seen by
    // those after it and by the probe.
    for (DSP::Element* module : m_captureOrder)
        module->ProcessInPlace(block.frames, table);
    if (m_blockProbe)
        m_blockProbe(block);
}

void Application::ReportCaptureFailure()
{
    using XqPlatform::AudioCapture::Failure;
    // The cause counts only while the status is the unknown failure. Any other status makes it
    // None and so clears the memory: one lasting failure is printed once over many ticks, but the
    // same failure after a recovery is printed again.
    const Failure failure =
        m_audioDevice->GetCaptureStatus() == SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure
            ? m_audioDevice->GetCaptureFailure()
            : Failure::None;
    if (failure == m_reportedFailure)
        return;
    m_reportedFailure = failure;
    // Before the status reaches the window, so that its notice names the cause.
    if (failure != Failure::None) {
        std::fprintf(stderr, "VeltraneApp: %s\n", CaptureFailureLine(failure));
        if (m_content)
            m_content->SetCaptureFailure(failure);
    }
}

void Application::OnMasterUpdate()
{
    if (m_dspSet)
        for (const auto& [name, element] : m_dspSet->GetElements())
            if (element)
                element->ServiceCommandQueues();
    if (m_audioDevice) {
        // The cause goes first and the status second; the other way round, the notice could open
        // with the text of an earlier cause.
        ReportCaptureFailure();
        m_audioDevice->UpdateLoadStatus();
        FollowCapturePace(m_audioDevice->IsQuiet());
    }
    if (m_appContext)
        m_appContext->OnIdle();
}

void Application::FollowCapturePace(bool quiet)
{
    // The canvas is told only about a change, although each master update calls this.
    if (quiet == m_paceFollowsCapture)
        return;
    m_paceFollowsCapture = quiet;
    // A block about every quiet fragment: ticks between them would find nothing new.
    if (UI::Canvas* canvas = GetCanvas())
        canvas->SetMasterUpdateIdleInterval(quiet ? std::optional<int>(SystemAudioDevice::kQuietFragmentMs)
                                                  : std::nullopt);
}

void Application::PostSound()
{
    // The handle is null until launching has set it. The message is posted and handled later on
    // the UI thread, so the capture thread does not run the handler itself.
    if (void* window = m_soundWindow.load(std::memory_order_acquire))
        UI::Native::PlatformSupport::PostWindowMessage(window, m_soundMessage, 0, 0);
}

} // namespace Plumbline
