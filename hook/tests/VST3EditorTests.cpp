/*
 * Drives the hook's VST3 editor view the way a host would and checks what reaches a fake core
 * underneath. The fixture loads a copy of the plug-in bundle and routes the core's callbacks into
 * one handler, which answers them and logs editor operations in a shared list. A test acts on the
 * view, then reads that list and the resize requests or registrations held by a test frame.
 * Because the list keeps growing, tests empty it before a step they want to judge alone. Traffic
 * in the other direction, from core to host, goes through the hook callback captured when the
 * instance is created. The key, modifier and host mappings are checked directly, without the
 * fixture.
 */
#include "FakeCoreHarness.h"
#include "VST3TestHost.h"

#include "PluginCore/Protocol/HookRecords.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "hook/VST3Editor.h"
#include "hook/VST3Plugin.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The editor view over a stand-in core that records the editor operations and names three
// descriptors of the test's own for the host's run loop.
namespace {

using HookTest::TestPlugFrame;
using HookTest::Vst3TestHost;

// One editor operation as the core received it. The data is a copy taken before the fake core
// writes its answer, so a test sees what the hook asked and not what it was told.
struct EditorCall {
    std::uint32_t subOperation;
    EditorOperationData data;
};

// Holds one loaded plug-in instance per test. SetUp and TearDown mirror each other: the handler is
// in place before the bundle loads, and instance and host are gone before the descriptors close.
class VST3EditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Non-blocking matters: the dispatch answer reads each descriptor until a read fails,
        // which would hang on a blocking one. The counter starts at 0, so none is readable until a
        // test writes to it.
        for (int& fd : m_descriptors)
            fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        // The copy's file name matches the last part of the settings key written next, where
        // CorePath names the fake core library.
        m_bundle = m_folder.Join("Veltrane 3.so");
        std::filesystem::copy_file(XqTest::ConfiguredPath("XQ_HOOK_BUNDLE"), m_bundle);
        XqCore::Private::ConfigFileImpl("SOFTWARE/Korvane/Veltrane 3")
            .SetString("CorePath", XqTest::ConfiguredPath("XQ_HOOK_FAKECORE"));
        HookTest::FakeCore::Instance().Reset();
        // Installed before the host exists, because creating the instance already calls the core
        // and Answer must catch the hook callback then. The lambda holds this, so the instance may
        // not outlive the fixture.
        HookTest::FakeCore::Instance().SetHandler(
            [this](std::uint32_t selector, std::uint32_t thread, PluginCoreInstance*, void* data) {
                return Answer(selector, thread, data);
            });
        m_host = std::make_unique<Vst3TestHost>(m_bundle);
        // A failed assertion here skips the test body, but TearDown still runs and has to cope
        // with a half-built fixture.
        ASSERT_TRUE(m_host->IsLoaded()) << m_host->Error();
        ASSERT_TRUE(m_host->Create(m_instance));
    }
    void TearDown() override
    {
        // The component is null when SetUp stopped before creating it. The instance has to go
        // before the host that made it.
        if (m_instance.component)
            Vst3TestHost::Destroy(m_instance);
        m_host.reset();
        HookTest::FakeCore::Instance().Reset();
        // Closed last, once no view can still have them registered. A descriptor left at -1 only
        // makes close fail.
        for (int fd : m_descriptors)
            close(fd);
    }

    // Plays the core. The selector decides what type data points to, so each cast belongs to its
    // own case; whatever the tests don't care about falls through to the harness's default answer.
    std::int32_t Answer(std::uint32_t selector, std::uint32_t thread, void* data)
    {
        switch (static_cast<CoreCallbackSelector>(selector)) {
        case CoreCallbackSelector::GetPluginInfo: {
            PluginInfo& info = *static_cast<PluginInfoRequest*>(data)->info;
            HookTest::FillTestDescription(info);
            // 800x600 is the base for the expected sizes in the tests: at scale 1.5 it becomes
            // 1200x900, at 2.0 it becomes 1600x1200.
            info.editorWidth = 800;
            info.editorHeight = 600;
            info.editorResizable = 1;
            return 0;
        }
        case CoreCallbackSelector::CreateInstance: {
            auto& params = *static_cast<CreateInstanceParams*>(data);
            // Kept so a test can act as the core and call back into the hook. The default answer
            // still does the actual creation.
            m_hookCallback = params.hookCallback;
            m_hookInstance = params.hookInstance;
            return HookTest::FakeCore::DefaultAnswer(selector, data);
        }
        case CoreCallbackSelector::EditorOperation: {
            auto& editor = *static_cast<EditorOperationData*>(data);
            EXPECT_EQ(thread, 1u);
            // Must stay ahead of the switch. For a constraint request of 200x100 the log keeps
            // 200x100, although the answer written below is 800x600.
            calls.push_back({editor.subOperation, editor});
            switch (static_cast<EditorOp>(editor.subOperation)) {
            case EditorOp::OpenDefaults:
                // A recognisable value that the hook has to carry over into the following Open
                // call, where the attach test looks for it.
                editor.openOption = 5;
                break;
            case EditorOp::EditorDpi:
                editor.commandResult = editorDpi;
                break;
            case EditorOp::EventDescriptors:
                // The descriptors travel as unsigned words, and commandResult says how many of
                // them are filled in.
                for (int i = 0; i < 3; ++i)
                    editor.commandWords[i] = static_cast<std::uint32_t>(m_descriptors[i]);
                editor.commandResult = 3;
                break;
            case EditorOp::DispatchEvents: {
                std::uint64_t count = 0;
                // Reading an eventfd resets its counter, so the next read fails and ends the loop.
                // Without this draining a signalled descriptor would stay readable and the run
                // loop would dispatch again on every turn.
                for (int fd : m_descriptors)
                    while (read(fd, &count, sizeof count) > 0) {
                    }
                break;
            }
            case EditorOp::ConstrainSize:
                // Acts as a minimum size in the core's own units: 200x100 is raised to 800x600,
                // anything larger passes unchanged.
                editor.secondWidth = std::max(editor.secondWidth, 800);
                editor.secondHeight = std::max(editor.secondHeight, 600);
                break;
            default:
                break;
            }
            return 0;
        }
        case CoreCallbackSelector::EditorEventA:
        case CoreCallbackSelector::EditorEventB:
            // Fails the test from inside the core, so forwarded input is noticed even where no
            // test looks for it.
            ADD_FAILURE() << "input reached the core outside the host that forwards it";
            return 0;
        default:
            return HookTest::FakeCore::DefaultAnswer(selector, data);
        }
    }

    Vst3::IPlugView* CreateView() { return m_instance.controller->createView("editor"); }
    std::vector<std::uint32_t> SubOperations() const
    {
        std::vector<std::uint32_t> ops;
        for (const auto& call : calls)
            ops.push_back(call.subOperation);
        return ops;
    }
    // Returns the first match, or null if the operation was not logged. The pointer leads into the
    // list, so it is good only until the list is cleared or another operation is appended.
    const EditorCall* Find(EditorOp op) const
    {
        for (const auto& call : calls)
            if (call.subOperation == static_cast<std::uint32_t>(op))
                return &call;
        return nullptr;
    }
    // A made-up window number carried in a pointer. The tests only compare it and never
    // dereference it.
    void* Parent() const { return reinterpret_cast<void*>(std::uintptr_t{0x2A00007}); }

    // Declared before the two environment scopes because their initialisers call Join on it;
    // members are destroyed in reverse, so the scopes end before the folder does.
    XqTest::TempFolder m_folder;
    XqTest::EnvScope m_user{"XQ_REGISTRY_USER_ROOT", m_folder.Join("user")};
    XqTest::EnvScope m_machine{"XQ_REGISTRY_MACHINE_ROOT", m_folder.Join("machine")};
    std::string m_bundle;
    std::unique_ptr<Vst3TestHost> m_host;
    Vst3TestHost::Instance m_instance;
    int m_descriptors[3] = {-1, -1, -1};
    PluginHookCallbackFn m_hookCallback = nullptr;
    PluginHookInstance* m_hookInstance = nullptr;
    // Log of editor operations in the order they arrived, shared by Answer and the tests.
    std::vector<EditorCall> calls;
    // What the core answers when asked the DPI its editor will take (0: not known).
    std::uint32_t editorDpi = 0;
};

