/*
 * Provides the menu window with its rows and sub-menus, and the button that opens it. The
 * constructor fixes sizes and colours, and LayoutItems places the rows and keeps each sub-menu
 * beside its row within the available bounds. The button shows the window on a press and hands it
 * the mouse on release. Its open flag goes true on the press and false again through the window's
 * own signals, so closing by any route that raises them is noticed.
 */
#include "editor/rodedo/MultiLevelMenu.h"

#include "canvas/core/Frame.h"
#include "glass/core/Event.h"

#include <cmath>

namespace Rodedo::Private {

namespace {

constexpr int kRowHeight = 30;
constexpr int kMargin = 0;

std::uint32_t ToArgb(const std::optional<Glass::Color>& colour, std::uint32_t fallback)
{
    return colour ? colour->ToARGB() : fallback;
}

// Rounds 22.5 to 23 and -22.5 to -23, where a plain cast would drop the fraction.
int RoundHalfAway(float value)
{
    return static_cast<int>(std::round(value));
}

} // namespace

MultiLevelMenu::MultiLevelMenu(UI::Frame* frame, const XqCore::Private::String& name, int width,
                               const MultiLevelMenuColorOptions& colours)
    : UI::Menu(frame, nullptr, name, UI::Framed)
{
    SetMinimumWidth(width);
    SetItemHeight(kRowHeight);
    SetVerticalMargin(kMargin);
    SetHorizontalMargin(0);
    SetMenuColors(ToArgb(colours.frameColor, 0xFF566068u), ToArgb(colours.unselectedColor, 0xFF13161Au),
                  ToArgb(colours.selectedColor, 0xFF566068u));
    SetValue<unsigned int>(String("Menu Separator Color"), 0u);
    UpdateLayout();
    // The menu's lifetime is not tied to the window holding it, so deleting that window must not
    // delete the menu.
    SetDeleteWithParent(false);
    SetTrackMouseMoves(true);
}

MultiLevelMenu::~MultiLevelMenu() = default;

void MultiLevelMenu::LayoutItems()
{
    const UI::Rect r = GetRect();
    const int h = GetItemHeight();
    const int m = kMargin;
    const int w = Width() - 2 * m;
    UI::Window* parent = GetParent();
    UI::Frame* frame = GetFrame();
    // Sub-menus are fitted in the parent's coordinates, or in the frame's when there is no parent.
    const UI::Size bounds = parent ? UI::Size{parent->Width(), parent->Height()}
                                   : frame ? frame->GetSize() : UI::Size{0, 0};
    const UI::Point origin = parent ? parent->GetFramePosition() : UI::Point{};
    std::vector<Item>& items = GetMutableItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        Item& item = items[i];
        const int t = m + static_cast<int>(i) * (h + 2 * m);
        // Edges are inclusive and ordered left, right, top, bottom: with 30-high rows and no
        // margin, row 2 runs from 60 to 89.
        item.rect = {m, m + w - 1, t, t + h - 1};
        if (item.text)
            item.text->SetGeometry(0, t, item.text->Width(), item.text->Height());
        if (!item.submenu)
            continue;
        const int sw = item.submenu->Width();
        const int sh = item.submenu->Height();
        int x = r.left + m + w;
        // Flips to the left side when the right has no room: left 300, row width 120 and sub-menu
        // width 150 in bounds of 500 would end at 570, so x becomes 150.
        if (x + sw > bounds.width)
            x = r.left - sw;
        int y = r.top + t;
        if (y + sh > bounds.height) {
            // Moves up by whole rows to stay aligned with the parent's rows. At y 200, height 120
            // and bounds 300 the overflow is 20, which rounds up to one row of 30, giving y 170.
            // The division is done in double because integer division would give 0.
            if (y + h - bounds.height < 0)
                y -= h * static_cast<int>(std::ceil(static_cast<double>(y + sh - bounds.height) / h));
            else
                // The row itself reaches the bottom: the sub-menu ends there, inside the parent.
                y = std::max(0, bounds.height - sh);
        }
        // The origin turns parent coordinates into frame coordinates.
        item.submenu->SetGeometryInFrame(origin.x + x, origin.y + y, sw, sh);
    }
}

MenuButton::MenuButton(MVTag tag, const Rect& frame) : Glass::View(tag, frame) {}

MenuButton::~MenuButton()
{
    // Both slots capture this button, and the menu can outlive it, so they must be cut before it
    // goes.
    m_closedConnection.Disconnect();
    m_detachConnection.Disconnect();
}

void MenuButton::SetMenu(std::weak_ptr<MenuView> menu)
{
    // The old menu is let go first, so that its later closing cannot clear the flag for the new
    // one. A null menu leaves the button without connections, and presses do nothing.
    m_closedConnection.Disconnect();
    m_detachConnection.Disconnect();
    m_menu = std::move(menu);
    const std::shared_ptr<MenuView> view = m_menu.lock();
    if (!view)
        return;
    MultiLevelMenu& window = view->GetHostedWindow();
    const std::weak_ptr<void> tracker(view);
    m_closedConnection = window.ClosedSignal().Connect(tracker, [this] { m_open.SetValue(false); });
    m_detachConnection = window.FrameChangedSignal().Connect(tracker, [this] {
        const std::shared_ptr<MenuView> alive = m_menu.lock();
        // Moving to another frame leaves the flag alone; only a window without a frame counts as
        // closed.
        if (alive && !alive->GetHostedWindow().GetFrame())
            m_open.SetValue(false);
    });
}

void MenuButton::MouseDown(Glass::Event& event)
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    if (!mouse || mouse->button != 0)
        return;
    const std::shared_ptr<MenuView> view = m_menu.lock();
    if (!view)
        return;
    // Set before the popup, so a close signalled during it still leaves the flag false.
    m_open.SetValue(true);
    MultiLevelMenu& menu = view->GetHostedWindow();
    // The position is from this button's own window: below it, or above it where the menu's
    // holder has no room below.
    UI::Window* backing = GetBackingView();
    menu.PopupAt(backing, UI::Point{0, RoundHalfAway(GetFrame().size.height)});
    // The holder and the menu's rectangle are read after the first popup has placed it. A menu 90
    // high then moves to y -90, its bottom meeting the button's top.
    UI::Window* holder = menu.GetParent();
    if (holder && menu.GetRect().bottom > holder->Height())
        menu.PopupAt(backing, UI::Point{0, -menu.Height()});
}

void MenuButton::MouseUp(Glass::Event& event)
{
    const auto* mouse = dynamic_cast<const Glass::MouseEvent*>(&event);
    if (!mouse || mouse->button != 0)
        return;
    if (const std::shared_ptr<MenuView> view = m_menu.lock())
        if (UI::Frame* frame = view->GetHostedWindow().GetFrame())
            frame->SetMouseCapture(&view->GetHostedWindow());
}

std::variant<Glass::CanFocus*, int> MenuButton::FocusTargetForDirection(int direction)
{
    if (direction == 0)
        return 0;
    // The face answers for direction 1 if it is alive and can take focus; otherwise the result is
    // a null target.
    if (direction == 1)
        if (const std::shared_ptr<Glass::View> face = m_face.lock())
            if (auto* focus = dynamic_cast<Glass::CanFocus*>(face.get()))
                return focus->FocusTargetForDirection(1);
    return static_cast<Glass::CanFocus*>(nullptr);
}

} // namespace Rodedo::Private
