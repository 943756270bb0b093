/*
 * Checks the label control from its property side: the values it starts with, how values reach the
 * text, font, colour and alignment it shows, and the pixels it draws. Values arrive by three
 * routes: as text through a property serializer, from a window's style sheet as the label joins
 * that window, and straight from code with SetProperty. The first two look types up by name, so
 * the property types are registered before anything is read. The drawing tests render off screen
 * and compare the pixels with cairo's, computed by a Python script, or with stored golden images.
 */
#include "glass/controls/LabelView.h"

#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "controller/Properties/PropertySerializer.h"
#include "controller/Properties/StyleSheet.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/tests/GlassScene.h"

#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace LabelViewTests {

using namespace Glass;
using XqCore::Private::String;

// A label under a plain view, with a serializer that knows the property types, so tests can write
// and read properties as text. There is no window here, hence no style sheet: a value changes only
// when a test sets it.
struct LabelScene {
    Util::PropertySerializer serializer;
    std::shared_ptr<View> root = View::Make<View>(View::Rect(0, 0, 160, 60));
    std::shared_ptr<Glass::Label> label = View::Make<Glass::Label>(View::Rect(0, 0, 100, 100));

    LabelScene()
    {
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        root->AddChild(label);
    }
    // Cleared by a test that feeds bad text on purpose, so that a refused read is not itself a
    // failure. Set then reports nothing either way, and the caller has to check its result.
    bool expectRead = true;
    // Parses the text as the named type into the label's property holder and returns whether a
    // valid value came out. The type has to be spelled as it was registered, for example "Enum:
    // Alignment".
    bool Set(const std::string& name, const std::string& type, const std::string& text)
    {
        const bool read =
            serializer.DeserializeProperty(*label->GetPropertyHolder(), String(name), String(type), String(text))
                .IsValid();
        EXPECT_TRUE(read || !expectRead) << name << " " << text << ": " << serializer.LastDiagnostic().StdString();
        return read;
    }
    // Gives a property's value as text. The two bracketed answers keep an unknown property and a
    // value that won't serialize apart from a real empty string, which is what an empty "Label
    // Text" gives.
    std::string Read(const std::string& name)
    {
        const auto* entry = label->GetPropertyHolder()->FindProperty(String(name));
        if (!entry)
            return "<none>";
        const auto text =
            serializer.SerializeValue(entry->second.typeName.value, entry->second.value, entry->second.scratchSpace);
        return text.valid ? text.value.StdString() : "<no text>";
    }
};

// Pins the defaults twice, through the label's getters and through the serialized text of its
// properties, so a default changed on one side alone shows up.
TEST(LabelView, StartsEmptyCentredGreyAndVisibleToAccessibility)
{
    LabelScene s;
    const Glass::Label& label = *s.label;
    EXPECT_EQ(label.GetText(), "");
    EXPECT_TRUE(label.GetLines().empty());
    EXPECT_EQ(label.GetAlignment(), Alignment::CENTER);
    EXPECT_EQ(label.GetTextColor().ToARGB(), 0xFFEBEBEBu);
    EXPECT_EQ(label.GetFont().ToString(), Typeface(FontType::SansSerif, 12.0f).ToString());
    EXPECT_FALSE(label.GetPropertyValue<LabelProperties::BackgroundColor>());
    EXPECT_FALSE(label.GetPropertyValue<LabelProperties::BorderColor>());
    // Six own, nineteen flex-item and two accessibility properties, with their printed defaults.
    const std::vector<std::pair<std::string, std::string>> printed{
        {"Label Text", ""},           {"Label Text Color", Color::FromRGB(0xEBEBEB, 1.0f).ToString()},
        {"Label Text Alignment", "CENTER"}, {"Border Color", "nullopt"},
        {"Background Color", "nullopt"},    {"AX Name", "nullopt"},
        {"AX Should Ignore Override", "nullopt"}, {"flex-grow", "0"},
        {"aspect-ratio", "nullopt"},
    };
    for (const auto& [name, text] : printed)
        EXPECT_EQ(s.Read(name), text) << name;
    // 28 entries in all, the extra one being Class. A property added to or dropped from any of the
    // groups changes this sum.
    EXPECT_EQ(label.GetPropertyHolder()->GetProperties().size(), 1u + 6u + 19u + 2u) << "with Class";

    Glass::Label& ax = *s.label;
    EXPECT_FALSE(ax.IsAccessibilityIgnored());
    EXPECT_EQ(ax.GetAccessibilityRole(), 8u);
    EXPECT_EQ(ax.GetAccessibilityName(), "");
    // The value is present but empty, which differs from having no value at all.
    ASSERT_TRUE(ax.GetAccessibilityValue());
    EXPECT_EQ(std::get<String>(*ax.GetAccessibilityValue()).StdString(), "");
}

