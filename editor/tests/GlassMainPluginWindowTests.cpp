/*
 * Checks how the Glass editor window sizes itself, remembers its size and shows its resize grip.
 * The window under test asks for sizes through the plug-in, whose hook calls end in HostHook; that
 * records each request in Host and, as a host would, sets the size on the window. The size also
 * lives in two parameters that the window finds through the canvas, and the fixture owns them so
 * that they outlast each window. Tests open a Probe, drag the grip, resize the frame or run the
 * periodic update, then compare the requests, the parameters and the grip's place. A last test
 * reads painted pixels.
 */
#include "editor/GlassMainPluginWindow.h"

#include "PluginCore/Plugin/PluginDefinition.h"
#include "PluginCore/Plugin/tests/PluginObjectFixture.h"
#include "PluginCore/Protocol/HookRecords.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/OverlayWindow.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/audio/ResizeButton.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "canvas/core/SimpleTimer.h"
#include "editor/DSPFrame.h"
#include "editor/MainPluginWindow.h"
#include "glass/core/Pane.h"
#include "glass/core/Window.h"

#include <boost/uuid/nil_generator.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace GlassMainPluginWindowTests {

using XqCore::Private::String;
using Size = std::pair<int, int>;

// The window with its fields in reach, as the product's window has them.
class Probe : public Glass::MainPluginWindow {
public:
    using MainPluginWindow::MainPluginWindow;
    using MainPluginWindow::minimumEditorSize;
    using MainPluginWindow::pendingRestore;
    using MainPluginWindow::resizing;
    using MainPluginWindow::savedSize;
};

// The module's side: whether the host can resize the editor and the sizes the core asks for. The
// module passes on only sizes that differ from the editor's (the core asks again for the size the
// host has just set), and the host applies them, as hosts do.
struct Host {
    bool canResize = true;
    // When false, a request is recorded but the window keeps its size.
    bool applies = true;
    std::vector<Size> requests;
    UI::MainPluginWindow* window = nullptr;
};

// The instance pointer is the fixture's Host, cast when the plug-in is made, so the hook needs no
// global state. Selectors not handled here get 2, the handled ones 0.
std::int32_t HostHook(std::uint32_t, std::uint32_t selector, std::uint32_t, PluginHookInstance* instance, void* data)
{
    Host& host = *reinterpret_cast<Host*>(instance);
    switch (static_cast<HookCallbackSelector>(selector)) {
    case HookCallbackSelector::CanResizeEditor:
        static_cast<CanResizeEditorData*>(data)->canResize = host.canResize ? 1 : 0;
        return 0;
    case HookCallbackSelector::ResizeEditor: {
        const auto& asked = *static_cast<const ResizeEditorData*>(data);
        if (host.window) {
            const UI::Size now = host.window->GetDSPFrame()->GetSize();
            // A request for the current size is dropped unrecorded: at 900 x 650, asking for 900 x
            // 650 leaves the list empty. This also ends the round trip in which setting a size
            // makes the window ask for it again.
            if (now.width == asked.width && now.height == asked.height)
                return 0;
        }
        // Recorded before it is applied, because SetSize can come back into this hook and a nested
        // request must follow this one in the list.
        host.requests.emplace_back(asked.width, asked.height);
        if (host.applies && host.window)
            host.window->SetSize(asked.width, asked.height);
        return 0;
    }
    default:
        return 2;
    }
}

