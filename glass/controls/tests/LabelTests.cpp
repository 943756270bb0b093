#include "glass/controls/Label.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/core/Pane.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Glass;
using Primitive::Label;

constexpr const char* kSansFile = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const std::string kEllipsis = "\xE2\x80\xA6";

Typeface Sans(float size)
{
    return Typeface(FontName{"Liberation Sans"}, size);
}

std::shared_ptr<Label> MakeLabel(const std::string& text, float size = 13.0f, View::Rect frame = {0, 0, 100, 40})
{
    auto label = View::Make<Label>(frame);
    auto parent = View::Make<View>(View::Rect(0, 0, 300, 300));
    parent->AddChild(label); // keeps SetFont from resizing the frame
    label->SetFont(Sans(size));
    label->SetText(text);
    label->RemoveFromParent();
    return label;
}

constexpr const char* kRobotoFile = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";

// The editor's own face, from the resource archive.
Typeface Roboto(float size)
{
    if (!Util::ResourceManager::Instance().IsLoaded())
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    return Typeface(FontResource{"UI/fonts/Roboto-Regular.ttf"}, size);
}

// A line as HarfBuzz shapes it and the glyph table bounds its glyphs, from the line's pen start.
struct OracleLine {
    double advance = 0;
    std::vector<std::pair<double, double>> inks; // left and right of each glyph with outlines
};
struct OracleText {
    std::vector<OracleLine> lines; // the lines with glyphs
    double lineHeight = 0;         // the face's bounding-box height
};

OracleText Oracle(const std::string& text, const char* fontFile, float size)
{
    std::string script =
        "import sys, json, subprocess\nfrom fontTools.ttLib import TTFont\n"
        "path, size, text = sys.argv[1], float(sys.argv[2]), sys.argv[3]\nf = TTFont(path)\n"
        "k = size / f['head'].unitsPerEm\nglyf = f['glyf']\n"
        "print(repr((f['head'].yMax - f['head'].yMin) * k))\n"
        "for line in text.split('\\n'):\n"
        "    if not line: continue\n"
        "    run = json.loads(subprocess.check_output(['hb-shape', '--output-format=json', '--no-glyph-names', path, '--', line]))\n"
        "    pen, inks = 0, []\n"
        "    for g in run:\n"
        "        gl = glyf[f.getGlyphName(g['g'])]\n"
        "        if getattr(gl, 'numberOfContours', 0) != 0 and hasattr(gl, 'xMin'):\n"
        "            inks += [(pen + g['dx'] + gl.xMin) * k, (pen + g['dx'] + gl.xMax) * k]\n"
        "        pen += g['ax']\n"
        "    print(' '.join(repr(v) for v in [pen * k] + inks))\n";
    const XqTest::PythonResult r = XqTest::RunPython(script, {fontFile, std::to_string(size), text});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    OracleText out;
    const std::vector<std::string> rows = XqTest::OutputLines(r.out);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::istringstream in(rows[i]);
        if (i == 0) {
            in >> out.lineHeight;
            continue;
        }
        OracleLine line;
        in >> line.advance;
        for (double left, right; in >> left >> right;)
            line.inks.emplace_back(left, right);
        out.lines.push_back(line);
    }
    return out;
}

// Where a line's pen starts in a view `width` wide: the anchor rule, measured by the advance.
double PenStart(Alignment alignment, double width, double advance)
{
    switch (alignment) {
    case Alignment::LEFT:
        return 0;
    case Alignment::RIGHT:
        return width - advance;
    default:
        return (width - 0.5) * 0.5 - advance * 0.5;
    }
}

// Whether every glyph's ink lies inside a view of that width on the sides the width can move:
// a left line starts at 0 and a right one ends at the width whatever the width, so a glyph that
// reaches past its own pen start or advance there is no matter of the width. A thousandth of a
// point of slack for the float arithmetic.
bool InkInside(const OracleText& text, Alignment alignment, double width)
{
    for (const OracleLine& line : text.lines) {
        const double x = PenStart(alignment, width, line.advance);
        for (const auto& [left, right] : line.inks) {
            if (alignment != Alignment::LEFT && x + left < -1e-3)
                return false;
            if (alignment != Alignment::RIGHT && x + right > width + 1e-3)
                return false;
        }
    }
    return true;
}

