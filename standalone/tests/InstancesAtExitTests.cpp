#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginCore.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "canvas/core/Canvas.h"
#include "controller/Trackable.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/StandaloneElementHost.h"
#include "standalone/AppContext.h"
#include "targets/ReferenceController.h"
#include "targets/ReferenceDialogs.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/XvfbServer.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

extern "C" std::int32_t PluginCoreCallback(std::uint32_t version, std::uint32_t selector,
                                           std::uint32_t thread, PluginCoreInstance* instance, void* data);

// A static's memory still holds its bytes once its destructor has run, so a late use often goes
// unseen. Each destructor that the exit runs goes through here, and once armed, the address
// sanitizer is told that the object is gone (by its size in this program's symbol table).
extern "C" void __asan_poison_memory_region(const volatile void* address, std::size_t size)
    __attribute__((weak));

namespace InstancesAtExitTests {
namespace {

struct Registration {
    void (*destroy)(void*);
    void* object;
};
Registration g_registrations[1 << 14];
std::atomic<std::size_t> g_registered{0};
// Offset in this program, size: its data objects, sorted; made when armed, never destroyed.
std::vector<std::pair<std::uintptr_t, std::size_t>>* g_objects = nullptr;
std::uintptr_t g_loadBias = 0;
bool g_armed = false;

void DestroyThenPoison(void* argument)
{
    const Registration& registration = *static_cast<Registration*>(argument);
    registration.destroy(registration.object);
    if (!g_armed || !__asan_poison_memory_region)
        return;
    const std::uintptr_t offset = reinterpret_cast<std::uintptr_t>(registration.object) - g_loadBias;
    const auto found =
        std::lower_bound(g_objects->begin(), g_objects->end(), std::pair(offset, std::size_t{0}));
    if (found != g_objects->end() && found->first == offset)
        __asan_poison_memory_region(registration.object, found->second);
}

// Every data object of this program with its size, from its own symbol table.
void ArmPoisoning()
{
    // The first module listed is the program itself.
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            g_loadBias = info->dlpi_addr;
            return 1;
        },
        nullptr);
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        std::_Exit(5);
    const auto size = static_cast<std::size_t>(st.st_size);
    void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        std::_Exit(5);
    g_objects = new std::vector<std::pair<std::uintptr_t, std::size_t>>;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header.e_shoff);
    for (int i = 0; i < header.e_shnum; ++i) {
        if (sections[i].sh_type != SHT_SYMTAB)
            continue;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + sections[i].sh_offset);
        for (std::size_t j = 0; j < sections[i].sh_size / sizeof(Elf64_Sym); ++j)
            if (ELF64_ST_TYPE(symbols[j].st_info) == STT_OBJECT && symbols[j].st_size > 0)
                g_objects->emplace_back(symbols[j].st_value, symbols[j].st_size);
    }
    ::munmap(mapped, size);
    if (g_objects->empty())
        std::_Exit(5);
    std::sort(g_objects->begin(), g_objects->end());
    g_armed = true;
}

} // namespace
} // namespace InstancesAtExitTests

extern "C" int __cxa_atexit(void (*destroy)(void*), void* object, void* module)
{
    using namespace InstancesAtExitTests;
    static const auto next =
        reinterpret_cast<int (*)(void (*)(void*), void*, void*)>(::dlsym(RTLD_NEXT, "__cxa_atexit"));
    const std::size_t index = g_registered.fetch_add(1);
    if (index >= std::size(g_registrations))
        return next(destroy, object, module);
    g_registrations[index] = {destroy, object};
    return next(&DestroyThenPoison, &g_registrations[index], module);
}

namespace InstancesAtExitTests {

namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

class Application : public Context::AppContextOwner {
public:
    explicit Application(std::shared_ptr<ConfigFileImpl> store) : settings(std::move(store)) {}
    std::shared_ptr<ConfigFileImpl> GetSharedSettingsStore() const override { return settings; }
    Glass::Window::NativeWindow GetMainWindowHandle() const override { return nullptr; }

