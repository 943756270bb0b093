#include "editor/PluginCanvasEditor.h"

#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/PluginUICodeToken.h"
#include "PluginCore/ProcessObjects.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/SimpleTimer.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/ParamConfigFile.h"
#include "canvas/core/Window.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/meters/MeterWindowClasses.h"
#include "editor/screens/BramblecapPalette.h"
#include "editor/screens/BramblecapWindowClasses.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <string>

namespace UI {

namespace {

using XqCore::Private::String;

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
bool g_ownConnection = false;

// The display is let go when the last editor closes, while everything its services use still
// exists (at unload, the objects they reach may be gone already), unless host windows kept by a
// canvas (tool tips, the design tools) still refer to it.
void ReleaseOwnConnection()
{
    if (g_openEditors > 0 || !g_ownConnection)
        return;
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    if (x11 && x11->GetHostObjectCount() > 0)
        return;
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

} // namespace

std::unique_ptr<PluginCanvasEditor> PluginCanvasEditor::Create(Plugin& plugin, const PluginEditorPlacement& placement)
{
    if (!placement.parentWindow || placement.width <= 0 || placement.height <= 0)
        return nullptr;
    std::shared_ptr<void>& keep = plugin.EditorKeep();
    std::shared_ptr<Canvas> canvas = std::static_pointer_cast<Canvas>(keep);
    if (!canvas) {
        const XqPluginCore::PluginDefinition& definition = plugin.GetDefinition();
        canvas = std::make_shared<Canvas>(definition.GetProductName(), definition.GetVersionNumber(), 0u, String(),
                                          String("UI/Layout"), true, Canvas::FontCacheOptions{});
        // Canvas code of this instance runs under the instance's UI lock, also when the loop of
        // another instance's editor dispatches it.
        canvas->SetUICodeToken(plugin.GetContextToken());
        // The palette first: the family's windows take their colours from it as they are made.
        canvas->SetPalette(std::make_unique<PlumblinePalette>());
        Bramblecap::RegisterWindowClasses(canvas->GetWindowFactory());
        RegisterMeterWindowClasses(canvas->GetWindowFactory());
        keep = canvas;
        // The canvas has pointed the resource override folders at its settings: watch the reload
        // list of the primary one, now and whenever that folder changes while the instance lives.
        plugin.SetPollingTimerSource(std::make_shared<CanvasPollingTimers>(canvas->GetUICodeToken()));
        plugin.onChangeResourceOverridePath();
        if (Controller::StringParamConfigFile* folder = canvas->GetOverridePathSetting())
            Controller::ValueReporter_detail::hookUpValueReportersTrackable(
                static_cast<const Trackable&>(plugin), [&plugin](const String&) { plugin.onChangeResourceOverridePath(); },
                folder);
    }
    std::unique_ptr<PluginCanvasEditor> editor(new PluginCanvasEditor(plugin, placement, std::move(canvas)));
    if (!editor->m_host || !editor->m_host->GetHandle())
        return nullptr;
    return editor;
}

PluginCanvasEditor::PluginCanvasEditor(Plugin& plugin, const PluginEditorPlacement& placement,
                                       std::shared_ptr<Canvas> canvas)
    : m_plugin(plugin), m_placement(placement), m_canvas(std::move(canvas))
{
    ++g_openEditors;
    m_host = Native::PlatformSupport::CreateHostWindow(m_canvas.get(), String("Editor"), nullptr, nullptr);
    if (!m_host)
        return;
    m_host->GetFrame()->SetBackgroundColor(kBackgroundColor);
    // The editor animates: smooth animations and layered overlays go through the compositor.
    m_host->SetRendererMode(Native::HostWindow::OpenGLRendererMode);
    if (const std::uint32_t message = PluginCore::AudioCustomMessageId())
        m_host->SetMessageHandler([this](std::uint32_t code,
                                         std::intptr_t value) { return HandleEditorMessage(code, value); },
                                  {message});
    m_host->Create(nullptr, placement.parentWindow, plugin.GetDefinition().GetProductName(),
                   {0, placement.width - 1, 0, placement.height - 1}, true, {}, false);
    KeepQueuedEvents();
}

PluginCanvasEditor::~PluginCanvasEditor()
{
    if (m_host)
        m_host->Destroy(true);
    m_host.reset();
    KeepQueuedEvents();
    --g_openEditors;
    ReleaseOwnConnection();
}

PluginEditorPlacement PluginCanvasEditor::GetPlacement() const
{
    PluginEditorPlacement placement = m_placement;
    if (m_host && m_host->GetFrame()) {
        const Size size = m_host->GetFrame()->GetSize();
        placement.width = size.width;
        placement.height = size.height;
    }
    return placement;
}

void* PluginCanvasEditor::GetMessageWindow() const
{
    return m_host ? m_host->GetHandle() : nullptr;
}

void PluginCanvasEditor::PostEditorMessage(std::uint32_t code, std::uint64_t value)
{
    if (void* window = GetMessageWindow())
        Native::PlatformSupport::PostWindowMessage(window, PluginCore::AudioCustomMessageId(), code,
                                                   static_cast<std::intptr_t>(value));
}

std::intptr_t PluginCanvasEditor::HandleEditorMessage(std::uint32_t code, std::intptr_t)
{
    if (code == Plugin::kEditorMessageHistory) {
        if (Frame* frame = m_host ? m_host->GetFrame() : nullptr; frame && frame->GetRootWindow())
            frame->GetRootWindow()->Invalidate();
        m_plugin.OnEditorMessageHandled(code);
    }
    return 1;
}

void PluginCanvasEditor::SetSize(std::int32_t width, std::int32_t height)
{
    if (!m_host || width <= 0 || height <= 0)
        return;
    m_host->SetClientSize({width, height});
    KeepQueuedEvents();
}

void PluginCanvasEditor::AdjustSize(std::int32_t& width, std::int32_t& height)
{
    // The plain root window takes any size; the product's main window will propose its own.
    SetSize(width, height);
}

bool PluginCanvasEditor::OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
                               bool repeat)
{
    Frame* frame = m_host ? m_host->GetFrame() : nullptr;
    if (!frame || (kind != KeyDown && kind != KeyUp))
        return false;
    std::string text;
    if (kind == KeyDown && character >= 0x20 && character < 0x7F)
        text.push_back(static_cast<char>(character));
    return frame->handleKeyboardMessage(static_cast<KeyboardMessage>(kind), key, text, modifiers, repeat);
}

bool PluginCanvasEditor::OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                                 std::uint32_t modifiers, bool useCursor)
{
    Frame* frame = m_host ? m_host->GetFrame() : nullptr;
    if (!frame || kind < LeftMouseDown || kind > MiddleMouseDoubleClick)
        return false;
    const Point at = useCursor ? Native::PlatformSupport::GetMousePositionInFrame(*frame) : Point{x, y};
    return frame->HandleMouseMessage(static_cast<MouseMessage>(kind), at, modifiers, wheelX, wheelY);
}

