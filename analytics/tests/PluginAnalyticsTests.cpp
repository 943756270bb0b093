/*
 * Drives analytics at three levels: stored flags and first-ever trackers alone, a complete plug-in
 * instance inside the test program, and the core library loaded through its host. In the middle
 * level, a static factory on the plug-in gives each instance a manager whose dispatcher feeds two
 * queues, each backed by its own database file and emptied into its own local server. The tests
 * deliver actions to the plug-in, wait until both queues are idle, and only then count the
 * requests received and the messages still stored. The user's stored choice and the registry roots
 * are shared state, so they are reset before they matter.
 */
#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/tests/PluginObjectFixture.h"
#include "XqBase/common/Base64.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/InstanceAnalytics.h"
#include "analytics/MixpanelAnalyticsDispatcher.h"
#include "analytics/MixpanelPersistenceLayer.h"
#include "analytics/ProductAnalyticsContext.h"
#include "tools/corehost/CoreHost.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include "AnalyticsRecorder.h"
#include "AnalyticsTestSupport.h"
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using namespace Analytics;
using AnalyticsTest::Recorder;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// A settings store that counts how often it is asked.
class CountingStore : public ConfigFileImpl {
public:
    // All instances open the same key, so a value left by one test is visible to the next unless
    // it is deleted first.
    CountingStore() : ConfigFileImpl(String("SOFTWARE/FirstEverTest")) {}
    void GetValueNames(std::vector<String>& names, const String& key) const override
    {
        // Listing the value names and writing a string are what is counted; GetString has no
        // override here, so the test can read a value back itself without adding a use directly.
        ++uses;
        ConfigFileImpl::GetValueNames(names, key);
    }
    bool SetString(const String& key, const String& value) const override
    {
        ++uses;
        return ConfigFileImpl::SetString(key, value);
    }
    // Mutable because both overrides are const and still have to count.
    mutable int uses = 0;
};

// Serves both as the name of the event and as the tail of the key under which its sent flag is
// stored.
const char* const kFirstEver = "Veltrane 3 Started for the First Time";

// One plug-in instance of the product over a module that answers nothing but the basics.
class PluginInstanceAnalyticsThreaded : public ::testing::Test {
protected:
    // Runs once, before any instance exists, so that the settings the instances read are the
    // isolated ones. The resource manager is one object for the whole process, and another suite
    // may have loaded the module already, hence the check.
    static void SetUpTestSuite()
    {
        XqTest::IsolatedRegistryRoots();
        DSP::SetOnnxRuntimeLibraryPath("");
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    }
    // Every test starts with no stored choice, even if an earlier one stopped at a failed
    // assertion before its own cleanup.
    void SetUp() override { XqCore::CreateMakerConfigFile()->DeleteValue("EnableAnalytics"); }
    // The factory is static and its lambda holds a pointer to the destinations of the finished
    // test, so it must not remain for a plug-in made later.
    void TearDown() override { Plugin::SetAnalyticsFactory(nullptr); }

    // Builds a stereo instance at 48 kHz. A factory has to be installed before this call if the
    // instance is to use the local destinations.
    std::unique_ptr<Plugin> Make()
    {
        CoreStaticInfoParams info{};
        // The number TargetName turns into "VST3", which is the "Product Target" the tests below
        // expect.
        info.pluginFormat = 11;
        return std::make_unique<Plugin>(&PluginObjectTest::FakeHook,
                                        reinterpret_cast<PluginHookInstance*>(&hook), "core.so", info,
                                        48000.0f, DSP::kConfigStereo, false, false, Plugin::FactoryParts());
    }

    // The plug-in receives the address of this member. Plug-ins are locals of the test bodies, so
    // they are gone before the fixture and its hook are.
    PluginObjectTest::HookLog hook;
};

// The two destinations as local servers, and the manager of each instance queueing for them.
class LocalDestinations {
public:
    // Each layer pairs one server's address with one database file. The servers and the folder are
    // declared before the layers, so they are ready when these initializers use them and are
    // destroyed after the layers.
    LocalDestinations()
        : main(std::make_shared<MixpanelPersistenceLayer>(mainServer.BaseUrl(), queues.Join("analytics.db"))),
          secondary(std::make_shared<MixpanelPersistenceLayer>(secondaryServer.BaseUrl(),
                                                               queues.Join("altAnalytics.db")))
    {
    }
    bool Running() const { return mainServer.IsRunning() && secondaryServer.IsRunning(); }

