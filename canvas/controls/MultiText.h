#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/controls/detail/LineBreaker.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class Text;

// Placement of text lines in their window; named "Left", "Center" and "Right" in text.
enum class Justification : std::int32_t { Left = 0, Center = 1, Right = 2 };

// A text of several lines: broken at line feeds and, unless it sizes itself to its text, where a
// line no longer fits the window's width, and shown as one text label per line, placed under each
// other and justified. Lines are rebuilt from scratch whenever the text, font, justification,
// line spacing or size changes. It starts disabled, so presses pass to the window beneath until
// its owner enables it. UI thread only; signals are emitted synchronously.
class MultiText : public Window {
public:
    using FontId = XqCore::Private::checked_value<unsigned int>;

    MultiText(Frame* frame, Window* parent, String name, String text, const FontId& font, bool sizeToText,
              Justification justification, DynamicLayout dynamicLayout = 0,
              const XqCore::Private::checked_value<unsigned int>& color = {}, bool unused = false);
    ~MultiText() override;

    // The names of the justification values, in value order.
    static const char* const kJustificationNames[3];
    // Registers "MultiTextJustification" with the canvas's serializer unless it is known.
    static void RegisterJustificationType(Frame* frame, const String& typeName);

    void RebuildLines();
    // The width of the given line, else of the widest; nothing without lines or for a line past the last.
    void FitWidthToLines(XqCore::Private::checked_value<unsigned int> line = {});
    // (n - 1) x line spacing + n x font height, n the given count or the number of lines.
    void FitHeightToLines(XqCore::Private::checked_value<unsigned int> count = {});
    // These leave the "Font" and "Justification" properties as they are.
    void SetFont(const FontId& font);
    void SetJustification(Justification justification);
    const FontId& GetFont() const { return m_font; }
    Justification GetJustification() const { return m_justification; }
    void SetTightLineSpacing();
    int GetLineSpacing() const { return m_lineSpacing; }
    void SetPreRendered(bool preRendered);
    bool IsPreRendered() const { return m_preRendered; }
    // Shortens the text with "…" to the width (the window's when none is given) and shows it.
    void SetElidedText(const String& text, XqCore::Private::checked_value<unsigned int> maxWidth = {});
    const String& GetText() const { return m_text; }
    const std::vector<std::shared_ptr<Text>>& GetLines() const { return m_lines; }

    // Lines of `text` for the width, measured in the font of `measure`.
    static std::vector<detail::BrokenLine> BreakIntoLines(const String& text, int width, Text& measure,
                                                          bool sizeToText);

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    void OnColorChanged() override;
    void OnAlphaChanged() override;
    void OnScaleFactorChanged() override;
    bool OnLeftMouseDown(Point, int) override;
    bool OnLeftMouseDoubleClick(Point, int) override;

    Signal<> Clicked;
    Signal<> DoubleClicked;

private:
    void OnTextPropertyChanged();
    void OnFontPropertyChanged();
    void OnJustificationChanged();
    std::shared_ptr<Text> MakeLine(const String& name);
    void ConfigureLine(Text& line);
    int FontHeight() const;
    void FitHeight(unsigned count);

    String m_text;
    FontId m_font;
    int m_lineSpacing = 0;
    bool m_sizeToText = false;
    bool m_preRendered = false;
    std::vector<std::shared_ptr<Text>> m_lines;
    int m_laidOutWidth = -1;
    int m_laidOutHeight = -1;
    bool m_laidOut = false;
    Justification m_justification = Justification::Left;
};

} // namespace UI
