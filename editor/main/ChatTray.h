#pragma once

#include "canvas/draw/Geometry.h"
#include "controller/Trackable.h"
#include "editor/main/WindowResizeState.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Context {
class PlumblineContextBase;
}
namespace Controller {
class KeyValueCoding;
}
namespace Glass {
class LayoutContainer;
class Pane;
class View;
class WebView;
} // namespace Glass
namespace RKVCLite {
class Publisher;
}
namespace XqCore::Private {
class ConfigFileImpl;
}
namespace XqPlatform::WebView {
class WebRuntime;
}

namespace UI {

// The assistant's column at the right edge of the editor: a web view bridged to the instance's
// value tree, loading the deployment that "oq-agent-webview-source" chooses. It opens and closes
// with "oqagent.show-oqagent" only while the assistant feature flag is on, and every change is
// reported to usage analytics. Its connections end with it. UI thread only.
class ChatTray : public Trackable {
public:
    enum Source : unsigned { Local = 0, Development = 1, Production = 2 };

    struct Inputs {
        // The editor canvas's value tree: the bridge's root, and where "Plumb Line UI",
        // "feature" and "oqagent" are looked up; required.
        Controller::KeyValueCoding* valueTree = nullptr;
        // Its action store gets the analytics actions; may be null (nothing is posted).
        Context::PlumblineContextBase* context = nullptr;
        // The shared main window; the tray is appended to it as its last child.
        std::weak_ptr<Glass::View> root;
        // showAssistant is the tray's switch.
        TrayVisibility trays;
        std::function<Size()> currentSize;
        std::function<void(const WindowResizeState&)> resize;
        // The product's settings store: the developer setting and, while it is on, the addresses.
        const XqCore::Private::ConfigFileImpl* settings = nullptr;
        // Empty takes the process-wide runtime.
        std::shared_ptr<XqPlatform::WebView::WebRuntime> runtime;
    };

    // The settings that override the deployments' addresses while the developer setting is on.
    static constexpr const char* kLocalAddressKey = "OqAgentLocalAddress";
    static constexpr const char* kDevelopmentAddressKey = "OqAgentDevelopmentAddress";
    static constexpr const char* kProductionAddressKey = "OqAgentProductionAddress";

    // The address of a deployment: without the developer setting the build's production address
    // (whatever the source); with it the source's setting, else the build's; empty for an unknown
    // source.
    static std::string AddressFor(unsigned source, const XqCore::Private::ConfigFileImpl* settings);
    // The origins whose pages may use the bridge: those of the addresses AddressFor can give.
    static std::vector<std::string> AllowedOrigins(const XqCore::Private::ConfigFileImpl* settings);

    // Builds the views (the tray stays closed) and loads the chosen deployment.
    explicit ChatTray(Inputs inputs);
    ~ChatTray();
    ChatTray(const ChatTray&) = delete;
    ChatTray& operator=(const ChatTray&) = delete;

    // At opening: attaches the tray when the feature flag and the switch are both on; asks for no
    // resize, since the editor opens at its saved size.
    void AttachIfShown();

    const std::shared_ptr<Glass::LayoutContainer>& GetContainer() const { return m_container; }
    const std::shared_ptr<Glass::WebView>& GetWebView() const { return m_webView; }
    const std::shared_ptr<RKVCLite::Publisher>& GetPublisher() const { return m_publisher; }
    bool IsAttached() const;
    bool IsFeatureOn() const;

private:
    void applySource(unsigned source);
    void applyShown(bool shown);

    Inputs m_inputs;
    std::shared_ptr<Glass::LayoutContainer> m_container;
    std::shared_ptr<Glass::Pane> m_agentView;
    std::shared_ptr<Glass::WebView> m_webView;
    std::shared_ptr<RKVCLite::Publisher> m_publisher;
};

// The assistant's feature flag in `tree` ("feature.OqAgentFeatureFlag"); off when it is missing.
bool IsAssistantFeatureOn(Controller::KeyValueCoding* tree);

} // namespace UI
