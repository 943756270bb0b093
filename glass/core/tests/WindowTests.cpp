/*
 * Checks that a Glass window and the host window beneath it stay in step. Most tests build a
 * Scene, which supplies a window, its frame and a canvas, then change one side and read the result
 * from the other. Sizes travel both ways: resizing the frame changes the root view, while limits
 * and content rectangles set on the window reach the host. Ownership is tested too, with a host
 * that outlives its window and a root view that gets replaced. The text entry test swaps in its
 * own platform before its scene exists.
 */
#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/core/Window.h"

#include "GlassScene.h"
#include <gtest/gtest.h>

namespace {

using namespace GlassTest;
using Size = Glass::Window::Size;

Size RootSize(Glass::Window& window)
{
    return window.GetRootView()->GetFrame().size;
}

// Frame rectangles are given as left, right, top, bottom with inclusive edges, hence the minus
// one: a width of 250 becomes 0 to 249.
void ResizeFrame(UI::Frame& frame, int width, int height)
{
    frame.SetFrameRect({0, width - 1, 0, height - 1});
}

TEST(GlassWindow, ContentSizeFollowsTheFrameWithinItsLimits)
{
    // In each row the minimum is applied before the maximum, and a hint counts only where its
    // explicit limit is absent. In the third row the frame of 200 by 600 is raised to 500 by 600
    // by the minimum and then cut to 400 by 400, so the maximum wins even when it is smaller than
    // the minimum.
    struct Case {
        const char* what;
        std::optional<Size> minimum, maximum, minimumHint, maximumHint;
        Size frame, expected;
    } cases[] = {
        {"no limits", {}, {}, {}, {}, {250, 400}, {250, 400}},
        {"minimum raises each side", Size{300, 200}, {}, {}, {}, {250, 400}, {300, 400}},
        {"maximum applied last wins", Size{500, 500}, Size{400, 400}, {}, {}, {200, 600}, {400, 400}},
        {"minimum hint without a minimum", {}, {}, Size{100, 100}, {}, {50, 150}, {100, 150}},
        {"an explicit minimum replaces the hint", Size{20, 20}, {}, Size{100, 100}, {}, {50, 150}, {50, 150}},
        {"maximum hint without a maximum", {}, {}, {}, Size{300, 300}, {350, 250}, {300, 250}},
        {"an explicit maximum replaces the hint",
         {},
         Size{500, 500},
         {},
         Size{300, 300},
         {350, 250},
         {350, 250}},
    };
    for (const Case& c : cases) {
        // A new scene for each row keeps limits and hints from carrying over to the next one.
        Scene scene;
        scene.window->SetMinimumContentSize(c.minimum);
        scene.window->SetMaximumContentSize(c.maximum);
        scene.window->SetMinimumContentSizeHint(c.minimumHint);
        scene.window->SetMaximumContentSizeHint(c.maximumHint);
        // The limits are in place before the resize, so the root view's size results from this
        // frame change under the full set of limits.
        ResizeFrame(scene.frame, static_cast<int>(c.frame.width), static_cast<int>(c.frame.height));
        EXPECT_EQ(RootSize(*scene.window), c.expected) << c.what;
        EXPECT_TRUE(scene.window->GetRootView()->NeedsLayout()) << c.what;
    }
}

TEST(GlassWindow, ExplicitLimitsBecomeTheHostsRoundedHalfAwayFromZero)
{
    Scene scene;
    UI::Native::HostWindow& host = *scene.window->GetHostWindow();
    int signals = 0;
    // Counts the host's notifications. The two setters and the clearing below must each raise one,
    // which gives the total of 3.
    host.SizeLimitsChangedSignal.Connect(scene.window->GetHostWindow()->GetToken(),
                                         [&signals] { ++signals; });
    // Both halves move away from zero: 99.5 becomes 100 and -0.5 becomes -1, where rounding half
    // up would give 0. In the maximum, 800.4 drops to 800 and 600.5 rises to 601.
    scene.window->SetMinimumContentSize(Size{99.5f, -0.5f});
    scene.window->SetMaximumContentSize(Size{800.4f, 600.5f});
    EXPECT_EQ(host.GetSizeLimits().minWidth, 100);
    EXPECT_EQ(host.GetSizeLimits().minHeight, -1);
    EXPECT_EQ(host.GetSizeLimits().maxWidth, 800);
    EXPECT_EQ(host.GetSizeLimits().maxHeight, 601);
    // Clearing one pair keeps the other.
    scene.window->SetMinimumContentSize(std::nullopt);
    EXPECT_FALSE(host.GetSizeLimits().minWidth);
    EXPECT_EQ(host.GetSizeLimits().maxWidth, 800);
    EXPECT_EQ(signals, 3);
    // Hints are the window's only.
    scene.window->SetMinimumContentSizeHint(Size{10, 10});
    // The cleared minimum stays unset on the host although the window now has a hint.
    EXPECT_FALSE(host.GetSizeLimits().minWidth);
    EXPECT_EQ(scene.window->GetMinimumContentSizeHint(), (Size{10, 10}));
}

TEST(GlassWindow, ContentRectIsTheHostsClientArea)
{
    Scene scene(R(40, 30, 320, 240));
    const Glass::Window::Rect content = scene.window->GetContentRect();
    EXPECT_EQ(content, R(40, 30, 320, 240));
    EXPECT_EQ(scene.window->GetContentBounds(), R(0, 0, 320, 240));
    // The root view sits at the frame's origin.
    EXPECT_EQ(scene.window->GetRootFrame(), R(0, 0, 320, 240));

    // Whole units covering the rectangle, a negative size turned over, the limits applied.
    scene.window->SetContentRect(R(10.5f, 20.25f, 100.2f, -50));
    // Horizontally the span 10.5 to 110.7 grows to 10 to 111, a width of 101. Vertically a height
    // of -50 from 20.25 reaches up to -29.75, so the span grows to -30 to 21, a height of 51.
    EXPECT_EQ(scene.window->GetContentRect(), R(10, -30, 101, 51));
    scene.window->SetMaximumContentSize(Size{80, 80});
    scene.window->SetContentRect(R(0, 0, 100, 100));
    EXPECT_EQ(scene.window->GetContentRect(), R(0, 0, 80, 80));
    // The limit has to shrink the frame itself as well as the reported rectangle, and the root
    // view follows.
    EXPECT_EQ(scene.frame.GetSize(), (UI::Size{80, 80}));
    EXPECT_EQ(RootSize(*scene.window), (Size{80, 80}));
}

TEST(GlassWindow, AWrappedHostWindowIsNeitherMadeNorMoved)
{
    auto canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<UI::Native::HostWindow> host =
        UI::Native::PlatformSupport::CreateHostWindow(canvas.get(), "editor", nullptr, nullptr);
    UI::Native::HostWindowStyle style;
    host->Create(nullptr, nullptr, "editor", {70, 469, 80, 379}, true, style, false);
    const UI::Rect outer = host->GetWindowRect();
    void* handle = host->GetHandle();
    ASSERT_NE(handle, nullptr);
    {
        // The rectangle passed here differs from the host's own, so the unchanged outer rectangle
        // below shows that it was not applied. The window must be owned by a shared pointer
        // because GetRootView is called on it. The inner block destroys it while the host lives
        // on.
        auto window = std::make_shared<Glass::Window>(R(0, 0, 100, 50), canvas, host);
        EXPECT_EQ(host->GetWindowRect(), outer);
        EXPECT_EQ(host->GetHandle(), handle);
        EXPECT_EQ(window->GetFrame(), host->GetFrame());
        EXPECT_EQ(host->GetSmoothAnimationMode(), UI::Native::SmoothAnimationMode::None);
        EXPECT_EQ(window->GetRootView()->GetBackingView()->GetFrame(), host->GetFrame());
        EXPECT_EQ(host->GetFrame()->GetRootWindow(), window->GetRootView()->GetBackingView());
    }
    // The root view's window left the frame with the Glass window.
    EXPECT_EQ(host->GetFrame()->GetRootWindow(), nullptr);
    EXPECT_TRUE(host->GetFrame()->GetTopLevelWindows().empty());
}

TEST(GlassWindow, TheRootViewIsTheFramesContentWindowUntilReplaced)
{
    Scene scene;
    // Holding the first view here keeps it alive after the replacement, so its detached state can
    // be examined.
    std::shared_ptr<Glass::View> first = scene.window->GetRootView();
    EXPECT_EQ(scene.frame.GetRootWindow(), first->GetBackingView());
    EXPECT_EQ(first->GetWindow().lock(), scene.window);

    auto second = Glass::View::Make<Glass::View>(R(5, 5, 10, 10));
    scene.window->SetRootView(second);
    // The new view was made as 10 by 10 at (5, 5); becoming the root gives it the frame's origin
    // and full size.
    EXPECT_EQ(second->GetFrame(), R(0, 0, 1000, 1000));
    EXPECT_EQ(scene.frame.GetRootWindow(), second->GetBackingView());
    EXPECT_EQ(first->GetBackingView()->GetFrame(), nullptr);
    EXPECT_TRUE(first->GetWindow().expired());
    EXPECT_EQ(second->GetWindow().lock(), scene.window);

    // A window that no shared pointer owns cannot hand itself to a view.
    auto canvas = std::make_shared<UI::Canvas>();
    // Construction on the stack succeeds. The exception comes only when GetRootView needs a shared
    // owner for the window.
    Glass::Window loose(R(0, 0, 50, 50), canvas, nullptr, Glass::Window::Options{});
    EXPECT_THROW(loose.GetRootView(), std::bad_weak_ptr);
}

TEST(GlassWindow, TheStyleSheetIsSetOnce)
{
    Scene scene;
    auto first = std::make_shared<Util::StyleSheet>();
    auto second = std::make_shared<Util::StyleSheet>();
    // Setting null does not use up the single assignment: the first real sheet is still accepted
    // after it, and the second is ignored.
    scene.window->SetStyleSheet(nullptr);
    scene.window->SetStyleSheet(first);
    scene.window->SetStyleSheet(second);
    EXPECT_EQ(scene.window->GetStyleSheet(), first);
}

TEST(GlassWindow, NativeServicesForwardToTheHost)
{
    Scene scene;
    UI::Native::HostWindow& host = *scene.window->GetHostWindow();
    scene.window->SetTitle("Tools");
    EXPECT_EQ(scene.window->GetTitle(), XqCore::Private::String("Tools"));
    EXPECT_EQ(host.GetTitle(), XqCore::Private::String("Tools"));
    EXPECT_TRUE(scene.window->IsShown());
    scene.window->SetResizable(false);
    EXPECT_FALSE(scene.window->IsResizable());
    EXPECT_FALSE(host.GetStyle().resizable);
    EXPECT_FALSE(scene.window->IsMinimized());
    // Minimizing through the host rather than the window shows that the window asks the host for
    // its state. A minimized window also counts as occluded.
    host.Minimize();
    EXPECT_TRUE(scene.window->IsMinimized());
    EXPECT_TRUE(scene.window->IsOccluded());
    scene.window->SetFullScreen(true);
    EXPECT_FALSE(scene.window->IsFullScreen());
    scene.window->MakeMainWindow();
    EXPECT_EQ(scene.canvas.GetActiveFrame(), &scene.frame);
    EXPECT_EQ(scene.canvas.GetKeyboardFallbackFrame(), &scene.frame);
}

// Plays the user of the in-place entry: records what was asked and ends as scripted.
class TextEntryPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    // The request is copied before the text is changed, so asked keeps the incoming text even when
    // the entry ends with an edit. A result of 0 leaves the text alone.
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        asked = entry;
        if (result != 0)
            entry.text = "edited";
        return result;
    }
    unsigned result = 0;
    UI::Native::NativeTextEntry asked;
};

