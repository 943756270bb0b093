/*
 * Checks image-drawn buttons through their properties: which image a state picks, how images size
 * the button, where an overlay lands, and how it all looks when drawn. Most tests build a Scene,
 * which supplies small flat-coloured image files and one button under a root window, then change
 * state and read back the first pixel of the current image. State carries over from step to step
 * inside a test, so the order of the calls matters. The last test draws four buttons into one
 * picture and compares it with a stored image.
 */
#include "canvas/controls/PushButton.h"
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/OnOffButton.h"
#include "canvas/widgets/PixmapButton.h"
#include "canvas/widgets/RadioButton.h"
#include "canvas/widgets/SimpleBannerBG.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace PixmapButtonTests {

namespace {

using UI::PixmapButton;
using UI::Point;
using XqCore::Private::String;

// The destructor body runs before the members and the base go, so the root is deleted while the
// frame and the image folder still exist. Nothing deletes the button separately, as it is made
// with root as its parent.
struct Scene : CanvasTest::Scene {
    // Each line gives name, width, height and colour as RGBA hex, while pixels are read as ARGB:
    // ff0000ff in the file comes back as 0xFFFF0000. The sizes all differ, so a button's size
    // tells which image set it.
    ControlTest::ImageFolder images{"normal.png 8 6 ff0000ff\npressed.png 10 4 00ff00ff\n"
                                    "disabled.png 6 7 0000ffff\nart-Normal.png 12 5 ffff00ff\n"
                                    "art-Pressed.png 14 9 00ffffff\n"};
    CanvasTest::TestWindow* root;
    PixmapButton* button;
    // A Rect lists left, right, top and bottom with inclusive ends, so the default area is 100 x
    // 100. The member root is declared before button and so is ready when the button's constructor
    // takes it.
    explicit Scene(UI::Rect area = {0, 99, 0, 99})
        : root(new CanvasTest::TestWindow(&frame, nullptr, "root", area, 0xFF404040u)),
          button(new PixmapButton(&frame, root, String("b")))
    {
    }
    ~Scene() { delete root; }

    void Set(const char* property, const char* value) { button->SetValue<String>(property, String(value)); }
    // The colour of the image the button would draw now, 0 for none.
    std::uint32_t Shown() const
    {
        // One pixel is enough because each image is a single flat colour. A missing image and a
        // missing bitmap both give 0, which no opaque colour can equal.
        const auto image = button->GetCurrentImage();
        const auto bits = image ? image->GetBitmapForScale(1.0f) : nullptr;
        return bits ? bits->pixels[0] : 0;
    }
    UI::Size Size() const { return {button->Width(), button->Height()}; }
};

TEST(ButtonClasses, LayoutsMakeEachByName)
{
    CanvasTest::Scene s;
    struct Case {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, so the table can hold
        // one cast check per class.
        bool (*isKind)(UI::Window*);
        const char* typeName;
    };
    const Case cases[] = {
        {"PixmapButton", [](UI::Window* w) { return dynamic_cast<PixmapButton*>(w) != nullptr; }, "Button"},
        {"OnOffButton", [](UI::Window* w) { return dynamic_cast<UI::OnOffButton*>(w) != nullptr; }, "Button"},
        {"RadioButton", [](UI::Window* w) { return dynamic_cast<UI::RadioButton*>(w) != nullptr; }, "RadioButton"},
        {"PushButton", [](UI::Window* w) { return dynamic_cast<UI::PushButton*>(w) != nullptr; }, "PushButton"},
        {"SimpleBannerBG", [](UI::Window* w) { return dynamic_cast<UI::SimpleBannerBG*>(w) != nullptr; }, ""},
    };
    auto* parent = new CanvasTest::TestWindow(&s.frame, nullptr, "parent");
    for (const Case& c : cases) {
        UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String(c.name), &s.frame, parent, String("made"));
        ASSERT_NE(made, nullptr) << c.name;
        // A dynamic_cast also accepts a derived class, so the type name is checked as well. That
        // name need not match the factory name: PixmapButton and OnOffButton both report "Button",
        // and SimpleBannerBG reports an empty one.
        EXPECT_TRUE(c.isKind(made)) << c.name;
        EXPECT_EQ(made->GetTypeName().StdString(), c.typeName) << c.name;
    }
    delete parent;
}

TEST(PixmapButton, ShowsTheImageOfItsStateWithoutFallingBack)
{
    Scene s;
    s.Set("NormalImage", "normal.png");
    EXPECT_EQ(s.Shown(), 0xFFFF0000u);
    s.button->SetPressed(true);
    EXPECT_EQ(s.Shown(), 0u); // no pressed image: nothing
    s.button->SetPressed(false);
    s.button->SetEnabled(false);
    EXPECT_EQ(s.Shown(), 0xFFFF0000u); // no disabled image: the normal one, faded by the alpha
    EXPECT_EQ(s.button->GetEffectiveAlpha(), 135);

    s.Set("DisabledImage", "disabled.png");
    // Disabled wins over pressed: with both set, the disabled image is the one shown.
    s.button->SetPressed(true);
    EXPECT_EQ(s.Shown(), 0xFF0000FFu);
    // The press set above outlasts the disabled state, so the pressed image shows as soon as it is
    // given, with no further SetPressed.
    s.button->SetEnabled(true);
    s.Set("PressedImage", "pressed.png");
    EXPECT_EQ(s.Shown(), 0xFF00FF00u);

    s.button->SetCustomDisabledAlpha(60);
    s.button->SetEnabled(false);
    EXPECT_EQ(s.button->GetEffectiveAlpha(), 60);
}

