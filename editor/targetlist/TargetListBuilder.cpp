/*
 * Assembles the target list panel: a header with add and delete buttons over a body with optional
 * extra views and a scrolling list. A change of the items runs through one handler:
 * RowKeeper::Offer takes the present rows, SetThings asks for new ones, which RowKeeper::Row
 * reuses where it can, and Settle sorts out the rest. Rows start empty, and RowScrollView fills
 * them when they are shown, selected or next to the focused one. Handlers are tied to the tracker
 * of a view and refer to views by weak or plain pointers, so a view does not keep itself alive
 * through its own handler.
 */
#include "editor/targetlist/TargetListBuilder.h"
#include "editor/targetlist/detail/ViewParts.h"

#include "controller/AppliedFunctionValueReporter.h"
#include "controller/SettableValueReporter.h"
#include "editor/targetlist/HeaderAndBodyPane.h"
#include "editor/targetlist/JoinValueReporter.h"
#include "editor/targetlist/ListOfThingsPane.h"
#include "editor/targetlist/ProgressArc.h"
#include "editor/targetlist/TargetListItem.h"
#include "glass/controls/Button.h"
#include "glass/controls/ButtonProperties.h"
#include "glass/controls/ImageButton.h"
#include "glass/controls/ScrollView.h"
#include "glass/core/Flex.h"
#include "glass/core/Listeners.h"
#include "glass/core/ViewProperties.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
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
using BoolReporter = Controller::ValueReporter<bool>;

// The index of the first identifier equal to `selected`.
std::optional<std::size_t> Find(const IdentifierList& items, const Identifier& selected)
{
    // A null list is treated like one that does not contain the item.
    if (!items)
        return std::nullopt;
    const auto it = std::find(items->begin(), items->end(), selected);
    return it == items->end() ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(it - items->begin()));
}

// A button of the header: the images of a base name, or the built-in image over the palette.
std::shared_ptr<Glass::Button> HeaderButton(const std::optional<std::string>& baseName, bool hasActive, bool hasHover,
                                            const char* builtIn, const Glass::Color& activeColour)
{
    // Without a base name the two flags have no effect; the built-in image and the active colour
    // decide the look.
    if (!baseName)
        return Glass::CreateImageButton(activeColour, builtIn);
    auto button = Glass::View::Make<Glass::Button>(kPlaceholder);
    Glass::ImageButtonStateImages(*button, *baseName, !hasHover, !hasActive);
    // Comes after the state images, so the hover-pressed state ends up with this one. A base name
    // of "a/add" gives "a/add-active.png".
    Glass::SetProperty<BP::Image<M::HoverPressed, S::Inactive>>(
        *button, Detail::LoadImage(fmt::format("{}-active.png", *baseName)));
    return button;
}

void Push(Glass::Button& button, std::function<void()> action)
{
    Glass::SetProperty<BP::Interaction>(button,
                                        Glass::ButtonInteraction(Glass::ButtonInteraction::PushButton{std::move(action)}));
}

void FillParent(Glass::View& view)
{
    Glass::Flex& flex = view.GetFlex();
    flex.SetFlexPosition(Glass::FlexPosition::Absolute);
    for (const auto edge : {Glass::FlexEdge::Left, Glass::FlexEdge::Top, Glass::FlexEdge::Right, Glass::FlexEdge::Bottom})
        flex.SetPosition(edge, 0.0f);
}

// Scrolls so that the row at `index` is in view, moving as little as it can.
void ScrollIntoView(Glass::ScrollView& scroll, std::size_t index, float itemHeight)
{
    // The scroll view first, then its content, so that the position and extent read below belong
    // to the current layout and not to the one before a list change.
    scroll.LayoutIfNeeded();
    if (const auto content = scroll.GetContentView())
        content->LayoutIfNeeded();
    const float top = static_cast<float>(index) * itemHeight;
    const float bottom = top + itemHeight;
    const float offset = scroll.GetScrollPosition();
    const float extent = scroll.GetBounds().size.height;
    // With rows of 30, an extent of 100 and an offset of 60, row 1 (30 to 60) scrolls to 30, row 6
    // (180 to 210) scrolls to 110, and row 3 (90 to 120) moves nothing. A row taller than the
    // extent is aligned by its top.
    if (itemHeight > extent || offset > top)
        scroll.SetScrollPosition(top);
    else if (bottom > offset + extent)
        scroll.SetScrollPosition(bottom - extent);
}

