/*
 * These tests drive the manager and the router with a recording backend and compare the text log
 * of what got through. The router receives actions, switches the manager for the opt-in ones, lets
 * the trackers build events and adds the super-properties before the backend sees them. The
 * fixture owns the settings store, the clock and the counters, so a test can change the time or
 * the stored choice and look at the effects from outside. Stored values must be set before
 * MakeRouter, which reads the choice once at creation.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/AnalyticsActionRouter.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include "AnalyticsRecorder.h"
#include <gtest/gtest.h>

using namespace Analytics;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// A backend that records what reaches it; `made` counts the backends the factory made.
struct Backends {
    // The log belongs to the owner and not to the backend, so entries survive when switching off
    // releases a backend. The owner must outlive each backend it makes.
    struct Backend : AnalyticsBackend {
        explicit Backend(Backends& owner) : owner(owner) {}
        void DeleteAllStoredMessages() override { owner.log.push_back("delete"); }
        void SendEvent(TrackedEvent& event) override
        {
            owner.log.push_back(AnalyticsTest::Recorder::Describe(event));
        }
        void SendProfileUpdate(std::string_view name, const PropertyValue& value) override
        {
            owner.log.push_back(fmt::format("profile {}={}", name, AnalyticsTest::Recorder::Text(value)));
        }
        Backends& owner;
    };
    AnalyticsManager::BackendFactory Factory()
    {
        return [this] {
            ++made;
            return std::make_shared<Backend>(*this);
        };
    }
    int made = 0;
    std::vector<std::string> log;
};

class AnalyticsRouter : public ::testing::Test {
protected:
    void SetUp() override
    {
        XqTest::IsolatedRegistryRoots();
        // Without these deletes a choice stored by an earlier test would decide whether the next
        // router starts switched on.
        maker.DeleteValue("EnableAnalytics");
        maker.DeleteValue("LastChangedOptInDaysSinceEpoch");
    }

    // Trackers that answer the opt-in actions themselves, and one with a property of the same
    // name as a super-property.
    static EventTrackerMap Trackers()
    {
        EventTrackerMap trackers;
        trackers["On"] = OnAction<EnableAnalytics>(Track(EventWithName("On")));
        trackers["Off"] = OnAction<DisableAnalytics>(Track(EventWithName("Off")));
        trackers["Started"] = OnAction<NotifyStarted>(Track([](const NotifyStarted&, XqBase::State) {
            return TrackedEvent{"Started", {{"Common", "tracker's"}, {"Own", 1.0}}};
        }));
        // The event passes through unchanged, which lets a test send names and values of its own
        // choice.
        trackers["Web"] = OnAction<EventFromWebView>(
            Track([](const EventFromWebView& action, XqBase::State) { return action.event; }));
        // A plain string serves as an action here: its text becomes the name of a profile update,
        // a path that carries no super-properties.
        trackers["Profile"] =
            OnAction<std::string>([](AnalyticsDispatcher& to, const std::string& name, XqBase::State,
                                     PersistentState) { to.SendProfileUpdate(name, "v"); });
        return trackers;
    }

    // The manager stays in the fixture so that tests can ask it directly. The clock function reads
    // the member at each call, so moving it forward affects a router that already exists.
    std::unique_ptr<AnalyticsActionRouter> MakeRouter()
    {
        SuperPropertyMap properties;
        properties["Common"] = [this](XqBase::State) {
            ++evaluations;
            return PropertyValue("super");
        };
        manager = std::make_shared<AnalyticsManager>(backends.Factory());
        return std::make_unique<AnalyticsActionRouter>(
            manager, Trackers(), properties, PersistentState(), &maker, [this] { ++dialogSeen; },
            [this] { return now; });
    }

    ConfigFileImpl maker{String("SOFTWARE/RouterTest")};
    // Declared before the manager and so destroyed after it: the manager's factory and its backend
    // both refer to this object.
    Backends backends;
    std::shared_ptr<AnalyticsManager> manager;
    int evaluations = 0;
    int dialogSeen = 0;
    // 1970-01-03 12:00 UTC
    std::chrono::system_clock::time_point now{std::chrono::hours(60)};
};

} // namespace

TEST(AnalyticsManager, ABackendExistsExactlyWhileOn)
{
    Backends backends;
    AnalyticsManager manager(backends.Factory());
    TrackedEvent event{"E", {}};
    // Sending while off is allowed and has no effect; nor does switching off when already off
    // create a backend just to delete from it.
    manager.SendEvent(event);
    manager.SendProfileUpdate("P", true);
    manager.SetEnabled(false);
    EXPECT_EQ(backends.made, 0);

    manager.SetEnabled(true);
    manager.SetEnabled(true);
    EXPECT_EQ(backends.made, 1);
    EXPECT_TRUE(manager.IsEnabled());
    manager.SendEvent(event);
    manager.SendProfileUpdate("P", true);
    manager.SetEnabled(false);
    manager.SetEnabled(false);
    manager.SendEvent(event);
    EXPECT_FALSE(manager.IsEnabled());
    // One entry for each call made while on. The second switch-off adds no second "delete", and
    // the event after it is missing.
    EXPECT_EQ(backends.log, (std::vector<std::string>{"E", "profile P=true", "delete"}));

    // Switching on again makes a fresh backend.
    manager.SetEnabled(true);
    EXPECT_EQ(backends.made, 2);

    // An empty factory does no harm until switching on calls it; an empty std::function then
    // throws.
    AnalyticsManager empty({});
    EXPECT_THROW(empty.SetEnabled(true), std::bad_function_call);
}

TEST_F(AnalyticsRouter, OptInActionsSwitchFirstAndAreRecordedWithTheDay)
{
    auto router = MakeRouter();
    EXPECT_FALSE(manager->IsEnabled());
    router->Dispatch(NotifyStarted{}, XqBase::State());
    router->Dispatch(DisableAnalytics{}, XqBase::State());
    EXPECT_TRUE(backends.log.empty());
    // The defaults passed to these reads are the opposite of what is expected, so a value that was
    // never written makes the check fail.
    EXPECT_FALSE(maker.GetBool("EnableAnalytics", true));
    // The clock stands at 60 hours, and 60 / 24 rounded down is day 2.
    EXPECT_EQ(maker.GetUInt("LastChangedOptInDaysSinceEpoch", 99), 2u);

    // Switching on is effective for the trackers of the same action.
    router->Dispatch(EnableAnalytics{}, XqBase::State());
    EXPECT_TRUE(maker.GetBool("EnableAnalytics", false));
    // 60 + 72 = 132 hours, which is day 5. The repeated opt-in makes no second backend but still
    // records the new day.
    now += std::chrono::hours(24 * 3);
    router->Dispatch(EnableAnalytics{}, XqBase::State());
    EXPECT_EQ(backends.made, 1);
    EXPECT_EQ(maker.GetUInt("LastChangedOptInDaysSinceEpoch", 0), 5u);
    router->Dispatch(NotifyStarted{}, XqBase::State());

    // Switching off deletes what is queued and drops the events of its own trackers.
    router->Dispatch(DisableAnalytics{}, XqBase::State());
    router->Dispatch(NotifyStarted{}, XqBase::State());
    // Both opt-ins log "On", since the switch comes before the trackers. In "Started" the
    // super-property replaces the tracker's own "Common" while "Own" stays. "Off" and the last
    // "Started" are absent because the manager was off by then.
    EXPECT_EQ(backends.log, (std::vector<std::string>{"On|Common=super", "On|Common=super",
                                                      "Started|Common=super|Own=1", "delete"}));
    EXPECT_FALSE(maker.GetBool("EnableAnalytics", true));

    router->Dispatch(NotifyOptInDialogSeen{}, XqBase::State());
    // An empty action matches no tracker and must pass without an error.
    router->Dispatch(boost::any(), XqBase::State());
    EXPECT_EQ(dialogSeen, 1);
    // Three evaluations stand for the two "On" events and the one "Started".
    EXPECT_EQ(evaluations, 3) << "super-properties are measured only for events that are sent";
}

TEST_F(AnalyticsRouter, TheStoredChoiceDecidesAtCreation)
{
    maker.SetBool("EnableAnalytics", true);
    auto router = MakeRouter();
    EXPECT_TRUE(manager->IsEnabled());
    router->Dispatch(NotifyStarted{}, XqBase::State());
    EXPECT_EQ(backends.log, std::vector<std::string>{"Started|Common=super|Own=1"});
    // Creating the router writes nothing.
    EXPECT_EQ(maker.GetUInt("LastChangedOptInDaysSinceEpoch", 99), 99u);
}

TEST_F(AnalyticsRouter, TextThatIsNotUtf8NeverReachesTheBackend)
{
    maker.SetBool("EnableAnalytics", true);
    auto router = MakeRouter();
    const auto web = [](TrackedEvent event) { return boost::any(EventFromWebView{std::move(event)}); };
    // Each action has its bad bytes in another place: the event name, a property name, a text
    // inside a list, the profile name. The bytes differ too: 0xff and 0xf8 start no valid
    // sequence, c0 af is an overlong form of '/', and ed a0 80 encodes the surrogate U+D800.
    for (const boost::any& action : {web({"Bad \xff name", {}}), web({"Good", {{"bad \xc0\xaf key", 1.0}}}),
                                     web({"Good", {{"k", PropertyList{"ok", "\xed\xa0\x80"}}}}),
                                     boost::any(std::string("\xf8 profile"))})
        router->Dispatch(action, XqBase::State());
    EXPECT_TRUE(backends.log.empty());
    // Valid multi-byte text must still pass. The literal is split before the "e" because a hex
    // escape takes in all hex digits that follow, and "\x9fe" would be one escape too large for a
    // char.
    router->Dispatch(web({"Gr\xc3\xbc\xc3\x9f"
                          "e",
                          {{"k", PropertyList{"\xe2\x9c\x93"}}}}),
                     XqBase::State());
    router->Dispatch(boost::any(std::string("Name")), XqBase::State());
    EXPECT_EQ(backends.log, (std::vector<std::string>{"Gr\xc3\xbc\xc3\x9f"
                                                      "e|Common=super|k=?",
                                                      "profile Name=v"}));
}

TEST_F(AnalyticsRouter, TheDeveloperSettingSelectsTheTestToken)
{
    const ConfigFileImpl developer(String("SOFTWARE/xqodev/config"));
    developer.DeleteValue("AnalyticsTest");
    const std::string production(GetProjectToken());
    EXPECT_FALSE(IsAnalyticsTestEnabled());
    // Zero counts as off just like the missing value above, while 7 shows that on does not need to
    // be exactly 1.
    SetAnalyticsTestEnabled(0);
    EXPECT_EQ(GetProjectToken(), production);
    SetAnalyticsTestEnabled(7);
    EXPECT_TRUE(IsAnalyticsTestEnabled());
    const std::string test(GetProjectToken());
    EXPECT_NE(test, production);
    for (const std::string& token : {production, test})
        EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    EXPECT_EQ(test.size(), 32u);
    // Removes the setting again so that later tests in the same process do not start with the test
    // token.
    developer.DeleteValue("AnalyticsTest");
}

TEST(AnalyticsDays, WholeDaysSince1970)
{
    using std::chrono::hours;
    using TimePoint = std::chrono::system_clock::time_point;
    EXPECT_EQ(DaysSinceEpoch(TimePoint(hours(60))), 2u);
    // One microsecond short of a full day is still day 0, so the division rounds down and not to
    // the nearest day.
    EXPECT_EQ(DaysSinceEpoch(TimePoint(hours(24) - std::chrono::microseconds(1))), 0u);
    EXPECT_EQ(DaysSinceEpoch(TimePoint(hours(24 * 20000))), 20000u);
}