// Writes each property as text and reads the result from the label's getters, which shows that the
// change went past the property holder.
TEST(LabelView, PropertiesReachThePrimitiveLabel)
{
    LabelScene s;
    // The closing line feed ends "Trim" and starts no third, empty line.
    ASSERT_TRUE(s.Set("Label Text", "std::string", "Gain\nTrim\n"));
    EXPECT_EQ(s.label->GetLines(), (std::vector<std::string>{"Gain", "Trim"}));
    ASSERT_TRUE(s.Set("Label Text Color", "Glass::Color", "ff8000"));
    // Six digits carry no alpha, and the colour comes out opaque: ff8000 gives 0xFFFF8000.
    EXPECT_EQ(s.label->GetTextColor().ToARGB(), 0xFFFF8000u);
    ASSERT_TRUE(s.Set("Label Font", "Glass::Font", "bold 16pt \"Liberation Sans\""));
    EXPECT_EQ(s.label->GetFont().size, 16.0f);
    ASSERT_TRUE(s.Set("Label Text Alignment", "Enum: Alignment", "right"));
    EXPECT_EQ(s.label->GetAlignment(), Alignment::RIGHT);
    EXPECT_EQ(s.Read("Label Text Alignment"), "RIGHT");

    // The name in any case, nothing more and nothing less.
    const struct {
        const char* text;
        std::optional<Alignment> read;
    } alignments[] = {
        {"left", Alignment::LEFT}, {"LEFT", Alignment::LEFT}, {"LeFt", Alignment::LEFT},
        {"Center", Alignment::CENTER}, {" LEFT", {}}, {"LEFT ", {}}, {"LEFTX", {}}, {"", {}}, {"0", {}},
    };
    s.expectRead = false;
    for (const auto& c : alignments) {
        // Back to RIGHT before each case. No accepted text in the table means RIGHT, so a refused
        // text must leave RIGHT in place and an accepted one must visibly replace it.
        ASSERT_TRUE(s.Set("Label Text Alignment", "Enum: Alignment", "RIGHT"));
        EXPECT_EQ(s.Set("Label Text Alignment", "Enum: Alignment", c.text), c.read.has_value()) << c.text;
        EXPECT_EQ(s.label->GetAlignment(), c.read.value_or(Alignment::RIGHT)) << c.text;
    }
    // The number 3 is expected to have no name, and gives empty text instead of some other
    // alignment's name.
    EXPECT_EQ(PropertyType<Alignment>::serialize(static_cast<Alignment>(3)), "");

    // Accessibility reads its own properties, never the text.
    s.expectRead = true;
    ASSERT_TRUE(s.Set("AX Name", "Optional: std::string", "Output gain"));
    EXPECT_EQ(s.label->GetAccessibilityName(), "Output gain");
    // The value is the text as it was set, final line feed included, and the name set above
    // doesn't replace it.
    EXPECT_EQ(std::get<String>(*s.label->GetAccessibilityValue()).StdString(), "Gain\nTrim\n");
    ASSERT_TRUE(s.Set("AX Should Ignore Override", "Optional: Bool", "true"));
    EXPECT_TRUE(s.label->IsAccessibilityIgnored());
    ASSERT_TRUE(s.Set("AX Should Ignore Override", "Optional: Bool", "false"));
    EXPECT_FALSE(s.label->IsAccessibilityIgnored());
}