// The rows of the current list, and while a new list is being made, those of the last one by
// name: a row whose entry is unchanged is kept rather than made again. The empty rows a list left
// out wait as spares for the entries of a later one (a search typed and taken back again), so that
// rows and spares together are never more than the longest list had.
struct RowKeeper {
    std::shared_ptr<const RowStyle> style;
    std::function<TargetListItemDefinition(const Identifier&)> getter;
    // The rows before the new list; looked up by name only once the list makes a row.
    std::vector<std::shared_ptr<Glass::View>> offered;
    // A multimap, because several entries may share a name; Row then asks each candidate whether
    // it shows the wanted entry.
    std::unordered_multimap<std::string, std::shared_ptr<TargetListRow>> last;
    // Goes false in Offer and true at the first Row call. If it is still false when Settle starts,
    // the list has asked for no row.
    bool indexed = false;
    std::vector<std::shared_ptr<TargetListRow>> spares;
    std::size_t longest = 0;

    // Tries three sources in turn: a row of the last list that already shows this entry, a spare
    // that is assigned the new entry, and a newly made row.
    std::shared_ptr<Glass::View> Row(const Identifier& identifier)
    {
        Index();
        TargetListItemDefinition item = getter(identifier);
        const auto [from, to] = last.equal_range(item.name);
        for (auto it = from; it != to; ++it)
            if (it->second->Shows(identifier, item)) {
                // Taken out of the index for good, so that a second, equal entry of the same list
                // cannot be given the same view.
                std::shared_ptr<TargetListRow> kept = std::move(it->second);
                last.erase(it);
                // The getter has just made a new definition, and its delete reporter is handed to
                // the kept row instead of ending with `item`.
                kept->KeepDeleteReporter(std::move(item.canDelete));
                return kept;
            }
        if (!spares.empty()) {
            std::shared_ptr<TargetListRow> spare = std::move(spares.back());
            spares.pop_back();
            spare->Assign(std::move(item), identifier);
            return spare;
        }
        return Glass::View::Make<TargetListRow>(kPlaceholder, style, std::move(item), identifier);
    }
    // Before a new list: the rows that are there now become the ones to keep from.
    void Offer(const Glass::View& list)
    {
        // These shared pointers keep the old rows alive while SetThings removes them from the
        // list.
        offered = list.GetChildren();
        last.clear();
        indexed = false;
    }
    // After it, true when the rows changed. The filled rows not taken go with the last list; a
    // list equal to the last one left every row where it was.
    bool Settle(std::size_t count)
    {
        // No row was asked for and the first old row still has its parent, so SetThings stopped at
        // its equality check; with no old rows there was nothing to replace either. A list that
        // has become empty asks for no row as well, but its old rows have lost their parent, so it
        // goes on below.
        if (!indexed && (offered.empty() || !offered.front()->GetParent().expired())) {
            offered.clear();
            return false;
        }
        // Needed for the list that has become empty: no Row call has indexed the old rows yet.
        Index();
        longest = std::max(longest, count);
        for (auto& entry : last)
            if (!entry.second->IsRealized())
                spares.push_back(std::move(entry.second));
        last.clear();
        // With 10 entries in the longest list and 7 now, at most 3 spares stay. The max above
        // makes `longest` at least `count`, so the unsigned difference cannot wrap.
        if (spares.size() > longest - count)
            spares.resize(longest - count);
        return true;
    }

private:
    // Moves the offered rows into the by-name index, once per Offer. The flag is set even when
    // nothing was offered, since Settle reads it as the sign that a row was asked for.
    void Index()
    {
        if (indexed)
            return;
        indexed = true;
        for (std::shared_ptr<Glass::View>& child : offered)
            if (auto row = std::dynamic_pointer_cast<TargetListRow>(std::move(child)))
                last.emplace(row->Name(), std::move(row));
        offered.clear();
    }
};

