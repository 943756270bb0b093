#pragma once

#include "PluginCore/Plugin/PluginEditorWindow.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/Geometry.h"
#include "canvas/native/HostWindow.h"
#include "console/ConsoleCommand.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

namespace XqPluginCore {
class PluginDefinition;
}

namespace UI {

class Canvas;
class DSPFrame;
class PulseOverlayTimer;
class SimpleTimer;

// The native host window of the plug-in's editor, kept by the plug-in between editors (it travels
// in the placement's opaque state) so that a re-created editor only replaces the window tree.
// Storing a new host window destroys the previous one. UI thread.
class MainPluginWindowNativeState {
public:
    MainPluginWindowNativeState() = default;
    // Lets go of the loop descriptors the instance's editors were given.
    ~MainPluginWindowNativeState();
    MainPluginWindowNativeState(const MainPluginWindowNativeState&) = delete;
    MainPluginWindowNativeState& operator=(const MainPluginWindowNativeState&) = delete;
    Native::HostWindow* GetHostWindow() const { return m_host.get(); }
    void SetHostWindow(std::unique_ptr<Native::HostWindow> host) { m_host = std::move(host); }

private:
    std::unique_ptr<Native::HostWindow> m_host;
};

// Keyboard messages that a host window hands to its owner.
class KeyboardMessageHandler {
public:
    virtual ~KeyboardMessageHandler() = default;
    virtual bool handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text,
                                       unsigned modifiers, bool repeat) = 0;
};

