/*
 * Builds the capture permission and capture failure notices in a headless window and checks their
 * pictures, texts, sizes and response to a click. Notice carries the shared work: it loads the
 * resources, calls a maker function, puts the view under the window's root and lays it out, so the
 * tests can read children by index at once. Render draws the same tree into a memory context,
 * whose pixels are compared with golden pictures or with another render. The tests address
 * children by fixed index, so a view inserted into a notice shifts the numbers used here.
 */
#include "standalone/CaptureStatusNotices.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/core/ViewProperties.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace CaptureStatusNoticesTests {

namespace {

using XqCore::Private::String;

// A notice filling a headless window of the program's size.
struct Notice {
    GlassTest::Scene scene{GlassTest::R(0, 0, 800, 600)};
    std::shared_ptr<Glass::View> view;

    // Takes a function instead of a finished view, because the view must be made after the
    // resources are loaded. The load is skipped when an earlier notice in the same process has
    // done it.
    explicit Notice(const std::function<std::shared_ptr<Glass::View>()>& make)
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        view = make();
        scene.window->GetRootView()->AddChild(view);
        // Lays out here so that GetFrame gives real sizes even in tests that draw nothing.
        scene.frame.LayoutGlassViewsIfNeeded();
    }
    Glass::View& Child(std::size_t i) const { return *view->GetChildren().at(i); }
    std::string Text(std::size_t i) const
    {
        // The cast to a reference throws std::bad_cast when the child is no label, so reading a
        // text also checks the child's kind.
        return dynamic_cast<Glass::Label&>(Child(i)).GetPropertyValue<Glass::LabelProperties::LabelText>();
    }
    void Render(UI::BaseMemoryDrawContext& target, float scale)
    {
        target.Resize({800, 600}, scale);
        scene.frame.LayoutGlassViewsIfNeeded();
        UI::DrawWindow(target, scene.frame.GetRootWindow());
    }
};

const struct {
    const char* name;
    // A plain pointer without parameters, which picks the overload of MakeCaptureFailureView that
    // takes no cause.
    std::shared_ptr<Glass::View> (*make)();
} kNotices[] = {{"capture-permission", &Plumbline::MakeScreenCaptureUserPermissionInstructionsView},
                {"capture-failure", &Plumbline::MakeCaptureFailureView}};

