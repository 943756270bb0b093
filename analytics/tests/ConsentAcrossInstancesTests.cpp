// The user's analytics choice across the instances of one process, made and driven through the
// core entry as a host does, with both destinations on local servers and the settings and XDG
// folders of each test fresh.
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginCoreCallback.h"
#include "PluginCore/Plugin/tests/PluginObjectFixture.h"
#include "PluginCore/Protocol/CoreProtocol.h"
#include "PluginCore/Protocol/CoreRecords.h"
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/common/Base64.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/AnalyticsIdentity.h"
#include "analytics/InstanceAnalytics.h"
#include "analytics/MixpanelAnalyticsDispatcher.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "controller/Param.h"
#include "dsp/chain/OnnxRuntimeLocation.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include "AnalyticsTestSupport.h"
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Analytics;
using XqPluginCore::PluginCoreCallbackImpl;

// Passed as the thread argument of each core call: the lifecycle calls use 1, ProcessBlock uses 0.
constexpr std::uint32_t kUIThread = 1;
constexpr std::uint32_t kProcessingThread = 0;

// The instance may be null for CreateInstance alone, which hands the new one back through its
// parameters.
CoreRetval Call(PluginCoreInstance* instance, CoreCallbackSelector selector, std::uint32_t thread, void* data)
{
    return PluginCoreCallbackImpl(kPluginCoreInterfaceVersion, static_cast<std::uint32_t>(selector), thread,
                                  instance, data);
}

