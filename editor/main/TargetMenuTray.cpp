/*
 * Moves a column of target views into and out of the editor's root view, following a switch
 * parameter. MakeHeaderButton returns a pane whose parts are bound later, when the view runs its
 * initializer; that binding also connects the switch to OnShownChanged, so before a header button
 * has loaded, the switch's signal does not reach the tray. The button's toggle is given the same
 * switch, so a click and a change from elsewhere take one path: OnShownChanged builds the tray if
 * needed, inserts or removes it and asks for a new editor size. These steps share m_tray, which is
 * null while no tray has been built.
 */
#include "editor/main/TargetMenuTray.h"

#include "PluginCore/Context/PlumblineContextBase.h"
#include "canvas/core/Canvas.h"
#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/KeyValueCoding.h"
#include "editor/main/detail/HeaderViews.h"
#include "editor/targets/TargetPane.h"
#include "glass/controls/Button.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"
#include "targets/PlumblineTargetList.h"
#include "targets/PlumblineViewController.h"

#include <fmt/format.h>

#include <utility>

namespace UI {

namespace {

using Detail::kDefaultFrame;
const Glass::Color kTrayBackground = Glass::Color::FromRGB(0x10141A, 1.0f);
const Glass::Color kPaneBorder = Glass::Color::FromRGB(0x2F3941, 1.0f);

// Null both for a missing context and for one whose view controller is not a target list, so
// callers need a single check before they use the model.
Controller::PlumblineViewController* viewControllerOf(Context::PlumblineContextBase* context)
{
    auto* list = context ? dynamic_cast<Controller::PlumblineTargetList*>(context->GetViewController()) : nullptr;
    return list ? &list->GetViewController() : nullptr;
}

} // namespace

TargetMenuTray::TargetMenuTray(Inputs inputs) : m_inputs(std::move(inputs)) {}

// Starts afresh at each call. m_tray is set only once the tray has its pane, and cleared when no
// pane could be made, so it never holds an empty column. The result refers to the member itself:
// copy the pointer to keep this tray past a later call.
const std::shared_ptr<Glass::Pane>& TargetMenuTray::Build()
{
    auto tray = Glass::View::Make<Glass::Pane>(kDefaultFrame);
    tray->SetDebugName("Target Menu Tray");
    Glass::Flex& flex = tray->GetFlex();
    flex.SetWidth(kWidth);
    flex.SetFlexDirection(Glass::FlexDirection::Column);
    // With a shrink factor of 0 the flex layout does not squeeze the tray below its own width when
    // its parent runs short of room.
    flex.SetFlexShrink(0.0f);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(*tray, Glass::ColorOrGradient(kTrayBackground));

    // The pending strip's cancel and save also close a live capture's pending target.
    std::shared_ptr<Glass::Pane> pane = Plumbline::MakeTargetPaneForContext(m_inputs.frame, m_inputs.context);
    if (!pane) {
        m_tray.reset();
        return m_tray;
    }
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*pane, kPaneBorder);
    Glass::SetProperty<Glass::PaneProperties::BorderWidth>(*pane, 1.0f);
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*pane, Glass::Private::Float4Dim(10.0f));
    Glass::SetProperty<Glass::FlexContainerProperties::Overflow>(*pane, Glass::Overflow::Hidden);
    tray->AddChild(std::move(pane));
    m_tray = std::move(tray);
    return m_tray;
}

std::shared_ptr<Glass::Pane> TargetMenuTray::MakeHeaderButton()
{
    auto button = Glass::View::Make<Glass::Pane>(std::string_view("TargetButton"), kDefaultFrame);
    // Dropped by the view once it ran; the tray outlives the header it sits in.
    button->SetInitializer([this](Glass::View& loaded) { bindHeaderButton(loaded); });
    return button;
}

