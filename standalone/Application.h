#pragma once

#include "canvas/core/Application.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "editor/GlassEditorView.h"
#include "glass/core/Window.h"
#include "standalone/AppContext.h"
#include "standalone/SystemAudioDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace DSP {
class DSPSet;
class Element;
class StandaloneElementHost;
}

namespace UI::Native {
class PlatformSupportFactoryX11;
}

namespace Plumbline {

class CrashReporter;
class MainWindow;

// The standalone program's application object: it owns the element host, the crash reporter, the
// program's context, an analysis-only DSP set at 48000 Hz stereo, the top-level window with its
// content and the loopback capture, and wires them together: every captured block runs through
// the seven analysis modules on the capture thread, and every master update (33 ms) services the
// modules' command queues, the context's periodic work and the capture's load status on the UI
// thread. While the capture has its longer fragments of a settled silence and the window has
// nothing to animate, the master update ticks only as often as blocks come; the first block with
// sound brings a master update at once and the usual pace back.
//
// Threads: construction, Launch, the master update, the load-status link and destruction on the
// UI thread. ProcessCapturedBlock runs on the capture thread: no allocation, no lock of its own.
// PostSound runs there too, once at the end of each settled silence: it posts a window message,
// under the platform's lock that the UI thread holds only to take its messages.
class Application : public ::Application, public ::Context::AppContextOwner {
public:
    // What the window manager is told the program is called (the desktop entry's StartupWMClass).
    static constexpr const char* kWindowClass = "VeltraneApp";
    static constexpr int kSamplingRate = 48000;
    static constexpr std::uint32_t kMaxFramesPerPacket = 8192;

    Application();
    ~Application() override;

    // Capture thread: one block through the analysis modules, in the program's fixed order, with
    // flush-to-zero and denormals-are-zero set for the block only and the element host's
    // processing scope held, so that UI-side element changes wait for the block to end.
    void ProcessCapturedBlock(DSP::MultichannelBufferRef<float> block);
    // UI thread, every master update tick.
    void OnMasterUpdate();
    // Capture thread, when a block with sound followed the longer fragments: asks the UI thread
    // for a master update at the usual pace.
    void PostSound();

    const std::shared_ptr<Glass::Window>& GetMainWindow() const { return m_mainWindow; }
    const std::shared_ptr<MainWindow>& GetMainWindowContent() const { return m_content; }
    ::Context::AppContext* GetAppContext() const { return m_appContext.get(); }
    DSP::DSPSet* GetDSPSet() const { return m_dspSet.get(); }
    DSP::StandaloneElementHost& GetElementHost() const { return *m_elementHost; }
    SystemAudioDevice* GetAudioDevice() const { return m_audioDevice.get(); }
    bool IsCrashReporterActive() const;

    // Where the window is placed on a screen of `screenWidth` x `screenHeight` pixels at `dpi`
    // (0 counts as 96): centred in logical units, never at negative coordinates.
    static Glass::Window::Point CentredOrigin(int screenWidth, int screenHeight, int dpi);

    // AppContextOwner.
    std::shared_ptr<XqCore::Private::ConfigFileImpl> GetSharedSettingsStore() const override;
    Glass::Window::NativeWindow GetMainWindowHandle() const override;

    // Before launching only (the capture thread calls it without a lock): a block sink run after
    // the modules (tests probe the floating-point mode and the blocks with it); what it uses must
    // outlive the application. Not for the product.
    using BlockProbe = std::function<void(const DSP::MultichannelBufferRef<float>&)>;
    void SetBlockProbe(BlockProbe probe) { m_blockProbe = std::move(probe); }
    // Before launching only: called with the context once it is set up, before the window's
    // content is built (tests turn on what the content reads once, such as feature flags). Not
    // for the product.
    using ContextProbe = std::function<void(::Context::AppContext&)>;
    void SetContextProbe(ContextProbe probe) { m_contextProbe = std::move(probe); }
    // Before launching only: how long exact silence lasts before the capture takes its longer
    // fragments (tests shorten it). Not for the product.
    void SetCaptureQuietAfterMs(std::uint32_t ms) { m_quietAfterMs = ms; }

private:
    // Says a new cause of the capture's failure once on standard error and hands it to the window.
    void ReportCaptureFailure();
    void onApplicationDidFinishLaunching() override;
    void StartCrashReporter();
    void SetUpCanvas();
    void MakeMainWindow();
    // The desktop's scale, or the largest quarter step below it at which the window with every
    // tray open fits the monitor's work area (said once on standard error); set as the scale the
    // windows draw at, and returned.
    int FitDrawingDpi(UI::Native::PlatformSupportFactoryX11& x11);
    void LinkLoadStatus();
    // UI thread: the master update's pace while nothing is animated follows the capture's.
    void FollowCapturePace(bool quiet);

    std::shared_ptr<Glass::Window> m_mainWindow;
    std::unique_ptr<DSP::StandaloneElementHost> m_elementHost;
    std::unique_ptr<CrashReporter> m_crashReporter;
    std::unique_ptr<DSP::DSPSet> m_dspSet;
    std::unique_ptr<SystemAudioDevice> m_audioDevice;
    // The lifetime of the connections the application makes; released first at teardown.
    std::unique_ptr<Trackable> m_connections = std::make_unique<Trackable>();
    std::unique_ptr<::Context::AppContext> m_appContext;
    std::shared_ptr<MainWindow> m_content;
    std::shared_ptr<UI::GlassEditorView> m_windowVisibility;
    // The modules in the order each block runs through them; fixed once the set is built.
    std::vector<DSP::Element*> m_captureOrder;
    BlockProbe m_blockProbe;
    // The capture's cause of failure last said on standard error and in the window.
    XqPlatform::AudioCapture::Failure m_reportedFailure = XqPlatform::AudioCapture::Failure::None;
    ContextProbe m_contextProbe;
    // The main window's message that PostSound posts (set before the capture starts), and whether
    // the master update may slow to the capture's pace.
    std::atomic<void*> m_soundWindow{nullptr};
    std::uint32_t m_soundMessage = 0;
    bool m_paceFollowsCapture = false;
    std::uint32_t m_quietAfterMs = SystemAudioDevice::kQuietAfterMs;
};

} // namespace Plumbline