constexpr std::uint32_t Op(EditorOp op) { return static_cast<std::uint32_t>(op); }

TEST(VST3EditorMapping, HostFlavoursKeysAndModifiers)
{
    struct Flavour {
        const char* program;
        std::uint32_t hostKind;
        std::uint32_t expected;
    };
    // With the same kind 5 the results are 2, 0, 1 and 0, so there the program name decides.
    // "studioone-bin" gives 2 even with kind 0, while "studio" alone is not enough.
    for (const Flavour& f : std::vector<Flavour>{{"studio one", 5, 2},
                                                 {"studioone-bin", 0, 2},
                                                 {"studio", 5, 0},
                                                 {"wavelab", Hook::kHostWaveLab7, 2},
                                                 {"audition", Hook::kHostAudition, 6},
                                                 {"ableton live 11", 5, 1},
                                                 {"ardour8", 5, 0}})
        EXPECT_EQ(Hook::VST3Editor::HostFlavour(f.program, f.hostKind), f.expected) << f.program;

    struct Key {
        char16_t character;
        std::int16_t virtualKey;
        std::uint32_t expected;
    };
    // Virtual keys 40, 41 and 51 map by a fixed offset of 72, to 112, 113 and 123, while 23 also
    // lands on 112. 57 maps to itself, but 3 and 58 give 0. Character 6 counts when the virtual
    // key is 0 or negative, a plain 'a' gives 0, and virtual key 7 yields 32 although a character
    // comes with it.
    for (const Key& k : std::vector<Key>{{0, 1, 8},      {0, 4, 13},    {0, 19, 13},  {0, 23, 112}, {0, 40, 112},
                                         {0, 41, 113},   {0, 51, 123},  {0, 54, 16},  {0, 57, 57},  {0, 3, 0},
                                         {0, 58, 0},     {u'a', 0, 0},  {6, 0, 27},   {6, -1, 27},  {u'x', 7, 32}})
        EXPECT_EQ(Hook::VST3Editor::KeyCode(k.character, k.virtualKey), k.expected)
            << int(k.character) << " " << k.virtualKey;
    // All four bits together give 0x78. Bit 8 alone gives 0x08, which leaves 0x70 to the other
    // three.
    EXPECT_EQ(Hook::VST3Editor::Modifiers(1 | 2 | 4 | 8), 0x10u | 0x40u | 0x20u | 0x08u);
    EXPECT_EQ(Hook::VST3Editor::Modifiers(8), 0x08u);
}

