/*
 * Fills one row of the target list: a button that selects the row's identifier, with a spinner, an
 * optional reset button and an optional favourite button. A row starts as an empty pane of the
 * right height, and Realize later builds its views once; until then Assign may still swap its
 * entry. Control runs in a circle through the shared selection parameter: a click writes the row's
 * identifier there, and the bindings made in Realize react to the change by updating the label,
 * spinner and reset button. The callbacks hold the identifier through a shared pointer and do not
 * capture the row itself. createMatchTargetItem does both steps at once and returns a filled row.
 */
#include "editor/targetlist/TargetListItem.h"
#include "editor/targetlist/detail/ViewParts.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/BoolParam.h"
#include "controller/ReporterAndSetterStorage.h"
#include "editor/targetlist/RenamableLabel.h"
#include "editor/targetlist/Spinner.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageButton.h"
#include "glass/core/Flex.h"
#include "glass/core/Pane.h"
#include "glass/core/ViewProperties.h"

#include <stdexcept>
#include <utility>

namespace RodedoUI::TargetList {

namespace {

using Detail::kPlaceholder;
using Detail::Points;
using Detail::TrackerOf;
using Detail::Describe;
namespace BP = Glass::ButtonProperties;
using M = Glass::Primitive::Button::Mode;
using S = Glass::Primitive::Button::State;
using Selection = Controller::Param<Identifier>;

// Visibility and enablement change together, so a button hidden this way is also disabled in its
// backing view.
void ShowEnabled(Glass::View& view, bool on)
{
    view.SetVisible(on);
    view.GetBackingView()->SetEnabled(on);
}

// True exactly while the row's identifier is the selection; setting true selects the row, false
// is ignored, and nothing is written once the selection has gone.
std::shared_ptr<Controller::BoolParam> MakeRowSelection(const std::shared_ptr<const Identifier>& identifier,
                                                        const std::shared_ptr<Selection>& selection)
{
    // The flag is derived from the selection, not stored: for row A it reads true while the
    // selection equals A and turns false as soon as B is written. The lambda shares ownership of
    // the identifier, so the comparison stays valid even if the row is given another one.
    auto selected = std::make_shared<Controller::ValueReporter_detail::AppliedFunctionValueReporter<
        std::function<bool(const Identifier&)>, Identifier>>(
        std::function<bool(const Identifier&)>([identifier](const Identifier& current) { return current == *identifier; }),
        selection.get());
    // The setter holds the selection weakly, so the row's parameter does not keep it alive through
    // this path.
    const std::weak_ptr<Selection> weak = selection;
    auto storage = std::make_unique<Controller::ReporterAndSetterStorage<bool>>(
        std::move(selected), [weak, identifier](bool value) {
            // Switching a row off must not write anything. When the selection moves from A to B,
            // B's setter writes B and A's flag becomes false by comparison; a write from A could
            // only disturb the new selection.
            if (!value)
                return;
            if (const auto target = weak.lock())
                target->SetValue(*identifier);
        });
    // The parameter owns the storage, which in turn owns the derived flag and the setter, so one
    // pointer keeps the whole chain together.
    return std::make_shared<Controller::BoolParam>(std::move(storage));
}

std::shared_ptr<Glass::Button> MakeResetButton(const Glass::Color& buttonActiveColor, const std::function<void()>& onReset)
{
    auto button = Glass::View::Make<Glass::Button>(kPlaceholder);
    Glass::Button& b = *button;
    BP::SetFamily<BP::TextColor>(b, Glass::Color::FromRGB(0xEBEBEB, 1.0f));
    BP::SetFamily<BP::Image>(b, Detail::LoadImage("UI/png/targetlist/reset-16.png"));
    Glass::SetButtonBackgroundFrom<M::Normal, S::Active>(b, buttonActiveColor);
    const auto colour = [](std::uint32_t rgb) { return std::optional<Glass::ColorOrGradient>(Glass::Color::FromRGB(rgb, 1.0f)); };
    Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(b, colour(0x3786E8));
    Glass::SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(b, colour(0x3786E8));
    Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(b, colour(0x4B92EA));
    Glass::SetProperty<BP::Interaction>(b, Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{onReset}));
    // Half of the 24 point width, which rounds the ends completely.
    Glass::SetProperty<BP::CornerRadius>(b, Glass::Private::Float4Dim(12.0f));
    Glass::SetProperty<Glass::FlexItemProperties::Width>(b, Points(24.0f));
    Describe(b, "Resets to initial target settings.", "Reset Target");
    // Absolute placement takes the button out of the row's flow, so showing or hiding it does not
    // move the text. No height is set: it follows from the top and bottom insets, so a 43 point
    // row gives 43 - 4 - 4 = 35 points.
    Glass::Flex& flex = b.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    flex.SetPosition(Glass::FlexEdge::Top, 4.0f);
    flex.SetPosition(Glass::FlexEdge::Right, 4.0f);
    flex.SetPosition(Glass::FlexEdge::Bottom, 4.0f);
    return button;
}

// The toggle works directly on the caller's flag through its address, so the flag must outlive the
// button.
std::shared_ptr<Glass::Button> MakeFavouriteButton(Controller::BoolParam& favorite)
{
    auto button = Glass::View::Make<Glass::Button>(kPlaceholder);
    Glass::Button& b = *button;
    // Mode and state are template arguments and cannot be loop variables, so each entry pairs a
    // captureless lambda for one combination with its image. The eight entries cover four modes in
    // two states; Normal and Pressed share an image within each state.
    const struct {
        void (*set)(Glass::Button&, std::optional<Glass::Image>);
        const char* path;
    } images[] = {
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Normal, S::Inactive>>(v, i); },
         "UI/png/targetlist/favorite-target.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Pressed, S::Inactive>>(v, i); },
         "UI/png/targetlist/favorite-target.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Hover, S::Inactive>>(v, i); },
         "UI/png/targetlist/favorite-target-inactive-hover.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) {
             Glass::SetProperty<BP::Image<M::HoverPressed, S::Inactive>>(v, i);
         },
         "UI/png/targetlist/favorite-target-inactive-pressed.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Normal, S::Active>>(v, i); },
         "UI/png/targetlist/favorite-target-active.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Pressed, S::Active>>(v, i); },
         "UI/png/targetlist/favorite-target-active.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) { Glass::SetProperty<BP::Image<M::Hover, S::Active>>(v, i); },
         "UI/png/targetlist/favorite-target-active-hover.png"},
        {[](Glass::Button& v, std::optional<Glass::Image> i) {
             Glass::SetProperty<BP::Image<M::HoverPressed, S::Active>>(v, i);
         },
         "UI/png/targetlist/favorite-target-active-pressed.png"},
    };
    for (const auto& image : images)
        image.set(b, Detail::LoadImage(image.path));
    b.SetIdentifier("favorite_reference_button");
    Glass::SetProperty<BP::CornerRadius>(b, Glass::Private::Float4Dim(15.0f));
    // The button keeps its 30 points when the row gets narrow, and the name button beside it gives
    // way. With the 4 and 10 point side margins it takes 44 points, so a 200 point row leaves 155
    // for the name button after that button's own 1 point margin.
    b.GetFlex().SetFlexShrink(0.0f);
    Glass::SetProperty<Glass::FlexItemProperties::Width>(b, Points(30.0f));
    Glass::SetProperty<Glass::FlexItemProperties::Height>(b, Points(30.0f));
    Glass::FlexEdgeValues margin;
    margin[Glass::FlexEdge::Top] = Points(0.0f);
    margin[Glass::FlexEdge::Right] = Points(10.0f);
    margin[Glass::FlexEdge::Bottom] = Points(0.0f);
    margin[Glass::FlexEdge::Left] = Points(4.0f);
    Glass::SetProperty<Glass::FlexItemProperties::Margin>(b, margin);
    // Without a background only the image shows.
    BP::SetFamily<BP::BackgroundColor>(b, std::nullopt);
    Glass::SetProperty<BP::Interaction>(b, Glass::ButtonInteraction(Glass::ButtonInteraction::Toggle{&favorite}));
    Describe(b, "Favorites Target from Target Library", "favorite Target");
    return button;
}

} // namespace

