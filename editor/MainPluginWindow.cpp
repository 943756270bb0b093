/*
 * Builds, drives and tears down the window tree of a plug-in's editor on X11, and lends its event
 * descriptors and dispatch to the host's loop. MakePluginEditor connects to the display if needed,
 * gets the instance's one canvas, constructs the window over it and calls FinishCreation, which
 * starts painting and the periodic timer. Input then runs from the host's calls through the
 * window's own hook to the frame, while posted messages come back through HandleCustomMessage.
 * Canvas and native state can outlive a window, so an editor can be rebuilt on the same native
 * window. A count of open editors and an ownership flag, both process-wide, decide when the
 * display connection goes.
 */
#include "editor/MainPluginWindow.h"

#include "PluginCore/Plugin/HostApplication.h"
#include "canvas/draw/PulseOverlayTimer.h"
#include "canvas/native/NativeTextEntry.h"
#include "dsp/chain/DSPSet.h"
#include "editor/DSPFrame.h"
#include "editor/GlassMainPluginWindow.h"
#include "editor/PluginEditorCanvas.h"
#include "editor/PluginEditorHolder.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/common/SystemInfo.h"

#include <cmath>

#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "PluginCore/Plugin/PluginUICodeToken.h"
#include "PluginCore/ProcessObjects.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamConfigFile.h"
#include "canvas/core/Window.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/ContextBase.h"
#include "glass/animation/OpenGLRendererFactory.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <string>

namespace UI {

namespace {

using XqCore::Private::String;

// Null whenever the current platform support is not the X11 one, for instance after
// ReleaseOwnConnection has put the headless one in place; callers test the result before using it.
Native::PlatformSupportFactoryX11* X11Services()
{
    return dynamic_cast<Native::PlatformSupportFactoryX11*>(Native::GetPlatformSupport());
}

// X requests made outside the loop's dispatch may have read events the descriptors no longer
// announce: keep them for the loop.
void KeepQueuedEvents()
{
    if (Native::PlatformSupportFactoryX11* x11 = X11Services())
        x11->WakeForQueuedEvents();
}

// Editors open in this process, and whether the display connection is the editors' own (made by
// MakePluginEditor). UI thread.
int g_openEditors = 0;
// Becomes true only after MakeEditorWindowTree has connected by itself. A connection that was
// already in place leaves it false, and ReleaseOwnConnection then keeps its hands off.
bool g_ownConnection = false;

// The display is let go when the last editor closes, while everything its services use still
// exists (at unload, the objects they reach may be gone already), unless host windows kept by a
// canvas (tool tips, the design tools) still refer to it.
void ReleaseOwnConnection()
{
    // Safe to call at any time on the UI thread, because it does nothing while an editor is open
    // or the connection belongs to someone else.
    if (g_openEditors > 0 || !g_ownConnection)
        return;
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    // The flag stays true on this path, so a later call tries again once the remaining host
    // objects are gone.
    if (x11 && x11->GetHostObjectCount() > 0)
        return;
    // Cleared even when the platform support is no longer X11: there is nothing of the editors'
    // left to replace then, and a later call must not swap out what another owner installed.
    g_ownConnection = false;
    if (x11)
        Native::SetPlatformSupport(std::make_unique<Native::PlatformSupportFactoryHeadless>());
}

// The UI thread's timers for the plug-in's polling work (the reload list's checker), ticking inside
// the instance's UI code token.
class CanvasPollingTimers : public PollingTimerSource {
public:
    explicit CanvasPollingTimers(std::shared_ptr<CanvasUICodeToken> token) : m_token(std::move(token)) {}