TEST_F(VST3EditorTest, AttachingOpensTheCoreEditorInTheParentOnTheHostsRunLoop)
{
    Vst3::IPlugView* view = CreateView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(m_instance.controller->createView("other"), nullptr);
    EXPECT_EQ(view->isPlatformTypeSupported("X11EmbedWindowID"), Vst3::kResultOk);
    // An unsupported window type is refused with a different code by each call: not implemented
    // when asked about, plain false when attached.
    EXPECT_EQ(view->isPlatformTypeSupported("HWND"), Vst3::kNotImplemented);
    EXPECT_EQ(view->attached(Parent(), "HWND"), Vst3::kResultFalse);
    // Making the view only asks the DPI the core's editor will take, which this core does not know.
    EXPECT_EQ(SubOperations(), std::vector<std::uint32_t>{Op(EditorOp::EditorDpi)});
    calls.clear();
    Vst3::ViewRect size{};
    ASSERT_EQ(view->getSize(&size), Vst3::kResultOk);
    EXPECT_EQ(size.getWidth(), 800);
    EXPECT_EQ(size.getHeight(), 600);
    EXPECT_EQ(view->canResize(), Vst3::kResultOk);

    auto* frame = new TestPlugFrame;
    // The frame has to be set before attaching, since the descriptors are registered with it
    // during the attach.
    ASSERT_EQ(view->setFrame(frame), Vst3::kResultOk);
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
    // The defaults first, then the open in the parent at the view's size, the descriptors, a
    // first dispatch, and the after-open notice; the default size needs no extra resize.
    EXPECT_EQ(SubOperations(), (std::vector<std::uint32_t>{Op(EditorOp::OpenDefaults), Op(EditorOp::Open),
                                                           Op(EditorOp::EventDescriptors),
                                                           Op(EditorOp::DispatchEvents), Op(EditorOp::NotifyA)}));
    // A reference into the log, so it is used up before the next clear.
    const EditorOperationData& open = Find(EditorOp::Open)->data;
    EXPECT_EQ(open.parentWindow, Parent());
    EXPECT_EQ(open.width, 800);
    EXPECT_EQ(open.height, 600);
    EXPECT_EQ(open.openOption, 5u);
    EXPECT_EQ(open.textScale, 1u);
    EXPECT_EQ(frame->Registrations(), 3u);
    EXPECT_EQ(frame->Descriptors(), (std::vector<int>{m_descriptors[0], m_descriptors[1], m_descriptors[2]}));

    // A signalled descriptor makes the core dispatch; nothing signalled, nothing dispatched.
    calls.clear();
    // The counters are all zero here, so a turn with no waiting finds nothing to run.
    EXPECT_EQ(frame->RunOnce(0), 0);
    const std::uint64_t one = 1;
    // Adding 1 to the second counter makes that one descriptor readable, so exactly one handler
    // runs. The dispatch drains it again.
    ASSERT_EQ(write(m_descriptors[1], &one, sizeof one), static_cast<ssize_t>(sizeof one));
    EXPECT_EQ(frame->RunOnce(1000), 1);
    EXPECT_EQ(SubOperations(), std::vector<std::uint32_t>{Op(EditorOp::DispatchEvents)});

    // The host resizes: the core's window follows.
    calls.clear();
    // No content scale has been set and the core gave no DPI, so host pixels and core units are
    // the same and 1000x700 arrives unchanged.
    Vst3::ViewRect bigger{0, 0, 1000, 700};
    EXPECT_EQ(view->onSize(&bigger), Vst3::kResultOk);
    ASSERT_NE(Find(EditorOp::SetSize), nullptr);
    EXPECT_EQ(Find(EditorOp::SetSize)->data.width, 1000);
    EXPECT_EQ(Find(EditorOp::SetSize)->data.height, 700);

    // Keys and wheel stay with the host outside the one host that forwards them.
    EXPECT_EQ(view->onKeyDown(0, 4, 0), Vst3::kResultFalse);
    EXPECT_EQ(view->onWheel(1.0f), Vst3::kResultFalse);

    // Removing undoes every registration before the editor closes; nothing dispatches afterwards.
    calls.clear();
    EXPECT_EQ(view->removed(), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 0u);
    // The exact list also shows that unregistering triggers no dispatch. A second removal finds
    // nothing attached and returns false.
    EXPECT_EQ(SubOperations(), (std::vector<std::uint32_t>{Op(EditorOp::NotifyB), Op(EditorOp::Close)}));
    EXPECT_EQ(view->removed(), Vst3::kResultFalse);

    // Attaching again opens a new editor and registers again.
    calls.clear();
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
    EXPECT_NE(Find(EditorOp::Open), nullptr);
    EXPECT_EQ(frame->Registrations(), 3u);
    // Running total over both attaches, 3 + 3, whereas Registrations counts those active now. The
    // frame set earlier is still in use, with no new setFrame.
    EXPECT_EQ(frame->totalRegistrations, 6);
    EXPECT_EQ(view->removed(), Vst3::kResultOk);
    EXPECT_EQ(frame->Registrations(), 0u);
    view->release();
    frame->release();
}