// The top object of one open editor of a plug-in instance: the host window inside the host's
// parent (shared through the native state), the editor's window tree (a DSPFrame), the pulse
// overlay timer and the hooks through which the plug-in reports to the editor. The product's
// windows derive from it and build their content in onInit; until then the frame shows its
// background. UI thread only (the host's, under the plug-in's UI lock).
class MainPluginWindow : public Object,
                         public KeyboardMessageHandler,
                         public ConsoleCommand::Delegate,
                         public PluginEditorWindow {
public:
    using String = XqCore::Private::String;

    // The frame's background until the product's windows draw their own.
    static constexpr std::uint32_t kBackgroundColor = 0x1E2127;
    // The translucency a floating editor never goes below (of 255).
    static constexpr std::uint8_t kMinimumOpacity = 51;

    // `size` is the host's size of the editor; without one (a side 0 or less) the size rule's.
    MainPluginWindow(Canvas* canvas, void* parentWindow, const Point& position, Plugin* plugin,
                     const std::shared_ptr<MainPluginWindowNativeState>& nativeState,
                     Native::SmoothAnimationMode mode, Size size = {});
    ~MainPluginWindow() override;

    // The editor's size: the alternate size of a resizable editor unless the host can resize the
    // editor and asks for the default size (trait D).
    static Size EditorSizeFor(const XqPluginCore::PluginDefinition& definition, bool hostCanResize, bool hostTraitD);
    Size getDefaultEditorSize() const;

    // The editor creation's steps after construction, in order: onInit, the editor-initialised
    // signal, refresh, painting allowed, the canvas's master update period, onEditorOpened.
    void FinishCreation();
    // Makes the canvas's tool tips follow the instance's "Tooltips Enabled" setting for as long as
    // `owner` lives; false when the canvas holds no such setting.
    static bool FollowToolTipSwitch(Canvas& canvas, const Trackable& owner);
    // The standard fonts of the instance's canvas: the installed faces, with larger headings than
    // the standard set's, each made by the canvas (MakeFont).
    static void SetupEditorFonts(Canvas& canvas);

    DSPFrame* GetDSPFrame() const;
    Native::HostWindow* GetHostWindow() const { return m_host; }
    Canvas* GetCanvas() const { return m_canvas; }
    const std::shared_ptr<MainPluginWindowNativeState>& GetNativeState() const { return m_nativeState; }
    PulseOverlayTimer* GetPulseOverlayTimer() const { return m_pulseTimer.get(); }
    Plugin* GetPlugin() const { return m_plugin; }
    bool IsPaintSuppressed() const { return m_paintSuppressed; }
    std::uint8_t GetOpacity() const { return m_opacity; }

    void setHelpContext(std::int32_t id, void* handle);
    // Off the UI thread: the processing-side hook at once, the UI-side one through the message queue.
    void postProcessingActiveChanged(bool active);
    // A one-line entry over the frame; a confirmed line goes to the console.
    void promptConsoleCommand();
    // The custom message's handler, by code: 0 refresh, 3 the processing flag (by value), any
    // other onCustomMessage.
    std::intptr_t HandleCustomMessage(std::uint32_t code, std::intptr_t value);

    Signal<> NotificationSignalA;
    Signal<> NotificationSignalB;
    Signal<> EditorInitialisedSignal;
    Signal<> NotificationSignalD;
    Signal<ConsoleCommand::ConsoleCommandPresetMessage, bool> PresetMessageSignal;
    Signal<String> ConsoleTextSignal;

    // The console's delegate.
    UI::Frame* GetFrame() override;
    XqCore::Private::ConfigFileImpl* GetConfigFile() override;
    void HandleUnrecognisedLine(const String& line) override { ConsoleTextSignal.Emit(line); }
    void ShowPaletteEditor() override;
    // The absolute, normalised folder, with '/' separators.
    void SetPathSetting(const std::optional<FilePath>& folder) override;
    // Product and version; the host program and its file version; the operating system. Each line
    // ends in "\r\n".
    String GetVersionText() override;
    DSP::DSPSetBase* GetDSPSet() override;
    void ParamsChanged() override { refresh(); }
    void HandlePresetRequest(const ConsoleCommand::ConsoleCommandPresetMessage& message, bool flag) override
    {
        PresetMessageSignal.Emit(message, flag);
    }
    // Sets "build", "format", "host" and "version"; other keys stay.
    void AddBugReportFields(BugReportFields& fields) override;
    ConsoleCommand::Manager* GetConsole() const { return m_console.get(); }

    // The hooks, with this class's defaults.
    virtual bool onEditorQuery() { return true; }
    virtual bool onHostVendorMessage(std::uint32_t, std::uint32_t, void*) { return false; }
    virtual void onStateLoaded() {}
    virtual void onStateWillLoad() {}
    virtual void executeConsoleCommand(const String& line);
    virtual void showHelp(std::int32_t topic);
    virtual void setOpacity(float percent);
    virtual void onInit() {}
    virtual void onEditorOpened() {}
    virtual void refresh() {}
    virtual void applyPendingResize(std::int32_t, std::int32_t) {}
    virtual void onProcessingActiveChanged(bool, bool) {}
    virtual void onProcessingActiveChangedFromProcessing(bool) {}
    // After the host set the editor's size, once the host window has taken it.
    virtual void onHostResized(Size) {}
    // Every master update period while the editor is open, from the end of its creation on,
    // while the window wants them: StopPeriodicUpdates ends the calls (a settled editor would wake
    // its host for nothing) and StartPeriodicUpdates resumes them.
    virtual void onPeriodicUpdate() {}
    void StopPeriodicUpdates();
    void StartPeriodicUpdates();
    virtual bool onCustomMessage(std::uint32_t, std::uint32_t, std::intptr_t) { return false; }
    virtual bool onKeyboardMessage(KeyboardMessage, unsigned, std::string_view, unsigned, bool) { return false; }
    virtual bool extraHookA(std::intptr_t, std::intptr_t) { return false; }
    virtual bool extraHookB() { return false; }
    virtual bool extraHookC(std::intptr_t, std::intptr_t) { return false; }
    virtual unsigned getMasterUpdateTimerPeriod() const { return 33; }
    virtual void onHelpNotShown(const String&) {}

    // KeyboardMessageHandler
    bool handleKeyboardMessage(KeyboardMessage message, unsigned key, std::string_view text, unsigned modifiers,
                               bool repeat) override;

    // PluginEditorWindow
    PluginEditorPlacement GetPlacement() const override;
    void* GetMessageWindow() const override;
    void OnProcessingActiveChanged(bool active, bool stateReset) override { onProcessingActiveChanged(active, stateReset); }
    void OnProcessingActiveChangedFromProcessing(bool active) override
    {
        onProcessingActiveChangedFromProcessing(active);
    }
    void PostEditorMessage(std::uint32_t code, std::uint64_t value) override;
    void SetSize(std::int32_t width, std::int32_t height) override;
    void AdjustSize(std::int32_t& width, std::int32_t& height) override;
    bool OnKey(std::int32_t kind, std::uint32_t key, std::uint8_t character, std::uint32_t modifiers,
               bool repeat) override;
    bool OnMouse(std::int32_t x, std::int32_t y, float wheelX, float wheelY, std::int32_t kind,
                 std::uint32_t modifiers, bool useCursor) override;
    int GetEventDescriptors(std::int32_t (&descriptors)[3]) override;
    std::uint32_t DispatchEvents() override;
    void OnStateWillLoad() override { onStateWillLoad(); }
    void OnStateLoaded() override { onStateLoaded(); }
    bool ExecuteConsoleCommand(const String& line) override
    {
        executeConsoleCommand(line);
        return true;
    }
    bool OnHostVendorMessage(std::uint32_t code, std::uint32_t size, void* data) override
    {
        return onHostVendorMessage(code, size, data);
    }
    std::vector<std::pair<const DSP::Element*, String>> FindParametersAt(std::int32_t x, std::int32_t y) override;

private:
    Canvas* m_canvas;
    const XqPluginCore::PluginDefinition* m_definition;
    void* m_parentWindow;
    Plugin* m_plugin;
    Point m_position;
    std::shared_ptr<MainPluginWindowNativeState> m_nativeState;
    Native::HostWindow* m_host = nullptr;
    std::unique_ptr<PulseOverlayTimer> m_pulseTimer;
    std::unique_ptr<SimpleTimer> m_periodicTimer;
    bool m_paintSuppressed = true;
    std::uint8_t m_opacity = 255;
    std::int32_t m_helpId = 0;
    void* m_helpHandle = nullptr;
    std::unique_ptr<ConsoleCommand::Manager> m_console;
};

