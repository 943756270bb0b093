/*
 * Checks how a Store delivers actions. Dispatch passes an action, as a boost::any, to the handlers
 * in the order AddHandler took them, along with the state map that the store shares ownership of.
 * Handlers learn the action's type with any_cast, and an empty handler ends the round with an
 * exception.
 */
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
    // Watches the map without owning it, so expiry tells whether the store still holds it.
    std::weak_ptr<Controller::KeyValueCodingMap> watch = map;
    auto store = std::make_shared<XqBase::Store>(map);
    map.reset();
    EXPECT_FALSE(watch.expired()); // the store keeps its state alive

    // Nobody listening: accepted without effect.
    store->Dispatch(Plumbline::Actions::BuiltInEQNodeAdded{});

    std::vector<std::string> heard;
    // The name is captured by value because the loop variable changes with each pass.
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
    // Neither any_cast matches this type, so both handlers record "other".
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
    // The empty std::function comes before the counting handler and throws when called, so the
    // count stays 0.
    EXPECT_THROW(store.Dispatch(Plumbline::Actions::ChatInterfaceToggled{true}), std::bad_function_call);
    EXPECT_EQ(later, 0);
}

} // namespace
