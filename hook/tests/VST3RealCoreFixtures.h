#pragma once

#include "VST3TestHost.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"
#include "tools/testsupport/XvfbServer.h"

#include <xcb/xcb.h>
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The fixtures of the tests over the real core: the module in a folder of its own, its editor in
// a parent window of the test's own on an Xvfb of the test's own, and the editor as a host shows it.
namespace HookTest {

// The bundle over the real core library: the one built beside the bundle (or the one that
// XQ_TEST_VELTRANE_CORE names). The core is built with the tests, so a missing one is a failure.

inline std::string RealCorePath()
{
    if (const char* named = std::getenv("XQ_TEST_VELTRANE_CORE"))
        return named;
    std::error_code error;
    const auto beside = std::filesystem::path(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE")).parent_path() / "libVeltraneCore.so";
    const auto resolved = std::filesystem::canonical(beside, error);
    return error ? beside.string() : resolved.string();
}


inline bool Loadable(const std::string& path)
{
    if (path.empty())
        return false;
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return false;
    const bool core = dlsym(library, "PluginCoreCallback") != nullptr;
    dlclose(library);
    return core;
}

// The module copied into a fresh folder, finding the core through its setting.
class VST3RealCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string core = RealCorePath();
        ASSERT_TRUE(Loadable(core)) << "no loadable core library (" << core << ")";
        m_user.emplace("XQ_REGISTRY_USER_ROOT", m_folder.Join("user"));
        m_machine.emplace("XQ_REGISTRY_MACHINE_ROOT", m_folder.Join("machine"));
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Veltrane 3").SetString("CorePath", core);
        // The user has answered the usage-data question, so its card does not cover the editor.
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/VLT3").SetBool("AnalyticsDecisionMade", true);
        WriteSettings();
        const std::string bundle = m_folder.Join("Veltrane 3.so");
        std::filesystem::copy_file(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE"), bundle);
        m_host.emplace(bundle);
        ASSERT_TRUE(m_host->IsLoaded()) << m_host->Error();
        ASSERT_TRUE(m_host->Create(m_first));
    }
    void TearDown() override { Vst3TestHost::Destroy(m_first); }
    // The test's own settings, written before the instance is made.
    virtual void WriteSettings() {}

    XqTest::TempFolder m_folder;
    std::optional<XqTest::EnvScope> m_user, m_machine;
    std::optional<Vst3TestHost> m_host;
    Vst3TestHost::Instance m_first;
};

inline std::string Ascii(const Vst3::String128 text)
{
    std::string out;
    for (int i = 0; i < 128 && text[i] != 0; ++i)
        out += static_cast<char>(text[i]);
    return out;
}

// The product's editor in a parent window of the test's own on an Xvfb of the test's own: the
// core's window is a child of the parent, runs on the host's run loop and draws its background.
class VST3RealCoreEditor : public VST3RealCore {
protected:
    // The editor's content background, which also lies under the resize grip.
    static constexpr std::uint32_t kBackground = 0x10141A;
    // The parent window's own colour, which the editor never draws: what shows of it is unpainted.
    static constexpr std::uint32_t kParentColour = 0xFF00FE;

    static void SetUpTestSuite() { server = new X11Test::XvfbServer(); }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (server->Display().empty())
            GTEST_SKIP() << "Xvfb is not available or did not start; the editor in a host window is not tested";
        m_display.emplace("DISPLAY", server->Display());
        VST3RealCore::SetUp();
        peer = xcb_connect(server->Display().c_str(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(peer));
        frame = new HookTest::TestPlugFrame;
    }
    void TearDown() override
    {
        if (frame)
            frame->release();
        if (peer)
            xcb_disconnect(peer);
        if (m_display)
            VST3RealCore::TearDown();
    }

