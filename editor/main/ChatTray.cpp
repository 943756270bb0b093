/*
 * Builds the assistant's column of container, pane and web view, and keeps it in step with two
 * parameters of the value tree. The source parameter drives applySource, which ends the old page's
 * subscriptions and navigates. The switch drives applyShown, which reports the change, attaches or
 * detaches the container and asks for a window resize. The constructor leaves the container
 * detached, so an owner calls AttachIfShown once the root view is there to take it.
 */
#include "editor/main/ChatTray.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "PluginCore/Context/PlumblineUIState.h"
#include "PluginCore/Context/ProductActions.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/KeyValueCoding.h"
#include "glass/core/Flex.h"
#include "glass/core/FlexItemView.h"
#include "glass/core/Pane.h"
#include "glass/web/ConnectWebViewToKVC.h"
#include "glass/web/WebView.h"
#include "platform/webview/PagePolicy.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>

namespace UI {

namespace {

using XqCore::Private::String;

// Comes from the same constant that applyShown adds to or takes from the window's width, so the
// column and the resize agree.
constexpr float kTrayWidth = static_cast<float>(kAssistantTrayWidth);
const Glass::View::Rect kInitialFrame(0, 0, 100, 100);

bool developerSettingOn(const XqCore::Private::ConfigFileImpl* settings)
{
    return settings && settings->GetBool(String(Context::PlumblineUIState::kDeveloperSettingKey), false);
}

std::string buildAddress(unsigned source)
{
    switch (source) {
    case ChatTray::Local:
        return XQ_OQAGENT_LOCAL_URL;
    case ChatTray::Development:
        return XQ_OQAGENT_DEVELOPMENT_URL;
    case ChatTray::Production:
        return XQ_OQAGENT_PRODUCTION_URL;
    default:
        return {};
    }
}

// Null marks an unknown source, which AddressFor turns into an empty address.
const char* settingFor(unsigned source)
{
    switch (source) {
    case ChatTray::Local:
        return ChatTray::kLocalAddressKey;
    case ChatTray::Development:
        return ChatTray::kDevelopmentAddressKey;
    case ChatTray::Production:
        return ChatTray::kProductionAddressKey;
    default:
        return nullptr;
    }
}

Controller::BoolParam* featureFlagOf(Controller::KeyValueCoding* tree)
{
    return tree ? Controller::GetParam<Controller::BoolParam>(
                      *tree, String(fmt::format("feature.{}", "OqAgentFeatureFlag")))
                : nullptr;
}

} // namespace

std::string ChatTray::AddressFor(unsigned source, const XqCore::Private::ConfigFileImpl* settings)
{
    // The page that gets the value-tree bridge is chosen by a developer only.
    if (!developerSettingOn(settings))
        return buildAddress(Production);
    // `settings` cannot be null from here on, because developerSettingOn returns false for a null
    // store.
    const char* key = settingFor(source);
    if (!key)
        return {};
    return settings->GetString(String(key), String(buildAddress(source))).StdString();
}

std::vector<std::string> ChatTray::AllowedOrigins(const XqCore::Private::ConfigFileImpl* settings)
{
    std::vector<std::string> origins;
    for (unsigned source : {Local, Development, Production}) {
        const std::optional<std::string> origin = XqPlatform::WebView::OriginOf(AddressFor(source, settings));
        // An address without an origin adds nothing, and equal origins are kept once. Without the
        // developer setting all three sources give the production address, so the list has at most
        // one entry.
        if (origin && std::find(origins.begin(), origins.end(), *origin) == origins.end())
            origins.push_back(*origin);
    }
    return origins;
}

ChatTray::ChatTray(Inputs inputs) : m_inputs(std::move(inputs))
{
    m_container = Glass::View::Make<Glass::LayoutContainer>(kInitialFrame);
    m_container->SetDebugName("Chat Tray Container");
    Glass::Flex& column = m_container->GetFlex();
    column.SetFlexDirection(Glass::FlexDirection::Column);
    column.SetWidth(kTrayWidth);
    column.SetHeightPercent(100.0f);
    // Keeps the column at its full width when the row around it runs short of space.
    column.SetFlexShrink(0.0f);

    m_agentView = Glass::View::Make<Glass::Pane>(kInitialFrame);
    m_agentView->SetDebugName("Oq Agent View");
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*m_agentView,
                                                               Glass::Color::FromRGB(0x10141A, 1.0f));
    Glass::Flex& pane = m_agentView->GetFlex();
    pane.SetFlexDirection(Glass::FlexDirection::Column);
    pane.SetHeightPercent(100.0f);
    pane.SetWidth(kTrayWidth);