// A window's style sheet reaches a label with its class as the label joins the window: text, colour,
// typeface and alignment all arrive in the primitive label, and a value set in code stays.
TEST(LabelView, StyleSheetValuesReachThePrimitiveLabel)
{
    RegisterControlsPropertyTypes();
    Util::PropertySerializer serializer;
    Private::GlobalPropertyData::RegisterAllTypes(serializer);
    auto sheet = std::make_shared<Util::StyleSheet>(&serializer);
    // Every rule goes under the class "title", the one the labels below carry.
    const auto add = [&](const char* name, const char* type, const char* text) {
        sheet->AddProperty(String("title"), String(name), String(type), String(text));
    };
    add("Label Text", "std::string", "Styled");
    add("Label Text Color", "Glass::Color", "ff8000");
    add("Label Font", "Glass::Font", "bold 16pt \"Liberation Sans\"");
    add("Label Text Alignment", "Enum: Alignment", "RIGHT");
    GlassTest::Scene scene;
    scene.window->SetStyleSheet(sheet);

    // The first pass leaves all values to the sheet. The second sets only the text in code, so
    // "Mine" must survive while colour, font and alignment still come from the sheet.
    for (const bool ownText : {false, true}) {
        auto label = View::Make<Glass::Label>(View::Rect(0, 0, 100, 100));
        label->SetClasses({"title"});
        if (ownText) {
            ASSERT_TRUE(SetProperty<LabelProperties::LabelText>(*label, "Mine"));
        }
        EXPECT_EQ(label->GetAlignment(), Alignment::CENTER) << "no sheet outside a window";
        scene.window->GetRootView()->AddChild(label);
        EXPECT_EQ(label->GetText(), ownText ? "Mine" : "Styled");
        EXPECT_EQ(label->GetTextColor().ToARGB(), 0xFFFF8000u);
        EXPECT_EQ(label->GetFont().size, 16.0f);
        EXPECT_EQ(label->GetFont().weight, FontWeight::Bold);
        EXPECT_EQ(label->GetAlignment(), Alignment::RIGHT);
        // The property must agree with the getter checked just before, so the sheet's value is
        // held in both places.
        EXPECT_EQ(label->GetPropertyValue<LabelProperties::TextAlignment>(), Alignment::RIGHT);
    }
}