TEST(CaptureStatusNotices, BothNoticesMatchTheirGoldensAtBothScales)
{
    for (const auto& notice : kNotices) {
        Notice n(notice.make);
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("notice")};
            n.Render(target, scale);
            XqTest::CompareWithGolden(std::string(notice.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

TEST(CaptureStatusNotices, TheTreesHoldTheTextsInOrderAndTheFailureMessageTakesTwoLines)
{
    Notice permission(&Plumbline::MakeScreenCaptureUserPermissionInstructionsView);
    // Stops the test before the fixed indexes below, of which 7 is the highest, can run off a
    // shorter tree.
    ASSERT_EQ(permission.view->GetChildren().size(), 8u);
    EXPECT_TRUE(dynamic_cast<Glass::ImageView*>(&permission.Child(0)));
    EXPECT_EQ(permission.Text(1), "Allow audio recording");
    EXPECT_EQ(permission.Text(7), "3. Quit and relaunch Veltrane for the changes to take effect.");
    EXPECT_EQ(dynamic_cast<Glass::Label&>(permission.Child(1)).GetPropertyValue<Glass::AccessibilityProperties::Name>(),
              std::optional<std::string>("Allow audio recording"));
    EXPECT_EQ(dynamic_cast<Glass::Button&>(permission.Child(4)).GetPropertyValue<Glass::ButtonProperties::Text>(),
              std::optional<std::string>("Open Settings"));
    EXPECT_EQ(permission.Child(4).GetFrame().size.width, 120.0f);
    EXPECT_EQ(permission.Child(4).GetFrame().size.height, 30.0f);

    Notice failure([] { return Plumbline::MakeCaptureFailureView(); });
    ASSERT_EQ(failure.view->GetChildren().size(), 3u);
    EXPECT_EQ(failure.Text(1), "Failure capturing system audio");
    // Both subtitles are set at 14 points: the failure's takes two lines, the permission's one.
    const float oneLine = permission.Child(2).GetFrame().size.height;
    const float message = failure.Child(2).GetFrame().size.height;
    EXPECT_GT(oneLine, 10.0f);
    // The ratio makes the check independent of the font's exact line height: 18 and 36 give 2.0,
    // and 40 still passes with 2.22, while a third line would give about 3.
    EXPECT_NEAR(message / oneLine, 2.0f, 0.25f);
}

// The failure notice names a cause that is known (no sound server, the connection lost, no output)
// instead of an unknown error; only an unknown cause asks to contact Customer Care. Each message
// takes two lines, and standard error gets a line of its own for each cause.
TEST(CaptureStatusNotices, TheFailureNoticeNamesAKnownCause)
{
    using XqPlatform::AudioCapture::Failure;
    const struct {
        Failure failure;
        const char* message;
        const char* line;
    } cases[] = {
        {Failure::NoServer,
         "No sound server is running, so there is no system audio to capture.\n"
         "Capture starts by itself once PulseAudio or PipeWire runs.",
         "cannot capture system audio: no sound server is running"},
        {Failure::ConnectionLost,
         "The connection to the sound server was lost.\nCapture resumes by itself once the server runs again.",
         "cannot capture system audio: the connection to the sound server was lost"},
        {Failure::NoOutput,
         "The sound server has no output whose sound could be captured.\nCapture starts by itself once it has one.",
         "cannot capture system audio: the sound server has no output"},
        {Failure::Other,
         "An unknown error has occurred while trying to capture system audio.\n"
         "Please contact Customer Care if the issue persists.",
         "cannot capture system audio: the sound server's stream could not be set up"},
    };
    Notice permission(&Plumbline::MakeScreenCaptureUserPermissionInstructionsView);
    const float oneLine = permission.Child(2).GetFrame().size.height;
    for (const auto& c : cases) {
        // c can be captured by reference because the constructor calls the maker at once and does
        // not keep it.
        Notice failure([&c] { return Plumbline::MakeCaptureFailureView(c.failure); });
        ASSERT_EQ(failure.view->GetChildren().size(), 3u) << c.line;
        EXPECT_EQ(failure.Text(1), "Failure capturing system audio");
        EXPECT_EQ(failure.Text(2), c.message);
        EXPECT_NEAR(failure.Child(2).GetFrame().size.height / oneLine, 2.0f, 0.25f) << c.line;
        EXPECT_STREQ(Plumbline::CaptureFailureLine(c.failure), c.line);
    }
}

TEST(CaptureStatusNotices, OpenSettingsChangesNothingAndEachCallBuildsAnEqualFreshTree)
{
    Notice first(&Plumbline::MakeScreenCaptureUserPermissionInstructionsView);
    UI::BaseMemoryDrawContext before{String("before")};
    first.Render(before, 1.0f);
    const Glass::View& button = first.Child(4);
    const Glass::View::Point origin = button.GetOriginInWindow();
    // Half of the 120 by 30 button, so an origin of (340, 200) gives (400, 215).
    const UI::Point centre{static_cast<int>(origin.x + 60), static_cast<int>(origin.y + 15)};
    first.scene.frame.HandleMouseMessage(UI::MouseMove, centre, 0, 0.0f, 0.0f);
    first.scene.frame.HandleMouseMessage(UI::LeftMouseDown, centre, 0, 0.0f, 0.0f);
    first.scene.frame.HandleMouseMessage(UI::LeftMouseUp, centre, 0, 0.0f, 0.0f);
    // Takes the pointer off the button again, since a hover look would count as a changed pixel in
    // the last render.
    first.scene.frame.HandleMouseMessage(UI::MouseMove, UI::Point{5, 5}, 0, 0.0f, 0.0f);
    EXPECT_EQ(first.view->GetChildren().size(), 8u);
    EXPECT_EQ(first.view->GetParent().lock(), first.scene.window->GetRootView()) << "the notice stays";
    EXPECT_FALSE(first.scene.window->GetTopModal());

    Notice second(&Plumbline::MakeScreenCaptureUserPermissionInstructionsView);
    EXPECT_NE(first.view, second.view);
    UI::BaseMemoryDrawContext again{String("again")};
    second.Render(again, 1.0f);
    UI::BaseMemoryDrawContext after{String("after")};
    first.Render(after, 1.0f);
    const auto& a = *before.GetBuffer();
    const auto& b = *again.GetBuffer();
    const auto& c = *after.GetBuffer();
    // The loops below index b with the bounds of a, so the sizes must agree first; c comes from
    // the same notice at the same scale as a.
    ASSERT_EQ(a.size.width, b.size.width);
    ASSERT_EQ(a.size.height, b.size.height);
    int differentFromSecond = 0, changedByThePress = 0;
    for (int y = 0; y < a.size.height; ++y)
        for (int x = 0; x < a.size.width; ++x) {
            // Strides count pixels, as the index shows, and may exceed the width, so each buffer
            // uses its own and padding is left out. A differing pixel adds 1, and the expected
            // totals of 0 leave no tolerance.
            differentFromSecond += a.bits[y * a.stride + x] != b.bits[y * b.stride + x];
            changedByThePress += a.bits[y * a.stride + x] != c.bits[y * c.stride + x];
        }
    EXPECT_EQ(differentFromSecond, 0);
    EXPECT_EQ(changedByThePress, 0);
}

} // namespace

} // namespace CaptureStatusNoticesTests