TEST_F(VST3EditorTest, ContentScaleSizesAndConstraints)
{
    Vst3::IPlugView* view = CreateView();
    ASSERT_NE(view, nullptr);
    auto* frame = new TestPlugFrame;
    // The frame only records resize requests and does not apply them, so the view changes size
    // only when the test calls onSize.
    frame->applyResize = false;
    view->setFrame(frame);
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj), Vst3::kResultOk);
    auto* scale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
    // This overwrites obj, which is harmless because the scale interface was already taken from
    // it.
    EXPECT_EQ(view->queryInterface(Vst3::IPlugFrame::iid.data(), &obj), Vst3::kNoInterface);

    EXPECT_EQ(scale->setContentScaleFactor(1.5f), Vst3::kResultOk);
    ASSERT_EQ(frame->resizeRequests.size(), 1u);
    // 800 x 1.5 = 1200 and 600 x 1.5 = 900.
    EXPECT_EQ(frame->resizeRequests[0].right, 1200);
    EXPECT_EQ(frame->resizeRequests[0].bottom, 900);
    // NaN and zero are rejected before anything changes, so the request count stays at 1.
    EXPECT_EQ(scale->setContentScaleFactor(std::nanf("")), Vst3::kInvalidArgument);
    EXPECT_EQ(scale->setContentScaleFactor(0.0f), Vst3::kInvalidArgument);
    EXPECT_EQ(frame->resizeRequests.size(), 1u);

    // Constraints are asked in unscaled units and answered scaled.
    Vst3::ViewRect small{10, 20, 10 + 300, 20 + 150};
    ASSERT_EQ(view->checkSizeConstraint(&small), Vst3::kResultOk);
    EXPECT_EQ(Find(EditorOp::ConstrainSize)->data.secondWidth, 200);
    EXPECT_EQ(Find(EditorOp::ConstrainSize)->data.secondHeight, 100);
    EXPECT_EQ(small.right - small.left, 1200);
    EXPECT_EQ(small.bottom - small.top, 900);

    // At 2.0 a view at the scaled default size opens at the default size without an extra
    // resize; at the unscaled size the core's window is set to half of it.
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), Vst3::kResultOk);
    Vst3::ViewRect scaled{0, 0, 1600, 1200};
    view->onSize(&scaled);
    calls.clear();
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
    EXPECT_EQ(Find(EditorOp::SetSize), nullptr);
    // The view has to be detached before it can open again at the other size.
    view->removed();
    Vst3::ViewRect plain{0, 0, 800, 600};
    view->onSize(&plain);
    calls.clear();
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
    ASSERT_NE(Find(EditorOp::SetSize), nullptr);
    EXPECT_EQ(Find(EditorOp::SetSize)->data.width, 400);
    EXPECT_EQ(Find(EditorOp::SetSize)->data.height, 300);

    // The core's resize request reaches the host's frame at the content scale.
    frame->resizeRequests.clear();
    // Set when SetUp created the instance. The calls below pass what the core would: interface
    // version, selector, thread 1 and the hook's own instance.
    ASSERT_NE(m_hookCallback, nullptr);
    // In the core's units; at scale 2.0 the host must be asked for 1800x1300.
    ResizeEditorData resize{900, 650};
    EXPECT_EQ(m_hookCallback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(HookCallbackSelector::ResizeEditor),
                             1, m_hookInstance, &resize),
              0);
    ASSERT_EQ(frame->resizeRequests.size(), 1u);
    EXPECT_EQ(frame->resizeRequests[0].right, 1800);
    EXPECT_EQ(frame->resizeRequests[0].bottom, 1300);
    // A request for the size the view has reaches no host (one that applies requests at once would
    // set it again, and the core would ask again).
    Vst3::ViewRect now{0, 0, 1800, 1300};
    view->onSize(&now);
    EXPECT_EQ(m_hookCallback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(HookCallbackSelector::ResizeEditor),
                             1, m_hookInstance, &resize),
              0);
    EXPECT_EQ(frame->resizeRequests.size(), 1u);

    view->removed();
    scale->release();
    view->release();
    frame->release();
}