// The list's scroll view fills the rows it shows, the selected one and the neighbours of a
// focused one (so that the keyboard steps from row to row), and leaves every other row empty. The
// rows are one pitch each, so the shown ones follow from the scroll position alone.
class RowScrollView final : public Glass::ScrollView, public Glass::FocusListener {
public:
    RowScrollView(MVTag tag, const Rect& frame, float pitch, std::shared_ptr<Controller::Param<Identifier>> selection)
        : Glass::ScrollView(tag, frame), m_pitch(pitch), m_selection(std::move(selection))
    {
    }

    // Fills the rows in view and, with `selected`, the selected one; with `layOutNow` they are laid
    // out at once instead of in the next pass.
    void RealizeShownRows(bool selected, bool layOutNow)
    {
        const std::shared_ptr<Glass::View> content = GetContentView();
        if (!content)
            return;
        const std::vector<std::shared_ptr<Glass::View>> rows = content->GetChildren();
        if (rows.empty())
            return;
        // Collects just the rows filled by this call, so a pass that finds them filled already
        // lays out nothing.
        std::vector<TargetListRow*> filled;
        const auto fill = [&filled](const std::shared_ptr<Glass::View>& view) {
            auto* row = dynamic_cast<TargetListRow*>(view.get());
            if (row && !row->IsRealized()) {
                row->Realize();
                filled.push_back(row);
            }
        };
        // Before the first layout the extent may still be 0, and then no row counts as shown. The
        // pitch is checked because it is the divisor below.
        const float extent = GetBounds().size.height;
        if (m_pitch > 0.0f && extent > 0.0f) {
            // A position below 0 is raised to 0, because converting a negative float of -1 or less
            // to an unsigned type is undefined.
            const float offset = std::max(GetScrollPosition(), 0.0f);
            const auto first = static_cast<std::size_t>(std::floor(offset / m_pitch));
            // With a pitch of 30, an offset of 45 and an extent of 100, `first` is 1 (1.5 rounded
            // down) and `end` is 5 (4.83 rounded up). Rows 1 to 4 are filled, including those cut
            // off at either edge. The loop also stops at the last row when the list is shorter
            // than the view.
            const auto end = static_cast<std::size_t>(std::ceil((offset + extent) / m_pitch));
            for (std::size_t i = first; i < std::min(end, rows.size()); ++i)
                fill(rows[i]);
        }
        // The selected row is filled even when it is scrolled out of sight.
        if (selected)
            if (const auto index = Find(rows, m_selection->GetValue()))
                fill(rows[*index]);
        if (layOutNow)
            for (TargetListRow* row : filled)
                LayOut(*row);
    }

    void RowsChanged()
    {
        // The number of rows may have changed, so a layout is requested. The rows at the present
        // position are filled right away, and layoutChildren fills again once the new bounds and
        // position are known.
        SetNeedsLayout();
        RealizeShownRows(true, false);
    }

    void ScrollWheel(Glass::Event& event) override
    {
        // The base class moves the content first, since the rows to fill follow from the new
        // position. Scrolling does not change the selection, so that row is not looked for.
        Glass::ScrollView::ScrollWheel(event);
        RealizeShownRows(false, false);
    }

    // A drag of the handle moves the content without a layout pass; what it shows is filled here,
    // before the rows are drawn.
    void Draw(const Rect& rect, Glass::DrawContext& context) override
    {
        // A row filled at this point has not been laid out yet and is about to be drawn, hence the
        // immediate layout.
        RealizeShownRows(false, true);
        Glass::ScrollView::Draw(rect, context);
    }

