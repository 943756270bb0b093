/*
 * Checks which events the trackers make from which actions, and which properties go with them. The
 * catalogue tests compare tracker names with the two sorted lists below, and the action tests pass
 * actions through trackers and compare the lines a Recorder keeps. The contexts are made without a
 * plug-in. Time since the UI opened is measured on a clock that the test moves by hand, while the
 * common properties come from the real machine and clock.
 */
#include "analytics/AnalyticsIdentity.h"
#include "analytics/ProductAnalyticsContext.h"
#include "tools/testsupport/IsolatedRegistry.h"

#include "AnalyticsRecorder.h"
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace Analytics;
using AnalyticsTest::NamesOf;
using AnalyticsTest::Recorder;

namespace {

// Compared element by element, so a new name must go in at its sorted place, not at the end.
const std::vector<std::string> kBaseTrackers = {"Audio Configuration Changed",
                                                "Event From WebView",
                                                "Module Preset Saved",
                                                "Module Preset Selected",
                                                "Preset Saved",
                                                "Preset Selected",
                                                "Product Ended",
                                                "Product Started",
                                                "UI Closed",
                                                "UI Opened"};
const std::vector<std::string> kProductTrackers = {"Built-in EQ Node Added",         "Chat Interface Toggled",
                                                   "Custom Target Creation Started", "Custom Target Saved",
                                                   "Extra Meters Tray Toggled",      "Target Selected"};

// Offers the member types and now() that code written for a chrono clock expects. The time is
// static, so all trackers on this clock share it, and it moves when a test assigns it. It can also
// be set back, hence not steady.
struct FakeClock {
    using duration = std::chrono::system_clock::duration;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::system_clock::time_point;
    static constexpr bool is_steady = false;
    static inline time_point current{};
    static time_point now() { return current; }
};

} // namespace

TEST(EventTrackers, CataloguesHoldTheirNamesInByteOrder)
{
    const AnalyticsContext base(nullptr);
    EXPECT_EQ(NamesOf(base.GetEventTrackers()), kBaseTrackers);
    EXPECT_EQ(NamesOf(Plumbline::MakeEventTrackers()), kProductTrackers);

    // Without a plug-in the product context is the base catalogue with the product's trackers.
    const Plumbline::ProductAnalyticsContext product(nullptr, nullptr);
    // The two lists interleave once sorted: "Built-in EQ Node Added" falls between "Audio
    // Configuration Changed" and "Event From WebView". A name present in both would stand twice
    // here but once in the map, and the comparison would fail.
    auto merged = kBaseTrackers;
    merged.insert(merged.end(), kProductTrackers.begin(), kProductTrackers.end());
    std::sort(merged.begin(), merged.end());
    EXPECT_EQ(NamesOf(product.GetEventTrackers()), merged);

    // Merging keeps the entry that is there already.
    EventTrackerMap into = Plumbline::MakeEventTrackers();
    EventTrackerMap from;
    // Uses an existing key but listens for a different action, so the output shows which entry
    // survived. With the original kept, NotifyStarted yields nothing and the curve selection
    // yields the single expected line.
    from["Target Selected"] = OnAction<NotifyStarted>(Track(EventWithName("intruder")));
    MergeKeepingPresent(into, from);
    Recorder recorder;
    auto trackers = AnalyticsTest::MakeTrackers(into);
    AnalyticsTest::Offer(trackers, recorder, boost::any(NotifyStarted{}));
    AnalyticsTest::Offer(trackers, recorder, boost::any(Plumbline::Actions::TargetCurveSelected{"Mine"}));
    EXPECT_EQ(recorder.lines, std::vector<std::string>{"Target Selected|Target Name=Mine"});
}

