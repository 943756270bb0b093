#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"

#include <vector>

namespace UI {

// The window that shows the tool-tip text of the window under the pointer: it keeps the text,
// translated and, with wrapping on, broken into lines no wider than the maximum width. How the
// lines are drawn and how large the window is are the subclasses'. UI thread only.
class ToolTip : public Window {
public:
    // A top-level window of the frame named "ToolTip".
    explicit ToolTip(Frame* frame);

    // Translates, wraps and splits the text, then fits the window; an unchanged text (after
    // translation, compared with the stored text and its inserted breaks) changes nothing.
    void SetText(const String& text);
    const String& GetText() const { return m_text; }
    const std::vector<String>& GetLines() const { return m_lines; }
    // Empty past the last line.
    String GetLine(unsigned index) const;
    // The widest line in the tool tip's font at the host's scale; 0 without lines or font.
    int GetTextWidth() const;

    void SetMaximumWidth(int width) { m_maximumWidth = width; }
    int GetMaximumWidth() const { return m_maximumWidth; }
    void SetWrap(bool wrap) { m_wrap = wrap; }
    bool GetWrap() const { return m_wrap; }
    // Absent: the canvas's default font.
    void SetFontId(XqCore::Private::checked_value<unsigned int> id) { m_font = id; }
    XqCore::Private::checked_value<unsigned int> GetFontId() const { return m_font; }

    void Draw(DrawContext& dc) override = 0;
    // Sizes the window so that every line fits.
    virtual void FitToText() = 0;

private:
    int Measure(const String& text) const;

    String m_text;
    std::vector<String> m_lines;
    int m_maximumWidth = 0;
    bool m_wrap = false;
    XqCore::Private::checked_value<unsigned int> m_font;
};

} // namespace UI