// Only the layout is set here, so an unfilled row already takes its full height and filling it
// later does not shift the rows below. The style must not be null; the body reads it through
// m_style because the parameter has been moved from.
TargetListRow::TargetListRow(MVTag tag, const Rect& frame, std::shared_ptr<const RowStyle> style,
                             TargetListItemDefinition item, const Identifier& identifier)
    : Glass::Pane(tag, frame), m_style(std::move(style)), m_item(std::move(item)),
      m_identifier(std::make_shared<const Identifier>(identifier))
{
    Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*this, Glass::FlexDirection::Row);
    Glass::SetProperty<Glass::FlexContainerProperties::AlignItems>(*this, Glass::FlexAlignment::Center);
    Glass::SetProperty<Glass::FlexItemProperties::Height>(*this, Points(m_style->itemHeight));
}

TargetListRow::~TargetListRow() = default;

// Tells whether the row already presents this entry. The favourite is compared by address, so two
// different flags with equal values do not match. canDelete is left out, so a match says nothing
// about the delete reporter; KeepDeleteReporter replaces that separately.
bool TargetListRow::Shows(const Identifier& identifier, const TargetListItemDefinition& item) const
{
    return item.name == m_item.name && item.toolTip == m_item.toolTip && item.isRenamable == m_item.isRenamable &&
           item.favorite == m_item.favorite && identifier == *m_identifier;
}

