#pragma once

#include "PluginCore/Context/ProductActions.h"
#include "PluginCore/Plugin/PluginEvents.h"
#include "analytics/PropertyValue.h"

#include <string>

// The actions that only analytics reads, beside those the plug-in and the context dispatch
// (PluginEvents.h, ProductActions.h). Plain values carried in a boost::any.
namespace Analytics {

struct SelectPreset {
    std::string presetName;
};
struct SavePreset {
    std::string presetName;
};
struct SelectModulePreset {
    std::string moduleName;
    std::string presetName;
};
struct SaveModulePreset {
    std::string moduleName;
    std::string presetName;
};
// An event that the embedded web page reported, with its own name and properties.
struct EventFromWebView {
    TrackedEvent event;
};

} // namespace Analytics