void TargetMenuTray::bindHeaderButton(Glass::View& loaded)
{
    const std::shared_ptr<Glass::View> button = loaded.shared_from_this();
    const Trackable& owner = m_tracker;

    // Each part is looked up by its identifier and may be absent from the layout; the remaining
    // parts are still bound.
    if (auto* label = Glass::FindDescendantWithIdentifier<Glass::Label>(button, "textLabel")) {
        label->SetTextTruncation(Glass::TextTruncationMode::EllipsizeEnd);
        if (auto* model = viewControllerOf(m_inputs.context))
            if (auto* current = model->GetPrimaryTargetParam()) {
                auto show = [label](const Plumbline::TargetMetadata& target) {
                    Glass::SetProperty<Glass::LabelProperties::LabelText>(*label, Plumbline::GetDisplayName(target));
                };
                // The hook-up serves later changes of the target; the direct call after it fills
                // in the name that is current now.
                Controller::ValueReporter_detail::hookUpValueReportersTrackable(
                    owner, show, static_cast<Controller::ValueReporter<Plumbline::TargetMetadata>*>(current));
                show(current->GetValue());
            }
    }

    Controller::BoolParam* showBlender =
        m_inputs.canvas ? Controller::GetParam<Controller::BoolParam>(
                              *m_inputs.canvas, XqCore::Private::String(fmt::format("{}.{}", "Plumb Line UI", "Show Blender")))
                        : nullptr;
    auto* icon = Glass::FindDescendantWithIdentifier<Glass::ImageView>(button, "targetIcon");
    // Needs both the icon and the parameter; without either, the image stays as the layout set it.
    if (icon && showBlender) {
        auto show = [icon](bool blended) {
            Glass::SetProperty<Glass::ImageViewProperties::Image>(
                *icon, Glass::Image::MakeOptional(
                Glass::Resource::Path{blended ? "UI/png/header/blended_target.png" : "UI/png/header/target.png"},
                Glass::ImageLoadMode{}));
        };
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            owner, show, static_cast<Controller::ValueReporter<bool>*>(showBlender));
        show(showBlender->GetValue());
    }

    // Without the switch the button keeps whatever interaction its layout gave it.
    if (auto* click = Glass::FindDescendantWithIdentifier<Glass::Button>(button, "clickButton"); click && m_inputs.showTargetMenu)
        Glass::SetProperty<Glass::ButtonProperties::Interaction>(
            *click, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{m_inputs.showTargetMenu}));

    // One handler however often the header is rebuilt.
    if (m_inputs.showTargetMenu && !m_visibilityBound) {
        m_visibilityBound = true;
        m_inputs.showTargetMenu->GetValueChangedSignal().Connect(owner, [this](const bool& shown) { OnShownChanged(shown); });
    }
}

void TargetMenuTray::OnShownChanged(bool shown)
{
    const std::shared_ptr<Glass::View> root = m_inputs.root.lock();
    // Only opening builds. Closing a tray that was never built, or opening one for which Build
    // found no pane, ends at the next check, with no resize asked for.
    if (root && shown && !m_tray)
        Build();
    if (!root || !m_tray)
        return;
    // The width changes only when the tray really comes or goes: a switch that repeats its value
    // must not widen or narrow the editor again.
    const bool inside = m_tray->GetParent().lock() == root;
    // The tray's real parent decides, not a remembered flag, so the answer holds even if other
    // code has moved the tray.
    if (shown == inside)
        return;
    if (shown) {
        // The test above only compares the parent with the root, so the tray may still sit under
        // another view and has to leave it first.
        m_tray->RemoveFromParent();
        root->AddChild(m_tray, 0);
    } else {
        m_tray->RemoveFromParent();
    }
    // The tray has already moved here; without a resize function only the size request is left
    // out.
    if (!m_inputs.resize)
        return;
    const Size current = m_inputs.currentSize ? m_inputs.currentSize() : Size{};
    // Opening at a width of 1000 asks for 1220, and closing at 1220 asks for 1000; the height is
    // passed on unchanged.
    m_inputs.resize(MakeWindowResizeState(TrayVisibility{m_inputs.showTargetMenu, m_inputs.showAssistant,
                                                         m_inputs.showExtraMeters},
                                          current.width + (shown ? kTargetMenuTrayWidth : -kTargetMenuTrayWidth),
                                          current.height));
}

} // namespace UI