    std::unique_ptr<PollingTimer> StartTimer(std::uint32_t periodMs, std::function<void()> tick) override
    {
        // Wraps the SimpleTimer as a member, so the timer lives exactly as long as the object
        // handed to the caller; dropping that object ends the ticks.
        struct Timer : PollingTimer {
            Timer(std::function<void()> tick, std::uint32_t periodMs, std::shared_ptr<CanvasUICodeToken> token)
                : timer(std::move(tick), periodMs, std::move(token), 0)
            {
            }
            SimpleTimer timer;
        };
        return std::make_unique<Timer>(std::move(tick), periodMs, m_token);
    }

private:
    std::shared_ptr<CanvasUICodeToken> m_token;
};

// The instance's canvas, made by its first editor and kept for the instance's life.
std::shared_ptr<Canvas> InstanceCanvas(Plugin& plugin)
{
    // A reference to the plug-in's own slot, so the assignment further down fills it. The slot is
    // untyped and the cast below is unchecked: nothing but a Canvas may be stored there.
    std::shared_ptr<void>& keep = plugin.EditorKeep();
    std::shared_ptr<Canvas> canvas = std::static_pointer_cast<Canvas>(keep);
    if (canvas)
        return canvas;
    const XqPluginCore::PluginDefinition& definition = plugin.GetDefinition();
    canvas = std::make_shared<Canvas>(definition.GetProductName(), definition.GetVersionNumber(), 0u, String(),
                                      String("UI/Layout"), true, Canvas::FontCacheOptions{});
    // Canvas code of this instance runs under the instance's UI lock, also when the loop of
    // another instance's editor dispatches it.
    canvas->SetUICodeToken(plugin.GetContextToken());
    // The theme is set before the canvas is prepared, so that the preparation below, by the
    // context or here, already finds it.
    XqPluginCore::PluginFactory::Instance()->SetCanvasTheme(canvas.get());
    // The instance's context prepares its canvas (fonts, palette, window classes); without one the
    // canvas is prepared the same way here.
    if (Context::ContextBase* context = plugin.GetContext(); context && Context::GetContextSubsystems().editorCanvas)
        context->OnCanvasCreated(canvas.get());
    else
        PluginEditorCanvas(*canvas).Prepare();
    // Host windows that ask for OpenGL animation get the X11 renderer.
    VeruzorAruzov::InstallOpenGLRendererFactory();
    // Stored only after the preparation is through. Until this line a nested InstanceCanvas call
    // would make a second canvas; from here on, code reached by the steps below gets this one.
    keep = canvas;
    // The canvas has pointed the resource override folders at its settings: watch the reload
    // list of the primary one, now and whenever that folder changes while the instance lives.
    plugin.SetPollingTimerSource(std::make_shared<CanvasPollingTimers>(canvas->GetUICodeToken()));
    plugin.onChangeResourceOverridePath();
    // The plug-in is passed as the connection's tracked owner, which is what lets the slot hold it
    // by reference.
    if (Controller::StringParamConfigFile* folder = canvas->GetOverridePathSetting())
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            static_cast<const Trackable&>(plugin), [&plugin](const String&) { plugin.onChangeResourceOverridePath(); },
            folder);
    return canvas;
}

// A sizing frame with both boxes and nothing else; inside the host's window a borderless pop-up.
Native::HostWindowStyle EditorWindowStyle(bool hasParent)
{
    Native::HostWindowStyle style;
    style.borderless = hasParent;
    style.toolWindow = false;
    style.resizable = true;
    style.minimizeBox = true;
    style.maximizeBox = true;
    style.layered = false;
    style.topmost = false;
    return style;
}

// True for formats 3 and 4 when the lower-cased module name contains both "pro" and "tools". The
// two are looked for separately, so "ProTools" and "Pro Tools" both match, as would a name with
// them in the other order.
bool IsProToolsHost(std::uint32_t format)
{
    if (format != 3 && format != 4)
        return false;
    const std::string name = FilePath::ToLower(Util::GetModuleBaseName()).StdString();
    return name.find("pro") != std::string::npos && name.find("tools") != std::string::npos;
}

} // namespace

// A resizable editor takes the alternate size, except when the host can resize it and has trait D
// as well: resizable with true and false gives the alternate size, with true and true the default
// size. A fixed editor takes the default size whatever the flags say.
Size MainPluginWindow::EditorSizeFor(const XqPluginCore::PluginDefinition& definition, bool hostCanResize,
                                     bool hostTraitD)
{
    const bool forceDefault = hostCanResize && hostTraitD;
    if (definition.IsEditorResizable() && !forceDefault)
        return {definition.GetAlternateWidth(), definition.GetAlternateHeight()};
    return {definition.GetDefaultWidth(), definition.GetDefaultHeight()};
}

