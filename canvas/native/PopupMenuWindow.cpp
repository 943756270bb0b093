/*
 * Lays out, draws and drives one level of a pop-up menu. The constructor measures each item once
 * into a row, and hit testing, stepping and drawing then pair rows and model items by the same
 * index. Mouse messages do not act here: they go to the session in screen coordinates, and its
 * hover and release calls come back in local ones. Keys act directly on the highlighted row, and
 * what follows from opening, choosing or cancelling is left to the session.
 */
#include "canvas/native/PopupMenuWindow.h"

#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"
#include "canvas/draw/DrawContext.h"

#include <algorithm>

namespace UI::Native {

namespace {

constexpr int kCheckColumn = 22;
constexpr int kArrowColumn = 18;
constexpr int kShortcutGap = 24;
constexpr int kSeparatorHeight = 7;
constexpr std::uint32_t kBackground = 0xFFF2F2F2u;
constexpr std::uint32_t kBorder = 0xFF7A7A7Au;
constexpr std::uint32_t kHighlight = 0xFF3875D7u;
constexpr std::uint32_t kText = 0xFF1E1E1Eu;
constexpr std::uint32_t kDisabledText = 0xFF9A9A9Au;
constexpr std::uint32_t kSeparator = 0xFFC8C8C8u;
constexpr auto kFill = DrawContext::DrawMode::Fill;

// These values match the Windows virtual-key codes.
enum Key : int { Return = 13, Escape = 27, Space = 32, LeftArrow = 37, UpArrow = 38, RightArrow = 39, DownArrow = 40 };

} // namespace

// The model and the session are held by reference and must outlive the window. Rows are measured
// only here, so an item added to the model later has no row.
PopupMenuWindow::PopupMenuWindow(Frame* frame, const PopupMenu& model, std::shared_ptr<Font> font, Session& session)
    : Window(frame, nullptr, String("Popup Menu")), m_model(model), m_font(std::move(font)), m_session(session)
{
    // Without a font the text height counts as 12, giving rows of 20.
    const int itemHeight = (m_font ? m_font->GetHeight() : 12) + 8;
    int labelWidth = 0;
    int shortcutWidth = 0;
    int top = 2;
    for (const PopupMenu::Item& item : m_model.GetItems()) {
        Row row;
        row.top = top;
        row.height = item.separator ? kSeparatorHeight : itemHeight;
        // The label shows up to its first tab; accelerator and shortcut texts sit in a column.
        const std::string shown = item.shownText.StdString();
        // With "Open\tCtrl+O" the label is "Open" and the shortcut "Ctrl+O". Without a tab, find
        // returns npos and substr takes the whole text as label.
        const std::size_t tab = shown.find('\t');
        row.label = String(shown.substr(0, tab));
        if (tab != std::string::npos) {
            std::string rest = shown.substr(tab + 1);
            std::replace(rest.begin(), rest.end(), '\t', ' ');
            row.shortcut = String(rest);
        }
        if (m_font) {
            labelWidth = std::max(labelWidth, static_cast<int>(m_font->GetStringWidth(row.label, 1.0f)));
            shortcutWidth = std::max(shortcutWidth, static_cast<int>(m_font->GetStringWidth(row.shortcut, 1.0f)));
        }
        top += row.height;
        m_rows.push_back(row);
    }
    // A widest label of 60 puts shortcuts at 22 + 60 + 24 = 106; a widest shortcut of 40 then
    // makes the menu 106 + 40 + 18 + 4 = 168 wide.
    m_shortcutColumn = kCheckColumn + labelWidth + kShortcutGap;
    m_size = {m_shortcutColumn + shortcutWidth + kArrowColumn + 4, top + 2};
    SetGeometry(0, 0, m_size.width, m_size.height);
}

Rect PopupMenuWindow::GetRowRect(std::size_t row) const
{
    if (row >= m_rows.size())
        return {};
    // Right and bottom are the last pixels inside, hence the -1: a row at top 2 with height 20
    // spans 2 to 21.
    return {1, m_size.width - 2, m_rows[row].top, m_rows[row].top + m_rows[row].height - 1};
}

std::optional<std::size_t> PopupMenuWindow::RowAt(Point local) const
{
    if (local.x < 0 || local.x >= m_size.width)
        return std::nullopt;
    // Rows touch each other, so inside the width only the strips above the first and below the
    // last row hit nothing.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (local.y >= m_rows[i].top && local.y < m_rows[i].top + m_rows[i].height)
            return i;
    return std::nullopt;
}

bool PopupMenuWindow::IsSelectable(std::size_t row) const
{
    const auto& items = m_model.GetItems();
    return row < items.size() && !items[row].separator && items[row].enabled;
}

void PopupMenuWindow::SetHighlight(std::optional<std::size_t> row)
{
    // An unselectable row clears the highlight instead of leaving the former one.
    if (row && !IsSelectable(*row))
        row.reset();
    if (row == m_highlight)
        return;
    m_highlight = row;
    Invalidate();
}

Point PopupMenuWindow::ToScreen(Point local) const
{
    // With no frame, or one whose screen origin is unknown, the origin counts as (0, 0).
    const Point origin = GetFrame() ? GetFrame()->GetScreenOrigin().value_or(Point{}) : Point{};
    return {origin.x + GetFramePosition().x + local.x, origin.y + GetFramePosition().y + local.y};
}

void PopupMenuWindow::HoverAt(Point local)
{
    const std::optional<std::size_t> row = RowAt(local);
    // Over a separator, a disabled item or no row, the highlight and an open sub-menu stay as they
    // are.
    if (!row || !IsSelectable(*row))
        return;
    // Acting only on a change keeps repeated moves within one row from opening its sub-menu again.
    if (row != m_highlight) {
        SetHighlight(row);
        if (m_model.GetItems()[*row].subMenu)
            m_session.OpenSubmenu(*this, *row, false);
        else
            m_session.CloseAbove(*this);
    }
}

void PopupMenuWindow::ReleaseAt(Point local)
{
    const std::optional<std::size_t> row = RowAt(local);
    if (row && IsSelectable(*row))
        Activate(*row, false);
}

void PopupMenuWindow::Activate(std::size_t row, bool fromKeyboard)
{
    // The row must be a valid index: ReleaseAt checks it, and the key handler passes the
    // highlight, which SetHighlight limits to selectable rows.
    const PopupMenu::Item& item = m_model.GetItems()[row];
    if (item.subMenu) {
        m_session.OpenSubmenu(*this, row, fromKeyboard);
        return;
    }
    m_session.Choose(item.id);
}

void PopupMenuWindow::Step(int direction)
{
    const std::size_t n = m_rows.size();
    if (n == 0)
        return;
    // Starts so that the first step lands on an end: with 5 rows, down goes from 4 to (4 + 5 + 1)
    // % 5 = 0 and up from 0 to 4. The unsigned cast of -1 wraps back in the sum.
    std::size_t at = m_highlight ? *m_highlight : (direction > 0 ? n - 1 : 0);
    // At most one round, so a menu with nothing selectable ends the loop and keeps its highlight.
    for (std::size_t tries = 0; tries < n; ++tries) {
        at = (at + n + static_cast<std::size_t>(direction)) % n;
        if (IsSelectable(at)) {
            SetHighlight(at);
            m_session.CloseAbove(*this);
            return;
        }
    }
}

// Every pointer message goes through the session, which knows all open levels.
bool PopupMenuWindow::OnMouseMove(Point p, int)
{
    m_session.Pointer(MouseMove, ToScreen(p));
    return true;
}

bool PopupMenuWindow::OnLeftMouseDown(Point p, int)
{
    m_session.Pointer(LeftMouseDown, ToScreen(p));
    return true;
}

bool PopupMenuWindow::OnLeftMouseUp(Point p, int)
{
    m_session.Pointer(LeftMouseUp, ToScreen(p));
    return true;
}

bool PopupMenuWindow::OnRightMouseDown(Point p, int)
{
    m_session.Pointer(RightMouseDown, ToScreen(p));
    return true;
}

bool PopupMenuWindow::OnKeyDown(int key, int, bool)
{
    switch (key) {
    case UpArrow:
        Step(-1);
        return true;
    case DownArrow:
        Step(1);
        return true;
    case Return:
    case Space:
    case RightArrow:
        // Right arrow opens sub-menus but does not choose a plain item; Return and Space do both.
        if (m_highlight && (key != RightArrow || m_model.GetItems()[*m_highlight].subMenu))
            Activate(*m_highlight, true);
        return true;
    case LeftArrow:
    case Escape:
        m_session.Cancel();
        return true;
    default:
        // Other keys are swallowed too, so they do not reach anything behind the menu.
        return true;
    }
}

void PopupMenuWindow::Draw(DrawContext& dc)
{
    dc.FillRect(GetLocalRect(), kFill, kBackground, 255);
    dc.FillRect(GetLocalRect(), DrawContext::DrawMode::Outline, kBorder, 255);
    const auto& items = m_model.GetItems();
    // Bounded by both lists, in case the model's length has changed since the rows were measured.
    for (std::size_t i = 0; i < m_rows.size() && i < items.size(); ++i) {
        const Row& row = m_rows[i];
        const PopupMenu::Item& item = items[i];
        const Rect r = GetRowRect(i);
        if (item.separator) {
            const int y = row.top + row.height / 2;
            dc.FillRect({r.left + 4, r.right - 4, y, y}, kFill, kSeparator, 255);
            continue;
        }
        const bool lit = m_highlight == i;
        if (lit)
            dc.FillRect(r, kFill, kHighlight, 255);
        const std::uint32_t ink = lit ? 0xFFFFFFFFu : item.enabled ? kText : kDisabledText;
        const int middle = row.top + row.height / 2;
        if (item.checked) {
            dc.DrawLine({7, middle}, {10, middle + 3}, ink, true, 255, 1.5f);
            dc.DrawLine({10, middle + 3}, {16, middle - 4}, ink, true, 255, 1.5f);
        }
        if (m_font) {
            // Centres the text: a font height of 12 in a row of 20 leaves 4 above it.
            const int textTop = row.top + (row.height - m_font->GetHeight()) / 2;
            dc.DrawText(*m_font, Point{kCheckColumn, textTop}, row.label, ink, 255);
            if (!row.shortcut.IsEmpty())
                dc.DrawText(*m_font, Point{m_shortcutColumn, textTop}, row.shortcut, ink, 255);
        }
        if (item.subMenu) {
            const int x = m_size.width - kArrowColumn + 6;
            // Builds the arrow from five one-pixel columns, 9 pixels tall at the left and
            // shrinking by 2 to a single pixel at the tip.
            for (int d = 0; d <= 4; ++d)
                dc.FillRect({x + d, x + d, middle - 4 + d, middle + 4 - d}, kFill, ink, 255);
        }
    }
}

} // namespace UI::Native
