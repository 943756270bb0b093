/*
 * Checks the life of an application object: what a launch builds from its description, what it
 * refuses or leaves out, and what goes away with it. Most tests build the application on the
 * stack, with a description or with plain company and product names, then launch it or query it
 * directly. A counting subclass records how often the launch hook ran and which canvas it saw.
 * GetInstance follows the living application, so the tests that need a second one end the first
 * beforehand.
 */
#include "canvas/core/Application.h"
#include "canvas/core/Canvas.h"
#include "dsp/fft/IPP.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace {

using String = XqCore::Private::String;
using XqCore::Private::checked_value;

ApplicationDescription Description(const char* version)
{
    (void)XqTest::IsolatedRegistryRoots();
    // The launch test reads these values back from the canvas: icon id 5 returns as 5u, and the
    // version text "12" as the number 12.
    ApplicationDescription d;
    d.company = String("Acme");
    d.productCode = String("Studio");
    d.versionText = String(version);
    d.resourceType = String("XqResEmbed");
    d.iconResourceId = checked_value<int>(5);
    d.resourceFolder = String("/resources");
    d.layoutFolder = String("UI/Layout");
    d.accessibilityEnabled = true;
    d.lastFlag = true;
    return d;
}

class CountingApplication : public Application {
public:
    using Application::Application;
    int launches = 0;
    UI::Canvas* canvasAtLaunch = nullptr;

protected:
    void onApplicationDidFinishLaunching() override
    {
        ++launches;
        // Taken inside the hook, so a test can tell that the canvas was already there when the
        // hook ran rather than made afterwards.
        canvasAtLaunch = GetCanvas();
    }
};

TEST(Application, LaunchMakesTheCanvasOnceFromTheDescription)
{
    CountingApplication app(Description("12"));
    EXPECT_EQ(Application::GetInstance(), &app);
    EXPECT_EQ(app.GetCanvas(), nullptr);
    ASSERT_NE(app.GetUICodeToken(), nullptr);
    EXPECT_TRUE(app.GetDescriptionFlag());
    EXPECT_EQ(app.GetDescription().productCode, String("Studio"));
    ASSERT_FALSE(app.GetCommandLineArguments().empty());
    // Argument zero is the program's own path, so this check depends on the test binary keeping
    // the name canvas_core_tests.
    EXPECT_NE(app.GetCommandLineArguments()[0].StdString().find("canvas_core_tests"), std::string::npos);

    app.Launch();
    UI::Canvas* canvas = app.GetCanvas();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(app.canvasAtLaunch, canvas);
    EXPECT_EQ(canvas->GetName(), String("Studio"));
    EXPECT_EQ(canvas->GetVersion(), 12u);
    EXPECT_EQ(canvas->GetIconResourceId(), 5u);
    EXPECT_EQ(canvas->GetResourceFolder(), String("/resources"));
    EXPECT_TRUE(canvas->IsAccessibilityEnabled());
    EXPECT_EQ(canvas->GetStringWidthCache(), nullptr);
    EXPECT_EQ(canvas->GetUICodeToken(), app.GetUICodeToken());
    // shared_from_this throws unless a shared_ptr owns the object, so this also shows that the
    // canvas is held by shared ownership.
    EXPECT_EQ(canvas->shared_from_this().get(), canvas);
    EXPECT_EQ(app.GetConfigFile()->GetPath(), XqCore::Private::ConfigFileImpl(String("SOFTWARE/Acme/Studio")).GetPath());

    // A repeated launch must keep the same canvas and must not run the hook again, hence the count
    // of 1.
    app.Launch();
    EXPECT_EQ(app.GetCanvas(), canvas);
    EXPECT_EQ(app.launches, 1);

    // Settings can no longer be replaced.
    const auto before = app.GetConfigFileShared();
    app.SetConfigFile(std::make_shared<XqCore::Private::ConfigFileImpl>(String("SOFTWARE/Other")));
    EXPECT_EQ(app.GetConfigFileShared(), before);
}

TEST(Application, VersionTextsThatDoNotReadGiveZero)
{
    // The text has to read as a number to its end: "1.5" gives 0, not 1. A minus sign gives 0 too,
    // as does 99999999999, which is above the 32-bit limit of 4294967295. Leading blanks and a
    // plus sign are accepted.
    const struct {
        const char* text;
        unsigned int version;
    } cases[] = {{"", 0}, {"abc", 0}, {"1.5", 0}, {"-3", 0}, {"99999999999", 0}, {" 42", 42}, {"+7", 7}};
    for (const auto& c : cases) {
        // Made inside the loop, so one application is gone before the next is built.
        Application app(Description(c.text));
        app.Launch();
        ASSERT_NE(app.GetCanvas(), nullptr);
        EXPECT_EQ(app.GetCanvas()->GetVersion(), c.version) << '"' << c.text << '"';
    }
}

