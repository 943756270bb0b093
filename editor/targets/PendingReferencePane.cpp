#include "editor/targets/PendingReferencePane.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "editor/targets/detail/PaneParts.h"
#include "glass/controls/EditText.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"

#include <optional>
#include <utility>

namespace Plumbline {

namespace {

using namespace Detail;

const Glass::Color kNameTextColor = Glass::Color::FromRGB(0xEBEBEB, 1.0f);

// Fills the loaded pane: the name field in the "Name Box", the two actions on the buttons. A
// layout without one of the three views leaves that part out.
void wirePendingPane(Glass::View& pane, const std::function<void()>& cancel, const std::function<void()>& save,
                     Controller::Param<std::string>* pendingName)
{
    const std::shared_ptr<Glass::View> root = pane.shared_from_this();
    auto field = Glass::View::Make<Glass::Primitive::EditText>(kDefaultFrame);
    Glass::Flex& flex = field->GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const auto edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
        flex.SetPosition(edge, 13.0f);
    field->SetAlignment(Glass::Alignment::LEFT);
    field->SetTextColor(kNameTextColor);
    field->SetEditColors(kNameTextColor, Glass::Color::FromRGB(0x13161A, 1.0f));
    field->SetText(pendingName->GetValue());
    field->SetEditWidthFactor(1.0f);

    Glass::Primitive::EditText::Handlers handlers;
    // The field owns its handlers, so the plain pointer never outlives it.
    Glass::Primitive::EditText* self = field.get();
    handlers.textForEditing = [self] { return std::optional<std::string>(self->GetText()); };
    handlers.onEditFinished = Glass::Primitive::EditText::Handlers::TextAndEndCode(
        [self, pendingName, save](const std::string& text, std::int32_t endCode) {
            self->SetText(text);
            pendingName->SetValue(text);
            // 0: ended with Return or Enter, which also keeps the target.
            if (endCode == 0)
                save();
        });
    field->SetHandlers(std::move(handlers));

    if (auto* nameBox = Glass::FindDescendantWithIdentifier<Glass::Pane>(root, "Name Box"))
        nameBox->AddChild(field);
    if (auto* button = Glass::FindDescendantWithIdentifier<Glass::Button>(root, "Cancel Button"))
        SetPushAction(*button, cancel);
    if (auto* button = Glass::FindDescendantWithIdentifier<Glass::Button>(root, "Save Button"))
        SetPushAction(*button, save);
}

std::shared_ptr<Glass::Pane> makePendingPane(const std::function<void()>& cancel, const std::function<void()>& save,
                                             Controller::Param<std::string>* pendingName)
{
    constexpr std::string_view kName = "PendingReferencePane";
    auto pane = Glass::View::Make<Glass::Pane>(kName, kDefaultFrame);
    pane->SetIdentifier(std::string(kName));
    // Dropped by the view once it ran, with what it holds.
    pane->SetInitializer([cancel, save, pendingName](Glass::View& loaded) {
        wirePendingPane(loaded, cancel, save, pendingName);
    });
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(*pane, 1.0f);
    Glass::SetProperty<Glass::PaneProperties::BorderWidth>(*pane, 1.0f);
    Glass::SetProperty<Glass::PaneProperties::BorderColor>(*pane, Glass::Color::FromRGB(0x2F3941, 1.0f));
    return pane;
}

void removeAllChildren(Glass::View& container)
{
    for (const std::shared_ptr<Glass::View>& child : container.GetChildren())
        child->RemoveFromParent();
}

} // namespace

std::shared_ptr<Glass::View> CreatePendingReferencePane(Controller::ValueReporter<PendingReference>* pending,
                                                        Controller::Param<std::string>* pendingName,
                                                        std::function<void()> cancel, std::function<void()> save)
{
    auto container = Glass::View::Make<Glass::View>(kDefaultFrame);
    container->GetFlex().SetFlexShrink(0.0f);

    struct Subscription {
        std::function<void()> cancel;
        std::function<void()> save;
        Controller::Param<std::string>* pendingName;
        Glass::View* container;
        // The value the shown pane was made for.
        PendingReference shown;
    };
    auto state = std::make_shared<Subscription>(Subscription{std::move(cancel), std::move(save), pendingName,
                                                             container.get(), PendingReference{}});
    auto update = [state](const PendingReference& value) {
        if (std::holds_alternative<std::monostate>(value)) {
            removeAllChildren(*state->container);
            state->shown = value;
            return;
        }
        // The same value announced again keeps the pane and what the user typed in it; a new one
        // replaces it, so the strip never holds two name boxes.
        if (value == state->shown && !state->container->GetChildren().empty())
            return;
        removeAllChildren(*state->container);
        state->shown = value;
        state->container->AddChild(makePendingPane(state->cancel, state->save, state->pendingName));
    };
    // Tracked by the container: the subscription ends with it.
    Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*container), update, pending);
    update(pending->GetValue());
    return container;
}

} // namespace Plumbline
