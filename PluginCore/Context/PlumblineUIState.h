#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "controller/SerializedParamsHolder.h"

namespace Context {

using XqCore::Private::String;

// The "Plumb Line UI" node: the editor's own settings of one instance, saved with the plug-in
// state. "Spectrum Freq Scale Type" and "oq-agent-webview-source" are also kept in the settings
// store; a stored value out of their range is clamped on load. The web-view source picks the page
// that gets the value-tree bridge: it is never restored from a saved state or preset, and holds a
// value other than "Prod" only while the developer setting is on.
// UI thread (constructed on the thread that initialises the instance).
class PlumblineUIState : public Controller::SerializedParamsHolder {
public:
    static constexpr const char* kWebViewSourceKey = "oq-agent-webview-source";
    static constexpr const char* kDeveloperSettingKey = "EnableDebugTransport";

    PlumblineUIState(String name, XqCore::Private::ConfigFileImpl* settings);

    XqCore::Private::ConfigFileImpl* GetSettings() const { return m_settings; }

    // The holder's restores, without the web-view source (it keeps its value).
    void SetSerializedState(Util::Dictionary state);
    void ApplySerializedState(const Util::Dictionary& state);

private:
    bool DeveloperSettingOn() const;

    XqCore::Private::ConfigFileImpl* m_settings;
};

} // namespace Context

namespace UI {
using PlumblineUIState = Context::PlumblineUIState;
}
