#include "editor/main/WindowResizeState.h"

#include "controller/BoolParam.h"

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
    state.targetMenuWidth = isOn(trays.showTargetMenu) ? kTargetMenuTrayWidth : 0;
    state.assistantWidth = isOn(trays.showAssistant) ? kAssistantTrayWidth : 0;
    state.extraMetersHeight = isOn(trays.showExtraMeters) ? kExtraMetersTrayHeight : 0;
    return state;
}

} // namespace UI
