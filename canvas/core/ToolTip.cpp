/*
 * Turns a text into the lines a tool tip shows. SetText translates it, looks for break positions
 * by measuring ever longer prefixes of the current line, inserts the breaks, splits the result and
 * then lets the subclass size the window. Measuring needs the frame's canvas and a font, so the
 * frame should be in place before the text is set.
 */
#include "canvas/core/ToolTip.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Font.h"
#include "canvas/core/Frame.h"

#include <algorithm>
#include <optional>

namespace UI {

namespace {

// Bounds the wrapping passes, so that SetText ends whatever the measured widths are.
constexpr int MaxWrapRounds = 1000;

bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// An empty text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<XqCore::Private::String> SplitLines(const std::string& text)
{
    std::vector<XqCore::Private::String> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.emplace_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return lines;
        start = end + 1;
    }
}

} // namespace

ToolTip::ToolTip(Frame* frame) : Window(frame, nullptr, String("ToolTip")) {}

int ToolTip::Measure(const String& text) const
{
    Frame* frame = GetFrame();
    Canvas* canvas = frame ? frame->GetCanvas() : nullptr;
    // A width of 0 without canvas or font means that a text is not wrapped at a maximum of 0 or
    // more.
    if (!canvas)
        return 0;
    Font* font = canvas->GetFont(m_font.valid ? XqCore::Private::checked_value<int>(static_cast<int>(m_font.value))
                                              : XqCore::Private::checked_value<int>());
    if (!font)
        return 0;
    const float scale = frame->GetHostWindow() ? frame->GetHostWindow()->GetScaleFactor() : 1.0f;
    return static_cast<int>(font->GetStringWidth(text, scale));
}

void ToolTip::SetText(const String& text)
{
    String translated = Localize(text);
    if (translated == m_text)
        return;
    std::string value = std::move(translated).StdString();
    if (m_wrap && Measure(String(value)) > m_maximumWidth) {
        std::vector<std::size_t> breaks;
        std::size_t lineStart = 0;
        std::string_view rest = value;
        for (int rounds = 0;;) {
            std::optional<std::size_t> lastBreak;
            for (std::size_t pos = 0; pos < rest.size(); ++pos) {
                if (rest[pos] == '\n') {
                    lineStart += pos + 1;
                    rest = std::string_view(value).substr(lineStart);
                    break;
                }
                const std::size_t next = pos + 1;
                // Prefixes are measured at whole UTF-8 characters; a cut inside one would leave
                // invalid bytes on both lines.
                if (next != rest.size() && IsContinuationByte(rest[next]))
                    continue;
                if (Measure(String(rest.substr(0, next))) > m_maximumWidth) {
                    lineStart += lastBreak ? *lastBreak : next;
                    // A break at the very end would only add an empty line.
                    if (lineStart < value.size())
                        breaks.push_back(lineStart);
                    rest = std::string_view(value).substr(lineStart);
                    break;
                }
                // The break goes after the space or hyphen, which stays on the upper line.
                if (rest[pos] == ' ' || rest[pos] == '-')
                    lastBreak = next;
            }
            ++rounds;
            if (rounds > MaxWrapRounds || Measure(String(rest)) <= m_maximumWidth)
                break;
        }
        // The positions refer to the text without breaks, so insertion runs from the last one:
        // with 6 and 12, inserting at 6 first would move the second place to 13.
        for (auto it = breaks.rbegin(); it != breaks.rend(); ++it)
            value.insert(*it, 1, '\n');
    }
    m_lines = SplitLines(value);
    m_text = String(std::move(value));
    FitToText();
    Invalidate();
}

ToolTip::String ToolTip::GetLine(unsigned index) const
{
    return index < m_lines.size() ? m_lines[index] : String();
}

int ToolTip::GetTextWidth() const
{
    int widest = 0;
    for (const String& line : m_lines)
        widest = std::max(widest, Measure(line));
    return widest;
}

} // namespace UI