    void Install()
    {
        // Runs for each plug-in made, giving it a manager of its own, while the two layers and
        // their queues are shared by all instances. The dispatcher is built only when the manager
        // calls the inner lambda. Both lambdas hold this object's address, so it must outlive the
        // plug-ins; the tests declare it first for that reason.
        Plugin::SetAnalyticsFactory([this](Plugin& plugin) -> std::shared_ptr<PluginAnalytics> {
            auto manager = std::make_shared<AnalyticsManager>([this] {
                return std::make_shared<MixpanelAnalyticsDispatcher>(main, secondary, "user-1", "tok");
            });
            return CreateInstanceAnalytics(plugin, manager);
        });
    }
    bool Idle() const
    {
        // Each layer gets up to 15 seconds, so a call can last 30. If the main one does not become
        // idle, the secondary one is not waited for and the result is false.
        return main->WaitUntilIdle(std::chrono::seconds(15)) &&
               secondary->WaitUntilIdle(std::chrono::seconds(15));
    }
    // The events the main destination received: name and properties.
    std::vector<std::pair<std::string, nlohmann::json>> Received() const
    {
        std::vector<std::pair<std::string, nlohmann::json>> events;
        for (const std::string& path : mainServer.Requests()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test. Requests with other paths, such as profile updates, are left out, so
            // this list can be shorter than the number of requests.
            if (path.rfind("/track/", 0) != 0)
                continue;
            // The message travels as Base64 over JSON inside the request path, so it is decoded to
            // bytes before it is parsed.
            const auto bytes = Util::Base64Decode<char>(AnalyticsTest::DataOf(path));
            const auto json = nlohmann::json::parse(std::string(bytes->begin(), bytes->end()));
            events.emplace_back(json["event"], json["properties"]);
        }
        return events;
    }
    std::size_t Stored() const
    {
        // Sums both files, so one event that neither server accepted counts as two.
        return AnalyticsTest::StoredMessages(queues.Join("analytics.db")).size() +
               AnalyticsTest::StoredMessages(queues.Join("altAnalytics.db")).size();
    }

    XqTest::TempFolder publicFolder;
    // Holds the variable at the temporary folder for as long as the destinations live; the folder
    // is declared first so that its path exists here.
    XqTest::EnvScope publicScope{"XDG_PUBLICSHARE_DIR", publicFolder.Path()};
    AnalyticsTest::TrackServer mainServer, secondaryServer;
    XqTest::TempFolder queues;
    std::shared_ptr<MixpanelPersistenceLayer> main, secondary;
};

std::vector<std::string> NamesOf(const std::vector<std::pair<std::string, nlohmann::json>>& events)
{
    std::vector<std::string> names;
    for (const auto& event : events)
        names.push_back(event.first);
    return names;
}

} // namespace

TEST(PersistentState, ValuesAreFoundByTheirExactName)
{
    XqTest::IsolatedRegistryRoots();
    ConfigFileImpl store(String("SOFTWARE/PersistentTest"));
    store.DeleteValue("Key");
    const PersistentState state(&store);
    EXPECT_FALSE(state.Get("Key"));
    state.Set("Key", "");
    // An empty value that was stored differs from one that is absent: the first gives an optional
    // holding "", the second an empty optional.
    EXPECT_EQ(state.Get("Key"), std::optional<std::string>(""));
    state.Set("Key", "Sent");
    EXPECT_EQ(state.Get("Key"), std::optional<std::string>("Sent"));
    // The lookup distinguishes upper and lower case.
    EXPECT_FALSE(state.Get("key"));
    // Without a store behind it, a state finds nothing instead of failing.
    EXPECT_FALSE(PersistentState().Get("Key"));
}