// Member order matters here. The root folder comes first because the environment scopes build
// their paths from it, and the servers and the queue folder come before the layers that need their
// addresses and files. Destruction runs the other way round, so the fixture lets go of the layers
// while servers and files still exist.
class ConsentAcrossInstancesThreaded : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        DSP::SetOnnxRuntimeLibraryPath("");
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }
    void SetUp() override
    {
        // A skip in SetUp leaves out the test body but still runs TearDown, which then finds no
        // instances to destroy.
        if (!mainServer.IsRunning() || !secondaryServer.IsRunning())
            GTEST_SKIP() << "the local Python HTTP servers did not start";
        // The product's managers, with the destinations' addresses replaced by the local servers'.
        Plugin::SetAnalyticsFactory([this](Plugin& plugin) -> std::shared_ptr<PluginAnalytics> {
            // The inner function asks for the user id when the manager calls it, not when the
            // manager is made. Every dispatcher gets the same two layers, so all instances share
            // one pair of queues.
            auto manager = std::make_shared<AnalyticsManager>([this] {
                return std::make_shared<MixpanelAnalyticsDispatcher>(main, secondary, GetOrCreateUserId(),
                                                                     "tok");
            });
            return CreateInstanceAnalytics(plugin, manager);
        });
        // The requested interval is ignored and the tick is kept, so that Switch can run it at a
        // known moment instead of waiting for real idle time.
        Plugin::SetIdleTimerFactory([this](std::uint32_t, std::function<void()> tick) {
            ticks.push_back(std::move(tick));
            return std::make_unique<PluginIdleTimer>();
        });
    }
    void TearDown() override
    {
        // The loop takes each slot by reference so that Destroy can null it. Slots a test has
        // already destroyed are null and are passed over.
        for (PluginCoreInstance*& instance : instances)
            Destroy(instance);
        // The factories capture this fixture, so they must be cleared before it goes away, and
        // after the instances that were made through them.
        Plugin::SetAnalyticsFactory(nullptr);
        Plugin::SetIdleTimerFactory(nullptr);
    }

    // Takes an instance through the host's sequence: create, set the audio configuration, finish
    // initialising, activate, then process one block. The result refers to the slot in instances.
    // A test that copies the pointer must still pass the slot to Destroy, or TearDown would
    // destroy the same instance again.
    PluginCoreInstance*& Create()
    {
        CreateInstanceParams params;
        // Zeroes the fields that are not assigned below.
        std::memset(&params, 0, sizeof params);
        std::strcpy(params.corePath, "/opt/test/libVeltraneCore.so");
        // The slot must exist before the call, because instanceOut points at it and the core
        // writes the new instance there.
        PluginCoreInstance*& instance = instances.emplace_back();
        params.hookCallback = &PluginObjectTest::FakeHook;
        params.hookInstance = reinterpret_cast<PluginHookInstance*>(&hook);
        params.instanceOut = &instance;
        params.sampleRate = 48000.0f;
        params.channelConfig = 1;
        EXPECT_EQ(Call(nullptr, CoreCallbackSelector::CreateInstance, kUIThread, &params),
                  CoreRetval::Success);
        // Repeats the rate and channel configuration given at creation.
        AudioConfigurationData config{48000.0f, 1};
        EXPECT_EQ(Call(instance, CoreCallbackSelector::SetAudioConfiguration, kUIThread, &config),
                  CoreRetval::Success);
        EXPECT_EQ(Call(instance, CoreCallbackSelector::PostInit, kUIThread, nullptr), CoreRetval::Success);
        ActivationData active{1, 0};
        EXPECT_EQ(Call(instance, CoreCallbackSelector::SetProcessingActive, kUIThread, &active),
                  CoreRetval::Success);
        std::vector<float> left(512, 0.25f), right(512, 0.25f);
        float* channels[2] = {left.data(), right.data()};
        ProcessBlockData block{};
        block.frameCount = 512;
        block.channels = channels;
        EXPECT_EQ(Call(instance, CoreCallbackSelector::ProcessBlock, kProcessingThread, &block),
                  CoreRetval::Success);
        return instance;
    }

    // Uninitialize comes before DestroyInstance, as the second call ends the instance. Nulling the
    // caller's slot turns a repeated call into a no-op.
    static void Destroy(PluginCoreInstance*& instance)
    {
        if (!instance)
            return;
        EXPECT_EQ(Call(instance, CoreCallbackSelector::Uninitialize, kUIThread, nullptr),
                  CoreRetval::Success);
        EXPECT_EQ(Call(instance, CoreCallbackSelector::DestroyInstance, kUIThread, nullptr),
                  CoreRetval::Success);
        instance = nullptr;
    }

    // The cast is unchecked, so the pointer must come from Create and must not have been
    // destroyed.
    static Plugin& PluginOf(PluginCoreInstance* instance)
    {
        return *static_cast<Plugin*>(FromCoreInstance(instance));
    }

    // The user's switch in the instance's editor.
    static Controller::Param<bool>& SwitchOf(PluginCoreInstance* instance)
    {
        // A context of another type makes the reference cast throw, and a missing parameter throws
        // below, so a broken lookup fails the test instead of passing for a switch that is off.
        auto& context = dynamic_cast<Context::PlumblineContextBase&>(*PluginOf(instance).GetContext());
        auto* enabled = Controller::GetParam<Controller::Param<bool>>(*context.GetValueTree(),
                                                                      "options.analyticsEnabled");
        if (!enabled)
            throw std::runtime_error("no analytics switch");
        return *enabled;
    }
    // Flips the switch, then lets every instance's idle timer run.
    void Switch(PluginCoreInstance* instance, bool on)
    {
        SwitchOf(instance).SetValue(on);
        for (const std::function<void()>& tick : ticks)
            tick();
    }

    static void Track(PluginCoreInstance* instance, const std::string& target)
    {
        // The product's trackers turn this action into a "Target Selected" event whose "Target
        // Name" is the given text, which lets a test tell its events apart.
        PluginOf(instance).DeliverEvent(boost::any(Plumbline::Actions::TargetCurveSelected{target}));
    }

    bool Idle() const
    {
        // Each layer has its own 15 seconds, so the wait can last 30. Tests call this before
        // counting, because requests and rows can still change while a layer is working.
        return main->WaitUntilIdle(std::chrono::seconds(15)) &&
               secondary->WaitUntilIdle(std::chrono::seconds(15));
    }
    std::size_t Requests() const { return mainServer.Requests().size() + secondaryServer.Requests().size(); }
    std::size_t Stored() const
    {
        // Reads both files through separate connections, at most 1000 rows from each. A database
        // that cannot be opened counts as empty.
        return AnalyticsTest::StoredMessages(queues.Join("analytics.db")).size() +
               AnalyticsTest::StoredMessages(queues.Join("altAnalytics.db")).size();
    }

    // Files under the test's settings and XDG folders that hold any of the texts, as UTF-8 or as
    // the settings store's UTF-16.
    std::set<std::string> FilesHolding(const std::vector<std::string>& texts) const
    {
        // Each entry reads "relative path: text", so a failed comparison shows which file holds
        // which identifier.
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            for (const std::string& text : texts) {
                // Puts a zero byte after each character, so "ab" becomes a, 0, b, 0. That matches
                // little-endian UTF-16 for ASCII text, which is enough for these names and ids.
                std::string wide;
                for (char c : text)
                    wide += std::string{c, '\0'};
                // Searching for an empty text succeeds at position 0 and would report every file,
                // so empty texts are left out.
                if (!text.empty() &&
                    (bytes.find(text) != std::string::npos || bytes.find(wide) != std::string::npos))
                    found.insert(std::filesystem::relative(entry.path(), root.Path()).string() + ": " + text);
            }
        }
        return found;
    }
    // The names analytics keeps its identifiers under, and the machine's own and derived ids.
    std::vector<std::string> Identifying() const
    {
        std::ifstream in("/etc/machine-id");
        // Stays empty if the file cannot be read, and FilesHolding then skips it.
        std::string machine;
        std::getline(in, machine);
        return {"qlam-machine-id", "qlam-distinct-id", "UserID", GetHardwareUUID(), machine};
    }

    XqTest::TempFolder root;
    XqTest::EnvScope userRoot{"XQ_REGISTRY_USER_ROOT", root.Join("settings")};
    XqTest::EnvScope machineRoot{"XQ_REGISTRY_MACHINE_ROOT", root.Join("machine")};
    XqTest::EnvScope data{"XDG_DATA_HOME", root.Join("data")};
    XqTest::EnvScope config{"XDG_CONFIG_HOME", root.Join("config")};
    XqTest::EnvScope state{"XDG_STATE_HOME", root.Join("state")};
    XqTest::EnvScope cache{"XDG_CACHE_HOME", root.Join("cache")};
    XqTest::EnvScope publicShare{"XDG_PUBLICSHARE_DIR", root.Join("public")};
    AnalyticsTest::TrackServer mainServer, secondaryServer;
    // A folder apart from root, so FilesHolding does not search the queue databases; Stored covers
    // those.
    XqTest::TempFolder queues;
    std::shared_ptr<MixpanelPersistenceLayer> main =
        std::make_shared<MixpanelPersistenceLayer>(mainServer.BaseUrl(), queues.Join("analytics.db"));
    std::shared_ptr<MixpanelPersistenceLayer> secondary =
        std::make_shared<MixpanelPersistenceLayer>(secondaryServer.BaseUrl(), queues.Join("altAnalytics.db"));
    PluginObjectTest::HookLog hook;
    std::vector<std::function<void()>> ticks;
    // A deque, because growing it at the end leaves references to earlier slots valid, and both
    // instanceOut and the result of Create rely on that.
    std::deque<PluginCoreInstance*> instances;
};

