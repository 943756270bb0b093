/*
 * Checks that the standard widget classes can be made by name, and that a layout and plain code
 * give the same widgets. The first test asks a canvas's factories for widgets directly. The second
 * loads a layout from the scene's archive, builds the same tree by hand and compares the two
 * drawings pixel by pixel at two scales. The third binds a slider group to a parameter through a
 * layout and then reads the type names back from the finished widgets.
 */
#include "canvas/widgets/StandardWidgets.h"

#include "canvas/core/Bitmap.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/layout/tests/LayoutTestSupport.h"
#include "canvas/widgets/ImageSliderGroup.h"
#include "canvas/widgets/Line.h"
#include "canvas/widgets/SimpleSliderGroup.h"
#include "canvas/widgets/Slider.h"
#include "canvas/widgets/Splitter.h"
#include "canvas/widgets/Text.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

namespace {

using WidgetTest::DrawInto;
using XqCore::Private::String;

// Puts a real face in font slot 0. `realised` records whether that face could be loaded, so that a
// test can skip itself instead of comparing drawings that lack their text.
struct Scene : LayoutTest::LayoutScene {
    Scene()
    {
        auto font = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
        realised = font->IsRealised();
        canvas.SetFont(0, font);
    }
    bool realised = false;
};

// Counts the differing pixels instead of failing on each one, so a mismatch gives a single
// message. Each buffer is indexed by its own stride, since equal sizes do not promise equal
// strides. A size mismatch returns from this function before a pixel is read, but the calling test
// goes on.
void ExpectSamePixels(const UI::BaseMemoryDrawContext& a, const UI::BaseMemoryDrawContext& b, const char* what)
{
    const auto& x = *a.GetBuffer();
    const auto& y = *b.GetBuffer();
    ASSERT_EQ(x.size, y.size);
    int differing = 0;
    for (int row = 0; row < x.size.height; ++row)
        for (int col = 0; col < x.size.width; ++col)
            differing += x.bits[row * x.stride + col] != y.bits[row * y.stride + col];
    EXPECT_EQ(differing, 0) << what;
}

TEST(StandardWidgets, EveryCanvasStartsWithTheLayoutClasses)
{
    UI::InstallStandardWidgets();
    // The second call checks that installing twice still leaves working factories.
    UI::InstallStandardWidgets();
    CanvasTest::Scene s;
    UI::Window* label = s.canvas.GetWindowFactory().CreateWindow(String("Text"), &s.frame, String("made"));
    ASSERT_NE(dynamic_cast<UI::Text*>(label), nullptr);
    // The third argument of CreateWindow is the window's name, which must not turn up as its text.
    EXPECT_TRUE(static_cast<UI::Text*>(label)->GetText().IsEmpty());
    UI::Window* line = s.canvas.GetWindowFactory().CreateWindow(String("Line"), &s.frame, String("rule"));
    ASSERT_NE(dynamic_cast<UI::Line*>(line), nullptr);
    // Rect lists left, right, top, bottom with both ends included, so a line made without geometry
    // covers 100 by 100 pixels.
    EXPECT_EQ(line->GetRect(), (UI::Rect{0, 99, 0, 99}));
    // The standard controls.
    EXPECT_NE(dynamic_cast<UI::SimpleSplitter*>(s.canvas.GetControlCreators().CreateSplitter(
                  &s.frame, nullptr, String("split"), UI::Vertical, true)),
              nullptr);
}

TEST(StandardWidgets, ALayoutAndCodeDrawTheSameWidgets)
{
    for (float scale : {1.0f, 2.0f}) {
        Scene s;
        if (!s.realised)
            GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
        // In a layout colour the alpha follows the dot: 204060.80 has to match 0x80204060 below.
        // Without a dot the colour is opaque, so E0C080 has to match 0xffe0c080.
        s.InArchive("Widgets", R"(<XqCanvasLayout-1 X="0" Y="0" Width="90" Height="24">
    <NewChild Name="Caption" Type="Text" X="3" Y="2" Width="10" Height="10">
        <Property Name="Text" Type="String" Value="Gain 3 dB"/>
        <Property Name="Color" Type="Color" Value="E0C080"/>
        <Property Name="Background Color" Type="Color" Value="204060.80"/>
        <Property Name="HAlignment" Type="TextHAlignment" Value="center"/>
    </NewChild>
    <NewChild Name="Rule" Type="Line" X="2" Y="20" Width="80" Height="1">
        <Property Name="Color" Type="Color" Value="80C0FF"/>
    </NewChild>
</XqCanvasLayout-1>)");
        auto* fromLayout = new CanvasTest::TestWindow(&s.frame, nullptr, "Root");
        ASSERT_TRUE(s.Load("Widgets", fromLayout->GetDesignInterface()));
        fromLayout->SetColor(0xff101010u);
        auto layoutPixels = DrawInto(fromLayout, {90, 24}, scale);

        auto* fromCode = new CanvasTest::TestWindow(&s.frame, nullptr, "Code", UI::Rect{0, 89, 0, 23}, 0xff101010u);
        // The layout's values are all in place when their notifications run: the text is centred on
        // the box the layout gave.
        auto* caption = new UI::Text(&s.frame, fromCode, String("Caption"), String(), {}, 0, {}, 0xffe0c080u);
        // The box and the alignment are set before the text, because setting the text resizes the
        // label around the box it has at that moment.
        caption->SetGeometry(3, 2, 10, 10);
        caption->SetValue<UI::HAlignment>("HAlignment", UI::HAlignment::Center);
        caption->SetText(String("Gain 3 dB"));
        caption->SetBackgroundColor(0x80204060u);
        // X 2 with width 80 ends at 81, and Y 20 with height 1 both starts and ends at 20.
        new UI::Line(&s.frame, fromCode, String("Rule"), UI::Rect{2, 81, 20, 20}, 0xff80c0ffu);
        auto* loaded = fromLayout->FindChild(String("Caption"));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetRect(), caption->GetRect());
        EXPECT_EQ(loaded->GetColor(), caption->GetColor());
        ExpectSamePixels(*layoutPixels, *DrawInto(fromCode, {90, 24}, scale), "Text and Line");
    }
}

} // namespace

