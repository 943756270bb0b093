#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace UI {

class DIBits;

// 0 draws only the item texts; 1 a framed box with highlight bar, separators and sub-menu arrows.
// Other values size like 0 and draw nothing.
enum MenuStyle : int { Plain = 0, Framed = 1 };

// The framework's drawn pop-up menu: a vertical list of text items with a highlight that follows
// the pointer, cascading sub-menus to the right of their items and one signal per item, emitted
// when the item is chosen with a mouse button. A menu is opened with Popup or PopupAt, is sealed
// from then on (items can only be added again after ClearItems) and is dismissed by any click.
// UI thread only.
class Menu : public Window, public Vuzizi::CanFocus {
public:
    struct Item {
        // A child of the menu; the menu deletes it with the item.
        Window* text = nullptr;
        Rect rect{0, -1, 0, -1};
        Menu* submenu = nullptr;
        std::shared_ptr<Signal<>> chosen;
        bool disabled = false;
    };

    Menu(Frame* frame, Window* parent, const String& name, MenuStyle style);
    ~Menu() override;

    void ClearItems();
    // The item's signal, or a signal that never fires when the menu is sealed.
    Signal<>& AddTextItem(const String& text);
    // `text` must be a child of this menu; a sub-menu stops being top level.
    Signal<>& AddItem(Window* text, Menu* submenu);
    void AddDisabledItem(const String& text);

    void Popup();
    // At the anchor's frame position plus `position`, or at the pointer without one, kept inside
    // the frame.
    void PopupAt(Window* anchor, std::optional<Point> position);
    void Dismiss();
    void SetHighlight(std::optional<unsigned> index);
    std::optional<unsigned> GetHighlight() const { return m_highlight; }
    Menu* GetOpenSubmenu() const;

    virtual std::optional<unsigned> HitTest(const Point& local);
    virtual void LayoutItems();
    void UpdateLayout();

    // Applied to the sub-menus first, then to this menu.
    void SetTextAlignment(int alignment);
    void SetHorizontalMargin(int margin);
    void SetMinimumWidth(int width);
    void SetOpeningOffset(std::optional<Point> offset) { m_openingOffset = offset; }
    std::optional<Point> GetOpeningOffset() const { return m_openingOffset; }
    void SetDoubleSeparator(std::optional<unsigned> index) { m_doubleSeparator = index; }
    // For derived menus that draw sub-menu arrows.
    void SetArrowBitmaps(std::shared_ptr<DIBits> highlighted, std::shared_ptr<DIBits> normal);

    int GetCascadeWidth() const;
    int GetCascadeHeight() const;

    const std::vector<Item>& GetItems() const { return m_items; }
    bool IsTopLevel() const { return m_topLevel; }
    bool IsSealed() const { return m_sealed; }
    MenuStyle GetStyle() const { return m_style; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetPitch() const { return m_itemHeight + 2 * m_verticalMargin; }
    Signal<>& ClosedSignal() { return m_closed; }

    void Draw(DrawContext& dc) override;
    void OnResized() override { LayoutItems(); }
    void OnPaletteChanged() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnRightMouseUp(Point p, int modifiers) override;

protected:
    // For derived menus with rows and colours of their own; set once, at construction (a palette
    // change later brings the palette's colours back).
    void SetItemHeight(int height);
    void SetVerticalMargin(int margin);
    void SetMenuColors(std::uint32_t frame, std::uint32_t unselected, std::uint32_t selected);
    // A derived layout places the rows and sub-menus itself.
    std::vector<Item>& GetMutableItems() { return m_items; }

    // What a derived menu's own drawing reads: the palette's menu colours and the two disabled
    // colours of the properties.
    struct Colors {
        std::uint32_t frame, selected, unselected, selectedText, unselectedText, disabledItem, disabledText;
    };
    Colors GetColors() const
    {
        return {m_frameColor,          m_selectedColor,     m_unselectedColor,  m_selectedTextColor,
                m_unselectedTextColor, m_disabledItemColor, m_disabledTextColor};
    }

private:
    bool Inside(const Point& p) const;
    // False when a handler destroyed the menu.
    bool EmitAndSurvive(unsigned index);
    Point ToSubmenu(const Point& p, const Menu* submenu) const;
    void OnColorProperty(const char* name, std::uint32_t& member);
    void ForEachSubmenu(const std::function<void(Menu&)>& apply);
    Window* MakeTextWindow(const String& text);
    void DrawFramed(DrawContext& dc);

    Signal<> m_closed;
    std::vector<Item> m_items;
    int m_itemHeight;
    int m_verticalMargin;
    int m_horizontalMargin = 8;
    int m_itemInset = 2;
    std::optional<unsigned> m_highlight;
    std::optional<Point> m_openingOffset;
    std::optional<int> m_minimumWidth;
    int m_textAlignment = 1;
    bool m_topLevel = true;
    bool m_sealed = false;
    Signal<> m_spare;
    std::uint32_t m_frameColor = 0;
    std::uint32_t m_selectedColor = 0;
    std::uint32_t m_unselectedColor = 0;
    std::uint32_t m_disabledItemColor = 0;
    std::uint32_t m_selectedTextColor = 0;
    std::uint32_t m_unselectedTextColor = 0;
    std::uint32_t m_disabledTextColor = 0;
    std::uint32_t m_separatorColor = 0;
    std::shared_ptr<DIBits> m_highlightedArrow;
    std::shared_ptr<DIBits> m_normalArrow;
    std::optional<unsigned> m_doubleSeparator;
    MenuStyle m_style;
};

} // namespace UI
