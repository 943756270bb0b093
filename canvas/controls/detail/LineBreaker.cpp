/*
 * Breaks a text greedily into lines by growing a prefix one character at a time and measuring it
 * through the caller's function. The working copy begins at the current line, so a finished line
 * is cut off its front and the scan restarts at zero. Lines collect in order, and the last one is
 * emitted after the loop.
 */
#include "canvas/controls/detail/LineBreaker.h"

#include <optional>
#include <string>

namespace UI::detail {

using XqCore::Private::String;

namespace {

bool IsContinuation(char c)
{
    const auto b = static_cast<unsigned char>(c);
    return b >= 0x80 && b <= 0xBF;
}

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace

std::vector<BrokenLine> BreakIntoLines(const String& text, int available, bool sizeToText,
                                       const std::function<int(const String&)>& width)
{
    if (available <= 0)
        return {{text, 0}};
    if (text.IsEmpty())
        return {{String(), 0}};

    std::vector<BrokenLine> lines;
    std::string rest = text.StdString();
    int indent = 0;
    int hanging = 0;
    auto emit = [&](std::size_t length) {
        lines.push_back({String(rest.substr(0, length)).Trimmed(), indent});
    };
    std::size_t p = 0;
    // The extra step at the end measures the complete remainder. With 10 pixels a character and 45
    // available, "ab cde" is too wide at "ab cd", is cut at the blank and gives "ab" and "cde".
    while (p <= rest.size()) {
        const char c = p < rest.size() ? rest[p] : '\0';
        if (p < rest.size()) {
            if (IsContinuation(c)) {
                ++p;
                continue;
            }
            if (c == '\t') {
                rest.erase(p, 1);
                hanging = width(String(rest.substr(0, p))) + 2;
                // The position stays, because the erase has moved the next character into it.
                continue;
            }
        }
        // The text before a line feed is measured too, so that a paragraph's last line fits as well.
        if (!sizeToText && width(String(rest.substr(0, p))) > available) {
            std::optional<std::size_t> fallback;
            std::optional<std::size_t> at;
            for (std::size_t q = p; q-- > 0;) {
                if (IsContinuation(rest[q]))
                    continue;
                if (!fallback)
                    fallback = q;
                // A cut leaves its blank at the front of the rest. Accepting that blank again
                // would give a cut of 0 and let the line grow past the limit.
                if (q > 0 && IsBlank(rest[q])) {
                    at = q;
                    break;
                }
            }
            const std::size_t cut = at ? *at : fallback.value_or(0);
            // A first character wider than the line stays: the next boundary breaks after it.
            if (cut > 0) {
                emit(cut);
                indent = hanging;
                rest.erase(0, cut);
                p = 0;
                continue;
            }
        }
        if (p < rest.size() && c == '\n') {
            emit(p);
            rest.erase(0, p + 1);
            indent = hanging = 0;
            p = 0;
            continue;
        }
        ++p;
    }
    emit(rest.size());
    return lines;
}

} // namespace UI::detail
