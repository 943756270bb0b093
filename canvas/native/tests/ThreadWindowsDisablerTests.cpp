/*
 * Checks that a ThreadWindowsDisabler turns off the calling thread's enabled windows except the
 * one it is given, and on destruction turns back on only those it turned off itself. Both tests
 * create windows on the headless platform, hold disablers for a limited time and compare the
 * enabled flags during and after. The nested case ends the inner disabler before the outer one, so
 * each undoes just its own step.
 */
#include "canvas/native/ThreadWindowsDisabler.h"
#include "canvas/native/tests/HeadlessFixture.h"

#include <optional>
#include <thread>

using namespace UI::Native;

namespace {

class ThreadWindowsDisablerThreadedTest : public NativeTest::HeadlessTest {
protected:
    std::vector<bool> Enabled(const std::vector<NativeWindow>& windows)
    {
        std::vector<bool> out;
        for (NativeWindow w : windows)
            out.push_back(platform->IsWindowEnabled(w));
        return out;
    }
};

} // namespace

TEST_F(ThreadWindowsDisablerThreadedTest, DisablesOnlyWhatItRestores)
{
    NativeWindow owner = platform->CreateNativeWindow();
    NativeWindow other = platform->CreateNativeWindow();
    NativeWindow alreadyOff = platform->CreateNativeWindow({.enabled = false});
    NativeWindow foreign{};
    // The join fills foreign before it is read; the window belongs to another thread, so neither
    // disabler below may change it.
    std::thread([&] { foreign = platform->CreateNativeWindow(); }).join();
    const std::vector<NativeWindow> all{owner, other, alreadyOff, foreign};
    {
        ThreadWindowsDisabler disabler(owner);
        EXPECT_EQ(Enabled(all), (std::vector<bool>{true, false, false, true}));
    }
    EXPECT_EQ(Enabled(all), (std::vector<bool>{true, true, false, true}));

    {
        // With no window to spare, owner is disabled too.
        ThreadWindowsDisabler none(nullptr);
        EXPECT_EQ(Enabled(all), (std::vector<bool>{false, false, false, true}));
    }
    EXPECT_EQ(Enabled(all), (std::vector<bool>{true, true, false, true}));
}

TEST_F(ThreadWindowsDisablerThreadedTest, NestedDisablersAndDestroyedWindows)
{
    NativeWindow main = platform->CreateNativeWindow();
    NativeWindow dialog = platform->CreateNativeWindow();
    NativeWindow doomed = platform->CreateNativeWindow();
    // The optional lets reset() end this disabler at a chosen point, after doomed is destroyed and
    // the log emptied.
    std::optional<ThreadWindowsDisabler> outer(std::in_place, dialog);
    EXPECT_EQ(Enabled({main, dialog, doomed}), (std::vector<bool>{false, true, false}));
    {
        // The inner box's owner is the dialog; the inner one finds only the dialog enabled.
        NativeWindow box = platform->CreateNativeWindow();
        ThreadWindowsDisabler inner(box);
        EXPECT_EQ(Enabled({main, dialog, doomed, box}), (std::vector<bool>{false, false, false, true}));
        platform->DestroyNativeWindow(box);
    }
    // Ending inner gives back dialog alone: main was already off when inner began.
    EXPECT_EQ(Enabled({main, dialog, doomed}), (std::vector<bool>{false, true, false}));
    platform->DestroyNativeWindow(doomed);
    // Drops the entries logged so far, so the last check sees just the calls of reset(): one for
    // main, as outer had spared dialog.
    platform->TakeCallLog();
    outer.reset();
    EXPECT_EQ(Enabled({main, dialog}), (std::vector<bool>{true, true}));
    // The destroyed window is skipped, not enabled.
    EXPECT_EQ(platform->TakeCallLog(), (std::vector<std::string>{"EnableWindow(true)"}));
}