// The members are public because the case table's lambdas reach them through a reference to this
// base class, which protected access would not allow from the test's derived class.
class GlassMainPluginWindowThreadedTest : public PluginObjectTest::Fixture {
public:
    void SetUp() override
    {
        platform = new UI::Native::PlatformSupportFactoryHeadless;
        previous = platform;
        // The swap exchanges the pointers: afterwards previous holds the platform that was active
        // before, and platform still points to the headless one for tests that read its windows.
        UI::Native::SwapPlatformSupport(previous);
        CoreStaticInfoParams info{};
        info.pluginFormat = 11;
        Plugin::Parts parts;
        // The plug-in owns the transform; the fixture keeps just a plain pointer to it.
        parts.createTransform = [this](Plugin& p) {
            auto transform = std::make_unique<PluginObjectTest::ProbeTransform>(&p);
            probe = transform.get();
            return transform;
        };
        plugin = std::make_unique<Plugin>(&HostHook, reinterpret_cast<PluginHookInstance*>(&host), "core.so", info,
                                          48000.0f, DSP::kConfigStereo, false, false, parts);
        // The size parameters as the product's context registers them.
        globalUI.emplace("PluginWidth", Controller::KVCAny(static_cast<Controller::FloatParam*>(&width)));
        globalUI.emplace("PluginHeight", Controller::KVCAny(static_cast<Controller::FloatParam*>(&height)));
        // The window finds its size parameters through this child. Without it the saved size is 0
        // x 0 and nothing is written back.
        canvas->AddChild("Global UI", Controller::KVCAny(static_cast<Controller::KVCObject*>(&globalUI)));
    }
    void TearDown() override
    {
        // The window goes first, while the plug-in, canvas and platform it was made with still
        // exist. The swap below then hands back the headless platform, which is deleted last.
        window.reset();
        plugin.reset();
        canvas.reset();
        // Set only if the test took over the clock. The old source has to return before the
        // fixture's timers object is destroyed, or the global setting would point to it.
        if (timersBefore)
            UI::SetTimerTickSource(*timersBefore);
        UI::Native::SwapPlatformSupport(previous);
        delete previous;
        PluginObjectTest::Fixture::TearDown();
    }
    Probe& Open(UI::Size size = {900, 650})
    {
        // The new window is built before the assignment destroys an old one, so tests that open a
        // second window reset the first themselves.
        window = std::make_unique<Probe>(canvas, reinterpret_cast<void*>(std::uintptr_t{0x2001}), UI::Point{0, 0},
                                         plugin.get(), nullptr, UI::Native::SmoothAnimationMode::OpenGL, size);
        host.window = window.get();
        return *window;
    }
    Size FrameSize() const
    {
        const UI::Size size = window->GetDSPFrame()->GetSize();
        return {size.width, size.height};
    }
    // As the frame follows a host that resized the window on its own.
    void ResizeFrame(int w, int h) { window->GetHostWindow()->SetClientSize({w, h}); }
    // Emits the grip's own signal with the pointer's offset, so no mouse messages are needed.
    void Drag(int dx, int dy) { window->GetResizeButton()->Dragged.Emit(UI::Point{dx, dy}); }
    // Timers, the canvas's among them, tick only when the test moves the clock.
    void UseManualClock()
    {
        // Call it before Open, so that the window's timers start on the manual clock.
        timersBefore = UI::GetTimerTickSource();
        UI::SetTimerTickSource(&timers);
    }
    Size Saved() const { return {static_cast<int>(width.GetValue()), static_cast<int>(height.GetValue())}; }

    UI::ManualTimerTickSource timers;
    // Optional, so that a clock never replaced differs from one whose earlier source was null.
    std::optional<UI::TimerTickSource*> timersBefore;
    UI::Native::PlatformSupportFactoryImpl* platform = nullptr;
    UI::Native::PlatformSupportFactoryImpl* previous = nullptr;
    Host host;
    std::unique_ptr<Plugin> plugin;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    // The start value, then the range. The range limits what can be kept: a width of 700 is stored
    // as 800.
    Controller::FloatParamMemory width{800.0f, {800.0f, 1920.0f}};
    Controller::FloatParamMemory height{600.0f, {600.0f, 1080.0f}};
    Controller::KeyValueCodingMap globalUI;
    std::unique_ptr<Probe> window;
    PluginObjectTest::ProbeTransform* probe = nullptr;
};