// Offers each action to the whole catalogue, so an expected list also proves that no other tracker
// answers it. NotifyUIClosed is left to the next test, since its event carries a measured time.
TEST(EventTrackers, EachActionBecomesExactlyItsEvents)
{
    using namespace Plumbline::Actions;
    const Plumbline::ProductAnalyticsContext context(nullptr, nullptr);
    auto trackers = AnalyticsTest::MakeTrackers(context.GetEventTrackers());
    struct Case {
        boost::any action;
        std::vector<std::string> sent;
    };
    // Properties are expected in name order, not in the order of the action's fields: the audio
    // configuration is built from rate and then channels, yet "Channel Count" comes first.
    // NotifyStarted gives two lines, its event and then a profile update.
    const std::vector<Case> cases = {
        {NotifyStarted{}, {"Product Started", "profile Korvane User=true"}},
        {NotifyStopped{}, {"Product Ended"}},
        {NotifyUIOpened{}, {"UI Opened"}},
        {UpdateAudioConfiguration{44100.0f, 2},
         {"Audio Configuration Changed|Channel Count=2|Sampling Rate=44100"}},
        {EventFromWebView{{"Example", {{"Clicked", true}}}}, {"Example|Clicked=true"}},
        {SavePreset{"Warm"}, {"Preset Saved|Preset Name=Warm"}},
        {SelectPreset{"Warm"}, {"Preset Selected|Preset Name=Warm"}},
        {SaveModulePreset{"EQ", "Warm"}, {"Module Preset Saved|Module Name=EQ|Preset Name=Warm"}},
        {SelectModulePreset{"EQ", "Warm"}, {"Module Preset Selected|Module Name=EQ|Preset Name=Warm"}},
        {BuiltInEQNodeAdded{}, {"Built-in EQ Node Added"}},
        {ChatInterfaceToggled{false}, {"Chat Interface Toggled|Visible=false"}},
        {ChatInterfaceToggled{true}, {"Chat Interface Toggled|Visible=true"}},
        {CustomTargetCreationStarted{"Live Capture"},
         {"Custom Target Creation Started|Source Type=Live Capture"}},
        {CustomTargetSaved{"Mine", "Hip_Hop", "Voice"},
         {"Custom Target Saved|Detected Genre=Hip_Hop|Detected Instrument=Voice|Target Name=Mine"}},
        {CustomTargetSaved{"Plain", "", ""},
         {"Custom Target Saved|Detected Genre=|Detected Instrument=|Target Name=Plain"}},
        {ExtraMetersTrayToggled{true}, {"Extra Meters Tray Toggled|Visible=true"}},
        {TargetCurveSelected{"Mine"}, {"Target Selected|Target Name=Mine"}},
        // Nothing for the empty action, the opt-in actions or a look-alike type.
        {boost::any(), {}},
        {EnableAnalytics{}, {}},
        {NotifyOptInDialogSeen{}, {}},
        {std::string("Target Selected"), {}},
    };
    for (const Case& c : cases) {
        // A new recorder for each case keeps earlier lines out, while the trackers carry on from
        // case to case.
        Recorder recorder;
        AnalyticsTest::Offer(trackers, recorder, c.action);
        // On failure this prints the first expected line to identify the case, or "(none)" where
        // nothing should be sent.
        EXPECT_EQ(recorder.lines, c.sent) << (c.sent.empty() ? "(none)" : c.sent.front());
    }
    // Empty texts stay texts.
    Recorder recorder;
    AnalyticsTest::Offer(trackers, recorder, boost::any(CustomTargetSaved{"Plain", "", ""}));
    // Stops the test here if there is no event, before the first one is indexed.
    ASSERT_EQ(recorder.events.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<std::string>(recorder.events[0].properties["Detected Genre"]));
}