    std::shared_ptr<ConfigFileImpl> settings;
};

// The user's choice of a reference file, as the plug-in's reference import asks for it.
class ChosenFile : public Referencing::ReferenceDialogs {
public:
    explicit ChosenFile(std::string path) : m_path(std::move(path)) {}
    ConfigFileImpl* GetSettings() override { return nullptr; }
    void BeginModal() override {}
    void EndModal() override {}
    std::string ShowOpenFileDialog(const Referencing::OpenFileDialogOptions&) override { return m_path; }
    std::optional<std::string> ShowFolderDialog(const std::string&, const std::string&) override { return {}; }

private:
    std::string m_path;
};

// Two minutes of 16-bit stereo noise at 44.1 kHz: long enough that its analysis still runs at exit.
void WriteNoise(const std::string& path)
{
    constexpr std::uint32_t kFrames = 120 * 44100, kBytes = kFrames * 4;
    std::ofstream out(path, std::ios::binary);
    const auto word = [&](std::uint32_t value, int size) { out.write(reinterpret_cast<const char*>(&value), size); };
    out.write("RIFF", 4);
    word(36 + kBytes, 4);
    out.write("WAVEfmt ", 8);
    word(16, 4), word(1, 2), word(2, 2), word(44100, 4), word(44100 * 4, 4), word(4, 2), word(16, 2);
    out.write("data", 4);
    word(kBytes, 4);
    std::mt19937 random(3);
    std::vector<std::int16_t> samples(2 * 44100);
    for (std::uint32_t second = 0; second < 120; ++second) {
        for (std::int16_t& sample : samples)
            sample = static_cast<std::int16_t>(static_cast<int>(random() % 16384) - 8192);
        out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
}

// How the plug-in's core is reached. A host loads the core library, so whatever the core makes
// when it is loaded comes after the host's exit handler; the core linked into this program is made
// before the handler, but the test can reach its objects to import a reference file.
enum class Core { Loaded, Linked };

// One instance of every kind, made and ended as a host makes and ends them: a plug-in made through
// the core's entry with its editor open (and, with the core linked in, a reference file's analysis
// running), the program's context over its own settings, the program's analysis modules fed with
// audio, and a recording of its system audio in progress.
// Its settings and data go to a folder of its own, removed last.
struct Instances {
    explicit Instances(Core core)
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
        ::setenv("XDG_DATA_HOME", folder.Join("data").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", folder.Join("cache").c_str(), 1);

        // The plug-in's idle timer is made before any editor, so it waits for the first one.
        host = core == Core::Loaded
                   ? std::make_unique<CoreHost>(XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), log)
                   : std::make_unique<CoreHost>(&PluginCoreCallback, "/opt/test/libVeltraneCore.so", log);
        instance = std::make_unique<CoreHost::Instance>(*host, 48000.0f, 2);
        std::vector<std::vector<float>> block(2, std::vector<float>(2048, 0.25f));
        instance->Process(block, 512);
        // Inside a window of the host's own on a display of its own, as the core's entry opens it.
        if (display.Display().empty())
            return;
        ::setenv("DISPLAY", display.Display().c_str(), 1);
        peer = xcb_connect(display.Display().c_str(), nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        const std::uint32_t parent = xcb_generate_id(peer);
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 800, 600, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(peer, parent);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        editorOpen = FromCoreInstance(instance->Handle())
                         ->instantiateUI(reinterpret_cast<void*>(std::uintptr_t{parent}), 800, 600, 0, false,
                                         nullptr, false);
        if (core == Core::Linked) {
            WriteNoise(folder.Join("reference.wav"));
            auto* context = dynamic_cast<Context::PlumblineContextBase*>(
                dynamic_cast<Plugin&>(*FromCoreInstance(instance->Handle())).GetContext());
            auto& references = dynamic_cast<Controller::ReferenceController&>(*context->GetReferenceController());
            references.LoadingStarted().Connect(tracker, [this] { analysing = true; });
            ChosenFile chosen(folder.Join("reference.wav"));
            references.PromptOpenSingleFile(chosen);
        }

        programSettings = std::make_shared<ConfigFileImpl>(String("SOFTWARE/Korvane/VLT3APP"));
        application = std::make_unique<Application>(programSettings);
        canvas = std::make_shared<UI::Canvas>();
        program = std::make_unique<Context::AppContext>(canvas->GetUICodeToken());
        program->SetHost(boost::any(static_cast<Context::AppContextOwner*>(application.get())));

        analysis = std::make_unique<DSP::DSPSet>(&elementHost, 1);
        analysis->CreateModules(48000.0f, DSP::kConfigStereo);
        elementHost.SetReconfiguring(false);
        program->OnPostInit(analysis.get(), programSettings.get());
        recording = analysis->GetSystemAudioRecorder()->RequestRecording([] {}, [](const auto&) {});
        analysis->ServiceCommandQueues();
        const std::vector<DSP::Element*> modules = {
            analysis->GetAnalysisCircularAudioRecorder(), analysis->GetSystemAudioRecorder(),
            analysis->GetSmoothAudioStreamer(), analysis->GetCrestFactorMeter(),
            analysis->GetLoudnessMeter()};
        std::vector<float> left(512, 0.5f), right(512, -0.5f);
        float* channels[2] = {left.data(), right.data()};
        for (int i = 0; i < 8; ++i) {
            for (DSP::Element* module : modules)
                module->ProcessInPlace(512, channels);
            analysis->ServiceCommandQueues();
        }
        recordingStarted = analysis->GetSystemAudioRecorder()->GetStateIndex() == 1;
    }

    // In the order a host ends them; the plug-in's editor is still open when its instance goes.
    ~Instances()
    {
        recording = {};
        program.reset();
        analysis.reset();
        canvas.reset();
        application.reset();
        instance.reset();
        host.reset();
        if (peer)
            xcb_disconnect(peer);
    }

    XqTest::TempFolder folder;
    X11Test::XvfbServer display;
    std::ostringstream log;
    std::unique_ptr<CoreHost> host;
    std::unique_ptr<CoreHost::Instance> instance;
    bool editorOpen = false;
    Trackable tracker;
    bool analysing = false;
    xcb_connection_t* peer = nullptr;
    std::shared_ptr<ConfigFileImpl> programSettings;
    std::unique_ptr<Application> application;
    std::shared_ptr<UI::Canvas> canvas;
    std::unique_ptr<Context::AppContext> program;
    Neuron::ElementHostImpl elementHost;
    std::unique_ptr<DSP::DSPSet> analysis;
    Tavi::AudioRecorder::RequestToken recording;
    bool recordingStarted = false;
};

Instances* g_instances = nullptr;

void EndInstancesAtExit()
{
    delete g_instances;
}

// A host that ends its instances from an exit handler registered before the first one: the handler
// runs after every static made since has gone, so all the process-wide state that the instances'
// teardown reaches must still be there (the address sanitizer sees it otherwise: memory freed, and
// this program's own objects once destroyed).
TEST(InstancesAtExitThreaded, EndedByAnExitHandlerRegisteredBeforeTheFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* name;
        Core core;
    } cases[] = {
        {"the core loaded after the handler", Core::Loaded},
        {"the core linked in, analysing a reference", Core::Linked},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                ArmPoisoning();
                std::atexit(&EndInstancesAtExit);
                g_instances = new Instances(c.core);
                if (g_instances->display.Display().empty())
                    std::_Exit(2);
                if (!g_instances->editorOpen)
                    std::_Exit(3);
                if (!g_instances->recordingStarted)
                    std::_Exit(4);
                if (c.core == Core::Linked && !g_instances->analysing)
                    std::_Exit(6);
                std::exit(0);
            },
            ::testing::ExitedWithCode(0), "")
            << c.name;
    }
}

} // namespace

} // namespace InstancesAtExitTests
