/*
 * Sends mouse releases straight to a small strip view and checks when a text entry opens, where it
 * is placed and what the typed line does to the clipboard. The fixture swaps in a scripted
 * platform before it makes the window, so a release that opens the entry ends in
 * RunNativeTextEntry, which answers at once. Tests therefore set the typed text and the result
 * before the release, and read the recorded prompts and the clipboard right after it.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "controller/Clipboard.h"
#include "glass/core/Event.h"
#include "glass/core/Window.h"
#include "standalone/ProgramConsole.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace ProgramConsoleTests {

namespace {

using Glass::KeyModifier;
using Glass::KeyModifierBit;
using XqCore::Private::String;

// Plays the user at the one-line entry: records each entry asked for and ends it as scripted.
class PromptPlatform : public UI::Native::PlatformSupportFactoryHeadless {
public:
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        // The copy is taken before the text is overwritten, so a test sees the entry as it was
        // asked for, including its starting text.
        prompts.push_back(entry);
        entry.text = typed;
        return result;
    }
    std::vector<UI::Native::NativeTextEntry> prompts;
    String typed;
    // Cancelled unless a test says otherwise, so tests that only count prompts run no command.
    unsigned result = UI::Native::TextEntryCancelled;
};

// The strip in the corner of a window of the program's size, with the console behind it.
class ProgramConsole : public ::testing::Test {
protected:
    ProgramConsole()
    {
        UI::Native::PlatformSupportFactoryImpl* installed = platformOwner.release();
        // The swap works through its argument: afterwards the pointer holds the platform that was
        // installed before, and `previous` keeps that one for the destructor.
        UI::Native::SwapPlatformSupport(installed);
        previous.reset(installed);
        window = std::make_shared<Glass::Window>(Glass::View::Rect(0, 0, 800, 600), canvas, nullptr,
                                                 Glass::Window::Options{});
        window->Show();
        delegate = std::make_unique<Plumbline::MainWindowConsoleCommandDelegate>(window->GetFrame(), nullptr,
                                                                                 nullptr);
        manager = std::make_shared<ConsoleCommand::Manager>(delegate.get());
        strip = Glass::View::Make<Plumbline::SneakyConsoleView>(Glass::View::Rect(0, 0, 100, 10));
        strip->SetConsole(window->GetFrame(), manager);
        window->GetRootView()->AddChild(strip);
    }
    ~ProgramConsole() override
    {
        // The manager was made from the delegate's raw pointer, so it is let go first. All of this
        // happens while the scripted platform is still installed.
        strip.reset();
        manager.reset();
        delegate.reset();
        window.reset();
        UI::Native::PlatformSupportFactoryImpl* mine = previous.release();
        // After this swap `mine` is the scripted platform again. The constructor released it from
        // platformOwner, so it has to be deleted here.
        UI::Native::SwapPlatformSupport(mine);
        delete mine;
    }

    void Release(float x, float y, std::uint32_t modifiers)
    {
        Glass::CompositeEvent<Glass::MouseEvent, Glass::ModifierEvent> event(
            Glass::MouseEvent{{x, y}, 0, 0, 0}, Glass::ModifierEvent{modifiers});
        // No press comes first, and the position is passed on unclipped, so a point outside the
        // strip stands for a drag that ended there.
        strip->MouseUp(event);
    }

    std::unique_ptr<PromptPlatform> platformOwner = std::make_unique<PromptPlatform>();
    // Bound while platformOwner still holds the object, so it must be declared after it. The
    // constructor's release() gives up ownership without destroying the object, and the reference
    // stays valid.
    PromptPlatform& platform = *platformOwner;
    std::unique_ptr<UI::Native::PlatformSupportFactoryImpl> previous;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    std::shared_ptr<Glass::Window> window;
    std::unique_ptr<Plumbline::MainWindowConsoleCommandDelegate> delegate;
    std::shared_ptr<ConsoleCommand::Manager> manager;
    std::shared_ptr<Plumbline::SneakyConsoleView> strip;
};

constexpr std::uint32_t kShift = KeyModifierBit(KeyModifier::SHIFT);
constexpr std::uint32_t kAlt = KeyModifierBit(KeyModifier::OPTION);
constexpr std::uint32_t kControl = KeyModifierBit(KeyModifier::CONTROL);
constexpr std::uint32_t kSuper = KeyModifierBit(KeyModifier::COMMAND);

TEST_F(ProgramConsole, OnlyTheThreeKeysAtAReleaseOverTheStripOpenTheEntry)
{
    // Every ordered comparison with NaN is false, so a bounds check must accept on "inside" rather
    // than refuse on "outside" to turn this position down.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Only the right and bottom edges limit the release. For the 100 by 10 strip, (100, 10) opens
    // the entry and (50, 11) does not, while (-5, -5) does.
    const struct {
        const char* what;
        float x, y;
        std::uint32_t modifiers;
        bool opens;
    } cases[] = {
        {"Shift+Alt+Control", 50, 5, kShift | kAlt | kControl, true},
        {"Shift+Alt+Super", 50, 5, kShift | kAlt | kSuper, true},
        {"the strip's far corner, edges included", 100, 10, kShift | kAlt | kControl, true},
        {"Shift+Control", 50, 5, kShift | kControl, false},
        {"Alt+Control", 50, 5, kAlt | kControl, false},
        {"Shift+Alt", 50, 5, kShift | kAlt, false},
        {"no keys", 50, 5, 0, false},
        {"dragged right of the strip", 300, 5, kShift | kAlt | kControl, false},
        {"dragged below the strip", 50, 11, kShift | kAlt | kControl, false},
        {"dragged up and left of the strip", -5, -5, kShift | kAlt | kControl, true},
        {"a position that is no number", nan, 5, kShift | kAlt | kControl, false},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so the count below belongs to one release.
        platform.prompts.clear();
        Release(c.x, c.y, c.modifiers);
        EXPECT_EQ(platform.prompts.size(), c.opens ? 1u : 0u) << c.what;
    }

    // A release without its modifier part holds no keys.
    platform.prompts.clear();
    Glass::CompositeEvent<Glass::MouseEvent> bare(Glass::MouseEvent{{50, 5}, 0, 0, 0});
    strip->MouseUp(bare);
    EXPECT_TRUE(platform.prompts.empty());
}

TEST_F(ProgramConsole, TheEntryIsCentredAtTheStripsCornerAndEnterOrTabRunTheLine)
{
    // A frame that gives no screen origin counts as lying at (0, 0).
    const UI::Point origin = window->GetFrame()->GetScreenOrigin().value_or(UI::Point{});
    const struct {
        unsigned result;
        bool runs;
    } cases[] = {{UI::Native::TextEntryCommittedWithEnter, true},
                 {UI::Native::TextEntryCommitted, true},
                 {UI::Native::TextEntryCancelled, false}};
    for (const auto& c : cases) {
        // A marker: the clipboard differs from it afterwards exactly when the line was run.
        Util::SetClipboardText(nullptr, String("before"));
        platform.prompts.clear();
        platform.typed = String("cv");
        platform.result = c.result;
        // Released at (20, 5) while the entry is expected at (100, 10) from the window's origin:
        // the place follows the strip's corner, not the pointer.
        Release(20, 5, kShift | kAlt | kControl);
        // Must stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(platform.prompts.size(), 1u);
        const UI::Native::NativeTextEntry& entry = platform.prompts.front();
        EXPECT_EQ(entry.position, (UI::Point{origin.x + 100, origin.y + 10}));
        EXPECT_EQ(entry.width, 150);
        EXPECT_EQ(entry.text, String()) << "every gesture starts from an empty line";
        EXPECT_EQ(entry.parentWindow, window->GetFrame()->GetHostWindowHandle());
        EXPECT_EQ(Util::GetClipboardText(nullptr, 4096) != String("before"), c.runs) << c.result;
    }
}

TEST_F(ProgramConsole, CvCopiesTheTwoLineVersionTextAndUnknownLinesAreDropped)
{
    // Python works out the system line on its own, so the expected text does not come from the
    // code under test. The print ends without a newline because the comparison adds the \r\n
    // itself.
    const auto os = XqTest::RunPython("import platform\n"
                                      "name = platform.freedesktop_os_release().get('PRETTY_NAME', 'Linux')\n"
                                      "bits = '|64' if platform.machine() == 'x86_64' else '|32/64?'\n"
                                      "print(name + ' ' + platform.release() + bits, end='')\n");
    ASSERT_EQ(os.exitCode, 0) << os.err;
    platform.result = UI::Native::TextEntryCommittedWithEnter;
    platform.typed = String("cv");
    Release(20, 5, kShift | kAlt | kSuper);
    EXPECT_EQ(Util::GetClipboardText(nullptr, 4096), String("VLT3 v3.0.0.886.LINUX64\r\n" + os.out + "\r\n"));

    (void)platform.TakeMessageBoxes();
    Util::SetClipboardText(nullptr, String("kept"));
    platform.typed = String("no-such-command at all");
    Release(20, 5, kShift | kAlt | kSuper);
    // Earlier message boxes were taken before the release, so one found here would come from the
    // unknown line.
    EXPECT_TRUE(platform.TakeMessageBoxes().empty()) << "no message";
    EXPECT_EQ(Util::GetClipboardText(nullptr, 4096), String("kept"));
}

} // namespace

} // namespace ProgramConsoleTests
