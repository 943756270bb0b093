#pragma once

#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "canvas/native/NativeMenu.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace UI {
class Font;
}

namespace UI::Native {

// One level of a pop-up menu drawn on the canvas, for platforms without native menus: rows of
// items with check marks, shortcut texts and sub-menu arrows, separators and greyed disabled
// items, a highlight moved by the pointer and the arrow keys. What a choice, a cancel or a
// sub-menu does is its session's. UI thread only.
class PopupMenuWindow : public Window {
public:
    class Session {
    public:
        virtual ~Session() = default;
        virtual void Choose(std::int32_t id) = 0;
        virtual void Cancel() = 0;
        // Opens the sub-menu of `row` of `level` beside it (closing deeper levels first).
        virtual void OpenSubmenu(PopupMenuWindow& level, std::size_t row, bool focus) = 0;
        // Closes the levels deeper than `level`; true when there were any.
        virtual bool CloseAbove(PopupMenuWindow& level) = 0;
        // A pointer message at a screen point (logical), for the session to route to a level.
        virtual void Pointer(MouseMessage message, Point screen) = 0;
    };

    PopupMenuWindow(Frame* frame, const PopupMenu& model, std::shared_ptr<Font> font, Session& session);

    const PopupMenu& GetModel() const { return m_model; }
    Size GetPreferredSize() const { return m_size; }
    Rect GetRowRect(std::size_t row) const;
    std::optional<std::size_t> RowAt(Point local) const;
    std::optional<std::size_t> GetHighlight() const { return m_highlight; }
    void SetHighlight(std::optional<std::size_t> row);
    bool IsSelectable(std::size_t row) const;

    // Pointer input routed here by the session, in this window's coordinates.
    void HoverAt(Point local);
    void ReleaseAt(Point local);

    void Draw(DrawContext& dc) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;

private:
    struct Row {
        int top = 0;
        int height = 0;
        String label;
        String shortcut;
    };
    Point ToScreen(Point local) const;
    void Step(int direction);
    void Activate(std::size_t row, bool fromKeyboard);

    const PopupMenu& m_model;
    std::shared_ptr<Font> m_font;
    Session& m_session;
    std::vector<Row> m_rows;
    Size m_size;
    int m_shortcutColumn = 0;
    std::optional<std::size_t> m_highlight;
};

} // namespace UI::Native