// The fill and the outline, inset by one unit, against cairo's own drawing of that rectangle; the
// outline's coverage goes through the drawing kit's stroke gamma.
TEST(LabelView, FillAndOutlineMatchCairo)
{
    const int w = 40, h = 20;
    const struct {
        // ARGB words with straight alpha. An empty one leaves the property unset and skips that
        // part of the script's drawing.
        std::optional<std::uint32_t> fill, outline;
    } cases[] = {{0xFF2080C0u, {}}, {{}, 0xFFF0E040u}, {0xC02080C0u, 0xFFF0E040u}};
    for (const auto& c : cases) {
        auto root = View::Make<View>(View::Rect(0, 0, w, h));
        auto label = View::Make<Glass::Label>(View::Rect(0, 0, w, h));
        root->AddChild(label);
        // Set again after AddChild, so the label covers the whole surface whatever joining a
        // parent did to its frame.
        label->SetFrame(View::Rect(0, 0, w, h));
        // Splits the word into colour and alpha: 0xC02080C0 gives 0x2080C0 at 192 / 255, about
        // 0.75.
        const auto colour = [](std::uint32_t argb) {
            return Color::FromRGB(argb & 0xFFFFFFu, static_cast<float>(argb >> 24) / 255.0f);
        };
        if (c.fill)
            SetProperty<LabelProperties::BackgroundColor>(*label, colour(*c.fill));
        if (c.outline)
            SetProperty<LabelProperties::BorderColor>(*label, colour(*c.outline));
        UI::BaseMemoryDrawContext target{String("label")};
        target.Resize({w, h}, 1.0f);
        UI::DrawWindow(target, root->GetBackingView());

        // The outline is stroked into a mask of its own so that the gamma bends only its coverage,
        // not its colour or the fill. The stroke is centred on the rectangle's edge and half
        // covers the pixels on both sides; a coverage of 128 becomes 255 * (128 / 255) ^ 0.65,
        // about 163. The script prints one premultiplied ARGB word per pixel, row by row.
        const std::string script =
            "import sys, cairo\n"
            "w, h, fill, line = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], sys.argv[4]\n"
            "g = 1 - 0.35  # the kit's coverage gamma of one-unit strokes at scale 1\n"
            "s = cairo.ImageSurface(cairo.FORMAT_ARGB32, w, h)\nc = cairo.Context(s)\n"
            "def rgba(t):\n    v = int(t, 16)\n    return ((v >> 16) & 255) / 255, ((v >> 8) & 255) / 255, (v & 255) / 255, (v >> 24) / 255\n"
            "if fill != '-':\n    c.set_source_rgba(*rgba(fill)); c.rectangle(1, 1, w - 2, h - 2); c.fill()\n"
            "if line != '-':\n"
            "    m = cairo.ImageSurface(cairo.FORMAT_A8, w, h); mc = cairo.Context(m)\n"
            "    mc.set_line_width(1); mc.rectangle(1, 1, w - 2, h - 2); mc.stroke(); m.flush()\n"
            "    md = m.get_data()\n"
            "    for i in range(len(md)):\n        md[i] = round(255 * (md[i] / 255) ** g)\n"
            "    m.mark_dirty(); c.set_source_rgba(*rgba(line)); c.mask_surface(m)\n"
            "s.flush()\nd = s.get_data()\n"
            "print(' '.join('%08x' % int.from_bytes(bytes(d[y * s.get_stride() + 4 * x: y * s.get_stride() + 4 * x + 4]), 'little') for y in range(h) for x in range(w)))\n";
        const auto hex = [](const std::optional<std::uint32_t>& v) { return v ? fmt::format("{:08x}", *v) : "-"; };
        const XqTest::PythonResult r =
            XqTest::RunPython(script, {std::to_string(w), std::to_string(h), hex(c.fill), hex(c.outline)});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::istringstream in(r.out);
        const auto surface = target.GetBuffer();
        int bad = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // The loops run in the script's print order, rows outside and columns inside. Were
                // the output too short, the word would stay empty and stoul would throw.
                std::string word;
                in >> word;
                const std::uint32_t expected = static_cast<std::uint32_t>(std::stoul(word, nullptr, 16));
                const std::uint32_t got = surface->bits[y * surface->stride + x];
                // Each channel is compared by itself and may be off by one for rounding. The
                // counter goes up per wrong channel, not per pixel, and only the first five are
                // printed.
                for (int shift = 0; shift < 32; shift += 8)
                    if (std::abs(static_cast<int>((got >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF)) > 1 &&
                        bad++ < 5)
                        ADD_FAILURE() << hex(c.fill) << "/" << hex(c.outline) << " at " << x << "," << y << std::hex
                                      << ": " << got << " vs " << expected;
            }
        // Catches the mismatches beyond the five printed and shows their total.
        EXPECT_EQ(bad, 0);
    }
}

// Text on a fill inside an outline, in each alignment, in a pinned face.
TEST(LabelView, LabelsMatchTheirGoldenAtScaleOneAndTwo)
{
    RegisterControlsPropertyTypes();
    auto root = View::Make<View>(View::Rect(0, 0, 120, 66));
    // Three rows, each 20 high with one unit between them: the first ends at 22 and the next
    // starts at 23, so neighbouring outlines stay apart.
    const struct {
        View::Rect frame;
        const char* text;
        Alignment alignment;
    } labels[] = {
        {{2, 2, 116, 20}, "Left", Alignment::LEFT},
        {{2, 23, 116, 20}, "Centre", Alignment::CENTER},
        {{2, 44, 116, 20}, "Right", Alignment::RIGHT},
    };
    for (const auto& l : labels) {
        auto label = View::Make<Glass::Label>(l.frame);
        root->AddChild(label);
        label->SetFrame(l.frame);
        SetProperty<LabelProperties::Font>(*label, Typeface(FontName{"Liberation Sans"}, 12.0f));
        SetProperty<LabelProperties::LabelText>(*label, l.text);
        SetProperty<LabelProperties::TextAlignment>(*label, l.alignment);
        SetProperty<LabelProperties::BackgroundColor>(*label, Color(0.12f, 0.14f, 0.18f, 1.0f));
        SetProperty<LabelProperties::BorderColor>(*label, Color(0.4f, 0.8f, 1.0f, 1.0f));
    }
    // The same views are drawn at both scales into a new target each time. The size stays in view
    // units, so scale 2 gives 240 by 132 pixels and has its own golden image.
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{String("labels")};
        target.Resize({120, 66}, scale);
        UI::DrawWindow(target, root->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "label-views@1x.png" : "label-views@2x.png", target, 24);
    }
}

} // namespace LabelViewTests
