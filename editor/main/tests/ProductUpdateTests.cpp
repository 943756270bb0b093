/*
 * Tests the check for a product update from the first poll to the click on the button. A check
 * runs on a thread held by an UpdateCheckThreads owner and leaves its answer in shared records,
 * which a timer on the UI side polls; the button is built from that poll. The tests replace the
 * service with a scripted one that can block, and drive the timer by hand, so the order of thread
 * and poll is fixed. The later tests cover a check that outlives its editor or its module, and
 * what an update request asks of the service.
 */
#include "editor/main/ProductUpdate.h"
#include "editor/main/tests/HeaderScene.h"

#include "glass/controls/ImageView.h"
#include "platform/module/DynamicLibrary.h"
#include "tools/testsupport/ConfiguredPaths.h"

#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <thread>

namespace ProductUpdateTests {

namespace {

using HeaderTest::Find;
using HeaderTest::HeaderScene;
using XqCore::Private::String;

constexpr const char* kProduct = "5B0E9C74-1D3A-4F6B-9A2E-7C81D4F03B65";

// A service that answers what the test says, after the test releases it when it is told to wait,
// and records what it was asked.
struct ScriptedService {
    // State shared by the test and each Service opened on it. The mutex guards the fields once a
    // check's thread may be running; the tests set `wait` and `answer` before they start one.
    struct Log {
        std::mutex mutex;
        std::condition_variable released;
        bool wait = false;
        bool answer = false;
        std::vector<std::string> calls;
        // Clears the flag under the mutex, so a service thread between testing the flag and going
        // to sleep cannot miss the wake-up.
        void Release()
        {
            std::lock_guard<std::mutex> lock(mutex);
            wait = false;
            released.notify_all();
        }
    };
    class Service : public UI::ProductUpdateService {
    public:
        explicit Service(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
        bool IsUpdateAvailable(const Util::Uuid& product) override
        {
            std::unique_lock<std::mutex> lock(m_log->mutex);
            // Waiting gives up the mutex, so Calls() and Release() still work while a check is
            // blocked. The call is recorded only after the release, so a blocked check has left no
            // entry yet.
            m_log->released.wait(lock, [this] { return !m_log->wait; });
            m_log->calls.push_back("available? " + Util::UuidToString(product).StdString());
            return m_log->answer;
        }
        void UpdateProduct(const Util::Uuid& product) override
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->calls.push_back("update " + Util::UuidToString(product).StdString());
        }
        void OpenUpdateView() override
        {
            std::lock_guard<std::mutex> lock(m_log->mutex);
            m_log->calls.push_back("update view");
        }

    private:
        std::shared_ptr<Log> m_log;
    };