void TargetListRow::Assign(TargetListItemDefinition item, const Identifier& identifier)
{
    // Once filled, the views and callbacks hold the old name and identifier, so a new entry would
    // leave the row showing one target and selecting another.
    if (m_realized)
        throw std::logic_error("a filled target row keeps its entry");
    m_item = std::move(item);
    // A new object replaces the old identifier instead of changing it, so holders of the earlier
    // pointer keep the value they were given.
    m_identifier = std::make_shared<const Identifier>(identifier);
}

// Allowed on a filled row too, because Realize does not read canDelete and no view depends on it.
void TargetListRow::KeepDeleteReporter(std::shared_ptr<Controller::ValueReporter<bool>> canDelete)
{
    m_item.canDelete = std::move(canDelete);
}

void TargetListRow::Realize()
{
    if (m_realized)
        return;
    // From here on Assign refuses a new entry and a repeated call returns at once, so children and
    // bindings are not added twice.
    m_realized = true;
    const RowStyle& style = *m_style;
    const TargetListItemDefinition& item = m_item;
    // The callbacks below copy this pointer, so they own the identifier themselves and need no
    // access to the row.
    const std::shared_ptr<const Identifier> id = m_identifier;
    const std::shared_ptr<Selection>& selection = style.selection;
    const std::shared_ptr<Controller::ValueReporter<bool>>& isLoading = style.isLoading;
    Controller::ValueReporter<bool>* canReset = style.canReset;
    auto isSelected = [id](const Identifier& current) { return current == *id; };

    auto button = Glass::View::Make<Glass::Button>(kPlaceholder);
    Glass::Button& b = *button;
    Glass::SetProperty<Glass::FlexItemProperties::Height>(b, Points(style.itemHeight));
    b.GetFlex().SetMargin(Glass::FlexEdge::Right, 1.0f);
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(b, 1.0f);
    Glass::SetProperty<BP::Font>(b, style.font);
    Glass::SetProperty<BP::Justification>(b, Glass::JustifyContent::FlexStart);
    Glass::SetProperty<BP::CornerRadius>(b, Glass::Private::Float4Dim(0.0f));
    Glass::SetProperty<BP::TextPosition>(b, static_cast<Glass::Primitive::ButtonTextPosition>(0));
    Glass::SetProperty<BP::TextTruncation>(b, Glass::TextTruncationMode::EllipsizeEnd);
    Glass::SetProperty<Glass::ToolTipProperties::ToolTip>(b, item.toolTip);

    Controller::ValueReporter<Identifier>* selectionReporter = selection.get();
    if (item.isRenamable) {
        // The label lives in the binding while the row is not selected, in the button while it is.
        std::shared_ptr<Glass::View> label = makeRenamableLabel(item.name, style.onRename, style.itemFontSize);
        // The callback is registered with the button's own tracker, so a strong pointer here could
        // make the button keep itself alive.
        const std::weak_ptr<Glass::Button> weakButton = button;
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(
            TrackerOf(b),
            [weakButton, label, isSelected, name = item.name](const Identifier& current) {
                const auto target = weakButton.lock();
                if (!target)
                    return;
                // The text and the editable label are exclusive. When the selection leaves the
                // row, the plain name returns and the label is detached; when it arrives, the text
                // is cleared first so the name is not drawn twice.
                if (!isSelected(current)) {
                    Glass::SetProperty<BP::Text>(*target, name);
                    label->RemoveFromParent();
                } else {
                    Glass::SetProperty<BP::Text>(*target, std::nullopt);
                    // The callback can run while the row is already selected, so the label is
                    // added only if this button is not yet its parent.
                    if (label->GetParent().lock() != target)
                        target->AddChild(label);
                }
            },
            selectionReporter);
        // The starting state is set by hand, as the binding is relied on only for later changes.
        // The label is new and has no parent, so no check is needed here.
        const Identifier current = selection->GetValue();
        if (isSelected(current)) {
            Glass::SetProperty<BP::Text>(b, std::nullopt);
            b.AddChild(label);
        } else {
            Glass::SetProperty<BP::Text>(b, item.name);
        }
    } else {
        Glass::SetProperty<BP::Text>(b, item.name);
    }

    SpinnerAndReset spinner = makeSpinner(*style.canvas);
    Glass::View& spinnerView = *spinner.spinner;
    {
        // The spinner covers a 32 point strip at the right edge over the full height. The reset
        // button lies inside that strip, from 4 to 28 points off the edge, so their visibility
        // rules must stay exclusive: one needs loading, the other needs no loading.
        Glass::Flex& flex = spinnerView.GetFlex();
        flex.SetFlexPosition(Glass::FlexPosition::Absolute);
        flex.SetPosition(Glass::FlexEdge::Top, 0.0f);
        flex.SetPosition(Glass::FlexEdge::Right, 0.0f);
        flex.SetPosition(Glass::FlexEdge::Bottom, 0.0f);
        flex.SetWidth(32.0f);
    }
    {
        Glass::View* view = &spinnerView;
        // The reset function is copied out of the local struct so the callback can keep it. It
        // runs before the view becomes visible, and again on every update that finds the spinner
        // shown.
        auto showSpinner = [view, reset = spinner.reset, isSelected](bool loading, const Identifier& current) {
            const bool shown = loading && isSelected(current);
            if (shown)
                reset();
            view->SetVisible(shown);
        };
        // The reporters must be listed in the order of the lambda's parameters: loading first,
        // then the selection.
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(spinnerView), showSpinner, isLoading.get(),
                                                                        selectionReporter);
        showSpinner(isLoading->GetValue(), selection->GetValue());
    }
    b.AddChild(spinner.spinner);

    if (canReset) {
        auto reset = MakeResetButton(style.buttonActiveColor, style.onReset);
        Glass::View* view = reset.get();
        auto showReset = [view, isSelected](bool can, bool loading, const Identifier& current) {
            // With can true and nothing loading, the selected row shows the button. If loading
            // then starts, or another row is selected, it is hidden and disabled.
            ShowEnabled(*view, can && isSelected(current) && !loading);
        };
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*reset), showReset, canReset, isLoading.get(),
                                                                        selectionReporter);
        b.AddChild(reset);
        showReset(canReset->GetValue(), isLoading->GetValue(), selection->GetValue());
    }

    // The row's own parameter lives as long as the radio interaction that holds it.
    std::shared_ptr<Controller::BoolParam> rowSelected = MakeRowSelection(id, selection);
    // The raw pointer is taken before the shared one is moved into the interaction. It stays valid
    // because the interaction then owns the same object.
    Controller::BoolParam* rowParam = rowSelected.get();
    Glass::SetProperty<BP::Interaction>(
        b, Glass::ButtonInteraction::Watched(Glass::ButtonInteraction::Radio{rowParam, std::move(rowSelected), nullptr, nullptr}));
    // A focused row is selected from the keyboard as a list row is: by Space or Return.
    using Keys = Glass::Primitive::Button;
    b.GetPrimitive()->SetActivationKeys({Keys::kSpaceKey, Keys::kReturnKey, Keys::kEnterKey});

    const auto& itemBackground = style.itemBackground;
    const auto& itemSelectedBackground = style.itemSelectedBackground;
    Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(b, itemBackground);
    Glass::SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(b, itemBackground);
    Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(b, style.itemHoverBackground);
    Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Active>>(b, itemSelectedBackground);
    Glass::SetProperty<BP::BackgroundColor<M::Pressed, S::Active>>(b, itemSelectedBackground);
    Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Active>>(b, itemSelectedBackground);
    Glass::SetProperty<BP::BackgroundColor<M::HoverPressed, S::Active>>(b, itemSelectedBackground);
    // The one inactive combination with the selected background: pressing an unselected row under
    // the pointer shows the selected look before the selection changes.
    Glass::SetProperty<BP::BackgroundColor<M::HoverPressed, S::Inactive>>(b, itemSelectedBackground);
    // A row without a favourite draws its border on the name button. With a favourite the border
    // goes on the whole row below, so that it encloses both buttons.
    if (style.itemBorderColor && !item.favorite)
        BP::SetFamily<BP::BorderColor>(b, *style.itemBorderColor);
    AddChild(button);

    if (item.favorite) {
        auto favourite = MakeFavouriteButton(*item.favorite);
        Glass::SetProperty<Glass::PaneProperties::BorderColor>(*this, style.itemBorderColor);
        AddChild(favourite);
    }
}

