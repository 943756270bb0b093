/*
 * Fills the editor's bottom bar from a loaded layout and keeps its controls in step with the
 * context's current connection. Initialize subscribes to the context and adds a host view; when
 * that view's layout loads, onLayoutLoaded picks out the controls by identifier and sets up the
 * bypass button and the selector. From then on a connection change binds gain and bypass again,
 * and PluginSelectorController calls the private update methods after a choice or a new list.
 * Control pointers are null before loading and the update methods allow for that.
 */
#include "editor/main/PluginFooterView.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Canvas.h"
#include "canvas/core/Window.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/KeyValueCoding.h"
#include "editor/eqcontrol/EqualizerViewControllerBase.h"
#include "editor/main/PluginSelectorController.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/PopUpButton.h"
#include "glass/controls/ScrubText.h"
#include "glass/core/Flex.h"
#include "glass/core/HasProperties.h"

#include <fmt/format.h>

#include <cstdio>

namespace Glass {

namespace {

using XqCore::Private::String;

// The control of that identifier and class in the host's subtree, shared; null when there is none.
template <class T> std::shared_ptr<T> FindControl(const std::shared_ptr<View>& host, std::string_view identifier)
{
    T* found = FindDescendantWithIdentifier<T>(host, identifier);
    // Going through shared_from_this joins the ownership the view already has; a new shared_ptr
    // made from the raw pointer would start a second count and delete the control twice.
    return found ? std::static_pointer_cast<T>(found->shared_from_this()) : nullptr;
}

void ShowView(View* view, bool show)
{
    if (!view)
        return;
    // Visibility is switched on the backing window, so a view that has none is left as it is.
    if (UI::Window* backing = view->GetBackingView())
        show ? backing->Show() : backing->Hide();
}

::Controller::BoolParam* UIStateBool(Context::PlumblineContextBase* context, const char* key)
{
    Context::PlumblineUIState* state = context ? context->GetUIStateHolder() : nullptr;
    return state ? ::Controller::GetParam<::Controller::BoolParam>(*state, String(key)) : nullptr;
}

// The bypass of the connection's equalizer; null without an equalizer or without a bypass.
::Controller::BoolParam* BypassOf(const Context::ConnectionInfo& connection)
{
    // dynamic_cast turns null into null, so a connection without a controller and one whose
    // controller is no equalizer both give null here.
    auto* equalizer = dynamic_cast<::Controller::EqualizerViewControllerBase*>(connection.controller.get());
    return equalizer ? equalizer->GetBypassController() : nullptr;
}

} // namespace

PluginFooterView::PluginFooterView(MVTag tag, const Rect& frame) : Pane(tag, frame) {}

PluginFooterView::~PluginFooterView() = default;

void PluginFooterView::Initialize(UI::Canvas* canvas, Context::PlumblineContextBase* newContext)
{
    // Kept as a plain pointer and used by later callbacks, so the context has to outlive the
    // footer.
    context = newContext;
    if (!context)
        return;
    // The footer is passed as the tracker, so this slot, which captures this, ends with it.
    context->ConnectionChanged().Connect(*this, [this](const Context::ConnectionInfo&) {
        UpdateGainControl();
        // A link made again under the same choice brings a new equalizer, and with another
        // instance's a new bypass: the old one's binding would be dead.
        if (bypassButton)
            updateBypassButton();
    });
    UpdateGainControl();
    if (::Controller::BoolParam* showEQ = UIStateBool(context, "Show EQ"))
        showEQ->GetValueChangedSignal().Connect(*this, [this](const bool&) { showEQChanged.Emit(); });

    auto host = View::Make<View>(std::string_view("Footer_plugin"), Rect(0.0f, 0.0f, 100.0f, 100.0f));
    // The host becomes a child of the footer, so a strong pointer in its initializer could keep
    // the footer alive through its own child. shared_from_this also means that a shared_ptr must
    // already own the footer: Initialize cannot be called from the constructor.
    const std::weak_ptr<PluginFooterView> self = std::static_pointer_cast<PluginFooterView>(shared_from_this());
    host->SetInitializer([self, canvas](View& loaded) {
        if (const std::shared_ptr<PluginFooterView> footer = self.lock())
            footer->onLayoutLoaded(loaded, canvas);
    });
    host->SetDebugName("Footer_plugin");
    Flex& flex = host->GetFlex();
    flex.SetFlexPosition(FlexPosition::Absolute);
    flex.SetPosition(FlexEdge::All, 0.0f);
    AddChild(host);
}

void PluginFooterView::onLayoutLoaded(View& loaded, UI::Canvas* canvas)
{
    const std::shared_ptr<View> host = loaded.shared_from_this();
    // The control class is taken from the member's type. A control that is missing, or has the
    // identifier but another class, leaves the member unchanged.
    auto keep = [&host](auto& member, std::string_view identifier) {
        using T = typename std::decay_t<decltype(member)>::element_type;
        if (auto found = FindControl<T>(host, identifier))
            member = std::move(found);
    };
    keep(gainScrubText, "Gain Scrub Text");
    keep(gainLabel, "Gain Label");
    keep(showSpectrumButton, "Show Spectrum Button");
    keep(showEQButton, "Show EQ Button");
    keep(metersTrayButton, "MetersTray Button");
    keep(bypassButtonBox, "Bypass Button Box");
    // The button box has to be stored before this, because updateBypassButton shows or hides it.
    if (auto button = FindControl<Button>(host, "Bypass Button")) {
        bypassButton = std::move(button);
        updateBypassButton();
    }
    if (auto selector = FindControl<PopUpButton>(host, "Plugin Selector Button")) {
        pluginSelector = std::move(selector);
        // This also gives the gain field its first binding: the selector's first rebuild calls
        // setEQControlsVisible, which ends in UpdateGainControl.
        if (context)
            setupPluginSelector();
    }
    ShowView(metersTrayButton.get(), true);

    ::Controller::BoolParam* flag = nullptr;
    // The key comes out as "feature.OqAgentFeatureFlag". Without a canvas, or without that
    // parameter, flag stays null and the toggle is hidden.
    if (canvas)
        flag = ::Controller::GetParam<::Controller::BoolParam>(*canvas,
                                                           String(fmt::format("feature.{}", "OqAgentFeatureFlag")));
    // Read once: the toggle keeps what it got when the footer was built.
    if (auto agent = FindControl<Button>(host, "Oq Agent Toggle Button"))
        ShowView(agent.get(), flag && flag->GetValue());
}

void PluginFooterView::updateBypassButton()
{
    if (!context)
        return;
    // Fetched once, so that visibility, button and mirror are all settled from the same
    // connection.
    const Context::ConnectionInfo connection = context->GetConnectionInfo();
    if (!connection.controller) {
        ShowView(bypassButtonBox.get(), false);
        // Nothing is connected: no earlier equalizer may go on writing "Main Bypass".
        bypassMirror.reset();
        return;
    }
    ::Controller::BoolParam* bypass = BypassOf(connection);
    ::Controller::BoolParam* mainBypass = UIStateBool(context, "Main Bypass");
    // A connected controller without a bypass still shows the box, but the button then gets
    // nullopt and so has no interaction.
    ShowView(bypassButtonBox.get(), true);
    if (bypassButton)
        (void)SetProperty<ButtonProperties::Interaction>(
            *bypassButton,
            bypass ? std::optional<ButtonInteraction>(ButtonInteraction::Watched(ButtonInteraction::Toggle{bypass}))
                   : std::nullopt);
    // The old mirror ends before the early returns below, so neither a missing bypass nor a
    // missing "Main Bypass" leaves an earlier equalizer writing.
    bypassMirror.reset();
    if (!bypass)
        return;
    if (!mainBypass) {
        // This method runs at every binding; the flag limits the message to once per footer.
        if (!reportedMissingMainBypass)
            std::fprintf(stderr, "Footer: \"Main Bypass\" not found in \"Plumb Line UI\"; the bypass is not mirrored\n");
        reportedMissingMainBypass = true;
        return;
    }
    // A new Trackable for each binding: the hook-up lives as long as this object, so resetting the
    // optional is what disconnects it.
    bypassMirror.emplace();
    ::Controller::ValueReporter_detail::hookUpValueReportersTrackable(
        *bypassMirror, [mainBypass](bool value) { mainBypass->SetValue(value); },
        static_cast<::Controller::ValueReporter<bool>*>(bypass));
    // "Main Bypass" lives in the context's tree, which outlives the editor and its footer.
    mainBypass->SetValue(bypass->GetValue());
}

void PluginFooterView::setupPluginSelector()
{
    if (!context)
        return;
    PluginSelectorController::Install(*this, pluginSelector, *context);
}

// The bypass box is not part of this group, since updateBypassButton decides about it from the
// connection's controller.
void PluginFooterView::setEQControlsVisible(bool visible)
{
    ShowView(gainScrubText.get(), visible);
    ShowView(gainLabel.get(), visible);
    ShowView(showSpectrumButton.get(), visible);
    ShowView(showEQButton.get(), visible);
    UpdateGainControl();
}

void PluginFooterView::UpdateGainControl()
{
    // The field is given the address of the gain the context reports now, so this must run again
    // whenever the connection changes.
    if (!context || !gainScrubText)
        return;
    (void)SetProperty<ScrubTextProperties::Controller>(*gainScrubText, &context->GetOutputGain());
}

bool PluginFooterView::ShouldShowEQ() const
{
    if (!context)
        return false;
    // Mode 0 counts as not connected, as in the selector's rebuild. It gives false even with "Show
    // EQ" on, while another mode without a "Show EQ" parameter gives true.
    if (context->GetConnectionInfo().mode == 0)
        return false;
    const ::Controller::BoolParam* showEQ = UIStateBool(context, "Show EQ");
    return !showEQ || showEQ->GetValue();
}

} // namespace Glass
