#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Context/Store.h"
#include "controller/KeyValueCoding.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(ActionStore, HandlersReceiveEveryActionInRegistrationOrderWithTheState)
{
    auto map = std::make_shared<Controller::KeyValueCodingMap>();
    std::weak_ptr<Controller::KeyValueCodingMap> watch = map;
    auto store = std::make_shared<XqBase::Store>(map);
    map.reset();
    EXPECT_FALSE(watch.expired()); // the store keeps its state alive

    // Nobody listening: accepted without effect.
    store->Dispatch(Plumbline::Actions::BuiltInEQNodeAdded{});

    std::vector<std::string> heard;
    for (const char* who : {"first", "second"})
        store->AddHandler([&, who](const boost::any& action, XqBase::State state) {
            EXPECT_EQ(state.Get(), watch.lock().get());
            std::string what = "other";
            if (boost::any_cast<Plumbline::Actions::BuiltInEQNodeAdded>(&action))
                what = "node";
            else if (auto* saved = boost::any_cast<Plumbline::Actions::CustomTargetSaved>(&action))
                what = "saved " + saved->targetName.StdString() + "/" + saved->detectedGenre.StdString();
            heard.push_back(std::string(who) + " " + what);
        });
    store->Dispatch(Plumbline::Actions::BuiltInEQNodeAdded{});
    store->Dispatch(Plumbline::Actions::CustomTargetSaved{"Mine", "", ""});
    store->Dispatch(Analytics::EnableAnalytics{});
    EXPECT_EQ(heard, (std::vector<std::string>{"first node", "second node", "first saved Mine/", "second saved Mine/",
                                               "first other", "second other"}));

    store.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(ActionStore, AnEmptyHandlerSlotStopsTheDispatch)
{
    XqBase::Store store(std::make_shared<Controller::KeyValueCodingMap>());
    int later = 0;
    store.AddHandler({});
    store.AddHandler([&](const boost::any&, XqBase::State) { ++later; });
    EXPECT_THROW(store.Dispatch(Plumbline::Actions::ChatInterfaceToggled{true}), std::bad_function_call);
    EXPECT_EQ(later, 0);
}

} // namespace

#include "PluginCore/Context/EventTrackers.h"

namespace {

std::string Describe(const Plumbline::UsageEvent& e)
{
    std::string s = e.name.StdString();
    for (const auto& [key, value] : e.properties) {
        s += "|" + key.StdString() + "=";
        if (const auto* text = std::get_if<XqCore::Private::String>(&value))
            s += text->StdString();
        else
            s += std::get<bool>(value) ? "true" : "false";
    }
    return s;
}

TEST(EventTrackers, EachProductActionBecomesItsUsageEvent)
{
    const auto trackers = Plumbline::MakeEventTrackers();
    ASSERT_EQ(trackers.size(), 6u);
    struct Case {
        boost::any action;
        const char* tracker;
        const char* event;
    };
    using namespace Plumbline::Actions;
    const std::vector<Case> cases = {
        {TargetCurveSelected{"Mine"}, "Target Selected", "Target Selected|Target Name=Mine"},
        {CustomTargetSaved{"Mine", "Rock", ""}, "Custom Target Saved",
         "Custom Target Saved|Target Name=Mine|Detected Genre=Rock|Detected Instrument="},
        {CustomTargetCreationStarted{"Blender"}, "Custom Target Creation Started",
         "Custom Target Creation Started|Source Type=Blender"},
        {ExtraMetersTrayToggled{true}, "Extra Meters Tray Toggled", "Extra Meters Tray Toggled|Visible=true"},
        {ChatInterfaceToggled{false}, "Chat Interface Toggled", "Chat Interface Toggled|Visible=false"},
        {BuiltInEQNodeAdded{}, "Built-in EQ Node Added", "Built-in EQ Node Added"},
    };
    for (const Case& c : cases) {
        int answered = 0;
        for (const auto& [name, tracker] : trackers) {
            const auto event = tracker(c.action);
            if (!event)
                continue;
            ++answered;
            EXPECT_EQ(name, c.tracker);
            EXPECT_EQ(Describe(*event), c.event);
        }
        EXPECT_EQ(answered, 1) << c.tracker;
    }
    EXPECT_FALSE(trackers.at("Chat Interface Toggled")(boost::any(Analytics::EnableAnalytics{})));
}

} // namespace