Size MainPluginWindow::getDefaultEditorSize() const
{
    // Without a plug-in the host counts as unable to resize. The trait is asked for only when it
    // can, since EditorSizeFor ignores it otherwise.
    const bool canResize = m_plugin && m_plugin->HostCanResizeEditor();
    return EditorSizeFor(*m_definition, canResize, canResize && XqPluginCore::GetHostTraitD());
}

// Sets up the frame, the native window and the helpers, but leaves painting off and starts no
// periodic timer: FinishCreation must follow. It can end early without a host window, so the
// caller has to check GetHostWindow and its handle first.
MainPluginWindow::MainPluginWindow(Canvas* canvas, void* parentWindow, const Point& position, Plugin* plugin,
                                   const std::shared_ptr<MainPluginWindowNativeState>& nativeState,
                                   Native::SmoothAnimationMode, Size size)
    : Object(String("Main Window")), m_canvas(canvas), m_definition(&plugin->GetDefinition()),
      m_parentWindow(parentWindow), m_plugin(plugin), m_position(position), m_nativeState(nativeState)
{
    ++g_openEditors;
    // One bad dimension discards both: 800 by 0 becomes the default size, not 800 by the default
    // height.
    if (size.width <= 0 || size.height <= 0)
        size = getDefaultEditorSize();

    // The edges are inclusive, hence the minus one: a width of 800 gives 0 to 799.
    auto* frame = new DSPFrame(canvas, {0, size.width - 1, 0, size.height - 1}, plugin, this);
    frame->SetBackgroundColor(kBackgroundColor);
    // A native state that still has its host window comes from an earlier editor of this instance.
    // That window is kept and just gets the new frame; renderer mode, parent, position and style
    // are not applied again.
    if (!m_nativeState || !m_nativeState->GetHostWindow()) {
        m_nativeState = std::make_shared<MainPluginWindowNativeState>();
        m_nativeState->SetHostWindow(
            Native::PlatformSupport::CreateHostWindow(canvas, String("Main Window HostWindow"), frame, nullptr));
        Native::HostWindow* host = m_nativeState->GetHostWindow();
        // The native window is created only if the host window took this frame and has no handle
        // yet, so an existing one is never created twice.
        if (host && host->GetFrame() == frame && !host->GetHandle()) {
            // The editor animates: smooth animations and layered overlays go through the compositor.
            host->SetRendererMode(Native::HostWindow::OpenGLRendererMode);
            // Inclusive edges again: x 10 with a width of 800 spans 10 to 809.
            const Rect rect{position.x, position.x + size.width - 1, position.y, position.y + size.height - 1};
            // A floating editor is fitted to its monitor, keeping its size when the host window asks.
            host->Create(nullptr, parentWindow, m_definition->GetProductCodeText() + String(" HostWindow"), rect,
                         true, EditorWindowStyle(parentWindow != nullptr), parentWindow == nullptr);
        }
        // Never true here (no such formats on this platform); the host window decides what it means.
        if (host && IsProToolsHost(plugin->GetPluginFormat()))
            host->SetNativeFlag(true);
    } else {
        m_nativeState->GetHostWindow()->SetFrame(frame);
    }
    m_host = m_nativeState->GetHostWindow();
    if (!m_host)
        return;
    // Nothing paints until the creation's steps are done.
    frame->SetPaintingEnabled(false);
    // Outside the branch above, so that a reused host window gets the limits too.
    m_host->SetSizeLimits(m_definition->GetMinimumWidth(), m_definition->GetMinimumHeight(),
                          m_definition->GetMaximumWidth(), m_definition->GetMaximumHeight());
    canvas->SetActiveFrame(frame);
    canvas->SetKeyboardFallbackFrame(frame);
    // The canvas outlives its editors, so a later editor finds the "dsp" child already there and
    // must not add it a second time.
    if (DSP::DSPSet* set = plugin->GetDSPSet(); set && canvas->LookupKey("dsp").IsEmpty())
        canvas->AddChild("dsp", Controller::KVCAny(static_cast<Controller::KeyValueCoding*>(set)));
    m_pulseTimer = std::make_unique<PulseOverlayTimer>(frame->GetWindowAnimator(),
                                                       String("MainPluginWindow Pulse Overlay Timer"));
    // An id of zero means there is no message to listen for. The handler holds the window's token
    // and checks it before touching the window, and the destructor also removes the handler.
    if (const std::uint32_t message = PluginCore::AudioCustomMessageId())
        m_host->SetMessageHandler(
            [this, alive = GetToken()](std::uint32_t code, std::intptr_t value) -> std::intptr_t {
                return alive.expired() ? 0 : HandleCustomMessage(code, value);
            },
            {message});
    if (DSP::DSPSet* set = plugin->GetDSPSet())
        set->PollParamChanges();
    m_console = std::make_unique<ConsoleCommand::Manager>(this);
    KeepQueuedEvents();
}