    std::uint32_t MakeParent(int x, int y, int width, int height)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        const std::uint32_t id = xcb_generate_id(peer);
        const std::uint32_t colour = kParentColour;
        xcb_create_window(peer, XCB_COPY_FROM_PARENT, id, screen->root, static_cast<std::int16_t>(x),
                          static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                          static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &colour);
        xcb_map_window(peer, id);
        std::free(xcb_get_input_focus_reply(peer, xcb_get_input_focus(peer), nullptr));
        return id;
    }
    static void* AsParent(std::uint32_t window) { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)); }

    // A window's pixels as the server shows them, row by row (empty when they cannot be read).
    std::vector<std::uint32_t> Pixels(std::uint32_t window, int width, int height)
    {
        xcb_get_image_reply_t* r = xcb_get_image_reply(
            peer, xcb_get_image(peer, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                                static_cast<std::uint16_t>(height), ~0u),
            nullptr);
        std::vector<std::uint32_t> pixels;
        if (r) {
            const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(r));
            for (int i = 0; i < width * height; ++i)
                pixels.push_back(data[i] & 0xFFFFFFu);
        }
        std::free(r);
        return pixels;
    }
    // The parent's pixels: how many are the editor's (painted, not the parent's own colour), how
    // many the parent's.
    std::pair<int, int> Count(std::uint32_t window, int width, int height)
    {
        int painted = 0, parent = 0;
        for (const std::uint32_t p : Pixels(window, width, height)) {
            painted += p != kParentColour;
            parent += p == kParentColour;
        }
        return {painted, parent};
    }
    std::vector<std::uint32_t> Children(std::uint32_t window)
    {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(peer, xcb_query_tree(peer, window), nullptr);
        std::vector<std::uint32_t> children;
        if (tree) {
            const xcb_window_t* c = xcb_query_tree_children(tree);
            children.assign(c, c + xcb_query_tree_children_length(tree));
        }
        std::free(tree);
        return children;
    }
    // The windows below `window` whose title ends in " HostWindow", at any depth.
    std::vector<std::uint32_t> HostWindowsBelow(std::uint32_t window)
    {
        std::vector<std::uint32_t> found;
        for (const std::uint32_t child : Children(window)) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                peer, xcb_get_property(peer, 0, child, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 256), nullptr);
            if (name) {
                const std::string title(static_cast<const char*>(xcb_get_property_value(name)),
                                        static_cast<std::size_t>(xcb_get_property_value_length(name)));
                constexpr std::string_view suffix = " HostWindow";
                if (title.size() > suffix.size() && title.ends_with(suffix))
                    found.push_back(child);
            }
            std::free(name);
            const std::vector<std::uint32_t> deeper = HostWindowsBelow(child);
            found.insert(found.end(), deeper.begin(), deeper.end());
        }
        return found;
    }
    std::pair<int, int> Size(std::uint32_t window)
    {
        xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, window), nullptr);
        std::pair<int, int> size{-1, -1};
        if (g)
            size = {g->width, g->height};
        std::free(g);
        return size;
    }
    // Runs the host's loop until the condition holds or the time has passed (generous: the
    // thread-sanitized tree runs these editors several times slower).
    bool RunUntil(const std::function<bool()>& done, int seconds = 30)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end)
                return false;
            frame->RunOnce(20);
        }
        return true;
    }
    Vst3::IPlugView* Attach(Vst3TestHost::Instance& instance, std::uint32_t parent, int width, int height)
    {
        Vst3::IPlugView* view = instance.controller->createView("editor");
        if (!view)
            return nullptr;
        view->setFrame(frame);
        Vst3::ViewRect rect{0, 0, width, height};
        view->onSize(&rect);
        EXPECT_EQ(view->attached(AsParent(parent), "X11EmbedWindowID"), Vst3::kResultOk);
        return view;
    }

    // A host window grown while partly off the screen and then moved onto it: the part that was
    // off the screen at the resize is painted once it shows (Expose after the move, not only after
    // a cover).
    void ExpectPartsOffTheScreenAtAResizePaintedOnceMovedOn()
    {
        const std::uint32_t parent = MakeParent(600, 300, 200, 150);
        Vst3::IPlugView* view = Attach(m_first, parent, 200, 150);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(RunUntil([&] { return Count(parent, 200, 150).first == 200 * 150; }));
        const std::uint32_t editor = Children(parent)[0];

        // Grown to 400 x 300 at (600, 300) on the 800 x 600 screen: only its top-left quarter shows.
        const std::uint32_t grown[] = {400, 300};
        xcb_configure_window(peer, parent, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, grown);
        xcb_flush(peer);
        // As a socket widget does: the host resizes the embedded window itself and tells it where it
        // is on the root window with a synthetic event, then tells the view.
        xcb_configure_window(peer, editor, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, grown);
        xcb_configure_notify_event_t told{};
        told.response_type = XCB_CONFIGURE_NOTIFY;
        told.event = told.window = editor;
        told.x = 600;
        told.y = 300;
        told.width = 400;
        told.height = 300;
        xcb_send_event(peer, 0, editor, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&told));
        xcb_flush(peer);
        Vst3::ViewRect larger{0, 0, 400, 300};
        ASSERT_EQ(view->onSize(&larger), Vst3::kResultOk);
        // Covering the parent is what counts here (its exact size is another test's).
        ASSERT_TRUE(RunUntil([&] { return Size(editor).first >= 400 && Size(editor).second >= 300; }));
        ASSERT_TRUE(RunUntil([&] { return Count(parent, 200, 300).first == 200 * 300; }));

        const std::uint32_t origin[] = {0, 0};
        xcb_configure_window(peer, parent, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, origin);
        xcb_flush(peer);
        // Until the editor has taken its minimum size, its resize grip may sit in this corner.
        const int grip = 40 * 40;
        EXPECT_TRUE(RunUntil([&] { return Count(parent, 400, 300).first >= 400 * 300 - grip; }))
            << Count(parent, 400, 300).first << " of " << 400 * 300 << " pixels painted";
        ASSERT_EQ(view->removed(), Vst3::kResultOk);
        view->release();
    }

    inline static X11Test::XvfbServer* server = nullptr;
    std::optional<XqTest::EnvScope> m_display;
    xcb_connection_t* peer = nullptr;
    HookTest::TestPlugFrame* frame = nullptr;
};