    std::shared_ptr<Log> log = std::make_shared<Log>();
    UI::ProductUpdateServiceOpener Opener() const
    {
        // The opener holds its own reference to the log and none to the ScriptedService, so a
        // service opened from it can outlive the test's object.
        return [log = log]() -> std::unique_ptr<UI::ProductUpdateService> { return std::make_unique<Service>(log); };
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(log->mutex);
        return log->calls;
    }
};

struct UpdateScene : HeaderScene {
    UpdateScene() : HeaderScene({}, 1020.0f, 60.0f) {}
    // The check gets a raw pointer to this scene's `threads`, so it must be destroyed before the
    // scene. Declaring it after the scene in a test ensures that.
    std::unique_ptr<UI::ProductUpdateCheck> Check(UI::ProductUpdateServiceOpener opener, std::string product = kProduct)
    {
        UI::ProductUpdateCheck::Inputs inputs;
        inputs.openService = std::move(opener);
        inputs.productIdentifier = std::move(product);
        inputs.headerAndBody = body;
        inputs.token = scene->canvas.GetUICodeToken();
        inputs.threads = &threads;
        return std::make_unique<UI::ProductUpdateCheck>(std::move(inputs));
    }
    UI::UpdateCheckThreads threads;
};

// Each answer of the service after the first poll: the button only for an update of a valid
// product, the timer stopped in every case.
TEST(ProductUpdateThreaded, ThePollBuildsTheButtonOnlyForAnUpdateAndStopsAfterTheCheck)
{
    // `asked` counts the calls before any click. An identifier that does not parse or is all zero
    // must never reach the service, so it expects 0 even where the scripted answer is true.
    const struct {
        const char* name;
        std::optional<bool> answer; // none: the service is unavailable
        const char* product;
        bool button;
        std::size_t asked;
    } cases[] = {
        {"unavailable", std::nullopt, kProduct, false, 0},
        {"no update", false, kProduct, false, 1},
        {"available", true, kProduct, true, 1},
        {"available, not a UUID", true, "veltrane", false, 0},
        {"available, all zero", true, "00000000-0000-0000-0000-000000000000", false, 0},
    };
    for (const auto& c : cases) {
        UpdateScene s;
        ScriptedService service;
        service.log->answer = c.answer.value_or(false);
        UI::ProductUpdateServiceOpener opener = service.Opener();
        if (!c.answer)
            opener = [] { return std::unique_ptr<UI::ProductUpdateService>(); };
        auto check = s.Check(opener, c.product);
        check->StartPolling();
        EXPECT_TRUE(check->IsPolling()) << c.name;
        // The thread is joined before the clock moves, so the answer is certainly there at the
        // first tick and one poll is enough. The other way round, the result would depend on the
        // thread's speed.
        s.threads.JoinAll();
        s.timers.Advance(1000);
        EXPECT_FALSE(check->IsPolling()) << c.name << ": stopped after one poll";
        EXPECT_FALSE(check->GetRecords().finished) << c.name << ": the records are released";
        EXPECT_EQ(service.Calls().size(), c.asked) << c.name;
        s.Settle();
        auto* logoContainer = Find<Glass::Pane>(s.root, "Company Logo Container");
        auto* logo = Find<Glass::ImageView>(s.root, "Company Logo View");
        auto* targetButton = Find<Glass::Pane>(s.root, "targetMenuPane");
        ASSERT_TRUE(logoContainer && logo && targetButton) << c.name;
        auto* button = Find<Glass::Button>(s.root, "UpdateButton");
        EXPECT_EQ(button != nullptr, c.button) << c.name;
        // The logo gives way to the button: exactly one of the two shows.
        EXPECT_EQ(logo->IsVisible(), !c.button) << c.name;
        if (c.button) {
            EXPECT_EQ(logoContainer->GetFrame().size.width, 65.0f);
            EXPECT_GE(targetButton->GetFrame().size.width, 200.0f);
            EXPECT_EQ(button->GetFrame().size.width, 60.0f);
            s.Click(*button);
            // The click adds a second entry after the "available?" one, naming the same product.
            EXPECT_EQ(service.Calls().back(), std::string("update ") + kProduct);
        }
        s.timers.Advance(5000);
        // Five more seconds add nothing. With an update the total stays at 1 + 1 = 2, the check
        // and the click; without one it stays at `asked`.
        EXPECT_EQ(service.Calls().size(), c.asked + (c.button ? 1u : 0u)) << c.name << ": no second check";
    }
}

// The poll waits for a slow check; an editor closed before the check ends leaves the thread its
// records, and the thread's owner joins it.
TEST(ProductUpdateThreaded, ASlowCheckIsWaitedForAndMayOutliveTheEditor)
{
    {
        UpdateScene s;
        ScriptedService service;
        // Set before polling starts, so the check's thread is sure to find the flag and block.
        service.log->wait = true;
        service.log->answer = true;
        auto check = s.Check(service.Opener());
        check->StartPolling();
        // Three seconds of ticks pass with the check still blocked, so the poll has to keep going
        // without a result.
        s.timers.Advance(3000);
        EXPECT_TRUE(check->IsPolling()) << "still checking";
        EXPECT_EQ(s.threads.GetRunningCount(), 1u);
        service.log->Release();
        s.threads.JoinAll();
        s.timers.Advance(1000);
        EXPECT_FALSE(check->IsPolling());
        EXPECT_NE(Find<Glass::Button>(s.root, "UpdateButton"), nullptr);
    }
    // Closed early: window, header and check go while the service still thinks.
    ScriptedService service;
    service.log->wait = true;
    service.log->answer = true;
    // A copy of the shared flag, taken so that it can still be read once the check and its records
    // have gone.
    std::shared_ptr<std::atomic<bool>> finished;
    // The owner lives outside the scene's block here, since it has to survive the editor and join
    // the thread later.
    auto threads = std::make_unique<UI::UpdateCheckThreads>();
    {
        UpdateScene s;
        UI::ProductUpdateCheck::Inputs inputs;
        inputs.openService = service.Opener();
        inputs.productIdentifier = kProduct;
        inputs.headerAndBody = s.body;
        inputs.token = s.scene->canvas.GetUICodeToken();
        inputs.threads = threads.get();
        // Declared after the scene, so at the end of the block the check is destroyed first and
        // the window after it, both while the thread is still blocked.
        UI::ProductUpdateCheck check(std::move(inputs));
        check.StartPolling();
        finished = check.GetRecords().finished;
        EXPECT_EQ(threads->GetRunningCount(), 1u);
    }
    // Certain to be false, because the service cannot answer before Release().
    EXPECT_FALSE(finished->load());
    // The owner goes (as the module unloads) while the thread still runs: it waits for it.
    std::thread release([&] { service.log->Release(); });
    // The owner's destructor blocks this thread until the check has ended, so the release has to
    // come from another thread; calling it after this line would deadlock.
    threads.reset();
    release.join();
    EXPECT_TRUE(finished->load()) << "joined before the owner went";
    // Only the question was asked. The answer was yes, but no editor was left to build a button
    // from it.
    EXPECT_EQ(service.Calls(), std::vector<std::string>{std::string("available? ") + kProduct});
}

// The owner inside a loaded module joins a check still running when the module unloads, so the
// thread never returns into unmapped code.
TEST(ProductUpdateThreaded, UnloadingTheModuleJoinsACheckStillRunning)
{
    // The module takes plain function pointers, to which only lambdas without captures convert, so
    // everything they share has to be static.
    static std::mutex mutex;
    static std::condition_variable changed;
    static bool released = false;
    static std::atomic<bool> finished{false};
    void (*wait)() = [] {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers a release that comes before the wait: the flag is already set and
        // the thread does not sleep.
        changed.wait(lock, [] { return released; });
    };
    void (*release)() = [] {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    };
    void (*done)() = [] { finished = true; };

    XqPlatform::Module::DynamicLibrary module;
    ASSERT_TRUE(module.Open(XqTest::ConfiguredPath("XQ_UPDATE_MODULE"))) << module.LastError();
    using Start = bool (*)(void (*)(), void (*)(), void (*)());
    auto start = reinterpret_cast<Start>(module.Symbol("StartBlockedCheck"));
    ASSERT_NE(start, nullptr);
    ASSERT_TRUE(start(wait, release, done));
    // The check's thread is held in `wait`, and nothing in this test calls `release`, so it cannot
    // have finished yet.
    EXPECT_FALSE(finished.load()) << "the check waits for the unload";
    // Closing has to call `release` and join the thread before it returns, as both flags are read
    // straight afterwards. `start` points into the module and must not be called from here on.
    module.Close();
    {
        std::lock_guard<std::mutex> lock(mutex);
        EXPECT_TRUE(released);
    }
    EXPECT_TRUE(finished.load()) << "joined before the module went";
}

// The click asks for the product's update, or the update view without a valid identifier; the
// service of the product opens only its download page, and only a web address.
TEST(ProductUpdateThreaded, UpdatingAsksTheServiceAndTheLinuxServiceOnlyOpensTheDownloadPage)
{
    ScriptedService service;
    UI::RunProductUpdate(kProduct, service.Opener());
    UI::RunProductUpdate("not a product", service.Opener());
    UI::RunProductUpdate(kProduct, [] { return std::unique_ptr<UI::ProductUpdateService>(); });
    // The third request got no service and left no entry, so two calls remain: the product's own
    // update, and the view for the text that is no UUID.
    EXPECT_EQ(service.Calls(), (std::vector<std::string>{std::string("update ") + kProduct, "update view"}));

    const struct {
        const char* page;
        bool opens;
    } pages[] = {{"https://www.example.org/veltrane/download", true},
                 {"file:///usr/bin/veltrane-update", false},
                 {"/tmp/update.sh", false},
                 {"ftp://example.org/update", false}};
    for (const auto& p : pages) {
        std::vector<std::string> opened;
        // Comes before the settings object below is constructed, so that the object is built on
        // the isolated roots.
        XqTest::IsolatedRegistryRoots();
        XqCore::Private::ConfigFileImpl settings{"SOFTWARE/Korvane/ProductUpdateTest"};
        settings.SetString(String(UI::ProductUpdateSettings::kDownloadPageKey), String(p.page));
        const UI::ProductUpdateSettings read = UI::ProductUpdateSettings::Read(&settings);
        // Only the download page was written, so the identifier falls back to its default.
        EXPECT_EQ(read.productIdentifier, UI::ProductUpdateSettings::kDefaultProductIdentifier);
        // The callback takes the place of the system's browser: it records the address and reports
        // success.
        const UI::ProductUpdateServiceOpener opener = read.MakeOpener([&](const String& address) {
            opened.push_back(address.StdString());
            return true;
        });
        std::unique_ptr<UI::ProductUpdateService> linux = opener();
        ASSERT_NE(linux, nullptr);
        EXPECT_FALSE(linux->IsUpdateAvailable(Util::ParseUuid(kProduct))) << "never an update";
        UI::RunProductUpdate(kProduct, opener);
        // Compared after both calls, so this also shows that asking for an update opened no page.
        // For the https page exactly one address is expected, unchanged; for the others none.
        EXPECT_EQ(opened, p.opens ? std::vector<std::string>{p.page} : std::vector<std::string>{}) << p.page;
    }
}

} // namespace

} // namespace ProductUpdateTests