// A host that names another scale while the editor is open has the core's editor closed and
// opened again at it, in the same parent at the same size in the core's units, and asked for the
// pixels of that scale.
TEST_F(VST3EditorTest, AScaleNamedWhileOpenReopensTheCoresEditorAtIt)
{
    Vst3::IPlugView* view = CreateView();
    ASSERT_NE(view, nullptr);
    auto* frame = new TestPlugFrame;
    frame->applyResize = false;
    view->setFrame(frame);
    void* obj = nullptr;
    ASSERT_EQ(view->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj), Vst3::kResultOk);
    auto* scale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
    // Opened with no scale named, so the later call has to change an editor that is already
    // running.
    ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
    calls.clear();
    frame->resizeRequests.clear();
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), Vst3::kResultOk);
    const std::vector<std::uint32_t> ops = SubOperations();
    // Position of the first occurrence, or the list's length if absent. The assertions that follow
    // rule out absence before the order is compared.
    const auto at = [&](EditorOp op) {
        return std::find(ops.begin(), ops.end(), static_cast<std::uint32_t>(op)) - ops.begin();
    };
    ASSERT_NE(Find(EditorOp::Close), nullptr);
    ASSERT_NE(Find(EditorOp::Open), nullptr);
    EXPECT_LT(at(EditorOp::Close), at(EditorOp::Open));
    EXPECT_EQ(Find(EditorOp::Open)->data.parentWindow, Parent());
    EXPECT_EQ(Find(EditorOp::Open)->data.width, 800);
    EXPECT_EQ(Find(EditorOp::Open)->data.height, 600);
    // The scale expressed as a DPI: 2.0 x 96 = 192. Width and height stay at 800x600 because they
    // are in the core's units.
    EXPECT_EQ(Find(EditorOp::Open)->data.commandWords[0], 192u);
    ASSERT_FALSE(frame->resizeRequests.empty());
    EXPECT_EQ(std::make_pair(frame->resizeRequests[0].getWidth(), frame->resizeRequests[0].getHeight()),
              std::make_pair(1600, 1200));
    // The same scale again changes nothing.
    calls.clear();
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), Vst3::kResultOk);
    EXPECT_EQ(Find(EditorOp::Open), nullptr);
    view->removed();
    scale->release();
    view->release();
    frame->release();
}

