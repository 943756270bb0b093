#include "analytics/PluginAnalyticsContext.h"

#include "PluginCore/Plugin/HostApplication.h"
#include "PluginCore/Plugin/Plugin.h"
#include "PluginCore/Plugin/PluginDefinition.h"
#include "XqBase/common/SystemInfo.h"

#include <fmt/format.h>

#include <array>

namespace Analytics {
namespace {

SuperPropertyMap MakePluginSuperProperties(Plugin& plugin)
{
    const XqPluginCore::PluginDefinition& definition = plugin.GetDefinition();
    SuperPropertyMap properties;
    properties["Product Target"] = Constant(PluginAnalyticsContext::TargetName(plugin.GetPluginFormat()));
    properties["Plug-in Host Application"] = Constant(PluginAnalyticsContext::HostApplicationText());
    properties["Plug-in Loader"] = Constant(plugin.GetHostName());
    properties["QMS Host"] = Constant(plugin.GetHostFlag().value_or(false));
    properties["Product Name"] = Constant(definition.GetVersionedProductName());
    properties["Product Version"] =
        Constant(fmt::format("{}.{}", definition.GetVersionText().StdString(), definition.GetBuildNumber()));
    return properties;
}

} // namespace

TrackFirstEver::TrackFirstEver(std::string_view eventName)
    : m_eventName(eventName), m_key(fmt::format("Analytics::TrackFirstEver Sent {}", eventName))
{
}

void TrackFirstEver::operator()(AnalyticsDispatcher& dispatcher, PersistentState persistent)
{
    if (m_sent)
        return;
    m_sent = true;
    if (persistent.Get(m_key))
        return;
    // Stored before the event is handed on: whatever becomes of it, it is not offered again.
    persistent.Set(m_key, "Sent");
    TrackedEvent event{m_eventName, {}};
    dispatcher.SendEvent(event);
}

PluginAnalyticsContext::PluginAnalyticsContext(std::shared_ptr<XqBase::Store> store, Plugin* plugin)
    : AnalyticsContext(std::move(store)), m_plugin(plugin)
{
}

EventTrackerMap PluginAnalyticsContext::GetEventTrackers() const
{
    EventTrackerMap trackers = AnalyticsContext::GetEventTrackers();
    if (!m_plugin)
        return trackers;
    const std::string name = fmt::format("{} Started for the First Time",
                                         m_plugin->GetDefinition().GetVersionedProductName().StdString());
    trackers.emplace(name, OnAction<NotifyOptInDialogSeen>(TrackFirstEver(name)));
    return trackers;
}

SuperPropertyMap PluginAnalyticsContext::GetSuperProperties()
{
    SuperPropertyMap properties = AnalyticsContext::GetSuperProperties();
    if (m_plugin)
        MergeKeepingPresent(properties, MakePluginSuperProperties(*m_plugin));
    return properties;
}

std::string PluginAnalyticsContext::TargetName(std::uint32_t code)
{
    static constexpr std::array<const char*, 12> kNames = {"Standalone", "DirectX",    "VST",        "RTAS",
                                                           "AS",         "TDM",        "AAX Native", "AAX AS",
                                                           "AAX TI",     "Audio Unit", "MAS",        "VST3"};
    return code < kNames.size() ? kNames[code] : "Unknown";
}

std::string PluginAnalyticsContext::HostApplicationText()
{
    const std::int64_t code = XqPluginCore::GetHostApplication();
    std::string name;
    if (code == XqPluginCore::kHostUnknown)
        name = Util::GetModuleBaseName().StdString();
    else if (const auto display = XqPluginCore::GetHostApplicationNameFor(code))
        name = display->StdString();
    return fmt::format("{} {}", name, Util::GetFileVersion().StdString());
}

} // namespace Analytics