// A screen large enough for the editor to grow; the grip in the editor's corner.
class VST3RealCoreEditorGrip : public VST3RealCoreEditor {
protected:
    static void SetUpTestSuite() { server = new X11Test::XvfbServer(96, "1280x960x24"); }

    // Pixels of the editor (its parent at the screen's origin) inside its bottom-right grip square
    // of `grip` pixels that are not the background, and pixels outside it left unpainted.
    std::pair<int, int> Foreign(std::uint32_t window, int width, int height, int grip = 16)
    {
        const std::vector<std::uint32_t> pixels = Pixels(window, width, height);
        if (pixels.empty())
            return {0, -1};
        int inGrip = 0, outside = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const std::uint32_t p = pixels[static_cast<std::size_t>(y * width + x)];
                if (x >= width - grip && y >= height - grip)
                    inGrip += p != kBackground;
                else
                    outside += p == kParentColour;
            }
        return {inGrip, outside};
    }
    // The editor at the size, painted everywhere, with its grip showing.
    bool ShowsAt(std::uint32_t parent, std::uint32_t editor, int width, int height)
    {
        if (Size(editor) != std::make_pair(width, height))
            return false;
        const auto [inGrip, outside] = Foreign(parent, width, height);
        return outside == 0 && inGrip > 0;
    }
    // A viewable top-level window whose title ends in `suffix`: its position and size.
    std::optional<std::array<int, 4>> Shown(const std::string& suffix)
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(peer)).data;
        for (const std::uint32_t window : Children(screen->root)) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                peer, xcb_get_property(peer, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 0, 64), nullptr);
            const std::string title = name ? std::string(static_cast<const char*>(xcb_get_property_value(name)),
                                                         static_cast<std::size_t>(xcb_get_property_value_length(name)))
                                           : std::string();
            std::free(name);
            xcb_get_window_attributes_reply_t* a =
                xcb_get_window_attributes_reply(peer, xcb_get_window_attributes(peer, window), nullptr);
            const bool viewable = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            if (!viewable || !title.ends_with(suffix))
                continue;
            xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(peer, xcb_get_geometry(peer, window), nullptr);
            std::optional<std::array<int, 4>> found;
            if (g)
                found = std::array<int, 4>{g->x, g->y, g->width, g->height};
            std::free(g);
            return found;
        }
        return std::nullopt;
    }

    // The editor at content scale 2: 1600 x 1200 pixels, 800 x 600 in the core's units. Null when
    // the view or its scale interface is missing or attaching fails.
    Vst3::IPlugView* AttachAtScale2(std::uint32_t parent, Vst3::IPlugViewContentScaleSupport*& scale)
    {
        Vst3::IPlugView* view = m_first.controller->createView("editor");
        if (!view)
            return nullptr;
        view->setFrame(frame);
        void* obj = nullptr;
        if (view->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj) != Vst3::kResultOk)
            return nullptr;
        scale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
        EXPECT_EQ(scale->setContentScaleFactor(2.0f), Vst3::kResultOk);
        Vst3::ViewRect rect{0, 0, 1600, 1200};
        view->onSize(&rect);
        if (view->attached(AsParent(parent), "X11EmbedWindowID") != Vst3::kResultOk)
            return nullptr;
        return view;
    }
    int Xdotool(const std::string& arguments)
    {
        return std::system(("DISPLAY=" + server->Display() + " xdotool " + arguments + " >/dev/null 2>&1").c_str());
    }
    std::string Screenshot(const std::string& name, int width, int height)
    {
        const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
        const std::string command = "/usr/bin/python3 -c \"from PIL import ImageGrab; ImageGrab.grab(xdisplay='" +
                                    server->Display() + "', bbox=(0, 0, " + std::to_string(width) + ", " +
                                    std::to_string(height) + ")).save('" + path + "')\" >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? path : std::string();
    }
    // As a host restores a project: the component's state, then the controller's copy of it.
    static void GiveState(Vst3TestHost::Instance& instance, const std::vector<std::uint8_t>& state)
    {
        auto* stream = new HookTest::MemoryStream(state);
        EXPECT_EQ(instance.component->setState(stream), Vst3::kResultOk);
        stream->position = 0;
        EXPECT_EQ(instance.controller->setComponentState(stream), Vst3::kResultOk);
        stream->release();
    }
    static std::vector<std::uint8_t> State(Vst3TestHost::Instance& instance)
    {
        auto* stream = new HookTest::MemoryStream;
        EXPECT_EQ(instance.component->getState(stream), Vst3::kResultOk);
        std::vector<std::uint8_t> bytes = stream->bytes;
        stream->release();
        return bytes;
    }
};