TEST_F(GlassMainPluginWindowThreadedTest, TheGlassWindowAndTheGripAreMadeOverTheEditorsFrame)
{
    Probe& w = Open();
    ASSERT_TRUE(w.GetGlassWindow());
    EXPECT_EQ(w.GetGlassWindow()->GetHostWindow(), w.GetHostWindow());
    EXPECT_EQ(w.GetGlassWindow()->GetFrame(), w.GetDSPFrame());
    EXPECT_TRUE(canvas->GetPropertySerializer().IsTableRegistered(boost::uuids::nil_uuid()));
    UI::OverlayWindow* overlay = w.GetResizeOverlay();
    UI::ResizeButton* button = w.GetResizeButton();
    ASSERT_TRUE(overlay && button);
    EXPECT_EQ(overlay->GetName(), String("Resize Overlay"));
    EXPECT_EQ(button->GetName(), String("Resize Indicator"));
    EXPECT_EQ(button->GetParent(), overlay);
    EXPECT_EQ(overlay->GetLayerRenderMode(), UI::OverlayWindow::LayeredWhenAvailable);
    // The highest possible order keeps the grip above other layers, a modal overlay among them.
    EXPECT_EQ(overlay->GetLayerZOrder(), std::numeric_limits<float>::max());
    // The grip is the image's size and sits in the corner.
    EXPECT_EQ(button->Width(), 16);
    EXPECT_EQ(button->Height(), 16);
    EXPECT_EQ(overlay->Width(), 16);
    EXPECT_EQ(overlay->GetRect().left, 900 - 16);
    EXPECT_EQ(overlay->GetRect().top, 650 - 16);
    EXPECT_TRUE(button->IsVisible());
    EXPECT_TRUE(w.IsResizeHandleVisible());
    w.SetResizeHandleVisible(false);
    // Hiding the handle hides the overlay; the button's own flag stays set. A host that cannot
    // resize is the other way: there the button itself is hidden.
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_TRUE(button->IsVisible());
    EXPECT_TRUE(host.requests.empty());
}