TEST(FirstEverTracker, SendsOncePerStoredKeyAndOnlyForTheDialogAction)
{
    XqTest::IsolatedRegistryRoots();
    CountingStore store;
    const std::string key = "Analytics::TrackFirstEver Sent Example";
    store.DeleteValue(String(key));
    const PersistentState persistent(&store);
    // The first-ever tracker is wrapped so that it sees only the one action type; everything else
    // is stopped before it.
    const EventTrackerFactory factory = OnAction<NotifyOptInDialogSeen>(TrackFirstEver("Example"));

    Recorder recorder;
    EventTracker first = factory();
    first(recorder, boost::any(NotifyStarted{}), XqBase::State(), persistent);
    // An action of another type must not even consult the settings, which matters because trackers
    // see every action of a session.
    EXPECT_EQ(store.uses, 0);
    first(recorder, boost::any(NotifyOptInDialogSeen{}), XqBase::State(), persistent);
    first(recorder, boost::any(NotifyOptInDialogSeen{}), XqBase::State(), persistent);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"Example"});
    // The key is a fixed prefix followed by the event's name, so each first-ever event has its own
    // flag.
    EXPECT_EQ(store.GetString(String(key), "").StdString(), "Sent");

    // Another instance finds the stored flag; an empty stored value counts as well.
    EventTracker second = factory();
    second(recorder, boost::any(NotifyOptInDialogSeen{}), XqBase::State(), persistent);
    store.SetString(String(key), "");
    factory()(recorder, boost::any(NotifyOptInDialogSeen{}), XqBase::State(), persistent);
    EXPECT_EQ(recorder.lines.size(), 1u);
}

TEST(PluginAnalyticsContext, TargetNamesAndTheHostWithoutVersion)
{
    EXPECT_EQ(PluginAnalyticsContext::TargetName(0), "Standalone");
    EXPECT_EQ(PluginAnalyticsContext::TargetName(6), "AAX Native");
    EXPECT_EQ(PluginAnalyticsContext::TargetName(11), "VST3");
    EXPECT_EQ(PluginAnalyticsContext::TargetName(12), "Unknown");
    // The test program is no known host and has no version: its file name and a blank.
    EXPECT_EQ(PluginAnalyticsContext::HostApplicationText(), "analytics_tests ");
}

TEST_F(PluginInstanceAnalyticsThreaded, APluginAddsItsPropertiesAndItsFirstEverEvent)
{
    auto plugin = Make();
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin->GetContext());
    ASSERT_NE(context, nullptr);
    // The two contexts share a store and differ only in the plug-in pointer, so the differences in
    // size below are exactly what a plug-in adds: six properties and one tracker.
    Plumbline::ProductAnalyticsContext withPlugin(context->GetStore(), plugin.get());
    Plumbline::ProductAnalyticsContext without(context->GetStore(), nullptr);

    const SuperPropertyMap properties = withPlugin.GetSuperProperties();
    EXPECT_EQ(properties.size(), without.GetSuperProperties().size() + 6);
    std::map<std::string, std::string> text;
    // Each property is a function of the state. An empty state suffices here, so these six do not
    // depend on what the store holds. A missing name makes at() throw and fails the test.
    for (const char* name : {"Product Target", "Plug-in Host Application", "Plug-in Loader", "QMS Host",
                             "Product Name", "Product Version"})
        text[name] = Recorder::Text(properties.at(name)(XqBase::State()));
    EXPECT_EQ(text, (std::map<std::string, std::string>{{"Product Target", "VST3"},
                                                        {"Plug-in Host Application", "analytics_tests "},
                                                        {"Plug-in Loader", ""},
                                                        {"QMS Host", "false"},
                                                        {"Product Name", "Veltrane 3"},
                                                        {"Product Version", "3.0.0.886"}}));

    const EventTrackerMap trackers = withPlugin.GetEventTrackers();
    EXPECT_EQ(trackers.size(), without.GetEventTrackers().size() + 1);
    EXPECT_TRUE(trackers.count(kFirstEver));
}

