/*
 * Starts up and tears down the one application object of a process. Construction reads the command
 * line, registers the embedded resources if a description names them, prepares the XML parser and
 * publishes the instance. Run calls Launch, which makes the canvas and calls the program's own
 * hook, and then hands control to the message loop installed by the platform layer. Quitting takes
 * two separate steps: RequestQuit asks the handlers, and Quit ends the loop.
 */
#include "canvas/core/Application.h"

#include "PluginCore/StartupConstants.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "platform/module/EmbeddedBlob.h"
#include "platform/sysinfo/SystemInfo.h"

#include <libxml/parser.h>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {

// Atomic because GetInstance may be called from other threads while the UI thread sets or clears
// it.
std::atomic<Application*> g_application{nullptr};
// Only the UI thread installs and runs it.
Application::MessageLoop* g_messageLoop = nullptr;

} // namespace

Application::Application(const String& company, const String& product,
                         const XqCore::Private::checked_value<String>& settingsRoot)
    : Object(String("Application"))
{
    // There is no description on this path, so Init collects the arguments and returns false
    // without loading resources.
    Init();
    m_uiThread = std::this_thread::get_id();
    m_uiCodeToken = std::make_shared<UI::ApplicationUICodeToken>();
    xmlInitParser();
    m_settings = std::make_shared<XqCore::Private::ConfigFileImpl>(settingsRoot.valid ? settingsRoot.value
                                                                                      : MakeRegistryRoot(company, product));
    g_application.store(this);
}

Application::Application(ApplicationDescription&& description)
    : Object(String("Application")), m_description(std::move(description))
{
    // Init reads the description, which the initialiser list has already moved in. The settings
    // stay null until Launch makes them or SetConfigFile supplies them.
    Init();
    m_uiThread = std::this_thread::get_id();
    m_uiCodeToken = std::make_shared<UI::ApplicationUICodeToken>();
    xmlInitParser();
    g_application.store(this);
}

Application::~Application()
{
    Shutdown();
    // The context goes first, while canvas, settings and instance pointer are still there for its
    // destructor to use. The instance pointer is cleared after the canvas is released, so code run
    // by that release can still call GetInstance. The resets drop this object's shares; a holder
    // of the shared settings or token keeps it alive.
    m_context.reset();
    m_canvas.reset();
    m_settings.reset();
    // Frees libxml2's process-wide state, so no other code may still be using the parser here.
    xmlCleanupParser();
    g_application.store(nullptr);
    m_uiCodeToken.reset();
}

Application* Application::GetInstance() { return g_application.load(); }

Application::String Application::MakeRegistryRoot(const String& company, const String& product)
{
    return String("SOFTWARE\\%1\\%2").Arg(company).Arg(product);
}

std::vector<Application::String> Application::ParseCommandLine()
{
    std::vector<String> arguments;
    for (const std::string& argument : XqPlatform::SysInfo::CommandLineArguments())
        arguments.emplace_back(argument);
    return arguments;
}

bool Application::Init()
{
    m_arguments = ParseCommandLine();
    if (!m_description || m_description->resourceType.empty())
        return false;
    return Util::ResourceManager::Instance().LoadModuleResources(XqPlatform::MainProgramBase(),
                                                                 m_description->resourceType);
}

void Application::SetMessageLoop(MessageLoop* loop) { g_messageLoop = loop; }

int Application::Run()
{
    Launch();
    if (!m_launched)
        return 1;
    return g_messageLoop ? g_messageLoop->Run() : -1;
}

void Application::Quit()
{
    if (g_messageLoop)
        g_messageLoop->PostQuit(0);
}

void Application::SetConfigFile(std::shared_ptr<XqCore::Private::ConfigFileImpl> settings)
{
    if (!m_launched)
        m_settings = std::move(settings);
}

ApplicationDescription Application::GetDescription() const
{
    return m_description ? *m_description : ApplicationDescription();
}

void Application::Launch()
{
    if (m_launched)
        return;
    // Without the vector library's code paths no window could draw or analyse anything.
    if (!PluginCore::SignalLibraryReady()) {
        static std::once_flag said;
        std::call_once(said, [] {
            std::fprintf(stderr, "canvas: the signal library did not start (status %d); no window is made\n",
                         static_cast<int>(PluginCore::SignalLibraryStatus()));
        });
        return;
    }
    if (m_description) {
        // Settings supplied through SetConfigFile before the launch take precedence over the
        // registry root built from the description.
        if (!m_settings)
            m_settings = std::make_shared<XqCore::Private::ConfigFileImpl>(
                MakeRegistryRoot(m_description->company, m_description->productCode));
        // The text "12" gives version 12; text that does not parse as a decimal number gives 0.
        const XqCore::Private::checked_value<unsigned int> version = String::ToUInt(m_description->versionText, 10);
        m_canvas = std::make_shared<UI::Canvas>(
            m_description->productCode, version.valid ? version.value : 0u,
            static_cast<unsigned int>(m_description->iconResourceId.value), m_description->resourceFolder,
            m_description->layoutFolder, m_description->accessibilityEnabled, UI::Canvas::FontCacheOptions());
    }
    // Runs with the canvas in place but before the launched flag is set, so inside the hook
    // IsLaunched is still false and SetConfigFile still takes effect.
    onApplicationDidFinishLaunching();
    m_launched = true;
}

bool Application::RequestQuit()
{
    // Cleared on each request so that an earlier veto does not count again. Handlers must call
    // VetoQuit before Emit returns, since the flag is read right after it.
    m_quitVeto = false;
    m_quitRequest.Emit();
    return !m_quitVeto;
}