// Follows the choice both ways: a opts in for both instances, later b opts out for both. Each time
// the other instance is checked without its own switch being touched.
TEST_F(ConsentAcrossInstancesThreaded, OneInstancesChoiceReachesEveryInstanceAndAnOptOutPurgesTheQueue)
{
    PluginCoreInstance* a = Create();
    PluginCoreInstance* b = Create();
    Track(a, "Before");
    Track(b, "Before");
    ASSERT_TRUE(Idle());
    // Without consent an event is neither sent nor queued for later, so the later opt-in has
    // nothing old to deliver.
    EXPECT_EQ(Requests(), 0u);
    EXPECT_EQ(Stored(), 0u);

    Switch(a, true);
    EXPECT_TRUE(PluginOf(b).IsAnalyticsEnabled());
    EXPECT_TRUE(SwitchOf(b).GetValue());
    Track(a, "A");
    Track(b, "B");
    // Waits for the main server's first two requests, then for both layers to finish, before the
    // log is read.
    ASSERT_TRUE(mainServer.WaitForRequests(2));
    ASSERT_TRUE(Idle());
    std::set<std::string> targets;
    for (const std::string& path : mainServer.Requests()) {
        // The data parameter is Base64 text that holds the event as JSON.
        const auto bytes = Util::Base64Decode<char>(AnalyticsTest::DataOf(path));
        const auto json = nlohmann::json::parse(std::string(bytes->begin(), bytes->end()));
        // Other events may be in the log too, so they are filtered by name. The set makes arrival
        // order and repeats irrelevant.
        if (json["event"] == "Target Selected")
            targets.insert(json["properties"]["Target Name"].get<std::string>());
    }
    EXPECT_EQ(targets, (std::set<std::string>{"A", "B"}));

    // Refused messages stay queued, until B's opt-out empties the queues for both.
    mainServer.SetStatus("500");
    secondaryServer.SetStatus("500");
    Track(a, "Queued");
    ASSERT_TRUE(Idle());
    // One event makes two rows, one in each destination's database.
    EXPECT_EQ(Stored(), 2u);
    // Taken after the refused attempts, so any later rise means something was sent after the
    // opt-out.
    const std::size_t sent = Requests();
    Switch(b, false);
    EXPECT_FALSE(PluginOf(a).IsAnalyticsEnabled());
    EXPECT_FALSE(SwitchOf(a).GetValue());
    EXPECT_EQ(Stored(), 0u);
    // The servers accept again, so a message that outlived the purge or was tracked afterwards
    // could get through and raise the count.
    mainServer.SetStatus("200");
    secondaryServer.SetStatus("200");
    Track(a, "After");
    Track(b, "After");
    // The slots are passed, not a and b, which are copies and would leave the slots set for
    // TearDown. Shutdown must not send anything either, so the counts are checked after it.
    Destroy(instances[0]);
    Destroy(instances[1]);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(Requests(), sent);
    EXPECT_EQ(Stored(), 0u);
}

