#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Font.h"
#include "canvas/core/Window.h"
#include "canvas/native/AccessibleWidget.h"
#include "canvas/widgets/ListBoxItem.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class DIBits;
class Image;
class ScrollBar;
class ScrollView;

// A vertically scrolling column of equal-height rows (ListBoxItem) in a scroll view that hides
// the rows outside its viewport. It owns the selection, one item or, once multiple selection is
// on, any set (Control toggles, Shift extends from the anchor); answers clicks, double clicks,
// the Control+Shift wheel and the arrow, page, Home and End keys; renames an item through the
// platform's in-place entry; and reports through its signals, emitted synchronously inside the
// handler after its own state changed. UI thread only; renaming blocks in the platform's modal
// loop.
class ListBox : public Window, public Native::AccessibleWidget {
public:
    using Colour = XqCore::Private::checked_value<unsigned int>;
    using Index = XqCore::Private::checked_value<unsigned int>;

    // The scroll-bar pointers are not used: the scroll view makes its own bars.
    ListBox(Frame* frame, Window* parent, const String& name, const Colour& textColour = {},
            const Colour& selectedTextColour = {}, const Colour& hoverBackgroundColour = {},
            const Colour& selectedBackgroundColour = {}, ScrollBar* verticalScrollBar = nullptr,
            ScrollBar* horizontalScrollBar = nullptr, const Colour& backgroundColour = {},
            const Colour& hoverTextColour = {}, XqCore::Private::checked_value<EllipsisMode> ellipsisMode = {});
    ~ListBox() override;

    void Draw(DrawContext& dc) override;
    String GetAccessibleValueText() override { return String(); }
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnMouseMove(Point, int) override { return false; }
    bool OnMouseWheelSteps(Point p, int delta, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    // A left click, button down then up, at the centre of the item.
    virtual void ClickItem(unsigned index);
    virtual Rect GetContentRect() const;

    std::shared_ptr<ListBoxItem> InsertItem(const String& text, std::shared_ptr<Image> icon, Index position);
    std::shared_ptr<ListBoxItem> AddItem(const String& text);
    std::shared_ptr<ListBoxItem> AddItem(const String& text, std::shared_ptr<DIBits> bitmap, Index position);
    void RemoveItem(unsigned index);
    void Clear();
    ListBoxItem* GetItem(unsigned index) const;
    // "" outside the list.
    String GetItemText(std::size_t index) override;
    std::vector<String> GetItemTexts() const;
    Index FindItem(const String& text) const;
    void SelectItemByText(const String& text, bool scrollIntoView);

    Index GetSelection() const { return m_selection; }
    unsigned GetAnchor() const { return m_anchor; }
    void SetSelection(unsigned index, bool scrollIntoView);
    void ClearSelection();
    void SetItemSelected(unsigned index, bool selected, bool scrollIntoView, bool notify);
    bool IsItemSelected(std::size_t index) override;
    void GetSelectedIndices(std::vector<unsigned>& indices) const;
    void GetSelectedItems(std::vector<std::shared_ptr<ListBoxItem>>& items) const;
    void ScrollToItem(Index index);
    Index HitTestItem(Point p) const;
    // Renames the item (the selection when unset) through the in-place entry.
    void EditItemText(Index index);
    void SetRenameReplacedCharacters(std::vector<char> characters) { m_renameReplaced = std::move(characters); }

    void SetItemText(unsigned index, const String& text);
    void SetItemIcon(unsigned index, std::shared_ptr<Image> icon);
    void SetItemIcon(unsigned index, std::shared_ptr<DIBits> bitmap);
    void SetItemToolTip(unsigned index, const String& toolTip);
    void SetItemFont(unsigned index, DefaultFont font);
    void SetItemSelectedFlag(unsigned index, bool selected);
    void SetItemHovered(unsigned index, bool hovered);
    void SetItemLeftMargin(unsigned index, int margin);
    void SetAllItemsLeftMargin(int margin);
    void SetItemColorValue(unsigned index, const Colour& colour);
    void SetItemNumber(unsigned index, const XqCore::Private::checked_value<int>& number);
    void SetItemShown(unsigned index, bool shown);

    void SetColors(const Colour& text, const Colour& selectedText, const Colour& hoverBackground,
                   const Colour& selectedBackground, const Colour& background, const Colour& hoverText);
    void SetBorderColor(const Colour& colour);
    void SetCellHeight(int height);
    int GetCellHeight() const { return m_cellHeight; }
    void SetCellMargin(int margin);
    void SetFont(DefaultFont font);
    void SetEllipsisMode(EllipsisMode mode) { m_ellipsisMode = mode; }
    void SetDimItemsAfterSelection(bool dim);
    bool IsDimItemsAfterSelection() const { return m_dimItemsAfterSelection; }
    void EnableMultipleSelection() { m_multipleSelection = true; }
    bool IsMultipleSelectionEnabled() const { return m_multipleSelection; }
    void EnableItemWheelSignal();
    bool IsItemWheelSignalEnabled() const { return m_itemWheelSignal; }
    void SetVerticalScrollBarPolicy(int policy);
    int GetVerticalScrollBarPolicy() const;
    bool IsVerticalScrollBarShown() const;
    ScrollView* GetScrollView() const { return m_scrollView; }

    // What the accessibility tree reads.
    Native::AccessibleWidgetKind GetAccessibleWidgetKind() const override
    {
        return Native::AccessibleWidgetKind::ListBox;
    }
    std::size_t GetItemCount() override { return m_items.size(); }
    Index GetSelectedIndex() override { return m_selection; }
    std::vector<unsigned> GetSelectedIndices() override;
    Window* GetItemWindow(std::size_t index) override;

    Signal<const XqCore::Private::checked_value<unsigned int>&> selectionChanged;
    Signal<unsigned int> itemActivated;
    Signal<unsigned int> iconClicked;
    Signal<unsigned int, const String&> itemTextEdited;
    Signal<unsigned int, float> itemWheel;
    Signal<int> keyboardStep;

private:
    bool InRange(unsigned index) const { return index < m_items.size(); }
    // Changes the item at the index and redraws; nothing outside the list.
    template <class F> void ChangeItem(unsigned index, F change)
    {
        if (!InRange(index))
            return;
        change(*m_items[index]);
        Invalidate();
    }
    // Sets the flags of the items from the anchor to `index` and clears all others.
    void SelectRange(unsigned index);
    void ApplyDimming();
    // Scrolls to the selection, announces it and redraws.
    void FinishUserSelection();
    void ForEachItem(const std::function<void(ListBoxItem&)>& apply);
    int SafeCellHeight() const { return m_cellHeight > 0 ? m_cellHeight : 1; }

    Index m_selection;
    unsigned m_anchor = 0;
    DefaultFont m_font = DEFAULTFONT_NORMAL;
    bool m_iconOnLeft = false;
    bool m_highlightIcon = true;
    ListBoxItem::Colours m_colours;
    Colour m_borderColour{0xFF000000u};
    Colour m_dividerColour;
    std::vector<std::shared_ptr<ListBoxItem>> m_items;
    ScrollView* m_scrollView = nullptr;
    int m_cellHeight = 18;
    int m_cellMargin = 0;
    unsigned m_disabledItemAlpha = 125;
    std::vector<char> m_renameReplaced;
    bool m_dimItemsAfterSelection = false;
    bool m_itemWheelSignal = false;
    bool m_multipleSelection = false;
    // Mirrors the scroll view's vertical policy (0 as needed, 1 never, 2 always).
    int m_verticalPolicy = 0;
    XqCore::Private::checked_value<EllipsisMode> m_ellipsisMode;
};

} // namespace UI
