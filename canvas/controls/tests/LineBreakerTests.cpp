#include "canvas/controls/detail/LineBreaker.h"
#include "canvas/draw/FontFace.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace LineBreakerTests {

namespace {

using XqCore::Private::String;

// Seven pixels a character, "W" fifty.
int Advance(const String& s)
{
    int w = 0;
    for (char32_t c : UI::FontFace::DecodeUtf8(s.StdString()))
        w += c == U'W' ? 50 : 7;
    return w;
}

using Lines = std::vector<std::pair<std::string, int>>;

Lines Break(const char* text, int available, bool sizeToText = false)
{
    Lines out;
    for (const auto& line : UI::detail::BreakIntoLines(String(text), available, sizeToText, Advance))
        out.emplace_back(line.text.StdString(), line.indent);
    return out;
}

TEST(LineBreaker, BreaksAtLineFeedsBlanksAndCharacterBoundaries)
{
    struct Case {
        const char* text;
        int available;
        bool sizeToText;
        Lines expected;
    };
    const Case cases[] = {
        {"one\ntwo", 100, false, {{"one", 0}, {"two", 0}}},
        {"end\n", 100, false, {{"end", 0}, {"", 0}}},
        {"\n", 100, false, {{"", 0}, {"", 0}}},
        {"", 100, false, {{"", 0}}},
        {"  a  b \n\t c ", 100, false, {{"a  b", 0}, {"c", 0}}},
        // A word that does not fit moves whole; one longer than the line is cut between characters.
        {"abc defg", 35, false, {{"abc", 0}, {"defg", 0}}},
        {"abcdefghij", 35, false, {{"abcde", 0}, {"fghij", 0}}},
        {"aa bb\ncc", 21, false, {{"aa", 0}, {"bb", 0}, {"cc", 0}}}, // the line before a line feed fits too
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 21, false, {{"\xC3\xA9\xC3\xA9\xC3\xA9", 0}, {"\xC3\xA9\xC3\xA9", 0}}},
        // The tab goes; the paragraph's later lines hang at the width before it plus 2.
        {"-\tone two three four\nnext", 70, false, {{"-one two", 0}, {"three", 9}, {"four", 9}, {"next", 0}}},
        // Sized to the text, or without a width, nothing breaks but (with a width) line feeds.
        {"a long line that would wrap", 20, true, {{"a long line that would wrap", 0}}},
        {"x y\nz", 0, false, {{"x y\nz", 0}}},
        {"x y\nz", -5, false, {{"x y\nz", 0}}},
        // A character wider than the line stands alone and the text goes on.
        {"aWb", 30, false, {{"a", 0}, {"W", 0}, {"b", 0}}},
        {"W", 30, false, {{"W", 0}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Break(c.text, c.available, c.sizeToText), c.expected) << c.text << " at " << c.available;
}

TEST(LineBreaker, NoLineIsWiderThanTheWidthUnlessOneCharacterIs)
{
    const std::string text = "Mixing \xE4\xB8\xAD\xE6\x96\x87 and mastering\tlevels across the whole\nspectrum, "
                             "with a W and more";
    for (int available = 8; available < 200; available += 3)
        for (const auto& [line, indent] : Break(text.c_str(), available)) {
            const int w = Advance(String(line));
            if (line != "W") {
                EXPECT_LE(w, available) << line;
            }
            for (char32_t c : UI::FontFace::DecodeUtf8(line))
                ASSERT_NE(c, 0xFFFDu) << "split character at width " << available;
        }
}

} // namespace

} // namespace LineBreakerTests
