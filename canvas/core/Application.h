#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "canvas/core/Accelerator.h"
#include "canvas/core/ApplicationUICodeToken.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace UI {
class Canvas;
}

// What a program built on the canvas says about itself.
struct ApplicationDescription {
    using String = XqCore::Private::String;

    String company;
    String productCode; // the canvas name
    String versionText; // decimal; the canvas version
    String displayName;
    XqCore::Private::checked_value<int> buildNumber;
    XqCore::Private::checked_value<int> secondNumber;
    String resourceType; // the embedded archive of the program
    XqCore::Private::checked_value<int> iconResourceId;
    String resourceFolder;
    String layoutFolder;
    String bundleIdentifier;
    bool accessibilityEnabled = false;
    bool lastFlag = false;
};

// The start-up object of a program on the canvas framework: at most one per process. It loads the
// program's resources, owns the settings store, the UI code token and, once launched, the canvas.
// Made, launched and destroyed on the UI thread.
class Application : public Object {
public:
    using String = XqCore::Private::String;

    // Handed to the application to keep until it goes.
    class Context {
    public:
        virtual ~Context() = default;
    };

    // Settings under `settingsRoot`, else "SOFTWARE\company\product".
    Application(const String& company, const String& product,
                const XqCore::Private::checked_value<String>& settingsRoot);
    explicit Application(ApplicationDescription&& description);
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    static Application* GetInstance();

    // The thread's message loop, which the platform layer installs. UI thread.
    class MessageLoop {
    public:
        virtual ~MessageLoop() = default;
        // Delivers the thread's messages until a quit request; answers its code.
        virtual int Run() = 0;
        // Asks the running (or next) loop to end with `code` once the current message is handled.
        virtual void PostQuit(int code) = 0;
    };
    // Null removes it.
    static void SetMessageLoop(MessageLoop* loop);

    // "SOFTWARE\<company>\<product>": where the program's settings live.
    static String MakeRegistryRoot(const String& company, const String& product);
    // The process's arguments as UTF-8 texts, the program first; empty when they cannot be read.
    static std::vector<String> ParseCommandLine();

    // Launches the application, then runs the message loop until a quit request and answers its
    // code; -1 when no loop is installed, 1 when the start-up stopped (see Launch).
    int Run();
    // Ends Run with 0; before Run's loop starts, the loop ends as soon as it starts.
    static void Quit();

    // Once: makes the canvas from the description (when there is one), then
    // onApplicationDidFinishLaunching. Stops before that, saying why on standard error once per
    // process, when the signal library's start-up failed; a later call tries again.
    void Launch();
    bool IsLaunched() const { return m_launched; }

    UI::Canvas* GetCanvas() const { return m_canvas.get(); }
    XqCore::Private::ConfigFileImpl* GetConfigFile() const { return m_settings.get(); }
    std::shared_ptr<XqCore::Private::ConfigFileImpl> GetConfigFileShared() const { return m_settings; }
    // Ignored once launched.
    void SetConfigFile(std::shared_ptr<XqCore::Private::ConfigFileImpl> settings);
    std::shared_ptr<UI::ApplicationUICodeToken> GetUICodeToken() const { return m_uiCodeToken; }
    // The program's own name first.
    std::vector<String> GetCommandLineArguments() const { return m_arguments; }
    // A default description when there is none.
    ApplicationDescription GetDescription() const;
    bool GetDescriptionFlag() const { return m_description && m_description->lastFlag; }

    void SetMainWindowHandle(void* handle) { m_mainWindow = handle; }
    void* GetMainWindowHandle() const { return m_mainWindow; }
    using SystemKeyHook = bool (*)(void* context, const void* message);
    void SetSystemKeyHook(SystemKeyHook hook, void* context)
    {
        m_systemKeyHook = hook;
        m_systemKeyContext = context;
    }
    std::thread::id GetUIThreadId() const { return m_uiThread; }
    void SetUIThreadId(std::thread::id id) { m_uiThread = id; }

    void SetContext(std::unique_ptr<Context> context) { m_context = std::move(context); }
    Context* GetContext() const { return m_context.get(); }

    // The menu bar's accelerators, which the message loop applies; none replaces the table held.
    void SetAcceleratorTable(std::optional<UI::AcceleratorTable> table) { m_accelerators = std::move(table); }
    const std::optional<UI::AcceleratorTable>& GetAcceleratorTable() const { return m_accelerators; }
    // Lets go of the accelerator table (the destructor does the same).
    void Shutdown() { m_accelerators.reset(); }

    // Asks the quit-request handlers; true unless one of them called VetoQuit.
    bool RequestQuit();
    void VetoQuit() { m_quitVeto = true; }
    Connectable<>& GetQuitRequestSignal() { return m_quitRequest; }

protected:
    virtual void onApplicationDidFinishLaunching() {}

private:
    std::optional<UI::AcceleratorTable> m_accelerators;
    // Whether the program's embedded resources were registered.
    bool Init();

    Signal<> m_quitRequest;
    std::optional<ApplicationDescription> m_description;
    std::shared_ptr<UI::Canvas> m_canvas;
    std::thread::id m_uiThread;
    std::shared_ptr<XqCore::Private::ConfigFileImpl> m_settings;
    bool m_launched = false;
    std::vector<String> m_arguments;
    bool m_quitVeto = false;
    SystemKeyHook m_systemKeyHook = nullptr;
    void* m_systemKeyContext = nullptr;
    void* m_mainWindow = nullptr;
    std::shared_ptr<UI::ApplicationUICodeToken> m_uiCodeToken;
    std::unique_ptr<Context> m_context;
};
