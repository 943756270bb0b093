#include "analytics/AnalyticsContext.h"

#include "XqBase/common/SystemInfo.h"
#include "analytics/AnalyticsIdentity.h"

#include <cstdint>

namespace Analytics {
namespace {

PropertyValue ScreenDimension(std::int32_t pixels)
{
    if (pixels == 0)
        return nullptr;
    return static_cast<double>(pixels);
}

} // namespace

SuperPropertyProvider Constant(const XqCore::Private::String& value)
{
    return Constant(value.StdString());
}

AnalyticsContext::AnalyticsContext(std::shared_ptr<XqBase::Store> store)
    : m_store(std::move(store)), m_instanceId(MakeRandomUuidText())
{
}

EventTrackerMap AnalyticsContext::GetEventTrackers() const
{
    EventTrackerMap trackers;
    trackers["Audio Configuration Changed"] =
        OnAction<UpdateAudioConfiguration>(Track([](const UpdateAudioConfiguration& action, XqBase::State) {
            return TrackedEvent{"Audio Configuration Changed",
                                {{"Sampling Rate", static_cast<double>(action.sampleRate)},
                                 {"Channel Count", static_cast<double>(action.channelCount)}}};
        }));
    trackers["Event From WebView"] = OnAction<EventFromWebView>(
        Track([](const EventFromWebView& action, XqBase::State) { return action.event; }));
    trackers["Module Preset Saved"] =
        OnAction<SaveModulePreset>(Track([](const SaveModulePreset& action, XqBase::State) {
            return TrackedEvent{"Module Preset Saved",
                                {{"Module Name", action.moduleName}, {"Preset Name", action.presetName}}};
        }));
    trackers["Module Preset Selected"] =
        OnAction<SelectModulePreset>(Track([](const SelectModulePreset& action, XqBase::State) {
            return TrackedEvent{"Module Preset Selected",
                                {{"Module Name", action.moduleName}, {"Preset Name", action.presetName}}};
        }));
    trackers["Preset Saved"] = OnAction<SavePreset>(Track([](const SavePreset& action, XqBase::State) {
        return TrackedEvent{"Preset Saved", {{"Preset Name", action.presetName}}};
    }));
    trackers["Preset Selected"] = OnAction<SelectPreset>(Track([](const SelectPreset& action, XqBase::State) {
        return TrackedEvent{"Preset Selected", {{"Preset Name", action.presetName}}};
    }));
    trackers["Product Ended"] = OnAction<NotifyStopped>(Track(EventWithName("Product Ended")));
    trackers["Product Started"] = OnAction<NotifyStarted>(
        [](AnalyticsDispatcher& dispatcher, const NotifyStarted&, XqBase::State, PersistentState) {
            TrackedEvent event{"Product Started", {}};
            dispatcher.SendEvent(event);
            dispatcher.SendProfileUpdate("Korvane User", true);
        });
    trackers["UI Closed"] =
        TrackUIClosedWithTimeSinceUIOpenedWithProperties<std::chrono::system_clock, XqBase::State>({});
    trackers["UI Opened"] = OnAction<NotifyUIOpened>(Track(EventWithName("UI Opened")));
    return trackers;
}

SuperPropertyMap AnalyticsContext::GetSuperProperties()
{
    std::string vendor = Util::GetCPUVendor().value_or(XqCore::Private::String()).StdString();
    vendor = vendor.substr(0, vendor.find('\0'));
    // Unsigned 32-bit megabytes, as the property has always been counted.
    const auto megabytes = static_cast<std::uint32_t>(Util::GetPhysicalMemory());
    const auto started = std::chrono::steady_clock::now();

    SuperPropertyMap properties;
    properties["CPU Vendor"] = Constant(std::move(vendor));
    properties["Host Session ID"] = Constant(GetHostSessionId());
    properties["Instance ID"] = Constant(m_instanceId);
    properties["Number of Cores"] = Constant(static_cast<double>(Util::GetCoreCount()));
    properties["Operating System"] = Constant(Util::GetWindowsVersionName(true));
    properties["Physical Memory (MB)"] = Constant(static_cast<double>(megabytes));
    // Derived (and stored) only for an event that is sent, so never before the user consents.
    properties["QLAM machine id"] =
        [id = std::optional<std::string>()](XqBase::State) mutable -> PropertyValue {
        if (!id)
            id = GetMachineId();
        return *id;
    };
    properties["Screen Height"] = [](XqBase::State) { return ScreenDimension(Util::GetScreenSize().first); };
    properties["Screen Width"] = [](XqBase::State) { return ScreenDimension(Util::GetScreenSize().second); };
    properties["Seconds since Product Started"] = [started](XqBase::State) -> PropertyValue {
        const auto elapsed = std::chrono::steady_clock::now() - started;
        return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
               1000000000.0;
    };
    return properties;
}

} // namespace Analytics
