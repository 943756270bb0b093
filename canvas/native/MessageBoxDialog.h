#pragma once

#include "canvas/core/CanFocus.h"
#include "canvas/core/DialogBase.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace UI {
class Font;
}

namespace UI::Native {

class MessageBoxDialog;

// One button of a message box; a click, or Space while focused, chooses it.
class MessageBoxButton : public Window, public Vuzizi::CanFocus {
public:
    MessageBoxButton(Frame* frame, MessageBoxDialog* dialog, const String& label, int result);
    int GetResult() const { return m_result; }
    const String& GetLabel() const { return m_label; }

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point, int) override;
    bool OnLeftMouseUp(Point p, int) override;
    bool OnKeyDown(int key, int, bool) override;
    void OnFocusGained() override { Invalidate(); }
    void OnFocusLost() override { Invalidate(); }
    bool IsFocusLeaf() override { return true; }

private:
    MessageBoxDialog* m_dialog;
    String m_label;
    int m_result;
    bool m_pressed = false;
};

// A message box drawn on the canvas over the dialog base: caption, icon, text lines and the
// button set of a message-box style (MessageBox.h), the default button focused. Enter chooses the
// focused button; Escape and closing the window give Cancel where the box has one and OK for the
// OK box; a Yes/No box can only be answered. UI thread only.
class MessageBoxDialog : public Dialog::Base {
public:
    MessageBoxDialog(Frame* frame, const String& caption, const String& text, std::uint32_t style,
                     std::shared_ptr<Font> font);

    // The size the caption, the text and the buttons need.
    Size GetPreferredSize() const { return m_preferred; }
    const std::vector<MessageBoxButton*>& GetButtons() const { return m_buttons; }
    // The button result once the box was answered.
    std::optional<int> GetResult() const { return m_result; }
    void Choose(int result);
    // What closing the window or Escape means; nothing when the box must be answered.
    std::optional<int> GetCancelResult() const;

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    void GetFocusWindows(std::vector<Window*>& windows) override;
    bool OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    void Accept() override;
    void Cancel() override;
    void OnOpened() override;

private:
    void DrawIcon(DrawContext& dc, Point at);

    std::shared_ptr<Font> m_font;
    std::vector<String> m_lines;
    std::uint32_t m_icon = 0;
    std::vector<MessageBoxButton*> m_buttons;
    MessageBoxButton* m_default = nullptr;
    Size m_preferred;
    std::optional<int> m_result;
};

} // namespace UI::Native