// The editor factory the core installs, with the canvas services it needs
// (XqPluginCore::StartCoreSubsystems): connects the canvas to the display the first time an
// editor opens (never before, so the core loads where no display exists), makes the instance's
// canvas once, then the main window, and runs the creation's steps; a PluginEditorHolder holds the
// window, building it again after a long hiding. Null when no display answers or no native window
// could be made inside the parent.
std::unique_ptr<PluginEditorWindow> MakePluginEditor(Plugin& plugin, const PluginEditorPlacement& placement);
// The DPI an editor opened now would take inside a host's window (the desktop's scale, or 96 where
// the canvas does not scale), read from the editors' display connection or, before one opens, from
// the display for a moment; 0 when no display answers.
int PluginEditorDpi();
// The same over the platform services installed now (headless in tests).
std::unique_ptr<MainPluginWindow> CreateMainPluginWindow(Plugin& plugin, const PluginEditorPlacement& placement);
// The loop descriptors the host watches for an instance's editors (the count; -1 for the others),
// and one pass over the editors' display events; the same with or without a window tree.
int EditorEventDescriptors(const MainPluginWindowNativeState* state, std::int32_t (&descriptors)[3]);
std::uint32_t DispatchEditorEvents();
// Lets go of the display connection the editors opened once nothing uses it any more.
void ReleaseUnusedEditorConnection();
// How many editors' window trees exist now, of every instance.
int OpenEditorWindowTrees();

} // namespace UI
