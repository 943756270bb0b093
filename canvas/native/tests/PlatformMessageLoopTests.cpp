/*
 * Runs an Application on the platform message loop with a headless window and reads the order of
 * events from the program's log. SetUp installs the loop before a program runs. The first Run
 * launches the application; the loop then delivers posted messages and calls the idle handler when
 * none are waiting, until Quit ends it.
 */
#include "canvas/native/PlatformMessageLoop.h"
#include "canvas/native/tests/HeadlessFixture.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <string>
#include <vector>

using namespace UI::Native;
using XqCore::Private::String;

namespace {

class Program : public Application {
public:
    Program() : Application(String("Acme"), String("Studio"), XqCore::Private::checked_value<String>()) {}
    std::vector<std::string> log;

protected:
    void onApplicationDidFinishLaunching() override { log.push_back("launched"); }
};

class MessageLoopTest : public NativeTest::HeadlessTest {
protected:
    void SetUp() override
    {
        (void)XqTest::IsolatedRegistryRoots();
        NativeTest::HeadlessTest::SetUp();
        PlatformMessageLoop::Install();
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: the loop goes before the base fixture's part.
        Application::SetMessageLoop(nullptr);
        NativeTest::HeadlessTest::TearDown();
    }
};

} // namespace

TEST_F(MessageLoopTest, RunDeliversMessagesUntilQuit)
{
    Program app;
    NativeWindow window = platform->CreateNativeWindow();
    platform->ModifyWindow(window, [&](HeadlessWindow& w) {
        w.handler = [&](unsigned message, std::uint32_t wParam, std::intptr_t) -> std::intptr_t {
            app.log.push_back("message " + std::to_string(message) + " " + std::to_string(wParam));
            // Quit is called from inside the handler, so the loop ends after this message and
            // there is no third idle call.
            if (message == 2)
                Application::Quit();
            return 0;
        };
    });
    int idles = 0;
    // The queue starts empty, so the first idle call posts message 1, and the second, after its
    // delivery, posts message 2.
    platform->SetIdleHandler([&] {
        // Input arrives while the loop waits: one message, then the one that quits.
        ++idles;
        PlatformSupport::PostWindowMessage(window, idles == 1 ? 1u : 2u, static_cast<std::uint32_t>(idles),
                                           0);
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.log, (std::vector<std::string>{"launched", "message 1 1", "message 2 2"}));
    EXPECT_EQ(idles, 2);
}

TEST_F(MessageLoopTest, QuitBeforeRunEndsTheLoopAfterLaunching)
{
    Program app;
    // This request is kept until Run, which still launches and returns 0. Run also uses it up, so
    // the second Run finds no quit and returns -1.
    Application::Quit();
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.log, std::vector<std::string>{"launched"});
    // A second run launches no more and, with nothing that could arrive, ends at once.
    EXPECT_EQ(app.Run(), -1);
    EXPECT_EQ(app.log, std::vector<std::string>{"launched"});
}
