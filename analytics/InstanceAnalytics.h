#pragma once

#include "PluginCore/Plugin/PluginAnalytics.h"
#include "analytics/AnalyticsActionRouter.h"

#include <filesystem>
#include <memory>
#include <optional>

class Plugin;

namespace Analytics {

// One plug-in instance's analytics: its manager and the router subscribed to the context's store.
// Made during the instance's first post-initialisation; then called on the thread that reports
// actions (never the audio thread); allocates.
class InstanceAnalytics final : public PluginAnalytics {
public:
    InstanceAnalytics(std::shared_ptr<AnalyticsManager> manager,
                      std::unique_ptr<AnalyticsActionRouter> router);

    void OnEvent(const boost::any& event, XqBase::State state) override;
    bool IsEnabled() const override { return m_manager->IsEnabled(); }

    AnalyticsActionRouter& GetRouter() const { return *m_router; }

private:
    std::shared_ptr<AnalyticsManager> m_manager;
    std::unique_ptr<AnalyticsActionRouter> m_router;
};

// The main queue file of the instance's module: "analytics.db" in the module's own data folder
// below the maker's; nothing without a data folder (the queue then stays in memory).
std::optional<std::filesystem::path> PluginAnalyticsDatabase(const Plugin& plugin);

// The router over the product's trackers and properties for the plug-in, with the given manager
// (a new one over PluginAnalyticsDatabase when null); null when the context has no action store.
std::shared_ptr<InstanceAnalytics>
CreateInstanceAnalytics(Plugin& plugin, std::shared_ptr<AnalyticsManager> manager = nullptr);

// Installs CreateInstanceAnalytics as the plug-in's analytics factory (process-wide).
void InstallPluginAnalytics();

} // namespace Analytics
