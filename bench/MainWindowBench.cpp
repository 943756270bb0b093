#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginFactory.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "editor/MainPluginWindow.h"
#include "editor/main/MainWindow.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector, std::uint32_t thread,
                                           PluginCoreInstance* instance, void* data);

// One item is one editor opening of an instance made through the core's entry, on headless
// services: construction, the content's build and the first paint of the whole frame (the creation
// paints before it returns), then closing it again. The peer is the bare Glass window the editor
// showed before the product's window (background and resize grip only). rss_delta_MB is the
// resident memory an open editor adds (the median opening's, from /proc/self/statm).
namespace {

double ResidentMB()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Settings of the run's own, in which the user has answered the usage-data question: the editor
// opens without its card, as it does every time after the first.
bool AnsweredSettings()
{
    XqTest::IsolatedRegistryRoots();
    return XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/VLT3").SetBool("AnalyticsDecisionMade", true);
}

struct Scene {
    bool answered = AnsweredSettings();
    UI::Native::PlatformSupportFactoryImpl* previous = new UI::Native::PlatformSupportFactoryHeadless;
    std::ostringstream log;
    CoreHost host{&PluginCoreCallback, "/opt/bench/libVeltraneCore.so", log};
    std::unique_ptr<CoreHost::Instance> instance = std::make_unique<CoreHost::Instance>(host, 48000.0f, 2);
    Plugin* plugin = dynamic_cast<Plugin*>(FromCoreInstance(instance->Handle()));
    std::shared_ptr<void> state;

    Scene() { UI::Native::SwapPlatformSupport(previous); }
    ~Scene()
    {
        // The instance's canvas keeps host windows of the headless services: it goes first.
        state.reset();
        instance.reset();
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
    }
    std::unique_ptr<UI::MainPluginWindow> Open()
    {
        PluginEditorPlacement placement;
        placement.parentWindow = reinterpret_cast<void*>(std::uintptr_t{0x2001});
        placement.width = 800;
        placement.height = 600;
        placement.nativeState = state;
        std::unique_ptr<UI::MainPluginWindow> editor = UI::CreateMainPluginWindow(*plugin, placement);
        if (editor)
            state = editor->GetNativeState();
        return editor;
    }
};

void Measure(benchmark::State& bench, bool product)
{
    Scene scene;
    if (!scene.plugin) {
        bench.SkipWithError("no plug-in object");
        return;
    }
    // The core installs the product's window; the peer opens without it.
    if (product)
        UI::InstallMainWindow();
    else
        XqPluginCore::PluginFactory::SetMainWindowHook(nullptr);
    scene.Open().reset();
    double added = 0.0;
    for (auto _ : bench) {
        const double before = ResidentMB();
        std::unique_ptr<UI::MainPluginWindow> editor = scene.Open();
        bench.PauseTiming();
        added = ResidentMB() - before;
        bench.ResumeTiming();
        benchmark::DoNotOptimize(editor.get());
        editor.reset();
    }
    UI::InstallMainWindow();
    bench.counters["rss_delta_MB"] = added;
}

void BM_OpenProductEditor(benchmark::State& state) { Measure(state, true); }
void BM_OpenBareGlassEditor(benchmark::State& state) { Measure(state, false); }

BENCHMARK(BM_OpenProductEditor)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_OpenBareGlassEditor)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(5)->ReportAggregatesOnly();

} // namespace