MainPluginWindow::~MainPluginWindow()
{
    // The timers go first, so that no tick can reach a window that is already partly taken down.
    m_periodicTimer.reset();
    m_pulseTimer.reset();
    m_console.reset();
    if (m_host) {
        // The host window may live on in a native state shared with the next editor, so it must
        // keep neither a handler nor a frame that belongs to this one.
        m_host->SetMessageHandler(Native::HostWindow::MessageHandler(), {});
        m_host->SetFrame(nullptr);
    }
    // The host window goes with the last holder of the native state.
    if (m_nativeState.use_count() == 1 && m_host)
        m_host->Destroy(true);
    // Must come before ReleaseOwnConnection: when this is the last reference, the state's
    // destructor still needs the X11 services to forget its loop descriptors.
    m_nativeState.reset();
    KeepQueuedEvents();
    // Counted down before the release below, which does nothing while the count is above zero.
    --g_openEditors;
    ReleaseOwnConnection();
}

void MainPluginWindow::SetupEditorFonts(Canvas& canvas)
{
    PluginEditorCanvas(canvas).SetUpFonts();
}

// Applies the switch now and follows its later changes; false means the canvas has no such
// parameter. The slot keeps the canvas by reference and is tied to the owner, so the canvas must
// outlive the owner.
bool MainPluginWindow::FollowToolTipSwitch(Canvas& canvas, const Trackable& owner)
{
    auto* tips = dynamic_cast<Controller::BoolParam*>(
        Controller::GetParam<Controller::KVCObject>(canvas, String("Plumb Line UI.Tooltips Enabled")));
    if (!tips)
        return false;
    canvas.SetToolTipsEnabled(tips->GetValue());
    tips->GetValueChangedSignal().Connect(owner, [&canvas](const bool& on) { canvas.SetToolTipsEnabled(on); });
    return true;
}

void MainPluginWindow::FinishCreation()
{
    // The instance's UI state exists before its editor opens.
    if (m_canvas)
        (void)FollowToolTipSwitch(*m_canvas, *this);
    // The window's own set-up, the signal's listeners and the first refresh all run while painting
    // is still off, so the first picture already shows their results.
    onInit();
    EditorInitialisedSignal.Emit();
    refresh();
    // Has to be cleared before StartPeriodicUpdates below, which refuses to start while it is set.
    m_paintSuppressed = false;
    if (DSPFrame* frame = GetDSPFrame()) {
        frame->SetPaintingEnabled(true);
        frame->InvalidateRectNow(frame->GetFrameRect());
    }
    if (m_canvas) {
        // The editor's frames wake the master update whenever it has something to do.
        m_canvas->SetMasterUpdateRests(true);
        m_canvas->SetMasterUpdateInterval(static_cast<int>(getMasterUpdateTimerPeriod()));
        StartPeriodicUpdates();
    }
    onEditorOpened();
    KeepQueuedEvents();
}