    Glass::WebView::Settings settings;
    // The web view is built once and gets the origins of all three deployments here, so a change
    // of source only has to navigate.
    settings.allowedOrigins = AllowedOrigins(m_inputs.settings);
    settings.runtime = m_inputs.runtime;
    m_webView = Glass::View::Make<Glass::WebView>(kInitialFrame, std::move(settings));
    m_webView->SetDebugName("Oq Agent WebView");
    Glass::Flex& page = m_webView->GetFlex();
    // The page is taken out of the column's flow and stretched over the pane, leaving a strip of
    // 10 at the bottom.
    page.SetFlexPosition(Glass::FlexPosition::Absolute);
    page.SetPosition(Glass::FlexEdge::Top, 0.0f);
    page.SetPosition(Glass::FlexEdge::Left, 0.0f);
    page.SetPosition(Glass::FlexEdge::Right, 0.0f);
    page.SetPosition(Glass::FlexEdge::Bottom, 10.0f);

    // The bridge is connected before applySource loads the first page below. Without a value tree
    // m_publisher stays null, which applySource allows for.
    if (m_inputs.valueTree)
        m_publisher = Glass::ConnectWebViewToKVC(m_webView, *m_inputs.valueTree);
    m_agentView->AddChild(m_webView);
    m_container->AddChild(m_agentView);

    Controller::EnumParam* source =
        m_inputs.valueTree
            ? Controller::GetParam<Controller::EnumParam>(
                  *m_inputs.valueTree,
                  String(fmt::format("Plumb Line UI.{}", Context::PlumblineUIState::kWebViewSourceKey)))
            : nullptr;
    if (source) {
        // Registering on `*this` ties the connection to this object's lifetime through Trackable,
        // so the lambda's `this` does not outlive the tray. The cast names the base that reports
        // unsigned values.
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            *this, [this](unsigned value) { applySource(value); },
            static_cast<Controller::ValueReporter<unsigned>*>(source));
        // Loads the first page from the current value, without waiting for the parameter to
        // change.
        applySource(source->GetValue());
    } else {
        applySource(Production);
    }

    // With the flag off the tray never opens, whatever the switch says.
    if (IsFeatureOn() && m_inputs.trays.showAssistant)
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            *this, [this](bool shown) { applyShown(shown); },
            static_cast<Controller::ValueReporter<bool>*>(m_inputs.trays.showAssistant));
}

ChatTray::~ChatTray()
{
    // The root may hold the container as a child too, so releasing m_container alone would leave
    // the column in the window.
    if (m_container)
        m_container->RemoveFromParent();
}

bool IsAssistantFeatureOn(Controller::KeyValueCoding* tree)
{
    Controller::BoolParam* flag = featureFlagOf(tree);
    return flag && flag->GetValue();
}

// Reads the flag afresh at each call. The constructor asks only once, to decide whether to follow
// the switch, so a flag turned on later does not connect it.
bool ChatTray::IsFeatureOn() const
{
    return IsAssistantFeatureOn(m_inputs.valueTree);
}

bool ChatTray::IsAttached() const
{
    return m_container->GetParent().lock() != nullptr;
}

void ChatTray::AttachIfShown()
{
    // The tray's own IsAttached check makes a second call do nothing. Unlike applyShown, this path
    // posts no analytics action, since the user has not changed the switch.
    const std::shared_ptr<Glass::View> root = m_inputs.root.lock();
    if (root && !IsAttached() && IsFeatureOn() && m_inputs.trays.showAssistant &&
        m_inputs.trays.showAssistant->GetValue())
        root->AddChild(m_container);
}

void ChatTray::applySource(unsigned source)
{
    if (!m_webView)
        return;
    // The old page's subscriptions end before another page can ask.
    if (m_publisher)
        m_publisher->EndSubscriptions();
    const std::string address = AddressFor(source, m_inputs.settings);
    // An unknown source goes to a blank page, so the old one does not stay loaded. With the
    // developer setting on, source 7 has no setting key and ends up here; with it off, 7 loads the
    // production address.
    m_webView->Navigate(address.empty() ? std::string("about:blank") : address);
}

void ChatTray::applyShown(bool shown)
{
    if (m_inputs.context && m_inputs.context->GetStore())
        m_inputs.context->GetStore()->Dispatch(Plumbline::Actions::ChatInterfaceToggled{shown});
    const std::shared_ptr<Glass::View> root = m_inputs.root.lock();
    // Stays 0 unless the container is really attached or detached below. If AttachIfShown has
    // already added the tray, a report of `true` leaves the width as it is instead of widening the
    // window twice.
    int delta = 0;
    if (shown && root && !IsAttached()) {
        root->AddChild(m_container);
        delta = kAssistantTrayWidth;
    } else if (!shown && IsAttached()) {
        m_container->RemoveFromParent();
        delta = -kAssistantTrayWidth;
    }
    if (!m_inputs.resize)
        return;
    // The resize is requested even when `delta` is 0, so the receiver still gets a state made from
    // the current tray switches. The height is passed on unchanged.
    const Size current = m_inputs.currentSize ? m_inputs.currentSize() : Size{};
    m_inputs.resize(MakeWindowResizeState(m_inputs.trays, current.width + delta, current.height));
}

} // namespace UI