// Each case starts from a fresh editor at 900 x 650 whose parameters hold 800 x 600.
TEST_F(GlassMainPluginWindowThreadedTest, DragsMinimumSizesRestoresAndFrameResizes)
{
    struct Case {
        const char* what;
        std::function<void(GlassMainPluginWindowThreadedTest&, Probe&)> act;
        std::vector<Size> requests;
        std::optional<Size> saved; // the parameters afterwards, when they are checked
    };
    const Case cases[] = {
        {"a drag of nothing", [](auto& t, Probe&) { t.Drag(0, 0); }, {}, Size{800, 600}},
        {"a drag below the minimum",
         [](auto& t, Probe& w) {
             // The limits apply to each side by itself: 900 - 10 = 890 is raised to 1020, while
             // 650 + 5 = 655 is already above 600.
             w.minimumEditorSize.width = 1020;
             w.minimumEditorSize.height = 600;
             t.Drag(-10, 5);
         },
         {{1020, 655}}, Size{1020, 655}},
        {"a drag while the grip is hidden",
         [](auto& t, Probe& w) {
             w.SetResizeHandleVisible(false);
             t.Drag(30, 20);
         },
         {}, std::nullopt},
        {"a drag while a resize runs",
         [](auto& t, Probe& w) {
             // Stands for a resize still in progress, during which a drag must not start another.
             w.resizing = true;
             t.Drag(30, 20);
         },
         {}, std::nullopt},
        {"a minimum below the saved size",
         [](auto&, Probe& w) {
             // The minimum is compared with the saved size, not the frame: the frame is 900 wide,
             // below 1020, yet 1100 x 650 satisfies the minimum and nothing is asked for.
             w.savedSize = {1100, 650};
             w.SetMinimumSize(1020, 600);
             EXPECT_EQ(w.GetMinimumEditorSize(), Size(1020, 600));
         },
         {}, std::nullopt},
        {"a minimum above the saved size",
         [](auto&, Probe& w) {
             // Just the short side grows: 800 becomes 1020, while 650 stays as it is above 600.
             w.savedSize = {800, 650};
             w.SetMinimumSize(1020, 600);
         },
         {{1020, 650}}, Size{1020, 650}},
        {"the host sets a size during a resize",
         [](auto&, Probe& w) {
             w.resizing = true;
             w.onHostSetSize(1000, 700);
         },
         {{1000, 700}}, Size{1000, 700}},
        {"a frame resize below the parameters' ranges",
         [](auto& t, Probe& w) {
             // The window remembers the true 700 x 500, while the parameters stop at their lower
             // ends, 800 and 600.
             t.ResizeFrame(700, 500);
             EXPECT_EQ(w.GetSavedSize(), (Probe::SizeF{700, 500}));
         },
         {}, Size{800, 600}},
        {"a frame resize to the saved size",
         [](auto& t, Probe& w) {
             // The saved size already equals the new frame size, so nothing is written and the
             // parameters keep 800 x 600 instead of taking 1000 x 700.
             w.savedSize = {1000, 700};
             t.ResizeFrame(1000, 700);
         },
         {}, Size{800, 600}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        width.SetValue(800.0f);
        height.SetValue(600.0f);
        // Cleared before Open, so a request made while the window is constructed would show up in
        // the comparison.
        host.requests.clear();
        Probe& w = Open();
        c.act(*this, w);
        EXPECT_EQ(host.requests, c.requests);
        if (c.saved) {
            EXPECT_EQ(Saved(), *c.saved);
        }
        // The grip follows the corner whatever happened.
        EXPECT_EQ(w.GetResizeOverlay()->GetRect().left, FrameSize().first - 16);
        // The grip is 16 pixels each way: after the case that ends at 1020 x 655 it sits at 1004,
        // 639.
        EXPECT_EQ(w.GetResizeOverlay()->GetRect().top, FrameSize().second - 16);
        // The window goes before the next case sets the parameters, so nothing it might write
        // while closing can reach that case.
        window.reset();
    }
}

TEST_F(GlassMainPluginWindowThreadedTest, TheSavedSizeIsAskedForOnceAtTheFirstPeriodicUpdateAndKeptAtTheEnd)
{
    // The fractions show the rounding to the nearest pixel: 900.5 becomes 901 and 700.4 becomes
    // 700.
    width.SetValue(900.5f);
    height.SetValue(700.4f);
    Probe& w = Open({800, 600});
    EXPECT_TRUE(w.pendingRestore);
    EXPECT_EQ(w.GetSavedSize(), (Probe::SizeF{901, 700}));
    // Construction just notes that a restore is due; the request waits for the first periodic
    // update.
    EXPECT_TRUE(host.requests.empty());
    w.onPeriodicUpdate();
    EXPECT_EQ(host.requests, (std::vector<Size>{{901, 700}}));
    EXPECT_EQ(FrameSize(), Size(901, 700));
    EXPECT_EQ(w.GetResizeOverlay()->GetRect().left, 901 - 16);
    w.onPeriodicUpdate();
    EXPECT_EQ(host.requests.size(), 1u);

    // Dragging asks for the size that puts the corner under the pointer.
    Drag(40, -30);
    // The offset is added to the current frame: 901 + 40 = 941 and 700 - 30 = 670.
    EXPECT_EQ(host.requests.back(), Size(941, 670));
    EXPECT_EQ(Saved(), Size(941, 670));
    // A size the host sets directly is kept too, and the last one survives the window.
    width.SetValue(800.0f);
    window->SetSize(1200, 800);
    EXPECT_EQ(Saved(), Size(1200, 800));
    ResizeFrame(1300, 900);
    window.reset();
    EXPECT_EQ(Saved(), Size(1300, 900));

    // The periodic update reaches the window while the editor is open.
    host.requests.clear();
    UseManualClock();
    Probe& again = Open({800, 600});
    again.FinishCreation();
    EXPECT_TRUE(host.requests.empty());
    // One past the period, so the update timer is due exactly when the test says. The new window
    // then asks for 1300 x 900, which the parameters kept from the window before.
    timers.Advance(again.getMasterUpdateTimerPeriod() + 1);
    EXPECT_EQ(host.requests, (std::vector<Size>{{1300, 900}}));
}

TEST_F(GlassMainPluginWindowThreadedTest, AHostThatCannotResizeGetsNoGripNoRequestsAndNoMinimum)
{
    // Set before Open, because the window asks while it is made: no restore is pending right after
    // construction.
    host.canResize = false;
    Probe& w = Open();
    EXPECT_FALSE(w.pendingRestore);
    EXPECT_FALSE(w.GetResizeButton()->IsVisible());
    w.onPeriodicUpdate();
    Drag(30, 20);
    w.SetMinimumSize(1020, 700);
    // The minimum is not even stored, so it reads 0 x 0 rather than 1020 x 700.
    EXPECT_EQ(w.GetMinimumEditorSize(), Size(0, 0));
    EXPECT_TRUE(host.requests.empty());
    // Sizes the host sets are still followed and kept.
    ResizeFrame(1000, 700);
    EXPECT_EQ(Saved(), Size(1000, 700));
}

// Without the parameters nothing is read or written; a restore asks for 0 x 0, which the plug-in
// raises to its smallest editor.
TEST_F(GlassMainPluginWindowThreadedTest, WithoutTheParametersNothingIsKept)
{
    // Removed before Open, since the window reads its saved size from the parameters during
    // construction.
    canvas->RemoveChild(String("Global UI"));
    Probe& w = Open();
    EXPECT_EQ(w.GetSavedSize(), (Probe::SizeF{0, 0}));
    // The request is looked at alone; the frame keeps the size it was opened with.
    host.applies = false;
    w.onPeriodicUpdate();
    ASSERT_EQ(host.requests.size(), 1u);
    EXPECT_EQ(host.requests[0], Size(plugin->GetDefinition().GetMinimumWidth().value_or(0),
                                     plugin->GetDefinition().GetMinimumHeight().value_or(0)));
    ResizeFrame(1000, 700);
    window.reset();
    // The fixture's parameters still exist, but the window could not find them, so they hold their
    // start values and not 1000 x 700.
    EXPECT_EQ(Saved(), Size(800, 600));
}

} // namespace GlassMainPluginWindowTests

