#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Menu.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"
#include "glass/core/HostingView.h"
#include "glass/core/Listeners.h"
#include "glass/core/UIControl.h"
#include "glass/core/View.h"
#include "glass/style/Color.h"

#include <memory>
#include <optional>
#include <variant>

// The two-level filter-shape pop-up of the EQ widgets: a framed canvas menu of 30-pixel rows whose
// sub-menus open flush beside their rows, and the invisible Glass button over the pop-up button's
// face that opens it below itself (above when it does not fit). UI thread only.
namespace Rodedo::Private {

// Absent colours take the menu's own: frame and selected row 86, 96, 104, unselected rows 19, 22,
// 26, all opaque.
struct MultiLevelMenuColorOptions {
    std::optional<Glass::Color> frameColor;
    std::optional<Glass::Color> unselectedColor;
    std::optional<Glass::Color> selectedColor;
};

class MultiLevelMenu : public UI::Menu {
public:
    // A framed menu of `frame` without a parent window, at least `width` wide, 1 + 30n high for n
    // rows, with invisible separators; it is not deleted with a parent (its Glass host owns it) and
    // highlights rows on hover.
    MultiLevelMenu(UI::Frame* frame, const XqCore::Private::String& name, int width,
                   const MultiLevelMenuColorOptions& colours);
    ~MultiLevelMenu() override;

    // Rows at 30i from the menu's top; a sub-menu beside its row in the parent window's
    // coordinates: right of the rows, or left of the menu at the parent's right edge; moved up by
    // whole rows when it would pass the parent's bottom, or kept inside it when the row itself
    // reaches the bottom.
    void LayoutItems() override;
};

class MenuButton : public Glass::View, public Glass::MouseListener, public Glass::CanFocus {
public:
    using MenuView = Vuzizi::View<MultiLevelMenu>;

    MenuButton(MVTag tag, const Rect& frame);
    // Ends both connections to the menu, which may outlive the button.
    ~MenuButton() override;

    // Drops the connections to the previous menu; the open flag follows the new one's closing and
    // its leaving its frame.
    void SetMenu(std::weak_ptr<MenuView> menu);
    // The pop-up button the button lies over, for focus traversal.
    void SetFaceView(std::weak_ptr<Glass::View> face) { m_face = std::move(face); }
    Controller::BoolParamMemory& GetOpenFlag() { return m_open; }

    // The primary button opens the menu below the button (above when it does not fit) and its
    // release gives the menu the mouse; other buttons do nothing.
    void MouseDown(Glass::Event& event) override;
    void MouseUp(Glass::Event& event) override;
    // Direction 0 continues from the button's own window; direction 1 goes where the face sends
    // it.
    std::variant<CanFocus*, int> FocusTargetForDirection(int direction) override;

private:
    std::weak_ptr<Glass::View> m_face;
    std::weak_ptr<MenuView> m_menu;
    Connection m_closedConnection;
    Connection m_detachConnection;
    Controller::BoolParamMemory m_open{false};
};

} // namespace Rodedo::Private