void MainPluginWindow::StopPeriodicUpdates()
{
    // Also from inside its own tick.
    m_periodicTimer.reset();
}

// Repeated calls keep the running timer, and calls before FinishCreation do nothing. After
// StopPeriodicUpdates a call starts a fresh timer.
void MainPluginWindow::StartPeriodicUpdates()
{
    if (m_periodicTimer || !m_canvas || m_paintSuppressed)
        return;
    m_periodicTimer = std::make_unique<SimpleTimer>([this] { onPeriodicUpdate(); }, getMasterUpdateTimerPeriod(),
                                                    m_canvas->GetUICodeToken(), 0);
}

// Looked up through the host window on each call and not cached, so it turns null as soon as the
// frame is detached. Callers need to handle null.
DSPFrame* MainPluginWindow::GetDSPFrame() const
{
    return m_host ? dynamic_cast<DSPFrame*>(m_host->GetFrame()) : nullptr;
}

void MainPluginWindow::setHelpContext(std::int32_t id, void* handle)
{
    m_helpId = id;
    m_helpHandle = handle;
}

void MainPluginWindow::showHelp(std::int32_t topic)
{
    if (m_helpId == 0 || !m_helpHandle)
        return;
    // The id is sign-extended on its way to 64 bits, so -1 arrives with all bits set. When the
    // plug-in reports that it showed nothing, onHelpNotShown takes over with an empty text.
    if (!m_plugin->OpenHelp(reinterpret_cast<std::uintptr_t>(m_helpHandle), static_cast<std::uint32_t>(topic),
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(m_helpId))))
        onHelpNotShown(String());
}

void MainPluginWindow::setOpacity(float percent)
{
    // Percent to a byte: 50 gives 127.5, rounded to 128. Results outside 0 to 255 and NaN become
    // fully opaque instead of being clamped to the nearer end, so 120 and -5 both give 255.
    const float scaled = std::round(percent / 100.0f * 255.0f);
    const std::uint8_t alpha = (scaled > 255.0f || scaled < 0.0f || !(scaled == scaled))
                                   ? std::uint8_t{255}
                                   : static_cast<std::uint8_t>(scaled);
    if (alpha == m_opacity)
        return;
    // The native window never gets less than kMinimumOpacity, while m_opacity below keeps the
    // value asked for, so the early return compares requests and not the raised value.
    if (m_host && m_host->GetHandle())
        if (Native::PlatformSupportFactoryImpl* platform = Native::GetPlatformSupport())
            (void)platform->SetFloatingRootOpacity(m_host->GetHandle(), std::max(alpha, kMinimumOpacity));
    m_opacity = alpha;
    KeepQueuedEvents();
}

void MainPluginWindow::executeConsoleCommand(const String& line)
{
    if (m_console)
        m_console->Execute(String(line));
}

UI::Frame* MainPluginWindow::GetFrame()
{
    return GetDSPFrame();
}

XqCore::Private::ConfigFileImpl* MainPluginWindow::GetConfigFile()
{
    return m_plugin->GetConfigFile().get();
}

void MainPluginWindow::ShowPaletteEditor()
{
    if (DSPFrame* frame = GetDSPFrame(); frame && frame->GetCanvas())
        frame->GetCanvas()->ShowPaletteEditor(frame);
}

// No folder, or an empty one, clears the setting; anything else is stored as an absolute,
// normalized path.
void MainPluginWindow::SetPathSetting(const std::optional<FilePath>& folder)
{
    String text;
    if (folder && !folder->IsEmpty()) {
        const String& raw = folder->GetRawString();
        String absolute = raw;
        // With the current folder "/home", "skins" becomes "/home/skins". The slash is added only
        // when missing, so the root folder "/" gives "/skins" and not "//skins".
        if (FilePath::IsRelative(raw)) {
            String current = FilePath::GetCurrentFolderText();
            if (!current.StdString().ends_with('/'))
                current = current + String("/");
            absolute = current + raw;
        }
        text = FilePath::Normalized(absolute);
    }
    if (Controller::StringParamConfigFile* setting = m_canvas ? m_canvas->GetOverridePathSetting() : nullptr)
        setting->SetValue(text);
}