namespace GlassMainPluginWindowTests {

// The grip is drawn above a modal overlay that covers the whole editor.
TEST_F(GlassMainPluginWindowThreadedTest, TheGripStaysAboveAModalOverlay)
{
    Probe& w = Open({400, 300});
    // An editor paints nothing until its creation is finished, so without this the pixels would
    // show no grip and no overlay.
    w.FinishCreation();
    auto content = Glass::View::Make<Glass::Pane>(Glass::Window::Rect(0, 0, 100, 100));
    w.GetGlassWindow()->PresentModal(content, Glass::Color(1.0f, 0.0f, 0.0f, 1.0f));
    UI::Frame* frame = w.GetDSPFrame();
    // Marks the whole frame as needing paint and paints it at once, so the pixels can be read
    // without running an event loop.
    frame->InvalidateRectNow(frame->GetFrameRect());
    frame->Update();
    auto* headless = static_cast<UI::Native::PlatformSupportFactoryHeadless*>(platform);
    const auto fake = headless->GetWindow(w.GetHostWindow()->GetHandle());
    ASSERT_TRUE(fake);
    ASSERT_EQ(fake->pixels.size(), 400u * 300u);
    // The pixels are stored row by row, 400 to a row. The mask removes the alpha byte, so the
    // opaque red backdrop reads as 0xFF0000.
    const auto at = [&](int x, int y) { return fake->pixels[static_cast<std::size_t>(y) * 400 + x] & 0xFFFFFFu; };
    EXPECT_EQ(at(10, 10), 0xFF0000u);
    EXPECT_EQ(at(390, 10), 0xFF0000u);
    // The grip's lowest right dot (its highlight at 12, 12 of the grip) is not the backdrop.
    int grip = 0;
    // Counts the pixels in the 16 x 16 corner, from 384, 284 on, that are not backdrop; zero would
    // mean the overlay covered the grip.
    for (int y = 300 - 16; y < 300; ++y)
        for (int x = 400 - 16; x < 400; ++x)
            grip += at(x, y) != 0xFF0000u;
    EXPECT_GT(grip, 0);
    EXPECT_NE(at(400 - 16 + 12, 300 - 16 + 12), 0xFF0000u);
}

} // namespace GlassMainPluginWindowTests
