#pragma once

#include "analytics/PluginAnalyticsContext.h"

namespace Plumbline {

// The trackers of this product's own actions (targets, custom targets, the chat panel, the
// extra-meters tray, the built-in equalizer), built anew at each call; they keep no state.
Analytics::EventTrackerMap MakeEventTrackers();

// The product's analytics context: the plug-in's trackers with the product's added (on equal
// names the product's stay). Threads as its base.
class ProductAnalyticsContext : public Analytics::PluginAnalyticsContext {
public:
    using PluginAnalyticsContext::PluginAnalyticsContext;

    Analytics::EventTrackerMap GetEventTrackers() const override;
};

} // namespace Plumbline