// The product's editor window as a host shows it: against golden screenshots a person has looked
// at (XQ_REGENERATE_GOLDENS=1 writes them afresh), following the host's sizes, and dimming the
// spectrum while the connected equalizer is bypassed.
class VST3RealCoreMainWindow : public VST3RealCoreEditorGrip {
protected:
    // The pixels once ten reads in a row, a loop turn apart, agree (the target curve comes a few
    // frames after the editor opens).
    std::vector<std::uint32_t> Settled(std::uint32_t window, int width, int height)
    {
        std::vector<std::uint32_t> before, now;
        int same = 0;
        RunUntil([&] {
            now = Pixels(window, width, height);
            same = !before.empty() && now == before && Count(window, width, height).second == 0 ? same + 1 : 0;
            before = now;
            return same >= 10;
        });
        return now;
    }
    // The screenshot against the golden image: at most `tolerance` levels per channel, except on
    // a few pixels (anti-aliased text may differ by more between machines' libraries).
    void ExpectGolden(const std::string& shot, const std::string& name, double textShare = 0.01)
    {
        ASSERT_FALSE(shot.empty()) << "no screenshot";
        const std::string golden = std::string(XqTest::TestDir()) + "/golden/" + name;
        if (std::getenv("XQ_REGENERATE_GOLDENS")) {
            std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
            std::filesystem::copy_file(shot, golden, std::filesystem::copy_options::overwrite_existing);
            return;
        }
        const std::string script =
            "import sys\nfrom PIL import Image, ImageChops\n"
            "a = Image.open(sys.argv[1]).convert('RGB'); b = Image.open(sys.argv[2]).convert('RGB')\n"
            "if a.size != b.size: print('size', a.size, b.size); sys.exit(0)\n"
            "print(sum(1 for p in ImageChops.difference(a, b).getdata() if max(p) > 2), a.size[0] * a.size[1])\n";
        const XqTest::PythonResult result = XqTest::RunPython(script, {shot, golden});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        int bad = -1, total = 0;
        ASSERT_EQ(std::sscanf(result.out.c_str(), "%d %d", &bad, &total), 2) << name << ": " << result.out;
        EXPECT_LE(bad, static_cast<int>(textShare * total)) << name << ": " << bad << " pixels differ; see " << shot;
    }
    Vst3::ParamID ParameterNamed(const std::string& title)
    {
        for (Vst3::int32 i = 0; i < m_first.controller->getParameterCount(); ++i) {
            Vst3::ParameterInfo info{};
            if (m_first.controller->getParameterInfo(i, info) == Vst3::kResultOk && Ascii(info.title) == title)
                return info.id;
        }
        ADD_FAILURE() << "no parameter " << title;
        return 0;
    }
    // As a host automates a parameter: the controller's value and one processed block carrying it.
    void Automate(Vst3::ParamID id, double value)
    {
        m_first.controller->setParamNormalized(id, value);
        auto* changes = new HookTest::ParameterChanges;
        changes->Add(id, 0, value);
        const std::size_t frames = 512;
        std::vector<Vst3TestHost::Bus> in = {{std::vector<float>(frames), std::vector<float>(frames)}};
        std::vector<Vst3TestHost::Bus> out = {{std::vector<float>(frames), std::vector<float>(frames)}};
        EXPECT_EQ(Vst3TestHost::Process(m_first.processor, in, out, static_cast<Vst3::int32>(frames), changes),
                  Vst3::kResultOk);
        changes->release();
    }
    void StartProcessing()
    {
        Vst3::SpeakerArrangement stereo[1] = {Vst3::SpeakerArr::kStereo};
        EXPECT_EQ(m_first.processor->setBusArrangements(stereo, 1, stereo, 1), Vst3::kResultTrue);
        Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, 512, 48000.0};
        ASSERT_EQ(m_first.processor->setupProcessing(setup), Vst3::kResultOk);
        ASSERT_EQ(m_first.component->setActive(1), Vst3::kResultOk);
    }
};

} // namespace HookTest