TEST(Application, WithoutDescriptionLaunchOnlyFinishes)
{
    (void)XqTest::IsolatedRegistryRoots();
    {
        // The third argument names the settings path outright and wins over the one built from
        // company and product, which the last check of this test covers.
        CountingApplication app(String("Acme"), String("Studio"), checked_value<String>(String("SOFTWARE/Mine")));
        EXPECT_EQ(app.GetConfigFile()->GetPath(), XqCore::Private::ConfigFileImpl(String("SOFTWARE/Mine")).GetPath());
        EXPECT_FALSE(app.GetDescriptionFlag());
        EXPECT_TRUE(app.GetDescription().productCode.empty());
        const auto replaced = std::make_shared<XqCore::Private::ConfigFileImpl>(String("SOFTWARE/Replaced"));
        // Replacing the settings works here because the application has not launched yet; the
        // first test shows the same call ignored after a launch.
        app.SetConfigFile(replaced);
        EXPECT_EQ(app.GetConfigFileShared(), replaced);
        app.Launch();
        EXPECT_EQ(app.launches, 1);
        // The launch hook still runs without a description, but no canvas is made for it.
        EXPECT_EQ(app.GetCanvas(), nullptr);
    }
    Application app(String("Acme"), String("Studio"), checked_value<String>());
    EXPECT_EQ(app.GetConfigFile()->GetPath(), XqCore::Private::ConfigFileImpl(String("SOFTWARE/Acme/Studio")).GetPath());
}

TEST(Application, QuitIsAskedAndCanBeVetoed)
{
    Application app(String("Acme"), String("Studio"), checked_value<String>());
    // With nobody connected to the signal, nothing can object and the request succeeds.
    EXPECT_TRUE(app.RequestQuit());
    Trackable owner;
    bool veto = true;
    int asked = 0;
    app.GetQuitRequestSignal().Connect(owner, [&] {
        ++asked;
        if (veto)
            app.VetoQuit();
    });
    EXPECT_FALSE(app.RequestQuit());
    veto = false;
    // The handler runs again but does not veto, so the earlier veto must not carry over into a new
    // request. The count ends at 2 because the very first request came before the connection.
    EXPECT_TRUE(app.RequestQuit());
    EXPECT_EQ(asked, 2);
}

TEST(Application, ContextGoesWithItAndCanvasesOutliveTheToken)
{
    struct Probe : Application::Context {
        explicit Probe(int& count) : deleted(count) {}
        ~Probe() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    {
        Application app(String("Acme"), String("Studio"), checked_value<String>());
        app.SetContext(std::make_unique<Probe>(deleted));
        // Setting a second context destroys the first at once, giving a count of 1; the second
        // goes with the application at the end of the block, giving 2.
        app.SetContext(std::make_unique<Probe>(deleted));
        EXPECT_EQ(deleted, 1);
        EXPECT_NE(app.GetContext(), nullptr);
        // Declared after the application and so destroyed before it, while the token it took at
        // construction still exists.
        UI::Canvas withToken;
        EXPECT_EQ(withToken.GetUICodeToken(), app.GetUICodeToken());
    }
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(Application::GetInstance(), nullptr);
    // With the application gone there is no token to pick up, yet a canvas can still be
    // constructed.
    UI::Canvas later;
    EXPECT_EQ(later.GetUICodeToken(), nullptr);
}

TEST(Application, MissingResourcesLeaveTheProgramRunning)
{
    ApplicationDescription d = Description("1");
    // Names an archive that cannot be found; the launch must carry on and still make the canvas.
    d.resourceType = String("NoSuchArchive");
    CountingApplication app(std::move(d));
    app.Launch();
    EXPECT_NE(app.GetCanvas(), nullptr);
}

TEST(Application, RegistryRootAndArguments)
{
    EXPECT_EQ(Application::MakeRegistryRoot(String("Korvane"), String("Veltrane")), String("SOFTWARE\\Korvane\\Veltrane"));
    // The test program's own command line, as the kernel keeps it.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::vector<String> expected;
    // The kernel ends each argument with a zero byte, so splitting there keeps blanks inside an
    // argument and leaves no extra empty entry at the end.
    for (std::string argument; std::getline(in, argument, '\0');)
        expected.emplace_back(argument);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Application::ParseCommandLine(), expected);
    Application app(String("Acme"), String("Studio"), checked_value<String>());
    EXPECT_EQ(app.GetCommandLineArguments(), expected);
}

TEST(Application, RunWithoutAMessageLoopOnlyLaunches)
{
    CountingApplication app(Description("1"));
    // Run launches the application itself when that has not happened yet; -1 is its result when
    // there is no message loop to enter.
    EXPECT_EQ(app.Run(), -1);
    EXPECT_TRUE(app.IsLaunched());
}

// A failed start-up of the vector library stops the application before its canvas and any
// window, says so once, and leaves a later try free to launch.
TEST(Application, AFailedSignalLibraryStartUpMakesNoWindow)
{
    CountingApplication app(Description("1"));
    // Forces the start-up status that Launch and Run will see, without needing a library that
    // really fails.
    IPP::SetInitStatusForTesting(-3);
    testing::internal::CaptureStderr();
    app.Launch();
    // Run tries again after the failed Launch and returns 1. The capture spans both calls, so the
    // exact text compared below also proves that the message is not printed twice.
    EXPECT_EQ(app.Run(), 1);
    const std::string said = testing::internal::GetCapturedStderr();
    // Puts the real start-up status back, which the second Launch needs in order to succeed.
    IPP::Init();
    EXPECT_EQ(app.GetCanvas(), nullptr);
    EXPECT_FALSE(app.IsLaunched());
    EXPECT_EQ(app.launches, 0);
    EXPECT_EQ(said, "canvas: the signal library did not start (status -3); no window is made\n");

    app.Launch();
    EXPECT_TRUE(app.IsLaunched());
    EXPECT_NE(app.GetCanvas(), nullptr);
}

} // namespace