// The view's pixels are those of the scale the host names, else of the DPI the core's editor takes:
// the first size, the core's units at the open and the core's resize requests all follow it, and
// the open tells the core the host's scale (as a DPI; 0 without one) for its editor to draw at.
TEST_F(VST3EditorTest, SizesFollowTheHostsScaleElseTheCoresEditorDpi)
{
    struct Case {
        std::uint32_t dpi;
        float hostScale;  // 0: none named
        int width, height;
    };
    // Without a host scale the factor is DPI / 96, so 144 gives 1.5 and 1200x900, and an unknown
    // DPI of 0 counts as 1. A host scale wins over the DPI: 192 with scale 1.0 stays at 800x600.
    for (const Case& c : {Case{0, 0.0f, 800, 600}, Case{0, 1.5f, 1200, 900}, Case{96, 0.0f, 800, 600},
                          Case{144, 0.0f, 1200, 900}, Case{192, 0.0f, 1600, 1200}, Case{192, 1.0f, 800, 600},
                          Case{96, 2.0f, 1600, 1200}, Case{96, 1.25f, 1000, 750}}) {
        // Set before the view is made, because making it is when the core is asked for its DPI.
        editorDpi = c.dpi;
        calls.clear();
        Vst3::IPlugView* view = CreateView();
        ASSERT_NE(view, nullptr);
        auto* frame = new TestPlugFrame;
        frame->applyResize = false;
        view->setFrame(frame);
        if (c.hostScale > 0.0f) {
            void* obj = nullptr;
            ASSERT_EQ(view->queryInterface(Vst3::IPlugViewContentScaleSupport::iid.data(), &obj), Vst3::kResultOk);
            auto* scale = static_cast<Vst3::IPlugViewContentScaleSupport*>(obj);
            EXPECT_EQ(scale->setContentScaleFactor(c.hostScale), Vst3::kResultOk);
            scale->release();
            // Naming a scale can itself cause a resize request. Dropping it lets the later count
            // cover only the core's request.
            frame->resizeRequests.clear();
        }
        Vst3::ViewRect size{};
        ASSERT_EQ(view->getSize(&size), Vst3::kResultOk);
        EXPECT_EQ(std::make_pair(size.getWidth(), size.getHeight()), std::make_pair(c.width, c.height))
            << c.dpi << " " << c.hostScale;
        ASSERT_EQ(view->attached(Parent(), "X11EmbedWindowID"), Vst3::kResultOk);
        ASSERT_NE(Find(EditorOp::Open), nullptr);
        EXPECT_EQ(Find(EditorOp::Open)->data.width, 800) << c.dpi;
        EXPECT_EQ(Find(EditorOp::Open)->data.height, 600) << c.dpi;
        // Only the host's scale is passed on, never the core's own DPI: 1.25 becomes 120, and with
        // none named the word is 0 even when the core answered 192.
        EXPECT_EQ(Find(EditorOp::Open)->data.commandWords[0], static_cast<std::uint32_t>(c.hostScale * 96))
            << c.dpi << " " << c.hostScale;
        EXPECT_EQ(Find(EditorOp::SetSize), nullptr) << c.dpi;
        // The width differs from the default, so the request isn't dropped as the current size,
        // and the height stays the same. At 1.25 the expected width is 1000 x 1020 / 800 = 1275;
        // the division is exact in each case of the table.
        ResizeEditorData resize{1020, 600};
        EXPECT_EQ(m_hookCallback(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(HookCallbackSelector::ResizeEditor),
                                 1, m_hookInstance, &resize),
                  0);
        ASSERT_EQ(frame->resizeRequests.size(), 1u) << c.dpi;
        EXPECT_EQ(frame->resizeRequests[0].getWidth(), c.width * 1020 / 800) << c.dpi;
        EXPECT_EQ(frame->resizeRequests[0].getHeight(), c.height) << c.dpi;
        // All cases share one plug-in instance, so each closes and releases its view before the
        // next is made.
        view->removed();
        view->release();
        frame->release();
    }
}

} // namespace