TEST(GlassWindow, TextEditRunsThePlatformsEntryAtTheRoundedPosition)
{
    auto platform = std::make_unique<TextEntryPlatform>();
    // A typed pointer for scripting results and reading requests, since release() leaves ownership
    // with a plain base pointer that is deleted by hand at the end.
    TextEntryPlatform* entry = platform.get();
    UI::Native::PlatformSupportFactoryImpl* installed = platform.release();
    UI::Native::SwapPlatformSupport(installed);
    {
        // This scene lives only inside the block, so it is gone before the platform is swapped
        // again and deleted.
        Scene scene(R(0, 0, 400, 300));
        const UI::Point origin = scene.frame.GetScreenOrigin().value_or(UI::Point{});
        // Result 0 gives no answer and keeps the text, 1 gives false and 2 gives true. Alignments
        // 1 and 2 pass through, while the out-of-range 7 and -1 reach the platform as 0.
        const struct {
            unsigned result;
            std::int32_t alignment, passed;
            std::optional<bool> answer;
            const char* text;
        } cases[] = {
            {0, 1, 1, std::nullopt, "start"},
            {1, 2, 2, false, "edited"},
            {2, 7, 0, true, "edited"},
            {2, -1, 0, true, "edited"},
        };
        for (const auto& c : cases) {
            entry->result = c.result;
            // RunTextEdit writes the edited text back into this string, so every round starts from
            // a fresh one.
            std::string text = "start";
            EXPECT_EQ(scene.window->RunTextEdit({10.5f, -2.5f}, text, "", c.alignment, 60, std::nullopt,
                                                std::nullopt),
                      c.answer);
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(entry->asked.text, XqCore::Private::String("start"));
            EXPECT_EQ(entry->asked.alignment, c.passed);
            EXPECT_EQ(entry->asked.width, 60);
            // The offset is rounded half away from zero: 10.5 becomes 11 and -2.5 becomes -3, both
            // added to the frame's screen origin.
            EXPECT_EQ(entry->asked.position, (UI::Point{origin.x + 11, origin.y - 3}));
        }
    }
    UI::Native::SwapPlatformSupport(installed);
    delete installed;
}

} // namespace