TEST_F(PluginInstanceAnalyticsThreaded, ASessionWithAnalyticsOffQueuesAndSendsNothing)
{
    LocalDestinations destinations;
    if (!destinations.Running())
        GTEST_SKIP() << "the local Python HTTP servers did not start";
    destinations.Install();
    auto plugin = Make();
    plugin->postInit();
    PluginObjectTest::Buffers buffers(2, 256);
    plugin->onProcessInPlace(256, buffers.Get(), nullptr, false, false, 0, nullptr, nullptr);
    plugin->onIdle();
    using namespace Plumbline::Actions;
    // The list includes the action that triggers the first-ever event and one that comes from the
    // web page, so those routes are checked against the opt-out as well.
    for (const boost::any& action :
         {boost::any(NotifyUIOpened{}), boost::any(NotifyUIClosed{}), boost::any(NotifyOptInDialogSeen{}),
          boost::any(CustomTargetSaved{"Mine", "Rock", "Voice"}), boost::any(TargetCurveSelected{"Mine"}),
          boost::any(EventFromWebView{{"From the page", {}}}), boost::any(ChatInterfaceToggled{true})})
        plugin->DeliverEvent(action);
    plugin->uninitialize();
    EXPECT_FALSE(plugin->IsAnalyticsEnabled());
    // Without this wait the checks below could pass merely because a message had not left yet.
    ASSERT_TRUE(destinations.Idle());
    EXPECT_TRUE(destinations.mainServer.Requests().empty());
    EXPECT_TRUE(destinations.secondaryServer.Requests().empty());
    EXPECT_EQ(destinations.Stored(), 0u);

    // Opting in reaches the destinations; the events carry the instance's common properties.
    plugin->DeliverEvent(boost::any(EnableAnalytics{}));
    // The instance still accepts actions after uninitialize, which lets the same object go from
    // opted out to opted in.
    EXPECT_TRUE(plugin->IsAnalyticsEnabled());
    plugin->DeliverEvent(boost::any(CustomTargetSaved{"Mine", "Hip_Hop", "Voice"}));
    plugin->DeliverEvent(boost::any(TargetCurveSelected{"Mine"}));
    // Waiting for the two requests comes first; the idle check then also covers the secondary
    // destination.
    ASSERT_TRUE(destinations.mainServer.WaitForRequests(2));
    ASSERT_TRUE(destinations.Idle());
    // Each event carries its own time; the two may reach the destination in either order.
    auto received = destinations.Received();
    // Sorting by name fixes the positions used below: "Custom Target Saved" comes to index 0 and
    // "Target Selected" to index 1.
    std::sort(received.begin(), received.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    ASSERT_EQ(NamesOf(received), (std::vector<std::string>{"Custom Target Saved", "Target Selected"}));
    EXPECT_EQ(received[0].second["Detected Genre"], "Hip_Hop");
    EXPECT_EQ(received[1].second["Target Name"], "Mine");
    for (const auto& [name, properties] : received) {
        EXPECT_EQ(properties["Product Name"], "Veltrane 3") << name;
        EXPECT_EQ(properties["Product Target"], "VST3") << name;
        EXPECT_TRUE(properties.contains("Instance ID")) << name;
    }

    // A refused message stays queued until the user opts out: then both queues are emptied and
    // nothing further leaves.
    destinations.mainServer.SetStatus("500");
    // Both servers have to refuse, or the event would remain in one queue only and the count below
    // would be 1 instead of 2.
    destinations.secondaryServer.SetStatus("500");
    plugin->DeliverEvent(boost::any(ChatInterfaceToggled{false}));
    ASSERT_TRUE(destinations.Idle());
    EXPECT_EQ(destinations.Stored(), 2u);
    plugin->DeliverEvent(boost::any(DisableAnalytics{}));
    plugin->DeliverEvent(boost::any(TargetCurveSelected{"Other"}));
    ASSERT_TRUE(destinations.Idle());
    // Two accepted events and the refused one make 3; the target selected after opting out adds no
    // request.
    EXPECT_EQ(destinations.mainServer.Requests().size(), 3u);
    EXPECT_EQ(destinations.Stored(), 0u);
}

TEST_F(PluginInstanceAnalyticsThreaded, TheFirstEverEventIsSentOnceAcrossInstances)
{
    LocalDestinations destinations;
    if (!destinations.Running())
        GTEST_SKIP() << "the local Python HTTP servers did not start";
    destinations.Install();
    // Written before the instances are made, so both start with analytics on and report their own
    // start and end.
    XqCore::CreateMakerConfigFile()->SetBool("EnableAnalytics", true);
    std::vector<std::string> instanceIds;
    for (int instance = 0; instance < 2; ++instance) {
        auto plugin = Make();
        // Clears the flag before the first instance only; the second has to find what the first
        // one stored.
        if (instance == 0)
            plugin->GetSettingsStore()->DeleteValue(
                fmt::format("Analytics::TrackFirstEver Sent {}", kFirstEver));
        plugin->postInit();
        plugin->DeliverEvent(boost::any(NotifyOptInDialogSeen{}));
        plugin->DeliverEvent(boost::any(NotifyOptInDialogSeen{}));
        plugin->uninitialize();
    }
    // Each instance sends a start, an end and a profile update, which makes 6, and the first-ever
    // event is the seventh. Four deliveries of the dialog action yield just that one.
    ASSERT_TRUE(destinations.mainServer.WaitForRequests(7)); // five events, two profile updates
    ASSERT_TRUE(destinations.Idle());
    // Each event carries its own time; the requests may reach the destination in another order.
    const auto received = destinations.Received();
    std::vector<std::string> names = NamesOf(received);
    std::vector<std::string> expected{"Product Started", kFirstEver, "Product Ended", "Product Started",
                                      "Product Ended"};
    std::sort(names.begin(), names.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // Each instance reports its own id, the first-ever event with the common properties only.
    std::map<std::string, std::vector<std::string>> namesByInstance;
    for (const auto& [name, properties] : received)
        namesByInstance[properties.value("Instance ID", nlohmann::json()).dump()].push_back(name);
    // An event without an id would be grouped under the text "null" and show up here as an extra
    // group.
    EXPECT_EQ(namesByInstance.size(), 2u);
    const auto firstEver = std::find_if(received.begin(), received.end(),
                                        [](const auto& event) { return event.first == kFirstEver; });
    ASSERT_NE(firstEver, received.end());
    EXPECT_FALSE(firstEver->second.contains("Target Name"));
    // The instance that sent the first-ever event has three events, its start and end included;
    // the other has two.
    EXPECT_EQ(namesByInstance[firstEver->second.value("Instance ID", nlohmann::json()).dump()].size(), 3u);
    XqCore::CreateMakerConfigFile()->DeleteValue("EnableAnalytics");
}

TEST(CoreLibraryAnalyticsThreaded, ASessionThroughTheCoreEntryWithAnalyticsOffLeavesNoQueue)
{
    XqTest::IsolatedRegistryRoots();
    const auto maker = XqCore::CreateMakerConfigFile();
    maker->DeleteValue("EnableAnalytics");
    // Removed beforehand so that finding it empty at the end proves that this session did not
    // create it.
    maker->DeleteValue("UserID");
    const XqTest::TempFolder data;
    const XqTest::EnvScope dataScope("XDG_DATA_HOME", data.Path());
    const XqTest::EnvScope publicScope("XDG_PUBLICSHARE_DIR", data.Join("public"));
    std::ostringstream log;
    {
        // The inner scope closes the instance and destroys the host before the folders are
        // examined, so files written during shutdown are seen too.
        CoreHost host(XqTest::ConfiguredPath("XQ_CORE_LIBRARY"), log);
        CoreHost::Instance instance(host, 48000.0f, 2);
        std::vector<std::vector<float>> audio(2, std::vector<float>(4096, 0.25f));
        instance.Process(audio, 512);
        instance.Close();
    }
    // No backend was made (it would have read or made the user id) and nothing was queued in the
    // instance's module folder, which its analytics set-up made.
    EXPECT_TRUE(maker->GetString("UserID", "").IsEmpty());
    const std::filesystem::path modules =
        std::filesystem::path(data.Path()) / "Korvane" / "BinaryUniqueDirectories";
    // Guards the loop below: without this folder there would be nothing to iterate over, and the
    // check for queue files would mean nothing.
    ASSERT_TRUE(std::filesystem::is_directory(modules)) << log.str();
    for (const auto& entry : std::filesystem::recursive_directory_iterator(modules))
        EXPECT_NE(entry.path().extension(), ".db") << entry.path();
}