    void DescendantGainedFocus(Glass::View* view) override
    {
        const std::shared_ptr<Glass::View> content = GetContentView();
        if (!content || !view)
            return;
        // Climbs from the focused view to the ancestor that is a direct child of the content. For
        // a view outside the content the climb ends at the root, which the search below does not
        // find among the rows.
        const Glass::View* row = view;
        for (std::shared_ptr<Glass::View> parent = row->GetParent().lock(); parent && parent != content;
             parent = parent->GetParent().lock())
            row = parent.get();
        const std::vector<std::shared_ptr<Glass::View>> rows = content->GetChildren();
        const auto at = std::find_if(rows.begin(), rows.end(), [row](const auto& r) { return r.get() == row; });
        if (at == rows.end())
            return;
        const auto index = static_cast<std::size_t>(at - rows.begin());
        // For row 0, `index - 1` wraps round to the largest size_t and fails the bounds check,
        // just as `index + 1` does for the last row.
        for (const std::size_t i : {index - 1, index + 1})
            if (i < rows.size())
                if (auto* neighbour = dynamic_cast<TargetListRow*>(rows[i].get()))
                    neighbour->Realize();
    }

protected:
    void layoutChildren() override
    {
        // The base class goes first, so the extent used to choose the rows is the one of this
        // layout. This is also where the first rows are filled after the view gets its size.
        Glass::ScrollView::layoutChildren();
        RealizeShownRows(true, false);
    }

private:
    // Asks the rows themselves instead of the item list, so the result is a position among the
    // children. Inside this class it hides the Find over identifiers.
    static std::optional<std::size_t> Find(const std::vector<std::shared_ptr<Glass::View>>& rows,
                                           const Identifier& selected)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (const auto* row = dynamic_cast<const TargetListRow*>(rows[i].get()); row && row->Is(selected))
                return i;
        return std::nullopt;
    }
    // Works from the top down, since a view's layout sets the frames that its children then lay
    // out within.
    static void LayOut(Glass::View& view)
    {
        view.LayoutIfNeeded();
        for (const std::shared_ptr<Glass::View>& child : view.GetChildren())
            LayOut(*child);
    }

    float m_pitch;
    std::shared_ptr<Controller::Param<Identifier>> m_selection;
};

// What the returned pointer keeps alive. Members are destroyed in reverse order, so the panel's
// reference is dropped before the delete reporter and the items to which its views are hooked.
struct OwningPointer {
    std::shared_ptr<Controller::ValueReporter<IdentifierList>> items;
    std::shared_ptr<BoolReporter> deleteReporter;
    std::shared_ptr<HeaderAndBodyPane> panel;
    std::shared_ptr<Controller::ValueReporter<std::string>> title;
};

} // namespace