XqCore::Private::String MainPluginWindow::GetVersionText()
{
    const String first = m_definition->GetProductCodeText() + String(" ") + m_plugin->GetVersionText() + String("\n");
    const String hookName = m_plugin->GetPluginFormat() == 0 ? String(" Standalone") : String();
    const String second = String("%1%2 %3\n").Arg(Util::GetProductDescription()).Arg(hookName).Arg(Util::GetFileVersion());
    String os = Util::GetWindowsVersionName();
    // Cuts at the last bar only: "A|B|C" becomes "A|B", and a name without a bar stays whole.
    if (const std::size_t bar = os.StdString().rfind('|'); bar != std::string::npos)
        os = String(os.StdString().substr(0, bar));
    const String third = String("%1\n").Arg(os);
    return (first + second + third).Replace(String("\n"), String("\r\n"));
}

DSP::DSPSetBase* MainPluginWindow::GetDSPSet()
{
    return m_plugin->GetDSPSet();
}

void MainPluginWindow::AddBugReportFields(BugReportFields& fields)
{
    fields[String("build")] = String(std::to_string(m_definition->GetBuildNumber()));
    fields[String("format")] = Plugin::GetFormatTag(m_plugin->GetPluginFormat());
    fields[String("host")] = Util::GetProductDescription();
    fields[String("version")] = m_definition->GetVersionText();
}

// Tells the window twice: at once through the hook on the calling thread, then through a posted
// message that HandleCustomMessage turns into onProcessingActiveChanged when the loop handles it.
void MainPluginWindow::postProcessingActiveChanged(bool active)
{
    onProcessingActiveChangedFromProcessing(active);
    PostEditorMessage(Plugin::kEditorMessageProcessingActive, active ? 1u : 0u);
}

void MainPluginWindow::promptConsoleCommand()
{
    DSPFrame* frame = GetDSPFrame();
    if (!frame || !m_host)
        return;
    // The entry is placed by its centre.
    String line;
    // The entry is 150 wide, so a centre at x 175 puts its left edge at 100. A cancelled entry
    // runs nothing.
    if (Native::EditTextInPlace(*frame, Point{100 + 75, 10 + 9}, line, 150, {}, 0) != Native::TextEntryCancelled)
        executeConsoleCommand(line);
}

// The native message id is the same for all editor messages; PostEditorMessage sends the code
// along, and the code picks the branch here. Codes not known here go to onCustomMessage, whose
// result is dropped.
std::intptr_t MainPluginWindow::HandleCustomMessage(std::uint32_t code, std::intptr_t value)
{
    if (code == Plugin::kEditorMessageHistory) {
        m_plugin->OnEditorMessageHandled(code);
        refresh();
    } else if (code == Plugin::kEditorMessageProcessingActive) {
        onProcessingActiveChanged(value != 0, false);
    } else {
        (void)onCustomMessage(code, 0, value);
    }
    return 0;
}

bool MainPluginWindow::handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text,
                                             unsigned modifiers, bool repeat)
{
    return onKeyboardMessage(message, key, text, modifiers, repeat);
}

// What is needed to build this editor again. The copy shares the native state, so while it is held
// the destructor sees more than one holder and leaves the native window alive for the next editor.
PluginEditorPlacement MainPluginWindow::GetPlacement() const
{
    PluginEditorPlacement placement;
    placement.parentWindow = m_parentWindow;
    if (const DSPFrame* frame = GetDSPFrame()) {
        const Size size = frame->GetSize();
        placement.width = size.width;
        placement.height = size.height;
    }
    placement.nativeState = m_nativeState;
    return placement;
}

void* MainPluginWindow::GetMessageWindow() const
{
    return m_host ? m_host->GetHandle() : nullptr;
}

void MainPluginWindow::PostEditorMessage(std::uint32_t code, std::uint64_t value)
{
    // Without a native window the message is dropped, not kept for later.
    if (void* window = GetMessageWindow())
        Native::PlatformSupport::PostWindowMessage(window, PluginCore::AudioCustomMessageId(), code,
                                                   static_cast<std::intptr_t>(value));
}