// Searches the settings and XDG folders at three points: before consent, after opting in, and
// after opting out. The middle search shows that the empty results are not due to looking in the
// wrong place.
TEST_F(ConsentAcrossInstancesThreaded, NothingIdentifyingIsStoredBeforeConsentAndAnOptOutRemovesIt)
{
    for (int i = 0; i < 2; ++i)
        Create();
    Track(instances[0], "Before");
    // Both instances end before the search, so that anything written during shutdown is found as
    // well.
    Destroy(instances[0]);
    Destroy(instances[1]);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FilesHolding(Identifying()), std::set<std::string>{});
    EXPECT_EQ(Requests(), 0u);

    PluginCoreInstance* a = Create();
    Switch(a, true);
    Track(a, "Mine");
    ASSERT_TRUE(mainServer.WaitForRequests(1));
    ASSERT_TRUE(Idle());
    // The fixture finds what analytics stores once it may.
    EXPECT_FALSE(FilesHolding({"qlam-machine-id", "UserID"}).empty());

    Switch(a, false);
    // Index 2, because the two destroyed instances keep their null slots in the deque.
    Destroy(instances[2]);
    ASSERT_TRUE(Idle());
    EXPECT_EQ(FilesHolding(Identifying()), std::set<std::string>{});
    EXPECT_EQ(Stored(), 0u);
}

} // namespace