double InkWidth(const OracleText& text)
{
    double lo = 0, hi = 0;
    bool any = false;
    for (const OracleLine& line : text.lines)
        for (const auto& [left, right] : line.inks) {
            lo = any ? std::min(lo, left) : left;
            hi = any ? std::max(hi, right) : right;
            any = true;
        }
    return any ? hi - lo : 0;
}

const Alignment kAlignments[] = {Alignment::LEFT, Alignment::CENTER, Alignment::RIGHT};

// Texts whose first and last glyphs have unequal side bearings ("1" has a wide right one, "j" and
// "f" reach past their advance), in the faces the editor draws with.
const struct {
    const char* text;
    bool roboto;
} kBearingTexts[] = {
    {"Genre 1", true}, {"Genre 0", true}, {"My Mix", true}, {"11", true},         {"jazz", true},
    {"Hello", false},  {"AVAWA\nj", false}, {"jam", false}, {"Gain -3.5 dB", false}, {"Wide first line\nx\n\nlast", false},
};

TEST(Label, SplitsAtLineFeedsKeepingEmptyLinesTheirSlot)
{
    const struct {
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\n\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"", {}},
        {"x\r\ny", {"x\r", "y"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeLabel(c.text)->GetLines(), c.lines) << c.text;

    auto label = MakeLabel("a\n\nb", 13.0f, {0, 0, 100, 80});
    label->SetAlignment(Alignment::LEFT);
    const auto placed = label->PlaceLines();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_FLOAT_EQ(placed[1].origin.y - placed[0].origin.y, 2 * label->GetLineHeight());
    EXPECT_EQ(MakeLabel("")->GetIntrinsicSize(), (Geometry::SizeType<float>{0, 0}));
}

// The natural width is the narrowest whole width that keeps every glyph's ink inside the label
// where the alignment puts the line, and never less than the ink; the height is the lines' heights.
TEST(Label, IntrinsicSizeKeepsTheInkOfEveryGlyphInsideTheLabel)
{
    for (const auto& c : kBearingTexts) {
        const OracleText oracle = Oracle(c.text, c.roboto ? kRobotoFile : kSansFile, 13.0f);
        auto label = MakeLabel(c.text);
        if (c.roboto)
            label->SetFont(Roboto(13));
        ASSERT_EQ(Private::ResolveTypeface(label->GetFont())->FamilyName(), c.roboto ? "Roboto" : "Liberation Sans");
        for (const Alignment alignment : kAlignments) {
            label->SetAlignment(alignment);
            const auto size = label->GetIntrinsicSize();
            const std::string what = std::string(c.text) + " alignment " + std::to_string(static_cast<int>(alignment));
            EXPECT_EQ(size.width, std::round(size.width)) << what;
            EXPECT_GE(size.width, InkWidth(oracle) - 1e-3) << what;
            EXPECT_TRUE(InkInside(oracle, alignment, size.width)) << what << " width " << size.width;
            // One point less clips some ink, or is narrower than the ink.
            EXPECT_TRUE(!InkInside(oracle, alignment, size.width - 1) || size.width - 1 < InkWidth(oracle) - 1e-3)
                << what << " width " << size.width;
            EXPECT_NEAR(size.height, label->GetLines().size() * oracle.lineHeight, 1e-3) << what;
            // Kept shaping answers as a fresh label does.
            EXPECT_EQ(label->GetIntrinsicSize(), size);
        }
    }
}

// Drawn at scale 2 in a box of its natural width, a label's ink reaches the device columns where
// the outlines put the first and last glyph: none is cut off at the box's edges.
TEST(Label, NaturalWidthLabelsDrawEveryInkColumn)
{
    constexpr float kScale = 2.0f;
    constexpr float kLeft = 10.0f;
    for (const auto& c : kBearingTexts) {
        const OracleText oracle = Oracle(c.text, c.roboto ? kRobotoFile : kSansFile, 13.0f);
        for (const Alignment alignment : kAlignments) {
            auto probe = MakeLabel(c.text);
            if (c.roboto)
                probe->SetFont(Roboto(13));
            probe->SetAlignment(alignment);
            const auto size = probe->GetIntrinsicSize();
            const float paneWidth = size.width + 2 * kLeft;
            const float paneHeight = std::ceil(size.height) + 8;
            auto root = View::Make<Pane>(View::Rect(0, 0, paneWidth, paneHeight));
            root->SetFlexEnabled(false);
            SetProperty<PaneProperties::BackgroundColor>(*root, ColorOrGradient(Color(0, 0, 0, 1)));
            SetProperty<PaneProperties::CornerRadius>(*root, Float4Dim(0.0f));
            const View::Rect frame{kLeft, 4, size.width, size.height};
            auto label = View::Make<Label>(frame);
            root->AddChild(label);
            label->SetFrame(frame);
            label->SetFont(c.roboto ? Roboto(13) : Sans(13));
            label->SetText(c.text);
            label->SetAlignment(alignment);
            label->SetTextColor({1, 1, 1, 1});
            UI::BaseMemoryDrawContext target{XqCore::Private::String("label")};
            target.Resize({static_cast<int>(paneWidth), static_cast<int>(paneHeight)}, kScale);
            UI::DrawWindow(target, root->GetBackingView());
            const auto surface = target.GetBuffer();
            ASSERT_NE(surface, nullptr);

            int first = surface->size.width, last = -1;
            for (int y = 0; y < surface->size.height; ++y)
                for (int x = 0; x < surface->size.width; ++x)
                    if ((surface->bits[y * surface->stride + x] & 0xFFu) != 0) {
                        first = std::min(first, x);
                        last = std::max(last, x);
                    }
            double lo = 1e9, hi = -1e9;
            for (const OracleLine& line : oracle.lines) {
                const double x = kLeft + PenStart(alignment, size.width, line.advance);
                for (const auto& [left, right] : line.inks) {
                    lo = std::min(lo, (x + left) * kScale);
                    hi = std::max(hi, (x + right) * kScale);
                }
            }
            // Ink before a left line's pen start or past a right line's advance is cut whatever
            // the width.
            if (alignment == Alignment::LEFT)
                lo = std::max(lo, double(kLeft * kScale));
            if (alignment == Alignment::RIGHT)
                hi = std::min(hi, double((kLeft + size.width) * kScale));
            const std::string what = std::string(c.text) + " alignment " + std::to_string(static_cast<int>(alignment));
            // The drawing puts each glyph at a whole device pixel, so either end may move by a
            // column; a clipped glyph loses more.
            const int firstExpected = static_cast<int>(std::floor(lo + 1e-3));
            const int lastExpected = static_cast<int>(std::ceil(hi - 1e-3)) - 1;
            EXPECT_NEAR(first, firstExpected, 1) << what;
            EXPECT_NEAR(last, lastExpected, 1) << what;
        }
    }
}

TEST(Label, CentredLinesStartHalfTheirAdvanceLeftOfTheAnchor)
{
    auto label = MakeLabel("Level", 13.0f, {0, 0, 100, 30});
    const float advance = Draw2D::Font(Private::ResolveTypeface(Sans(13)), 13).Advance("Level");
    const struct {
        Alignment alignment;
        float x;
    } cases[] = {
        {Alignment::LEFT, 0.0f},
        {Alignment::CENTER, 49.75f - advance / 2},
        {Alignment::RIGHT, 100.0f - advance},
    };
    for (const auto& c : cases) {
        label->SetAlignment(c.alignment);
        const auto placed = label->PlaceLines();
        ASSERT_EQ(placed.size(), 1u);
        EXPECT_FLOAT_EQ(placed[0].origin.x, c.x) << static_cast<int>(c.alignment);
    }
}

TEST(Label, BaselinesFollowThePlacementFormulas)
{
    for (const char* text : {"One", "One\nTwo\nThree"}) {
        auto label = MakeLabel(text);
        const Draw2D::Font font(Private::ResolveTypeface(Sans(13)), 13);
        const Draw2D::FontMetrics m = font.Metrics();
        const float lines = static_cast<float>(label->GetLines().size());
        const float lineHeight = label->GetLineHeight();
        EXPECT_FLOAT_EQ(label->GetBaseline(0, 40), (40 - lines * lineHeight) / 2 + std::fabs(m.top)) << text;
        label->SetVerticalPlacement(Label::VerticalPlacement::CenterAscent);
        EXPECT_FLOAT_EQ(label->GetBaseline(0, 40), (40 - std::fabs(m.ascent)) / 2 + std::fabs(m.ascent)) << text;
        label->SetVerticalPlacement(Label::VerticalPlacement::BaselineAtCenter);
        EXPECT_FLOAT_EQ(label->GetBaseline(0, 40), 20.0f) << text;
    }
}

// Random strings of 1- to 4-byte characters, shortened in every mode: each result must decode
// as UTF-8 and keep the longest head, tail or balanced middle that fits.
TEST(Label, TruncationKeepsWholeCharactersAndTheLongestPartThatFits)
{
    const Draw2D::Font font(Private::ResolveTypeface(Sans(12)), 12);
    const std::vector<std::string> alphabet{"a", "W", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xB5", " "};
    std::mt19937 random(7);
    std::vector<std::string> results;
    for (int trial = 0; trial < 60; ++trial) {
        std::vector<std::string> chars;
        const int count = 1 + static_cast<int>(random() % 14);
        for (int k = 0; k < count; ++k)
            chars.push_back(alphabet[random() % alphabet.size()]);
        std::string text;
        for (const auto& c : chars)
            text += c;
        const float width = static_cast<float>(random() % 90);
        for (const auto mode : {TextTruncationMode::EllipsizeBeginning, TextTruncationMode::EllipsizeCenter,
                                TextTruncationMode::EllipsizeEnd}) {
            const std::string out = Label::Truncate(text, width, font, mode, kEllipsis);
            results.push_back(out);
            if (out == text || out.empty())
                continue;
            EXPECT_LE(Label::MeasureWidth(out, font), width);
            const std::size_t dots = out.find(kEllipsis);
            ASSERT_NE(dots, std::string::npos);
            const std::string head = out.substr(0, dots);
            const std::string tail = out.substr(dots + kEllipsis.size());
            std::size_t h = 0, t = 0;
            for (std::string acc; h < chars.size() && acc.size() < head.size(); ++h)
                acc += chars[h];
            for (std::string acc; t < chars.size() && acc.size() < tail.size(); ++t)
                acc = chars[chars.size() - 1 - t] + acc;
            std::string expectHead, expectTail;
            for (std::size_t k = 0; k < h; ++k)
                expectHead += chars[k];
            for (std::size_t k = chars.size() - t; k < chars.size(); ++k)
                expectTail += chars[k];
            ASSERT_EQ(head, expectHead) << text;
            ASSERT_EQ(tail, expectTail) << text;
            const auto fits = [&](const std::string& s) { return Label::MeasureWidth(s, font) <= width; };
            switch (mode) {
            case TextTruncationMode::EllipsizeEnd:
                EXPECT_EQ(t, 0u);
                EXPECT_FALSE(fits(head + chars[h] + kEllipsis)) << text;
                break;
            case TextTruncationMode::EllipsizeBeginning:
                EXPECT_EQ(h, 0u);
                EXPECT_FALSE(fits(kEllipsis + chars[chars.size() - 1 - t] + tail)) << text;
                break;
            case TextTruncationMode::EllipsizeCenter:
                EXPECT_TRUE(h == t || h == t + 1) << text;
                if (h == t)
                    EXPECT_FALSE(fits(head + chars[h] + kEllipsis + tail)) << text;
                else
                    EXPECT_FALSE(fits(head + kEllipsis + chars[chars.size() - 1 - t] + tail)) << text;
                break;
            }
        }
    }
    std::string script = "import sys\nfor a in sys.argv[1:]:\n    a.encode('utf-8', 'surrogateescape').decode('utf-8')\n";
    const XqTest::PythonResult r = XqTest::RunPython(script, results);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Label::Truncate("abc", 1.0f, font, TextTruncationMode::EllipsizeEnd, kEllipsis), "");
}

TEST(Label, TextAndFontChangesReachTheLayout)
{
    auto parent = View::Make<View>(View::Rect(0, 0, 300, 100));
    parent->SetFlexEnabled(true);
    parent->GetFlex().SetAlignItems(FlexAlignment::FlexStart);
    auto label = View::Make<Label>(View::Rect(0, 0, 10, 10));
    parent->AddChild(label);
    label->SetFont(Sans(13));
    label->SetText("short");
    parent->LayoutIfNeeded();
    const float before = label->GetFrame().size.width;
    EXPECT_EQ(before, label->GetIntrinsicSize().width);
    label->SetText("a much longer text");
    EXPECT_TRUE(parent->NeedsLayout());
    parent->LayoutIfNeeded();
    EXPECT_GT(label->GetFrame().size.width, before);
    EXPECT_EQ(label->GetFrame().size.width, label->GetIntrinsicSize().width);
    // The room the ink needs follows the alignment.
    label->SetAlignment(Alignment::LEFT);
    EXPECT_TRUE(parent->NeedsLayout());
    parent->LayoutIfNeeded();
    EXPECT_EQ(label->GetFrame().size.width, label->GetIntrinsicSize().width);

    // Without a parent the frame takes the size at once, its origin kept.
    auto lone = View::Make<Label>(View::Rect(5, 6, 1, 1));
    lone->SetText("Two\nlines");
    lone->SetFont(Sans(20));
    EXPECT_EQ(lone->GetFrame(), (View::Rect{5, 6, lone->GetIntrinsicSize().width, lone->GetIntrinsicSize().height}));
    EXPECT_GT(lone->GetFrame().size.width, 1.0f);
}

// Labels of each alignment, a shortened one and a two-line one on a dark pane.
TEST(Label, LabelsMatchTheirGoldenAtScaleOneAndTwo)
{
    auto root = View::Make<Pane>(View::Rect(0, 0, 160, 96));
    root->SetFlexEnabled(false);
    SetProperty<PaneProperties::BackgroundColor>(*root, ColorOrGradient(Color(0.12f, 0.14f, 0.18f, 1)));
    SetProperty<PaneProperties::CornerRadius>(*root, Float4Dim(0.0f));
    const struct {
        View::Rect frame;
        const char* text;
        Alignment alignment;
        std::optional<TextTruncationMode> truncation;
        Color colour;
    } labels[] = {
        {{4, 2, 152, 16}, "Left", Alignment::LEFT, {}, {1, 1, 1, 1}},
        {{4, 18, 152, 16}, "Centre", Alignment::CENTER, {}, {0.6f, 0.9f, 1, 1}},
        {{4, 34, 152, 16}, "Right", Alignment::RIGHT, {}, {1, 0.8f, 0.4f, 1}},
        {{4, 50, 60, 16}, "Shortened text", Alignment::LEFT, TextTruncationMode::EllipsizeEnd, {1, 1, 1, 1}},
        {{70, 50, 86, 44}, "Two\nlines", Alignment::CENTER, {}, {0.8f, 1, 0.7f, 1}},
    };
    for (const auto& l : labels) {
        auto label = View::Make<Label>(l.frame);
        root->AddChild(label);
        label->SetFrame(l.frame);
        label->SetFont(Sans(12));
        label->SetText(l.text);
        label->SetAlignment(l.alignment);
        label->SetTextTruncation(l.truncation);
        label->SetTextColor(l.colour);
    }
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("labels")};
        target.Resize({160, 96}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "labels@1x.png" : "labels@2x.png", target, 24);
    }
}

} // namespace
