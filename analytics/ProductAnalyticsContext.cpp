#include "analytics/ProductAnalyticsContext.h"

namespace Plumbline {

using Analytics::OnAction;
using Analytics::Track;
using Analytics::TrackedEvent;

Analytics::EventTrackerMap MakeEventTrackers()
{
    using namespace Actions;
    Analytics::EventTrackerMap trackers;
    trackers["Built-in EQ Node Added"] =
        OnAction<BuiltInEQNodeAdded>(Track(Analytics::EventWithName("Built-in EQ Node Added")));
    trackers["Chat Interface Toggled"] =
        OnAction<ChatInterfaceToggled>(Track([](const ChatInterfaceToggled& action, XqBase::State) {
            return TrackedEvent{"Chat Interface Toggled", {{"Visible", action.visible}}};
        }));
    trackers["Custom Target Creation Started"] = OnAction<CustomTargetCreationStarted>(
        Track([](const CustomTargetCreationStarted& action, XqBase::State) {
            return TrackedEvent{"Custom Target Creation Started",
                                {{"Source Type", action.sourceType.StdString()}}};
        }));
    trackers["Custom Target Saved"] =
        OnAction<CustomTargetSaved>(Track([](const CustomTargetSaved& action, XqBase::State) {
            return TrackedEvent{"Custom Target Saved",
                                {{"Target Name", action.targetName.StdString()},
                                 {"Detected Genre", action.detectedGenre.StdString()},
                                 {"Detected Instrument", action.detectedInstrument.StdString()}}};
        }));
    trackers["Extra Meters Tray Toggled"] =
        OnAction<ExtraMetersTrayToggled>(Track([](const ExtraMetersTrayToggled& action, XqBase::State) {
            return TrackedEvent{"Extra Meters Tray Toggled", {{"Visible", action.visible}}};
        }));
    trackers["Target Selected"] =
        OnAction<TargetCurveSelected>(Track([](const TargetCurveSelected& action, XqBase::State) {
            return TrackedEvent{"Target Selected", {{"Target Name", action.targetName.StdString()}}};
        }));
    return trackers;
}

Analytics::EventTrackerMap ProductAnalyticsContext::GetEventTrackers() const
{
    Analytics::EventTrackerMap trackers = MakeEventTrackers();
    Analytics::MergeKeepingPresent(trackers, PluginAnalyticsContext::GetEventTrackers());
    return trackers;
}

} // namespace Plumbline
