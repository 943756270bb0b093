#include "analytics/InstanceAnalytics.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "XqBase/Util/Path.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "analytics/ProductAnalyticsContext.h"

namespace Analytics {

InstanceAnalytics::InstanceAnalytics(std::shared_ptr<AnalyticsManager> manager,
                                     std::unique_ptr<AnalyticsActionRouter> router)
    : m_manager(std::move(manager)), m_router(std::move(router))
{
}

void InstanceAnalytics::OnEvent(const boost::any& event, XqBase::State state)
{
    // The store is called from host callbacks: analytics fails silently, never into the host.
    try {
        m_router->Dispatch(event, state);
    } catch (...) {
    }
}

std::optional<std::filesystem::path> PluginAnalyticsDatabase(const Plugin& plugin)
{
    const FolderPath folder = Util::GetModuleUniqueFolder(plugin.GetDefinition().GetMakerName().StdString());
    if (folder.IsEmpty())
        return std::nullopt;
    return std::filesystem::path(folder.GetString().StdString()) / "analytics.db";
}

std::shared_ptr<InstanceAnalytics> CreateInstanceAnalytics(Plugin& plugin,
                                                           std::shared_ptr<AnalyticsManager> manager)
{
    auto* context = dynamic_cast<Context::PlumblineContextBase*>(plugin.GetContext());
    XqCore::Private::ConfigFileImpl* makerStore = plugin.GetMakerSettingsStore();
    if (!context || !context->GetStore() || !makerStore)
        return nullptr;
    if (!manager)
        // This product's definition does not allow analytics on its own: only the user's choice
        // (read again by the router) switches it on.
        manager =
            CreateAnalyticsManager(*makerStore, plugin.GetHostName(), false, PluginAnalyticsDatabase(plugin));

    Plumbline::ProductAnalyticsContext analyticsContext(context->GetStore(), &plugin);
    SuperPropertyMap properties = analyticsContext.GetSuperProperties();
    const EventTrackerMap trackers = analyticsContext.GetEventTrackers();
    // The plug-in records the opt-in decision itself, in its own handler of the store.
    auto router = std::make_unique<AnalyticsActionRouter>(manager, trackers, std::move(properties),
                                                          PersistentState(plugin.GetSettingsStore().get()),
                                                          makerStore, [] {});
    return std::make_shared<InstanceAnalytics>(std::move(manager), std::move(router));
}

void InstallPluginAnalytics()
{
    Plugin::SetAnalyticsFactory([](Plugin& plugin) -> std::shared_ptr<PluginAnalytics> {
        try {
            return CreateInstanceAnalytics(plugin);
        } catch (...) {
            return nullptr;
        }
    });
}

} // namespace Analytics