int PluginCanvasEditor::GetEventDescriptors(std::int32_t (&descriptors)[3])
{
    descriptors[0] = descriptors[1] = descriptors[2] = -1;
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    if (!x11 || !m_host)
        return 0;
    const int all[3] = {x11->GetConnectionDescriptor(), x11->GetPostedMessageDescriptor(), x11->GetTimerDescriptor()};
    int count = 0;
    for (int descriptor : all)
        if (descriptor >= 0)
            descriptors[count++] = descriptor;
    return count;
}

std::uint32_t PluginCanvasEditor::DispatchEvents()
{
    Native::PlatformSupportFactoryX11* x11 = X11Services();
    return x11 ? static_cast<std::uint32_t>(x11->DispatchEvents()) : 0;
}

std::unique_ptr<PluginEditorWindow> MakePluginEditor(Plugin& plugin, const PluginEditorPlacement& placement)
{
    if (!X11Services()) {
        auto x11 = Native::PlatformSupportFactoryX11::Connect(nullptr);
        if (!x11)
            return nullptr;
        Native::SetPlatformSupport(std::move(x11));
        g_ownConnection = true;
    }
    std::unique_ptr<PluginCanvasEditor> editor = PluginCanvasEditor::Create(plugin, placement);
    ReleaseOwnConnection();
    return editor;
}

} // namespace UI
