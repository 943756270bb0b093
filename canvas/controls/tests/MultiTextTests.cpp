/*
 * Checks how a text control breaks its text into lines and lays out one child text window per
 * line. Most tests use a Scene whose font has a fixed advance, so the expected rectangles follow
 * from counting characters. They cover justification, fitting the control to its lines, when lines
 * are rebuilt, properties and reporters, clicks and the factory. The last test loads a real font
 * face and has a Python script measure the wrapped lines independently.
 */
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/MultiText.h"
#include "canvas/controls/tests/ControlScene.h"
#include "canvas/core/Font.h"
#include "canvas/draw/FontFace.h"
#include "canvas/widgets/Text.h"
#include "controller/Param.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/Properties/ConnectValueReporterToProperty.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace MultiTextTests {

namespace {

using UI::Justification;
using UI::MultiText;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Seven pixels a character and 12 pixels a line, so placements can be counted by hand.
class SevenPixelFont : public UI::Font {
public:
    explicit SevenPixelFont(UI::Canvas* canvas)
        : Font(canvas, UI::FontDescription{String("Seven"), 11.0f}, Metrics{12, 2, 10})
    {
    }
    // Characters are counted after filtering and UTF-8 decoding, so a multi-byte character still
    // counts once and one the filter drops takes no room. At scale 1 "words" is 5 * 7 = 35 pixels;
    // at other scales the product is cut to a whole number.
    int MeasureStringWidth(const String& text, float scale) override
    {
        return static_cast<int>(UI::FontFace::DecodeUtf8(FilterText(text).StdString()).size() * 7 * scale);
    }
};

struct Scene : CanvasTest::Scene {
    // The font goes into slot 0 before any text is made. Make() passes no font index, which means
    // the default font.
    Scene() { canvas.SetFont(0, std::make_shared<SevenPixelFont>(&canvas)); }
    // A MultiText of the given width and text, every other setting at its default.
    MultiText* Make(int width, const char* text, Justification j = Justification::Left, bool sizeToText = false)
    {
        auto* m = new MultiText(&frame, nullptr, String("mt"), String(text), {}, sizeToText, j);
        // A control that sizes itself gets no geometry from here, so the width argument has no
        // effect in that case.
        if (!sizeToText)
            m->SetGeometry(0, 0, width, 60);
        // These controls have no parent window, so the scene owns them.
        owned.emplace_back(m);
        return m;
    }
    // As a member of the derived struct, this list is destroyed before the inherited canvas and
    // frame that the controls were built on.
    std::vector<std::unique_ptr<MultiText>> owned;
};

// A plain copy of a line's text and rectangle. The defaulted comparison lets whole vectors be
// compared at once.
struct Placed {
    std::string text;
    UI::Rect rect;
    bool operator==(const Placed&) const = default;
};
// GoogleTest finds this operator through the type's namespace and uses it to print readable
// placements when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Placed& p)
{
    return os << '"' << p.text << "\" " << p.rect.left << "," << p.rect.top << " " << p.rect.Width() << "x"
              << p.rect.Height();
}

std::vector<Placed> Lines(const MultiText& m)
{
    std::vector<Placed> out;
    for (const auto& line : m.GetLines())
        out.push_back({line->GetText().StdString(), line->GetRect()});
    return out;
}

TEST(MultiText, PlacesOneTextWindowPerLineByItsJustification)
{
    struct Case {
        const char* text;
        int width;
        Justification justification;
        std::vector<Placed> expected;
    };
    // Right edges are inclusive, so "two", 21 pixels wide, spans 0 to 20. Centred, "abc" starts at
    // 50 - 10 = 40 and "ab" in 101 pixels at 50 - 7 = 43. In the right-justified case "-one"
    // starts at 49 - 28 = 21, and "two" at 49 - 21 = 28 plus the hanging indent of 9, which is 37.
    const Case cases[] = {
        {"two\nwords", 100, Justification::Left, {{"two", {0, 20, 0, 11}}, {"words", {0, 34, 12, 23}}}},
        // Centred: W/2 - w/2, each half rounded toward zero; the indent is ignored.
        {"abc", 100, Justification::Center, {{"abc", {40, 60, 0, 11}}}},
        {"ab", 101, Justification::Center, {{"ab", {43, 56, 0, 11}}}},
        // Right: the hanging indent moves wrapped lines right of the right-justified place.
        {"-\tone two", 49, Justification::Right, {{"-one", {21, 48, 0, 11}}, {"two", {37, 57, 12, 23}}}},
        {"-\tone two", 49, Justification::Left, {{"-one", {0, 27, 0, 11}}, {"two", {9, 29, 12, 23}}}},
        // An empty label keeps the smallest width a window has.
        {"end\n", 100, Justification::Left, {{"end", {0, 20, 0, 11}}, {"", {0, 0, 12, 23}}}},
    };
    for (const Case& c : cases) {
        Scene s;
        MultiText* m = s.Make(c.width, c.text, c.justification);
        EXPECT_EQ(Lines(*m), c.expected) << c.text;
        // Stops the test before the indexing below could touch an empty list.
        ASSERT_FALSE(m->GetLines().empty());
        EXPECT_EQ(m->GetLines()[0]->GetName().StdString(), "Text 0");
        EXPECT_EQ(m->GetLines().back()->GetName().StdString(),
                  "Text " + std::to_string(m->GetLines().size() - 1));
        // The line windows are the control's only children, so an extra window left behind would
        // show up here.
        EXPECT_EQ(m->GetChildren().size(), m->GetLines().size());
    }
}

TEST(MultiText, SizesItselfToItsLinesAndKeepsItsSizeOtherwise)
{
    Scene s;
    MultiText* fitted = s.Make(0, "a long line that would wrap\nshort", Justification::Left, true);
    // When the control sizes itself, only the line feed breaks the text; the long first line stays
    // whole.
    EXPECT_EQ(fitted->GetLines().size(), 2u);
    // The first line has 27 characters, which makes 189 pixels.
    EXPECT_EQ(fitted->Width(), 27 * 7);
    EXPECT_EQ(fitted->Height(), 2 * 12);

    MultiText* tight = s.Make(100, "one\ntwo\nthree");
    tight->SetTightLineSpacing();
    EXPECT_EQ(tight->GetLineSpacing(), -3);
    // Every line moves down by the line height plus the spacing, 12 - 3 = 9, which puts the third
    // line at 18.
    EXPECT_EQ(tight->GetLines()[2]->GetRect().top, 2 * (12 - 3));
    tight->FitHeightToLines();
    // Three lines of 12 with two gaps of -3 between them: 36 - 6 = 30.
    EXPECT_EQ(tight->Height(), 2 * -3 + 3 * 12);
    // The argument is a line index counted from 0, so this fits the width to "two", 21 pixels, and
    // not to the wider "three".
    tight->FitWidthToLines(checked_value<unsigned>(1u));
    EXPECT_EQ(tight->Width(), 21);
    tight->FitWidthToLines(checked_value<unsigned>(9u)); // past the last line: nothing
    EXPECT_EQ(tight->Width(), 21);

    // Without a width nothing breaks, not even at line feeds.
    MultiText* none = s.Make(100, "x y\nz");
    none->SetGeometry(0, 0, 0, 30);
    ASSERT_EQ(none->GetLines().size(), 1u);
    EXPECT_EQ(none->GetLines()[0]->GetText().StdString(), "x y\nz");
}

// A scale change fits the width to the text and keeps the justified side where it was, so a
// centred button label stays centred.
TEST(MultiText, AScaleChangeFitsTheWidthAndKeepsTheJustifiedSide)
{
    struct Case {
        Justification justification;
        UI::Rect expected;
    };
    // "OK" is 14 pixels wide in a box from 10 to 80. Left keeps the start at 10, centre keeps the
    // middle at 45 and so starts at 38, and right keeps the end at 80 and so starts at 66.
    for (const Case& c : {Case{Justification::Left, {10, 23, 5, 16}}, Case{Justification::Center, {38, 51, 5, 16}},
                          Case{Justification::Right, {66, 79, 5, 16}}}) {
        Scene s;
        MultiText* m = s.Make(70, "OK", c.justification);
        m->SetGeometry(10, 5, 70, 12);
        m->OnScaleFactorChanged();
        EXPECT_EQ(m->GetRect(), c.expected) << static_cast<int>(c.justification);
    }
}

TEST(MultiText, RebuildsOnlyForChangesThatMatter)
{
    Scene s;
    MultiText* m = s.Make(100, "abc def");
    // The line object's identity is the evidence: the same object later on means that the lines
    // were not rebuilt.
    const auto first = m->GetLines()[0];
    m->SetValue<String>("Text", String("abc def"));
    // Moves the control without changing its width or height, so the wrapping cannot change.
    m->SetGeometry(5, 5, 100, 60); // same size
    EXPECT_EQ(m->GetLines()[0], first);
    m->SetValue<String>("Text", String("abc def ghi"));
    EXPECT_NE(m->GetLines()[0], first);
    EXPECT_EQ(m->GetLines()[0]->GetText().StdString(), "abc def ghi");
    // The text needs 77 pixels and no longer fits in 50. "abc def" takes 49, so "ghi" goes to a
    // second line.
    m->SetGeometry(5, 5, 50, 60);
    EXPECT_EQ(m->GetLines().size(), 2u);

    // Colour and the own alpha reach every line.
    m->SetColor(0xFF336699u);
    m->SetAlpha(100);
    for (const auto& line : m->GetLines()) {
        EXPECT_EQ(line->GetColor(), 0xFF336699u);
        EXPECT_EQ(line->GetOwnAlpha(), 100);
    }
}

TEST(MultiText, JustificationIsANamedPropertyReadWithoutRegardToCase)
{
    Scene s;
    MultiText* m = s.Make(100, "ab");
    const auto& serializer = s.canvas.GetPropertySerializer();
    EXPECT_TRUE(serializer.IsTypeRegistered("MultiTextJustification"));
    for (const char* text : {"Right", "rIGHT"}) {
        const boost::any value = serializer.DeserializeValue("MultiTextJustification", text);
        ASSERT_NE(boost::any_cast<Justification>(&value), nullptr) << text;
        EXPECT_EQ(boost::any_cast<Justification>(value), Justification::Right);
    }
    // An unknown word, or a known one with a leading blank, gives an empty any and not some
    // default justification.
    EXPECT_TRUE(serializer.DeserializeValue("MultiTextJustification", "Middle").empty());
    EXPECT_TRUE(serializer.DeserializeValue("MultiTextJustification", " Left").empty());

    m->SetValue("Justification", Justification::Right);
    EXPECT_EQ(m->GetJustification(), Justification::Right);
    // "ab" is 14 pixels wide, so right-justified in 100 it starts at 86.
    EXPECT_EQ(m->GetLines()[0]->GetRect().left, 100 - 14);
    // A font property that holds no unsigned value means the default font.
    m->SetValue<unsigned>("Font", 3u);
    EXPECT_EQ(m->GetFont(), checked_value<unsigned>(3u));
}

TEST(MultiText, FollowsAJustificationReporterBoundToItsProperty)
{
    Scene s;
    MultiText* m = s.Make(100, "ab");
    Controller::Param<Justification> reporter(Controller::MakeParamMemoryStorage(Justification::Center));
    // Connecting already hands over the reporter's current value, so the control is centred before
    // any change is reported. The binding stays in a named variable because the report below
    // depends on it.
    const auto binding = Util::ConnectValueReporterToProperty(reporter, m, "Justification");
    EXPECT_EQ(m->GetJustification(), Justification::Center);
    reporter.SetValue(Justification::Right);
    EXPECT_EQ(m->GetLines()[0]->GetRect().left, 86);
    // A report of the justification in force leaves the lines alone.
    const auto line = m->GetLines()[0];
    m->SetValue("Justification", Justification::Right);
    EXPECT_EQ(m->GetLines()[0], line);
}

TEST(MultiText, ClicksOnceEnabled)
{
    Scene s;
    MultiText* m = s.Make(100, "press");
    // The control starts out disabled, so a test or caller that wants clicks has to enable it
    // first.
    EXPECT_FALSE(m->IsEnabled());
    int clicks = 0, doubles = 0;
    Trackable listener;
    m->Clicked.Connect(listener, [&] { ++clicks; });
    m->DoubleClicked.Connect(listener, [&] { ++doubles; });
    m->SetEnabled(true);
    // Clicked is raised by the press itself, as no release is sent. The double click raises
    // DoubleClicked alone, so clicks stays at 1.
    EXPECT_TRUE(m->OnLeftMouseDown({1, 1}, 0));
    EXPECT_TRUE(m->OnLeftMouseDoubleClick({1, 1}, 0));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(doubles, 1);
}

TEST(MultiText, TheFactoryMakesAnEmptyLeftJustifiedText)
{
    Scene s;
    UI::RegisterControlClasses(s.canvas.GetWindowFactory());
    // Created without a parent, so the test owns the window; it is declared after the scene and
    // therefore goes before the canvas does.
    std::unique_ptr<UI::Window> made(
        s.canvas.GetWindowFactory().CreateWindow(String("MultiText"), &s.frame, nullptr, String("caption")));
    auto* m = dynamic_cast<MultiText*>(made.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetText().StdString(), "");
    EXPECT_EQ(m->GetJustification(), Justification::Left);
    // No font index has been set, which stands for the default font.
    EXPECT_FALSE(m->GetFont().valid);
}

// Wrapped lines of a real face: each fits the width as HarfBuzz measures it, and the words come
// back in order.
TEST(MultiText, WrapsDejaVuSansWithinTheWidthHarfBuzzMeasures)
{
    const std::string file = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << "DejaVu Sans is not installed";
    // The plain fixture is used here and not this file's Scene, so the fixed-width font is not
    // installed.
    CanvasTest::Scene s;
    UI::FontDescription d{String("DejaVu Sans"), 13.0f};
    d.fontFile = String(file.c_str());
    s.canvas.SetFont(0, std::make_shared<UI::Font>(&s.canvas, d));
    const std::string text = "Spectral balance, loudness and dynamics compared with a target curve";
    for (int width : {80, 120, 200}) {
        std::unique_ptr<MultiText> m(
            new MultiText(&s.frame, nullptr, String("mt"), String(text.c_str()), {}, false, Justification::Left));
        m->SetGeometry(0, 0, width, 200);
        std::string joined, cases = "[";
        for (const auto& line : m->GetLines()) {
            const std::string t = line->GetText().StdString();
            // The blank at a wrap belongs to neither line, so joining with a single blank must
            // give back the original sentence.
            joined += (joined.empty() ? "" : " ") + t;
            // Builds one JSON object per line for the script. The text goes in unescaped, so the
            // sample sentence must contain no quotes or backslashes.
            cases += std::string(cases.size() > 1 ? "," : "") + "{\"size\": 13, \"runs\": [[\"" + file +
                     "\", 0, \"" + t + "\"]]}";
        }
        EXPECT_EQ(joined, text) << width;
        const auto result = XqTest::RunPythonFile(std::string(XqTest::SourceDir()) + "/canvas/core/tests/font_oracle.py",
                                                  {"advance"}, cases + "]");
        ASSERT_EQ(result.exitCode, 0) << result.err;
        std::istringstream widths(result.out);
        double exact = 0;
        int w = 0;
        // The output is read in pairs, a fractional number and then a whole one; the whole number
        // is what must stay within the control's width.
        while (widths >> exact >> w)
            EXPECT_LE(w, width) << "at width " << width;
    }
}

} // namespace

} // namespace MultiTextTests
