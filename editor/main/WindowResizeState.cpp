/*
 * Puts together the size request a tray sends to the window and passes such requests on to a
 * callback that may be set later.
 */
#include "editor/main/WindowResizeState.h"

#include "controller/BoolParam.h"
#include "editor/main/detail/LogOnce.h"

#include <memory>
#include <string>

namespace UI {

namespace {

bool isOn(Controller::BoolParam* param)
{
    return param && param->GetValue();
}

} // namespace

WindowResizeState MakeWindowResizeState(const TrayVisibility& trays, std::int32_t width, std::int32_t height)
{
    WindowResizeState state;
    state.requestedWidth = width;
    state.requestedHeight = height;
    // The extents are reported beside the requested size, not added to it. With the target menu
    // and extra meters on and the assistant off they are 220, 0 and 75.
    state.targetMenuWidth = isOn(trays.showTargetMenu) ? kTargetMenuTrayWidth : 0;
    state.assistantWidth = isOn(trays.showAssistant) ? kAssistantTrayWidth : 0;
    state.extraMetersHeight = isOn(trays.showExtraMeters) ? kExtraMetersTrayHeight : 0;
    return state;
}

ResizeRequest ForwardResizeRequests(const ResizeRequest& callback, const char* tray)
{
    // Shared, because a std::function must be copyable and LogOnce, holding an atomic, is not;
    // copies of the returned function thus log once between them.
    auto missing = std::make_shared<Detail::LogOnce>();
    std::string line = std::string(tray) + ": the editor has no size request; the tray moved without a resize";
    return [&callback, missing, line = std::move(line)](const WindowResizeState& state) {
        if (callback)
            callback(state);
        else
            (*missing)(line.c_str());
    };
}

} // namespace UI
