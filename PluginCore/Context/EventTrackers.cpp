/*
 * Turns type-erased product actions into named usage events with their properties.
 * MakeEventTrackers builds a map of closures, and Track wraps each typed conversion in a check of
 * the action's type, so a caller can offer one action to every tracker and keep the results that
 * hold a value.
 */
#include "PluginCore/Context/EventTrackers.h"

#include "PluginCore/Context/ProductActions.h"

namespace Plumbline {

namespace {

template <class Action, class Make> EventTracker Track(Make make)
{
    // The conversion is captured by copy because the returned tracker outlives this call.
    return [make](const boost::any& action) -> std::optional<UsageEvent> {
        // The pointer form of any_cast yields null for another type or an empty any, where the
        // value form would throw. The match is on the exact type, so a derived action is not
        // recognised.
        const Action* typed = boost::any_cast<Action>(&action);
        if (!typed)
            return std::nullopt;
        return make(*typed);
    };
}

} // namespace

std::map<XqCore::Private::String, EventTracker> MakeEventTrackers()
{
    using namespace Actions;
    std::map<XqCore::Private::String, EventTracker> trackers;
    trackers["Target Selected"] = Track<TargetCurveSelected>([](const TargetCurveSelected& a) {
        return UsageEvent{"Target Selected", {{"Target Name", a.targetName}}};
    });
    trackers["Custom Target Saved"] = Track<CustomTargetSaved>([](const CustomTargetSaved& a) {
        return UsageEvent{"Custom Target Saved",
                          {{"Target Name", a.targetName},
                           {"Detected Genre", a.detectedGenre},
                           {"Detected Instrument", a.detectedInstrument}}};
    });
    trackers["Custom Target Creation Started"] =
        Track<CustomTargetCreationStarted>([](const CustomTargetCreationStarted& a) {
            return UsageEvent{"Custom Target Creation Started", {{"Source Type", a.sourceType}}};
        });
    trackers["Extra Meters Tray Toggled"] = Track<ExtraMetersTrayToggled>([](const ExtraMetersTrayToggled& a) {
        return UsageEvent{"Extra Meters Tray Toggled", {{"Visible", a.visible}}};
    });
    trackers["Chat Interface Toggled"] = Track<ChatInterfaceToggled>([](const ChatInterfaceToggled& a) {
        return UsageEvent{"Chat Interface Toggled", {{"Visible", a.visible}}};
    });
    // The action carries nothing to report, so the event has an empty property list.
    trackers["Built-in EQ Node Added"] =
        Track<BuiltInEQNodeAdded>([](const BuiltInEQNodeAdded&) { return UsageEvent{"Built-in EQ Node Added", {}}; });
    return trackers;
}

} // namespace Plumbline