void MainPluginWindow::SetSize(std::int32_t width, std::int32_t height)
{
    if (!m_host || width <= 0 || height <= 0)
        return;
    // The native window is resized first, so onHostResized runs after the request has gone to the
    // host window.
    m_host->SetClientSize({width, height});
    onHostResized({width, height});
    KeepQueuedEvents();
}

// Both values are references that an override may change for the caller; here they come back as
// they were.
void MainPluginWindow::AdjustSize(std::int32_t& width, std::int32_t& height)
{
    // The plain frame takes any size; the product's main window will propose its own.
    SetSize(width, height);
}

bool MainPluginWindow::OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
                             bool repeat)
{
    Frame* frame = GetDSPFrame();
    if (!frame || (kind != KeyDown && kind != KeyUp))
        return false;
    std::string text;
    // Text goes along only with a key press of printable ASCII, 0x20 to 0x7E: 0x41 gives "A".
    // Other characters and releases are still passed on, with empty text.
    if (kind == KeyDown && character >= 0x20 && character < 0x7F)
        text.push_back(static_cast<char>(character));
    // The window's own hook comes first, and the frame sees the key only if the hook did not take
    // it.
    if (handleKeyboardMessage(static_cast<KeyboardMessage>(kind), key, text, modifiers, repeat))
        return true;
    return frame->handleKeyboardMessage(static_cast<KeyboardMessage>(kind), key, text, modifiers, repeat);
}

bool MainPluginWindow::OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                               std::uint32_t modifiers, bool useCursor)
{
    Frame* frame = GetDSPFrame();
    // The range test makes the cast below valid and relies on the mouse messages being numbered
    // from LeftMouseDown to MiddleMouseDoubleClick.
    if (!frame || kind < LeftMouseDown || kind > MiddleMouseDoubleClick)
        return false;
    const Point at = useCursor ? Native::PlatformSupport::GetMousePositionInFrame(*frame) : Point{x, y};
    return frame->HandleMouseMessage(static_cast<MouseMessage>(kind), at, modifiers, wheelX, wheelY);
}

std::vector<std::pair<const DSP::Element*, String>> MainPluginWindow::FindParametersAt(std::int32_t x, std::int32_t y)
{
    DSPFrame* frame = GetDSPFrame();
    return frame ? frame->GetControllersAtPoint({x, y}) : std::vector<std::pair<const DSP::Element*, String>>{};
}

int MainPluginWindow::GetEventDescriptors(std::int32_t (&descriptors)[3])
{
    // Without a host window a null state is passed, which yields a count of zero and -1 in all
    // three places.
    return EditorEventDescriptors(m_host ? m_nativeState.get() : nullptr, descriptors);
}

std::uint32_t MainPluginWindow::DispatchEvents()
{
    return DispatchEditorEvents();
}

int EditorEventDescriptors(const MainPluginWindowNativeState* state, std::int32_t (&descriptors)[3])
{
    descriptors[0] = descriptors[1] = descriptors[2] = -1;
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    if (!x11 || !state)
        return 0;
    // The instance's own copies, the same for every editor of it (a re-created editor keeps the
    // handlers the host registered for the one before).
    int count = 0;
    // Valid descriptors are moved to the front: 5, -1, 7 is returned as 5, 7, -1 with a count of
    // 2.
    for (int descriptor : x11->GetLoopDescriptors(state))
        if (descriptor >= 0)
            descriptors[count++] = descriptor;
    return count;
}

std::uint32_t DispatchEditorEvents()
{
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    return x11 ? static_cast<std::uint32_t>(x11->DispatchEvents()) : 0;
}

void ReleaseUnusedEditorConnection()
{
    ReleaseOwnConnection();
}

int OpenEditorWindowTrees()
{
    return g_openEditors;
}

// The descriptors are filed under this object's address, so they must be forgotten before another
// state can be given the same address.
MainPluginWindowNativeState::~MainPluginWindowNativeState()
{
    if (Native::PlatformSupportFactoryX11* x11 = X11Services())
        x11->ForgetLoopDescriptors(this);
}