// Covers a closing without an opening, one after an opening, and a second closing with no new
// opening between.
TEST(EventTrackers, UIClosedMeasuresFromTheLastOpening)
{
    auto factory =
        TrackUIClosedWithTimeSinceUIOpenedWithProperties<FakeClock, XqBase::State>([](XqBase::State) {
            // The callback supplies the measured property's own name as well. The measured value
            // must replace "not mine", while "Extra" passes through unchanged.
            return PropertyMap{{"Seconds since UI Opened", "not mine"}, {"Extra", 1.0}};
        });
    EventTracker tracker = factory();
    Recorder recorder;
    const auto offer = [&](const boost::any& action) { tracker(recorder, action, XqBase::State(), {}); };
    // The starting time is arbitrary, as the results depend on differences alone.
    FakeClock::current = FakeClock::time_point(std::chrono::seconds(1000));
    // Nothing has been opened yet, so the time is reported as null and the event is still sent.
    offer(NotifyUIClosed{});
    offer(NotifyUIOpened{});
    FakeClock::current += std::chrono::milliseconds(2500);
    offer(NotifyUIClosed{});
    // Closing does not clear the opening: 2.5 seconds plus this one gives 3.5, still counted from
    // the same opening.
    FakeClock::current += std::chrono::seconds(1);
    offer(NotifyUIClosed{});
    // An unrelated action adds no line, which leaves the three closings.
    offer(NotifyStarted{});
    EXPECT_EQ(recorder.lines, (std::vector<std::string>{"UI Closed|Extra=1|Seconds since UI Opened=null",
                                                        "UI Closed|Extra=1|Seconds since UI Opened=2.5",
                                                        "UI Closed|Extra=1|Seconds since UI Opened=3.5"}));
    // A new tracker from the same factory starts without an opening.
    EventTracker fresh = factory();
    // The clock still stands 3.5 seconds after the first tracker's opening. Null here shows that
    // the opening is kept in each tracker and not in the factory they share.
    fresh(recorder, boost::any(NotifyUIClosed{}), XqBase::State(), {});
    EXPECT_EQ(recorder.lines.back(), "UI Closed|Extra=1|Seconds since UI Opened=null");
}

TEST(EventTrackers, CommonPropertiesAreMeasuredOnceExceptThePerEventOnes)
{
    XqTest::IsolatedRegistryRoots();
    AnalyticsContext first(nullptr);
    // Exists to show that two contexts in one process get different instance ids.
    AnalyticsContext second(nullptr);
    const SuperPropertyMap properties = first.GetSuperProperties();
    EXPECT_EQ(NamesOf(properties),
              (std::vector<std::string>{"CPU Vendor", "Host Session ID", "Instance ID", "Number of Cores",
                                        "Operating System", "Physical Memory (MB)", "QLAM machine id",
                                        "Screen Height", "Screen Width", "Seconds since Product Started"}));
    // Runs the property's function again at each call, which is how the checks below tell a stored
    // value from one measured anew. An unknown name throws.
    const auto value = [&](const char* name) { return properties.at(name)(XqBase::State()); };

    EXPECT_EQ(std::get<std::string>(value("Instance ID")), first.GetInstanceId());
    EXPECT_NE(first.GetInstanceId(), second.GetInstanceId());
    // The text form of a UUID has 32 hex digits and 4 hyphens. Index 14 follows groups of 8 and 4
    // digits and two hyphens, and holds the version, where 4 means random.
    EXPECT_EQ(first.GetInstanceId().size(), 36u);
    EXPECT_EQ(first.GetInstanceId()[14], '4');
    EXPECT_EQ(std::get<std::string>(value("Host Session ID")), GetHostSessionId());
    EXPECT_EQ(std::get<std::string>(value("QLAM machine id")), GetMachineId());
    // std::get throws if the value has another type, so a null fails here as well.
    EXPECT_GE(std::get<double>(value("Number of Cores")), 1.0);
    EXPECT_GT(std::get<double>(value("Physical Memory (MB)")), 0.0);
    // A std::string can carry zero characters inside it, and none may be left in the vendor name.
    EXPECT_EQ(std::get<std::string>(value("CPU Vendor")).find('\0'), std::string::npos);
    // No display layer here: both dimensions are 0, sent as null.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value("Screen Height")));

    // Read before the pause and compared after it, to show that this value stays the same while
    // the elapsed time moves on.
    const PropertyValue memory = value("Physical Memory (MB)");
    const double before = std::get<double>(value("Seconds since Product Started"));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const double after = std::get<double>(value("Seconds since Product Started"));
    // The pause lasts at least 20 ms; asking for 15 leaves some room for differences between
    // clocks.
    EXPECT_GE(after - before, 0.015);
    EXPECT_EQ(value("Physical Memory (MB)"), memory);
}
