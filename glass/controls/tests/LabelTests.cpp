#include "glass/controls/Label.h"

#include "canvas/core/Window.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/core/Pane.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>
#include <string>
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

// Ink width of each text as HarfBuzz places the glyphs and the glyph table bounds them, and the
// face's bounding-box height, at the size.
std::vector<double> Oracle(const std::vector<std::string>& texts, float size)
{
    std::string script =
        "import sys, json, subprocess\nfrom fontTools.ttLib import TTFont\n"
        "path, size = sys.argv[1], float(sys.argv[2])\nf = TTFont(path)\nupem = f['head'].unitsPerEm\n"
        "glyf = f['glyf']\nout = []\n"
        "for text in sys.argv[3:]:\n"
        "    lo, hi = None, None\n"
        "    for line in text.split('\\n'):\n"
        "        if not line: continue\n"
        "        run = json.loads(subprocess.check_output(['hb-shape', '--output-format=json', '--no-glyph-names', path, '--', line]))\n"
        "        pen = 0\n"
        "        for g in run:\n"
        "            gl = glyf[f.getGlyphName(g['g'])]\n"
        "            if getattr(gl, 'numberOfContours', 0) != 0 and hasattr(gl, 'xMin'):\n"
        "                a, b = pen + g['dx'] + gl.xMin, pen + g['dx'] + gl.xMax\n"
        "                lo = a if lo is None else min(lo, a)\n"
        "                hi = b if hi is None else max(hi, b)\n"
        "            pen += g['ax']\n"
        "    out.append(0 if lo is None else (hi - lo) * size / upem)\n"
        "out.append((f['head'].yMax - f['head'].yMin) * size / upem)\n"
        "print(' '.join(repr(v) for v in out))\n";
    std::vector<std::string> args{kSansFile, std::to_string(size)};
    args.insert(args.end(), texts.begin(), texts.end());
    const XqTest::PythonResult r = XqTest::RunPython(script, args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::istringstream in(r.out);
    std::vector<double> values;
    for (double v; in >> v;)
        values.push_back(v);
    return values;
}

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

TEST(Label, IntrinsicSizeIsTheCeiledInkWidthByTheLineHeights)
{
    const std::vector<std::string> texts{"Hello", "Gain -3.5 dB", "AVAWA\nj", "Wide first line\nx\n\nlast"};
    const std::vector<double> oracle = Oracle(texts, 13.0f);
    ASSERT_EQ(oracle.size(), texts.size() + 1);
    const double lineHeight = oracle.back();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        auto label = MakeLabel(texts[i]);
        ASSERT_EQ(Private::ResolveTypeface(label->GetFont())->FamilyName(), "Liberation Sans");
        const auto size = label->GetIntrinsicSize();
        EXPECT_EQ(size.width, std::ceil(oracle[i] - 1e-4)) << texts[i] << " ink " << oracle[i];
        EXPECT_NEAR(size.height, label->GetLines().size() * lineHeight, 1e-3) << texts[i];
        // Kept shaping answers as a fresh label does.
        EXPECT_EQ(label->GetIntrinsicSize(), size);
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