// Builds a style for this single row and fills it at once, so calling Assign on the result throws.
std::shared_ptr<Glass::View> createMatchTargetItem(
    UI::Canvas& canvas, const TargetListItemDefinition& item, const Identifier& identifier,
    const std::shared_ptr<Selection>& selection, const std::shared_ptr<Controller::ValueReporter<bool>>& isLoading,
    Controller::ValueReporter<bool>* canReset, const std::function<void()>& onReset,
    const std::function<void(std::string)>& onRename, const Glass::Color& buttonActiveColor,
    const std::optional<Glass::ColorOrGradient>& itemHoverBackground, const std::optional<Glass::Color>& itemBorderColor,
    const std::string& itemFontPath, float itemFontSize, float itemHeight,
    const std::optional<Glass::ColorOrGradient>& itemBackground,
    const std::optional<Glass::ColorOrGradient>& itemSelectedBackground)
{
    // The values are matched to RowStyle by position, so their order must follow its fields. The
    // font size goes in twice: inside the typeface for the button text, and alone for the
    // renamable label.
    auto style = std::make_shared<RowStyle>(RowStyle{&canvas, selection, isLoading, canReset, onReset, onRename,
                                                     buttonActiveColor, itemHoverBackground, itemBorderColor,
                                                     Glass::Typeface(Glass::FontResource{itemFontPath}, itemFontSize),
                                                     itemFontSize, itemHeight, itemBackground, itemSelectedBackground});
    auto row = Glass::View::Make<TargetListRow>(kPlaceholder, std::move(style), item, identifier);
    row->Realize();
    return row;
}

} // namespace RodedoUI::TargetList