std::unique_ptr<MainPluginWindow> CreateMainPluginWindow(Plugin& plugin, const PluginEditorPlacement& placement)
{
    if (!placement.parentWindow)
        return nullptr;
    std::shared_ptr<Canvas> canvas = InstanceCanvas(plugin);
    auto state = std::static_pointer_cast<MainPluginWindowNativeState>(placement.nativeState);
    const Size size{placement.width, placement.height};
    // The product's window when its layer is installed; the bare Glass window otherwise (this
    // layer's own tests).
    std::unique_ptr<MainPluginWindow> window(XqPluginCore::PluginFactory::Instance()->CreateMainWindow(
        canvas.get(), placement.parentWindow, Point{0, 0}, &plugin, state, size));
    if (!window)
        window = std::make_unique<Glass::MainPluginWindow>(canvas, placement.parentWindow, Point{0, 0}, &plugin, state,
                                                           Native::SmoothAnimationMode::OpenGL, size);
    // A window without a native handle is destroyed on return, before FinishCreation has run, and
    // its destructor undoes the count and the set-up.
    if (!window->GetHostWindow() || !window->GetHostWindow()->GetHandle())
        return nullptr;
    window->FinishCreation();
    return window;
}

int PluginEditorDpi()
{
    // A process that does not want scaling gets 96, the unscaled value. The desktop can also be
    // asked before there is a connection, through the static call at the end.
    if (!Canvas::WantsDpiScaling(Util::GetModuleBaseName()))
        return 96;
    // The desktop's scale, as the windows take it, not the screen's physical size.
    if (Native::PlatformSupportFactoryX11* x11 = X11Services())
        return x11->GetDesktopDpi();
    return Native::PlatformSupportFactoryX11::GetDesktopDpiOf(nullptr);
}

namespace {

// Connects if needed, sets the scale, then creates the window, in that order, so the window is
// made at its final scale. A host scale counts from 48 to 768: 144 is used as it is, while 40 or
// 1000 becomes 0, which selects the desktop's.
std::unique_ptr<MainPluginWindow> MakeEditorWindowTree(Plugin& plugin, const PluginEditorPlacement& placement)
{
    if (!X11Services()) {
        auto x11 = Native::PlatformSupportFactoryX11::Connect(nullptr);
        if (!x11)
            return nullptr;
        Native::SetPlatformSupport(std::move(x11));
        g_ownConnection = true;
    }
    // A host that names a scale for its editor gets it, else the desktop's. The instance's canvas
    // keeps it for every window of this editor, whatever scale another instance's editor takes.
    Native::PlatformSupportFactoryX11::SetDrawingDpi(
        *InstanceCanvas(plugin),
        placement.hostDpi >= 48 && placement.hostDpi <= 96 * 8 ? static_cast<int>(placement.hostDpi) : 0);
    std::unique_ptr<MainPluginWindow> editor = CreateMainPluginWindow(plugin, placement);
    // Matters when creation failed: no editor may be open then, and a connection made just above
    // would stay behind. After a success the open editor makes this a no-op.
    ReleaseOwnConnection();
    return editor;
}

} // namespace

std::unique_ptr<PluginEditorWindow> MakePluginEditor(Plugin& plugin, const PluginEditorPlacement& placement)
{
    std::unique_ptr<MainPluginWindow> tree = MakeEditorWindowTree(plugin, placement);
    if (!tree)
        return nullptr;
    // The canvas already exists at this point, so this fetches its token and makes nothing new.
    // The function given to the holder keeps the plug-in by reference, so the plug-in must outlive
    // the holder.
    std::shared_ptr<CanvasUICodeToken> token = InstanceCanvas(plugin)->GetUICodeToken();
    return std::make_unique<PluginEditorHolder>(
        plugin, placement, std::move(tree),
        [&plugin](const PluginEditorPlacement& at) { return MakeEditorWindowTree(plugin, at); }, std::move(token));
}

} // namespace UI
