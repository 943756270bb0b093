/*
 * Exercises Context::AppContext with a fake owner that has no native window: which switches reach
 * the settings store and when, what the context publishes in the canvas, how it opens the value
 * browser, and when it records analytics. A run is constructed, given its host, then started with
 * PostInit; destroying it is what writes the tray and menu switches. Store and canvas belong to
 * the fixture, so two runs in one test share them as two starts of a program would. Analytics go
 * through a replaced factory into a database under a temporary folder, which Python reads back.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/AnalyticsManager.h"
#include "analytics/MixpanelAnalyticsDispatcher.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "canvas/core/Canvas.h"
#include "controller/KeyValueCoding.h"
#include "controller/Param.h"
#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Plugin/PluginEvents.h"
#include "standalone/AppContext.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace AppContextTests {

namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

// Counts fixtures within the process. It is incremented before use, so the first key ends in 1 and
// the second in 2, and no test reads what an earlier one stored.
int g_keys = 0;

// What the application gives its context: a settings store of a fresh key, the main canvas.
class FakeApplication : public Context::AppContextOwner {
public:
    explicit FakeApplication(std::shared_ptr<ConfigFileImpl> store) : settings(std::move(store)) {}
    std::shared_ptr<ConfigFileImpl> GetSharedSettingsStore() const override { return settings; }
    Glass::Window::NativeWindow GetMainWindowHandle() const override { return nullptr; }

    std::shared_ptr<ConfigFileImpl> settings;
};

// One run of the program's context over its own settings key and data folder.
class ProgramRun {
public:
    ProgramRun(const std::shared_ptr<ConfigFileImpl>& settings, const std::shared_ptr<UI::Canvas>& canvas)
        : application(settings), context(std::make_unique<Context::AppContext>(canvas->GetUICodeToken()))
    {
        // boost::any remembers the exact static type, so the pointer is cast to the owner
        // interface first; a FakeApplication* inside would not match a cast to AppContextOwner*.
        // The any holds a bare pointer and owns nothing.
        context->SetHost(boost::any(static_cast<Context::AppContextOwner*>(&application)));
    }
    // Kept apart from the constructor so that a test can still fill the value tree, as the "dsp"
    // test does, before initialization runs.
    void PostInit(DSP::DSPSetBase* dsp = nullptr) { context->OnPostInit(dsp, application.settings.get()); }

    template <class P> P* Param(const char* path) const
    {
        return Controller::GetParam<P>(*context->GetValueTree(), String(path));
    }

    // Declared before the context, so it is destroyed after it: the context holds a pointer to
    // this object and writes its switches to the store while it is being destroyed.
    FakeApplication application;
    std::unique_ptr<Context::AppContext> context;
};

class StandaloneContextThreaded : public ::testing::Test {
protected:
    StandaloneContextThreaded()
    {
        (void)XqTest::IsolatedRegistryRoots();
        settings = std::make_shared<ConfigFileImpl>(String("SOFTWARE/Korvane/VLT3APP-" + std::to_string(++g_keys)));
        // The factory is static state of AppContext and captures this fixture, so it must be set
        // before a context is made and cleared before the fixture goes.
        Context::AppContext::SetAnalyticsManagerFactory([this](ConfigFileImpl& store, const std::filesystem::path& db) {
            database = db;
            // The path is captured by value because db is only a reference parameter of the outer
            // call, while the manager may keep this callable longer.
            auto manager = std::make_shared<Analytics::AnalyticsManager>([this, db] {
                // Nothing answers there: queued messages stay in the database, which the test reads.
                auto layer = std::make_shared<Analytics::MixpanelPersistenceLayer>("http://127.0.0.1:9", db);
                // Shared with the fixture so that Idle can wait for the layer's work.
                layers.push_back(layer);
                return std::make_shared<Analytics::MixpanelAnalyticsDispatcher>(layer, nullptr, "user-1", "tok");
            });
            // The manager starts in the stored state, with a missing value counting as off.
            manager->SetEnabled(store.GetBool("EnableAnalytics", false));
            return manager;
        });
    }
    // An empty function removes the factory, whose captured pointer would otherwise dangle in
    // later tests.
    ~StandaloneContextThreaded() override { Context::AppContext::SetAnalyticsManagerFactory({}); }

    // Waits for the layers one after another, up to 15 seconds for each, so the limit grows with
    // their number. With no layer made yet it returns true at once.
    bool Idle() const
    {
        for (const auto& layer : layers)
            if (!layer->WaitUntilIdle(std::chrono::seconds(15)))
                return false;
        return true;
    }

    // Must stay above dataScope, whose initializer reads the folder's path; in reverse order of
    // destruction the scope also ends before the folder is removed.
    XqTest::TempFolder data;
    XqTest::EnvScope dataScope{"XDG_DATA_HOME", data.Path()};
    std::shared_ptr<ConfigFileImpl> settings;
    std::shared_ptr<UI::Canvas> canvas = std::make_shared<UI::Canvas>();
    // Stays empty until a context asks the factory for its manager; the path is noted even if no
    // database is ever created there.
    std::filesystem::path database;
    std::vector<std::shared_ptr<Analytics::MixpanelPersistenceLayer>> layers;
};

TEST_F(StandaloneContextThreaded, SwitchesLiveInTheSettingsStoreAndAreWrittenWhenTheContextGoes)
{
    // A value of the wrong type reads as off and is replaced at close.
    settings->SetString(String("Show Target Menu"), String("yes"));
    // GetBool hands back its fallback for a text, here true. The context still shows the switch as
    // off below, so its own default is false.
    ASSERT_TRUE(settings->GetBool(String("Show Target Menu"), true)) << "a text is no boolean";
    {
        // The block ends the first run: the context's destruction at its closing brace writes the
        // switches checked after it.
        ProgramRun first(settings, canvas);
        first.PostInit();
        auto* tray = first.Param<Controller::BoolParam>("Plumb Line UI.Show Extra Meters Tray");
        auto* menu = first.Param<Controller::BoolParam>("Plumb Line UI.Show Target Menu");
        ASSERT_TRUE(tray && menu);
        EXPECT_FALSE(tray->GetValue());
        EXPECT_FALSE(menu->GetValue());
        auto* status = first.Param<Controller::EnumParam>(Context::AppContext::kLoadStatusOverrideKey);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->GetValue(), 4u);
        EXPECT_EQ(status->GetValueName(2), String("ScreenCaptureKitUserPermissionNeeded"));
        EXPECT_EQ(status->GetValueName(4), String("Unspecified"));
        // Moved away from the default 4 so that reading 4 in the second run proves the override
        // was not stored.
        status->SetValue(1);

        tray->SetValue(true);
        EXPECT_EQ(settings->GetString(String("Show Extra Meters Tray"), String("absent")), String("absent"))
            << "nothing is written before the context goes";
    }
    // Here and on the next check the fallback is the opposite of the expected value, so a missing
    // entry fails. The second also shows that the text "yes" gave way to a real boolean.
    EXPECT_TRUE(settings->GetBool(String("Show Extra Meters Tray"), false));
    EXPECT_FALSE(settings->GetBool(String("Show Target Menu"), true));

    ProgramRun second(settings, canvas);
    second.PostInit();
    EXPECT_TRUE(second.Param<Controller::BoolParam>("Plumb Line UI.Show Extra Meters Tray")->GetValue());
    EXPECT_EQ(second.Param<Controller::EnumParam>(Context::AppContext::kLoadStatusOverrideKey)->GetValue(), 4u)
        << "the override is the run's only";
}

TEST_F(StandaloneContextThreaded, OpeningTheWindowPublishesDspInTheCanvasAndClosingWithdrawsIt)
{
    ProgramRun run(settings, canvas);
    Controller::KeyValueCodingMap dsp;
    run.context->GetValueTree()->emplace("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&dsp)));
    run.PostInit();
    run.context->SetupPalette(canvas.get());
    run.context->OnUIOpened();
    EXPECT_EQ(canvas->LookupKey("dsp").GetAs<Controller::KVCObject>(), static_cast<Controller::KVCObject*>(&dsp));
    run.context->OnUIClosed();
    // Closing removes the entry that opening added. The second half shows the limit of this: an
    // entry the context did not add is neither replaced nor removed.
    EXPECT_TRUE(canvas->LookupKey("dsp").IsEmpty());

    // A "dsp" that the canvas has already stays, open and closed.
    Controller::KeyValueCodingMap other;
    canvas->AddChild("dsp", Controller::KVCAny(static_cast<Controller::KVCObject*>(&other)));
    run.context->OnUIOpened();
    EXPECT_EQ(canvas->LookupKey("dsp").GetAs<Controller::KVCObject>(), static_cast<Controller::KVCObject*>(&other));
    run.context->OnUIClosed();
    EXPECT_EQ(canvas->LookupKey("dsp").GetAs<Controller::KVCObject>(), static_cast<Controller::KVCObject*>(&other));
}

TEST_F(StandaloneContextThreaded, TheValueBrowserNeedsTheCanvasAndASecondReplacesTheFirst)
{
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    ProgramRun run(settings, canvas);
    run.PostInit();
    ASSERT_TRUE(run.context->GetKVCTool());
    // The first pair of parentheses fetches the callable, the second runs it. Without a canvas the
    // call is harmless and makes no window.
    run.context->GetKVCTool()();
    EXPECT_FALSE(run.context->GetKVCToolWindow()) << "before the canvas is known";

    run.context->SetupPalette(canvas.get());
    run.context->GetKVCTool()();
    // Held weakly on purpose: a shared pointer here would keep the first window alive and the
    // expiry check below could not pass.
    const std::weak_ptr<Context::ToolWindow> first = run.context->GetKVCToolWindow();
    ASSERT_FALSE(first.expired());
    run.context->GetKVCTool()();
    EXPECT_TRUE(first.expired()) << "the context keeps only the newer window";
    EXPECT_TRUE(run.context->GetKVCToolWindow());
}

// The events queued in the database, as Python's sqlite3 module reads them: one line per event,
// its name, then the four product properties.
std::vector<std::string> QueuedEvents(const std::filesystem::path& database)
{
    // A row may hold plain JSON or base64 of it; json.loads raises ValueError on the latter, which
    // leads to the decoding branch. A row may also carry one message or a list, and messages
    // without an event name are skipped. Ordering by id keeps the queue order, and a missing
    // property prints as None.
    const auto result = XqTest::RunPython(R"(
import base64, json, sqlite3, sys
rows = sqlite3.connect(sys.argv[1]).execute('SELECT data FROM messages_v1 ORDER BY id').fetchall()
for (data,) in rows:
    try:
        message = json.loads(data)
    except ValueError:
        message = json.loads(base64.b64decode(data))
    for event in (message if isinstance(message, list) else [message]):
        if 'event' not in event:
            continue
        p = event['properties']
        print('|'.join([event['event']] + [str(p.get(k)) for k in
              ('Product Target', 'Product Version', 'Product Name', 'SKU')]))
)",
                                         {database.string()});
    // Not an ASSERT, since those return void and this function returns a value; the caller's
    // comparison still runs on whatever was printed.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return XqTest::OutputLines(result.out);
}

TEST_F(StandaloneContextThreaded, AnalyticsRecordOnlyAfterOptingInWithTheProductsProperties)
{
    ProgramRun run(settings, canvas);
    run.PostInit();
    auto* analyticsSwitch = run.Param<Controller::BoolParam>("options.analyticsEnabled");
    ASSERT_TRUE(analyticsSwitch);
    EXPECT_FALSE(analyticsSwitch->GetValue()) << "an empty store means off";
    EXPECT_FALSE(run.context->GetAnalyticsManager()->IsEnabled());
    EXPECT_EQ(database, data.Path() + "/Korvane, Inc./VLT3APP/analytics.db");
    EXPECT_TRUE(std::filesystem::is_directory(database.parent_path())) << "the folders are made";

    const std::shared_ptr<XqBase::Store> store = run.context->GetStore();
    store->Dispatch(Analytics::NotifyStarted{});
    // Waiting first matters: a write still under way would otherwise escape the check that no
    // database exists.
    ASSERT_TRUE(Idle());
    EXPECT_FALSE(std::filesystem::exists(database)) << "nothing is recorded while off";

    // The same value posts nothing; a change opts in and records the day.
    analyticsSwitch->SetValue(false);
    EXPECT_EQ(settings->GetString(String("EnableAnalytics"), String("absent")), String("absent"));
    // Unlike the tray switches, this one acts at once: the store and the manager change while the
    // context is still alive.
    analyticsSwitch->SetValue(true);
    EXPECT_TRUE(settings->GetBool(String("EnableAnalytics"), false));
    EXPECT_TRUE(run.context->GetAnalyticsManager()->IsEnabled());
    const auto today = XqTest::RunPython("import datetime\n"
                                         "print((datetime.datetime.now(datetime.timezone.utc).date()"
                                         " - datetime.date(1970, 1, 1)).days)\n");
    ASSERT_EQ(today.exitCode, 0) << today.err;
    // The day is counted in UTC from 1 January 1970, so 2 January 1970 would be 1. Python's print
    // ends its line, hence the added newline.
    EXPECT_EQ(std::to_string(settings->GetUInt(String("LastChangedOptInDaysSinceEpoch"), 0)) + "\n", today.out);

    store->Dispatch(Analytics::NotifyStarted{});
    store->Dispatch(Analytics::NotifyUIOpened{});
    store->Dispatch(Analytics::NotifyUIClosed{});
    store->Dispatch(Analytics::NotifyStopped{});
    ASSERT_TRUE(Idle());
    const std::string properties = "|Application|3.0.0.886|Veltrane 3|Standard";
    // Comparing the whole list also proves that the start dispatched while analytics were off was
    // dropped rather than kept for later: "Product Started" appears once.
    EXPECT_EQ(QueuedEvents(database),
              (std::vector<std::string>{"Product Started" + properties, "UI Opened" + properties,
                                        "UI Closed" + properties, "Product Ended" + properties}));

    // Turning the switch on does not count as having answered the question; only the dialog's
    // event sets this flag.
    EXPECT_FALSE(settings->GetBool(String("AnalyticsDecisionMade"), false));
    store->Dispatch(Analytics::NotifyOptInDialogSeen{});
    EXPECT_TRUE(settings->GetBool(String("AnalyticsDecisionMade"), false));

    // Opting out through the switch.
    analyticsSwitch->SetValue(false);
    EXPECT_FALSE(settings->GetBool(String("EnableAnalytics"), true));
    EXPECT_FALSE(run.context->GetAnalyticsManager()->IsEnabled());
}

TEST_F(StandaloneContextThreaded, TheNextRunStartsWithAnalyticsOnAndAnUnmakeableFolderIsNotFatal)
{
    // Stored before the context exists, because the factory reads it when the manager is made.
    settings->SetBool(String("EnableAnalytics"), true);
    // A file where the maker's folder belongs.
    std::ofstream(data.Join("Korvane, Inc.")) << "in the way";
    ProgramRun run(settings, canvas);
    run.PostInit();
    EXPECT_TRUE(run.Param<Controller::BoolParam>("options.analyticsEnabled")->GetValue());
    EXPECT_TRUE(run.context->GetAnalyticsManager()->IsEnabled());
    run.context->GetStore()->Dispatch(Analytics::NotifyStarted{});
    EXPECT_TRUE(Idle());
    // No database can exist below a path component that is a regular file. The manager
    // nevertheless stays enabled, and the dispatched event leaves no work pending.
    EXPECT_FALSE(std::filesystem::exists(database));
}

} // namespace

} // namespace AppContextTests
