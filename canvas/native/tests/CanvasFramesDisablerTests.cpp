#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/native/CanvasFramesDisabler.h"
#include "canvas/native/HostWindowHeadless.h"
#include "canvas/native/ModalWindowTracker.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <memory>

namespace {

using NativeTest::HandleHost;
using UI::Native::NativeWindow;

class CanvasPromptsTest : public NativeTest::HeadlessTest {
protected:
    bool Enabled(NativeWindow w) { return platform->IsWindowEnabled(w); }
    NativeWindow Window(NativeWindow parent = nullptr)
    {
        UI::Native::HeadlessWindow fake;
        fake.parent = parent;
        return platform->CreateNativeWindow(fake);
    }

    UI::Canvas canvas;
};

TEST_F(CanvasPromptsTest, DisablerUndoesOnlyWhatItDid)
{
    const NativeWindow a = Window(), b = Window();
    HandleHost hostA(a), hostB(b), noWindow(nullptr);
    UI::Frame frameA(&canvas, &hostA), frameB(&canvas, &hostB), detached(&canvas, &noWindow);
    auto gone = std::make_unique<UI::Frame>(&canvas, &hostA);
    platform->EnableWindow(b, false);
    {
        UI::CanvasFramesDisabler outer(&canvas);
        EXPECT_FALSE(Enabled(a));
        EXPECT_FALSE(Enabled(b));
        EXPECT_TRUE(frameA.IsInputBlocked());
        EXPECT_TRUE(frameB.IsInputBlocked());
        EXPECT_FALSE(detached.IsInputBlocked());
        {
            UI::CanvasFramesDisabler inner(&canvas);
            gone.reset();
        }
        // The inner one found every window disabled already and enabled nothing.
        EXPECT_FALSE(Enabled(a));
        EXPECT_TRUE(frameA.IsInputBlocked());
    }
    EXPECT_TRUE(Enabled(a));
    EXPECT_FALSE(Enabled(b));
    EXPECT_FALSE(frameA.IsInputBlocked());
    EXPECT_FALSE(frameB.IsInputBlocked());
    EXPECT_EQ(frameA.UnblockInput(), 0);
}

TEST_F(CanvasPromptsTest, DialogOwnerFollowsTheActiveFrameWindow)
{
    EXPECT_EQ(UI::Native::GetDialogOwnerWindow(canvas), nullptr);

    const NativeWindow container = Window();
    const NativeWindow main = Window(), embedded = Window(container);
    HandleHost mainHost(main), embeddedHost(embedded);
    UI::Frame mainFrame(&canvas, &mainHost), embeddedFrame(&canvas, &embeddedHost);
    canvas.SetActiveFrame(&mainFrame);
    const struct {
        NativeWindow active;
        NativeWindow owner;
    } cases[] = {{nullptr, main}, {main, main}, {container, embedded}, {embedded, embedded}, {Window(), main}};
    for (const auto& c : cases) {
        platform->SetActiveWindow(c.active);
        EXPECT_EQ(UI::Native::GetDialogOwnerWindow(canvas), c.owner);
    }
    canvas.SetActiveFrame(nullptr);
    platform->SetActiveWindow(nullptr);
    EXPECT_EQ(UI::Native::GetDialogOwnerWindow(canvas), nullptr);
}

TEST_F(CanvasPromptsTest, ClosingWindowLeavesThePromptToItsParent)
{
    UI::Native::HostWindowHeadless host(*platform, &canvas, XqCore::Private::String("Closing Host"), nullptr, nullptr);
    const NativeWindow container = Window();
    host.Create(nullptr, container, XqCore::Private::String("t"), UI::Rect{0, 99, 0, 99}, false,
                UI::Native::HostWindowStyle(), false);
    ASSERT_NE(host.GetHandle(), nullptr);
    platform->SetActiveWindow(host.GetHandle());
    EXPECT_EQ(UI::Native::GetDialogOwnerWindow(canvas), host.GetHandle());

    bool ownerWhileClosing = false;
    Trackable owner;
    host.ClosingSignal.Connect(owner, [&](UI::Native::HostWindow*) {
        ownerWhileClosing = UI::Native::GetDialogOwnerWindow(canvas) == container;
    });
    host.RequestClose();
    EXPECT_TRUE(ownerWhileClosing);
}

TEST_F(CanvasPromptsTest, ModalWindowKeepsOnlyItsOwnWindowEnabled)
{
    UI::Native::ModalWindowTracker::Install();
    const NativeWindow dialogWindow = Window(), other = Window();
    HandleHost dialogHost(dialogWindow);
    UI::Frame dialogFrame(&canvas, &dialogHost);
    struct Dialog : UI::Window {
        explicit Dialog(UI::Frame* frame) : UI::Window(frame, nullptr, XqCore::Private::String("dialog")) {}
    };
    auto* dialog = new Dialog(&dialogFrame);
    canvas.RegisterModalWindow(dialog, true);
    EXPECT_TRUE(Enabled(dialogWindow));
    EXPECT_FALSE(Enabled(other));
    canvas.RegisterModalWindow(dialog, false);
    EXPECT_TRUE(Enabled(other));
    UI::Canvas::SetModalWindowTrackerFactory(nullptr);
}

} // namespace