// The title, items and selection reporters are dereferenced without a check and must be set. The
// extra views, the header image, `onAdd`, `onDelete` and the two reporters for adding may be left
// out. The parts are built and hooked up first and joined into the tree as the function goes on.
std::shared_ptr<Glass::Pane> CreateTargetList(UI::Canvas& canvas, TargetListDefinition definition)
{
    const TargetListDefinition d = std::move(definition);

    auto panel = Glass::View::Make<HeaderAndBodyPane>(kPlaceholder);
    panel->SetHeaderBackground(d.headerBackground);
    panel->SetBodyBorderColor(d.borderColor);
    panel->SetTitleFont(d.titleFontPath, d.titleFontSize);
    {
        // The handler is tied to the panel's own tracker, so a shared pointer in it would make the
        // panel hold itself.
        const std::weak_ptr<HeaderAndBodyPane> weak = panel;
        auto setTitle = [weak](const std::string& title) {
            if (const auto p = weak.lock())
                p->SetTitle(title);
        };
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*panel), setTitle, d.title.get());
        // Sets the present title; the hook-up serves later changes. The other bindings below
        // follow the same two steps, except the one that scrolls to the selection.
        setTitle(d.title->GetValue());
    }

    // Whether the selected row may be deleted: re-read whenever the selection or the list changes.
    auto getter = d.itemDefinitionGetter;
    auto selectedCanDelete = std::make_shared<Controller::ValueReporter_detail::AppliedFunctionValueReporter<
        std::function<std::shared_ptr<BoolReporter>(const Identifier&, const IdentifierList&)>, Identifier,
        IdentifierList>>(
        std::function<std::shared_ptr<BoolReporter>(const Identifier&, const IdentifierList&)>(
            [getter](const Identifier& selected, const IdentifierList& items) -> std::shared_ptr<BoolReporter> {
                // The selection may name an entry that the list no longer has, or there may be no
                // list. The getter is then not asked, and a constant false hides the delete
                // button.
                if (!Find(items, selected))
                    return std::make_shared<Controller::ValueReporter_detail::SettableValueReporter<bool>>(false);
                return getter(selected).canDelete;
            }),
        d.selection.get(), d.items.get());
    // An entry whose definition has no delete reporter counts as one that cannot be deleted.
    const std::shared_ptr<BoolReporter> deleteReporter = joinValueReporter<bool>(selectedCanDelete, false);

    auto keeper = std::make_shared<RowKeeper>();
    keeper->style = std::make_shared<const RowStyle>(
        RowStyle{&canvas, d.selection, d.isLoading, d.canReset, d.onReset, d.onRename, d.buttonActiveColor,
                 d.itemHoverBackground, d.itemBorderColor,
                 Glass::Typeface(Glass::FontResource{d.itemFontPath}, d.itemFontSize), d.itemFontSize, d.itemHeight,
                 d.itemBackground, d.itemSelectedBackground});
    keeper->getter = d.itemDefinitionGetter;
    auto list = Glass::View::Make<ListOfThingsPane>(kPlaceholder);
    // Set before the first list arrives below, so that list finds its maker. With nothing stored
    // yet, this call makes no view.
    list->SetViewMaker([keeper](const Identifier& identifier) { return keeper->Row(identifier); });
    auto scroll = Glass::View::Make<RowScrollView>(kPlaceholder, d.itemHeight, d.selection);
    Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*list, Glass::FlexDirection::Column);
    Glass::SetProperty<Glass::FlexContainerProperties::AlignItems>(*list, Glass::FlexAlignment::Stretch);
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(*list, 1.0f);
    {
        const std::weak_ptr<ListOfThingsPane> weak = list;
        const std::weak_ptr<RowScrollView> weakScroll = scroll;
        // The keeper belongs to the list's maker: held here, it would keep the list's reporter alive
        // through the selection it shares.
        const std::weak_ptr<RowKeeper> weakKeeper = keeper;
        auto setThings = [weak, weakScroll, weakKeeper](const IdentifierList& items) {
            const auto pane = weak.lock();
            const auto rows = weakKeeper.lock();
            if (!pane || !rows)
                return;
            // The order matters: SetThings removes the old children and calls Row for the new
            // entries, so the keeper must hold the old rows beforehand and can sort the leftovers
            // only afterwards.
            rows->Offer(*pane);
            if (items)
                pane->SetThings(*items);
            else
                pane->SetThings(nullptr, 0);
            if (rows->Settle(pane->GetThings().size()))
                if (const auto view = weakScroll.lock())
                    view->RowsChanged();
        };
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*list), setThings, d.items.get());
        // The scroll view has no content at this point, so RowsChanged just requests a layout; the
        // rows made here stay empty until later.
        setThings(d.items->GetValue());
    }

    const std::shared_ptr<Glass::LayoutContainer> accessories = panel->GetHeaderAccessoryContainer();
    // Runs from right to left: the add button goes in first and stands at the right end, with the
    // delete button to its left.
    Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*accessories, Glass::FlexDirection::RowReverse);
    Glass::SetProperty<Glass::FlexItemProperties::FlexShrink>(*accessories, 0.0f);

    if (d.onAdd) {
        // Button and arc share this box, so the arc, which fills its parent, surrounds the button
        // and not the whole header.
        auto box = Glass::View::Make<Glass::LayoutContainer>(kPlaceholder);
        Glass::SetProperty<Glass::FlexItemProperties::Width>(*box, Points(d.addButtonWidth.value_or(30.0f)));
        Glass::SetProperty<Glass::FlexItemProperties::Height>(*box, Points(d.addButtonHeight.value_or(30.0f)));
        box->GetFlex().SetMargin(Glass::FlexEdge::Right, d.addButtonRightMargin);
        auto add = HeaderButton(d.addButtonImage, d.addButtonHasActiveImage, d.addButtonHasHoverImage,
                                "UI/png/targetlist/add-target.png", d.buttonActiveColor);
        add->SetIdentifier("load_reference_button");
        Push(*add, d.onAdd);
        Glass::SetProperty<BP::CornerRadius>(*add, Glass::Private::Float4Dim(15.0f));
        Describe(*add, "Add your own audio, like samples or stems, to the custom target library.", "Add Target");
        auto arc = Glass::View::Make<Rodedo::ProgressArc>(kPlaceholder);
        arc->SetStrokeWidth(3.3f);
        arc->SetVisible(false);
        FillParent(*arc);
        box->AddChild(add);
        box->AddChild(arc);
        // Placement 1 counts only when there is a middle view; otherwise the button falls back to
        // the header.
        if (d.addButtonPlacement == 1 && d.middleView)
            d.middleView->AddChild(box);
        else
            accessories->AddChild(box);
        // Both reporters are needed. If one is missing, the arc stays hidden as set above.
        if (d.isAdding && d.addProgress) {
            Glass::View* button = add.get();
            Rodedo::ProgressArc* progress = arc.get();
            // Both views belong to the box, so its bindings never outlive them.
            auto adding = [button, progress](bool on) {
                progress->SetVisible(on);
                // The button is disabled for as long as the arc is shown.
                button->GetBackingView()->SetEnabled(!on);
            };
            Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*box), adding, d.isAdding.get());
            adding(d.isAdding->GetValue());
            auto advance = [progress](float value) { progress->SetProgress(value); };
            Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*box), advance,
                                                                            d.addProgress.get());
            advance(d.addProgress->GetValue());
        }
    }

    {
        auto remove = HeaderButton(d.deleteButtonImage, d.deleteButtonHasActiveImage, d.deleteButtonHasHoverImage,
                                   "UI/png/targetlist/delete-target.png", d.buttonActiveColor);
        Glass::Button& b = *remove;
        b.SetIdentifier("delete_reference_button");
        Glass::SetProperty<BP::CornerRadius>(b, Glass::Private::Float4Dim(15.0f));
        Glass::SetProperty<Glass::FlexItemProperties::Width>(b, Points(30.0f));
        Glass::SetProperty<Glass::FlexItemProperties::Height>(b, Points(30.0f));
        const auto colour = [](const Glass::Color& c) { return std::optional<Glass::ColorOrGradient>(c); };
        const Glass::Color base = Glass::Color::FromRGB(0x566068, 1.0f);
        // No background at rest. Hover and plain press share one grey, and a press under the
        // pointer takes the active colour.
        Glass::SetProperty<BP::BackgroundColor<M::Normal, S::Inactive>>(b, std::nullopt);
        Glass::SetProperty<BP::BackgroundColor<M::Hover, S::Inactive>>(b, colour(base));
        Glass::SetProperty<BP::BackgroundColor<M::HoverPressed, S::Inactive>>(b, colour(d.buttonActiveColor));
        Glass::SetProperty<BP::BackgroundColor<M::Pressed, S::Inactive>>(b, colour(base));
        Glass::FlexEdgeValues margin;
        margin[Glass::FlexEdge::Left] = Points(0.0f);
        margin[Glass::FlexEdge::Top] = Points(0.0f);
        margin[Glass::FlexEdge::Right] = Points(5.0f);
        margin[Glass::FlexEdge::Bottom] = Points(0.0f);
        Glass::SetProperty<Glass::FlexItemProperties::Margin>(b, margin);
        const std::weak_ptr<BoolReporter> weakDelete = deleteReporter;
        Push(b, [weakDelete, onDelete = d.onDelete] {
            const auto can = weakDelete.lock();
            // Checked again at the click, apart from the button's visibility: a reporter that has
            // gone, a false value or an empty `onDelete` makes the click do nothing.
            if (can && can->GetValue() && onDelete)
                onDelete();
        });
        Describe(b, "Permanently removes Target from Target Library", "Delete Target");
        Glass::View* view = remove.get();
        auto show = [view](bool on) { view->SetVisible(on); };
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(b), show, deleteReporter.get());
        show(deleteReporter->GetValue());
        accessories->AddChild(remove);
    }

    if (d.headerImage)
        panel->SetIcon(d.headerImage);

    const std::shared_ptr<Glass::Pane> body = panel->GetBody();
    // Goes in before the content and so stands above it in the column.
    if (d.middleView) {
        Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*body, Glass::FlexDirection::Column);
        body->AddChild(d.middleView);
    }
    auto content = Glass::View::Make<Glass::LayoutContainer>(kPlaceholder);
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(*content, 1.0f);
    body->AddChild(content);
    // Added before the list's column, so it comes first along the given direction: to the left in
    // a row, above in a column.
    if (d.leadingView) {
        content->AddChild(d.leadingView);
        Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*content, d.leadingViewDirection);
    }
    auto column = Glass::View::Make<Glass::LayoutContainer>(kPlaceholder);
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(*column, 1.0f);
    Glass::SetProperty<Glass::FlexContainerProperties::FlexDirection>(*column, Glass::FlexDirection::Column);
    if (d.listHeaderView)
        column->AddChild(d.listHeaderView);
    scroll->SetContentView(list);
    Glass::SetProperty<Glass::FlexItemProperties::FlexGrow>(*scroll, 1.0f);
    Glass::SetProperty<Glass::ScrollViewProperties::HandleWidth>(*scroll, 4.0f);
    Glass::SetProperty<Glass::ScrollViewProperties::HandleMargin>(*scroll, 3.0f);
    Glass::SetProperty<Glass::ScrollViewProperties::HandleColor>(*scroll, d.scrollHandleColor);
    column->AddChild(scroll);
    content->AddChild(column);

    {
        const std::weak_ptr<RowScrollView> weak = scroll;
        auto follow = [weak, items = d.items, itemHeight = d.itemHeight](const Identifier& selected) {
            const auto view = weak.lock();
            if (!view)
                return;
            // A selection that is not in the list leaves the scroll position alone.
            if (const auto index = Find(items->GetValue(), selected)) {
                ScrollIntoView(*view, *index, itemHeight);
                // A position set from code does not pass through ScrollWheel, so the rows it
                // brings into view are filled here.
                view->RealizeShownRows(true, false);
            }
        };
        // Not run for the present selection: the list opens where it stands, and a later change of
        // selection scrolls it.
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*scroll), follow, d.selection.get());
    }

    if (d.emptyListView) {
        // Laid over the whole body by absolute position, so it takes no room from the content,
        // shown or hidden.
        body->AddChild(d.emptyListView);
        FillParent(*d.emptyListView);
        Glass::View* overlay = d.emptyListView.get();
        // A null list counts as empty here, as it does in setThings.
        auto show = [overlay](const IdentifierList& items) { overlay->SetVisible(!items || items->empty()); };
        // Tracked by the overlay itself: the panel's tree owns it.
        Controller::ValueReporter_detail::hookUpValueReportersTrackable(TrackerOf(*overlay), show, d.items.get());
        show(d.items->GetValue());
    }

    auto owning = std::make_shared<OwningPointer>(OwningPointer{d.items, deleteReporter, panel, d.title});
    // Read before `owning` is moved away in the next statement. The result points to the pane but
    // shares ownership of the OwningPointer, so the reporters live as long as a copy of the
    // returned pointer does.
    Glass::Pane* pane = owning->panel.get();
    return std::shared_ptr<Glass::Pane>(std::move(owning), pane);
}

} // namespace RodedoUI::TargetList