// Every image property sizes the button to its own image; one that does not load is no image and
// keeps the size.
TEST(PixmapButton, ImagePropertiesSizeTheButton)
{
    Scene s;
    s.Set("NormalImage", "normal.png");
    EXPECT_EQ(s.Size(), (UI::Size{8, 6}));
    s.Set("PressedImage", "pressed.png");
    EXPECT_EQ(s.Size(), (UI::Size{10, 4}));
    s.Set("DisabledImage", "missing.png");
    EXPECT_EQ(s.Size(), (UI::Size{10, 4}));
    // The failed load left no disabled image, so the state falls back to the normal one, red.
    s.button->SetEnabled(false);
    EXPECT_EQ(s.Shown(), 0xFFFF0000u);

    // The prefix is joined to "Normal.png" and "Pressed.png" and both are loaded. The final size
    // is that of the pressed image, 14 x 9, and not the normal one's 12 x 5.
    s.button->SetImagePathPrefix(String("art-"));
    EXPECT_EQ(s.button->GetValue<String>("NormalImage").value.StdString(), "art-Normal.png");
    EXPECT_EQ(s.button->GetValue<String>("PressedImage").value.StdString(), "art-Pressed.png");
    EXPECT_EQ(s.Size(), (UI::Size{14, 9}));

    // With resizing off, the 8 x 6 image is taken but the button stays 14 x 9.
    s.button->SetResizeToImage(false);
    s.Set("NormalImage", "normal.png");
    EXPECT_EQ(s.Size(), (UI::Size{14, 9}));
}

TEST(PixmapButton, OverlaysAreCentredAndDropOnePixelWhilePressed)
{
    struct Case {
        int w, h, ow, oh;
        Point offset;
        Point normal, pressed;
    };
    // Position is (button - overlay) / 2 plus the offset. In the first row (40 - 10) / 2 = 15 and
    // (30 - 10) / 2 = 10; the third adds {-3, 2} to give {12, 12}. Pressing adds 1 to y.
    const Case cases[] = {
        {40, 30, 10, 10, {0, 0}, {15, 10}, {15, 11}},
        {41, 31, 9, 9, {0, 0}, {16, 11}, {16, 12}},
        {40, 30, 10, 10, {-3, 2}, {12, 12}, {12, 13}},
    };
    for (const Case& c : cases) {
        Scene s;
        s.button->SetGeometry(0, 0, c.w, c.h);
        auto overlay = std::make_shared<UI::Image>(c.ow, c.oh, 0xFFFFFFFFu);
        s.button->SetOverlayImages(overlay, overlay, c.offset, c.offset);
        EXPECT_EQ(s.button->GetCurrentOverlay()->second, c.normal) << c.w;
        s.button->SetPressed(true);
        EXPECT_EQ(s.button->GetCurrentOverlay()->second, c.pressed) << c.w;
        // The button is still pressed here, so a return to the normal position comes from the
        // setting alone.
        s.button->SetShiftOverlayWhenPressed(false);
        EXPECT_EQ(s.button->GetCurrentOverlay()->second, c.normal) << c.w;
    }
    Scene s;
    // The first image serves the up state and the second the pressed one. With the first empty
    // there is no overlay until the press, so neither stands in for the other.
    s.button->SetOverlayImages(std::shared_ptr<UI::DIBits>(), UI::DIBits::Create({4, 4}, 0xFF00FF00u), {}, {});
    EXPECT_FALSE(s.button->GetCurrentOverlay());
    s.button->SetPressed(true);
    EXPECT_TRUE(s.button->GetCurrentOverlay());
}

// Normal, pressed (overlay one lower) and disabled with and without a disabled image, each with a
// white overlay over a grey ground.
TEST(PixmapButton, StatesMatchTheGoldenImage)
{
    Scene s({0, 63, 0, 15});
    // The scene's own button would otherwise be drawn among the four made below.
    s.button->Hide();
    for (int i = 0; i < 4; ++i) {
        auto* b = new PixmapButton(&s.frame, s.root, String("b"));
        b->SetValue<String>("NormalImage", String("normal.png"));
        b->SetValue<String>("PressedImage", String("pressed.png"));
        if (i == 3)
            b->SetValue<String>("DisabledImage", String("disabled.png"));
        // Setting an image resizes the button, so the fixed size comes after the image properties.
        b->SetFixedSize(14, 14);
        // A step of 16 puts the buttons at x = 1, 17, 33 and 49; the last ends at 63, inside the
        // 64 pixel picture.
        b->SetPosition(1 + 16 * i, 1);
        auto overlay = std::make_shared<UI::Image>(4, 4, 0xFFFFFFFFu);
        b->SetOverlayImages(overlay, overlay, {2, 2}, {2, 2});
        b->SetPressed(i == 1);
        b->SetEnabled(i < 2);
    }
    XqTest::CompareWithGolden("pixmap-buttons.png", *WidgetTest::DrawInto(s.root, {64, 16}));
}

} // namespace

} // namespace PixmapButtonTests