// Slider groups come out of a layout bound to their parameter, and are written back under the
// name they were made by; names match exactly.
TEST(StandardWidgets, LayoutsMakeSliderGroupsAndBitmapsByTheirExactNames)
{
    // Declared before the scene, so it is destroyed after the frame that refers to it.
    Controller::FloatParamMemory gain(-6.0f, {-24.0f, 24.0f});
    LayoutTest::LayoutScene s;
    // The key has to be the one the layout names as its Controller Key Path.
    s.frame[String("gain")] = Controller::KVCAny(static_cast<Controller::KVCObject*>(&gain));
    s.InArchive("Groups", R"(<XqCanvasLayout-1 X="0" Y="0" Width="300" Height="200">
    <NewChild Name="Gain" Type="SimpleSliderGroup Vertical" X="10" Y="10" Width="41" Height="100">
        <Property Name="Controller Key Path" Type="KeyPath" Value="gain"/>
        <Property Name="Label" Type="String" Value="Input"/>
    </NewChild>
    <NewChild Name="Trim" Type="ImageSliderGroup" X="100" Y="10" Width="120" Height="20">
        <Property Name="Label Text" Type="String" Value="Trim"/>
    </NewChild>
    <NewChild Name="Logo" Type="Bitmap" X="0" Y="150" Width="20" Height="20"/>
</XqCanvasLayout-1>)");
    auto* root = new CanvasTest::TestWindow(&s.frame, nullptr, "Root");
    ASSERT_TRUE(s.Load("Groups", root->GetDesignInterface()));
    auto* vertical = dynamic_cast<UI::SimpleSliderGroup*>(root->FindChild(String("Gain")));
    ASSERT_NE(vertical, nullptr);
    EXPECT_EQ(vertical->GetController(), &gain);
    EXPECT_EQ(vertical->GetOrientation(), UI::Vertical);
    EXPECT_EQ(vertical->GetLabel()->GetText().StdString(), "Input");
    EXPECT_EQ(vertical->GetSlider()->GetReadoutText().StdString(), "-6.0");
    auto* image = dynamic_cast<UI::ImageSliderGroup*>(root->FindChild(String("Trim")));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetLabelText().StdString(), "Trim");
    EXPECT_NE(dynamic_cast<UI::Bitmap*>(root->FindChild(String("Logo"))), nullptr);

    const UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    EXPECT_EQ(factory.GetTypeName(vertical->GetDesignInterface()).value_or(String()).StdString(),
              "SimpleSliderGroup Vertical");
    EXPECT_EQ(factory.GetTypeName(image->GetDesignInterface()).value_or(String()).StdString(), "ImageSliderGroup");
    // One name has the wrong case, one a doubled space and one lacks the orientation. Each must
    // give null, not the nearest match.
    for (const char* wrong : {"simpleslidergroup vertical", "SimpleSliderGroup  Vertical", "SimpleSliderGroup"})
        EXPECT_EQ(factory.CreateWindow(String(wrong), &s.frame, root, String("x")), nullptr) << wrong;
    delete root;
}
