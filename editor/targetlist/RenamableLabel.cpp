/*
 * Makes one editable text view, sets its look and its place inside the parent, and connects
 * editing to the caller's rename function. The view is returned as a plain view, so the caller
 * deals only with its place in the tree.
 */
#include "editor/targetlist/RenamableLabel.h"

#include "glass/controls/EditText.h"
#include "glass/core/Flex.h"
#include "glass/draw/Typeface.h"

#include <optional>
#include <utility>

namespace RodedoUI::TargetList {

std::shared_ptr<Glass::View> makeRenamableLabel(std::string_view text, std::function<void(std::string)> rename,
                                                float fontSize)
{
    auto label = Glass::View::Make<Glass::Primitive::EditText>(Glass::View::Rect(0, 0, 100, 100));
    const Glass::Color light = Glass::Color::FromRGB(0xEBEBEB, 1.0f);
    label->SetAlignment(Glass::Alignment::LEFT);
    label->SetTextColor(light);
    label->SetTextTruncation(Glass::TextTruncationMode::EllipsizeEnd);
    label->SetEditColors(light, Glass::Color::FromRGB(0x13161A, 1.0f));
    label->SetEditWidthFactor(1.0f);
    label->SetText(std::string(text));
    // Always the regular face, whatever the row uses.
    label->SetFont(Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, fontSize));

    Glass::Flex& flex = label->GetFlex();
    // Placed by its distances from the parent's edges: a parent of 100 x 40 leaves the label 78 x
    // 24.
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(Glass::FlexEdge::Left, 11.0f);
    flex.SetPosition(Glass::FlexEdge::Right, 11.0f);
    flex.SetPosition(Glass::FlexEdge::Top, 8.0f);
    flex.SetPosition(Glass::FlexEdge::Bottom, 8.0f);

    Glass::Primitive::EditText::Handlers handlers;
    // The label owns its handlers, so the plain pointer never outlives it.
    Glass::Primitive::EditText* self = label.get();
    // Editing starts from the text the label has at that moment, not from the `text` passed in at
    // creation.
    handlers.textForEditing = [self] { return std::optional<std::string>(self->GetText()); };
    handlers.onEditFinished =
        Glass::Primitive::EditText::Handlers::TextOnly([rename = std::move(rename)](const std::string& committed) {
            // An empty std::function would throw std::bad_function_call here, at the end of an
            // edit rather than at creation.
            rename(committed);
        });
    label->SetHandlers(std::move(handlers));
    return label;
}

} // namespace RodedoUI::TargetList
