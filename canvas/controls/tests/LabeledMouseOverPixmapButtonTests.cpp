/*
 * Drives a labelled picture button inside a headless scene and checks its label, colours and
 * layout. Each test builds its own scene, which supplies an in-memory icon, a root window and a
 * font of fixed metrics, so expected rectangles can be worked out by hand. Tests then set
 * properties by name or send mouse and enable changes, and read the result straight back from the
 * button's label and picture windows. Layout state carries over between steps within a test, so
 * their order matters.
 */
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/LabeledMouseOverPixmapButton.h"
#include "canvas/controls/MultiText.h"
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/Font.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/FontFace.h"

#include <gtest/gtest.h>

#include <memory>

namespace LabeledMouseOverPixmapButtonTests {

namespace {

using UI::LabeledMouseOverPixmapButton;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Six pixels a character, lines 14 high.
class SixPixelFont : public UI::Font {
public:
    explicit SixPixelFont(UI::Canvas* canvas)
        : Font(canvas, UI::FontDescription{String("Six"), 12.0f}, Metrics{14, 3, 11})
    {
    }
    int MeasureStringWidth(const String& text, float) override
    {
        // Counts decoded code points rather than bytes, so a multi-byte character still adds six
        // pixels; the text is filtered first.
        return static_cast<int>(UI::FontFace::DecodeUtf8(FilterText(text).StdString()).size() * 6);
    }
};

struct Scene : CanvasTest::Scene {
    ControlTest::ImageFolder images{"icon.png 40 40 336699ff\n"};
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 199, 0, 199}, 0xFF000000u);
    // The font goes into slot 0 before a test creates its button, so label text is measured with
    // it: ten characters give 60 pixels.
    Scene() { canvas.SetFont(0, std::make_shared<SixPixelFont>(&canvas)); }
    // Runs before the base scene is destroyed, so the root goes while its frame still exists.
    ~Scene() { delete root; }
    LabeledMouseOverPixmapButton* Make(bool autoLayout)
    {
        LabeledMouseOverPixmapButton::Options options;
        options.autoLayout = autoLayout;
        auto* b = new LabeledMouseOverPixmapButton(&frame, root, String("Opt"), options);
        b->SetGeometry(0, 0, 100, 100);
        return b;
    }
};

TEST(LabeledMouseOverPixmapButton, TheFactoryMakesALabelThatFollowsLabelText)
{
    Scene s;
    UI::RegisterControlClasses(s.canvas.GetWindowFactory());
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("LabeledMouseOverPixmapButton"), &s.frame,
                                                                  s.root, String("Opt"));
    auto* b = dynamic_cast<LabeledMouseOverPixmapButton*>(made);
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->GetLabel(), nullptr);
    EXPECT_EQ(b->GetLabel()->GetName().StdString(), "Opt Label");
    EXPECT_EQ(b->GetLabel()->GetParent(), b);
    EXPECT_EQ(b->GetLabel()->GetText().StdString(), "");
    // These two properties are the ones the layout test sets on a button made with autoLayout on.
    EXPECT_EQ(b->FindProperty("Label Spacing"), nullptr);
    EXPECT_EQ(b->FindProperty("Center Offset"), nullptr);
    b->SetValue<String>(String("Label Text"), String("Dither"));
    EXPECT_EQ(b->GetLabel()->GetText().StdString(), "Dither");
}

TEST(LabeledMouseOverPixmapButton, TheLabelTakesTheOverlayOfTheState)
{
    Scene s;
    LabeledMouseOverPixmapButton* b = s.Make(false);
    const String hover("Color Overlay For Button Not Pressed With Mouse Over");
    const String idle("Color Overlay For Button Not Pressed Without Mouse Over");
    // A starting colour unlike both overlays, so the next check can only pass if entering
    // recoloured the label.
    b->GetLabel()->SetColor(0xFF010101u);
    b->SetValue(hover, checked_value<unsigned int>(0xFFFF8000u));
    b->OnMouseEnter();
    EXPECT_EQ(b->GetLabel()->GetColor(), 0xFFFF8000u);
    b->OnMouseLeave(); // no idle overlay: the colour stays
    EXPECT_EQ(b->GetLabel()->GetColor(), 0xFFFF8000u);
    // Setting the overlay of the current state recolours the label at once, with no further mouse
    // event.
    b->SetValue(idle, checked_value<unsigned int>(0xFF808080u));
    EXPECT_EQ(b->GetLabel()->GetColor(), 0xFF808080u);
    // Disabled under the pointer: the overlays without mouse over.
    b->OnMouseEnter();
    EXPECT_EQ(b->GetLabel()->GetColor(), 0xFFFF8000u);
    b->SetEnabled(false);
    EXPECT_EQ(b->GetLabel()->GetColor(), 0xFF808080u);
}

TEST(LabeledMouseOverPixmapButton, AutomaticLayoutStacksAndCentresPictureAndLabel)
{
    Scene s;
    LabeledMouseOverPixmapButton* b = s.Make(true);
    b->SetValue<String>(String("Image Button Not Pressed Without Mouse Over"), String("icon.png"));
    b->SetValue<unsigned>(String("Label Spacing"), 4u);
    b->SetValue<String>(String("Label Text"), String("abcdefghij"));
    UI::Window* image = b->GetInternalPixmap();
    UI::MultiText* label = b->GetLabel();
    EXPECT_EQ(label->GetRect(), (UI::Rect{20, 79, 65, 78})); // 60 x 14, its last row at 79 - 1
    // The stack is 40 + 4 + 14 = 58 high, so it starts at (100 - 58) / 2 = 21; the label follows
    // at 21 + 40 + 4 = 65.
    EXPECT_EQ(image->GetRect(), (UI::Rect{30, 69, 21, 60}));
    // Bounds are inclusive and start at zero: 60 wide for the wider label, 58 high for the stack.
    EXPECT_EQ(b->GetLayoutRect(), (UI::Rect{0, 59, 0, 57}));
    EXPECT_EQ(label->GetJustification(), UI::Justification::Center);
    EXPECT_EQ(label->GetDynamicLayout(), 4);

    // A negative offset moves picture and label up together, 21 to 11 and 65 to 55.
    b->SetValue(String("Center Offset"), -10);
    EXPECT_EQ(label->GetRect().top, 55);
    EXPECT_EQ(image->GetRect().top, 11);

    // Without a label text the picture is centred, shifted by the offset.
    b->SetValue<String>(String("Label Text"), String());
    // The spacing drops out with the text: (100 - 40) / 2 = 30, less 10, puts the top at 20.
    EXPECT_EQ(image->GetRect(), (UI::Rect{30, 69, 20, 59}));
    EXPECT_EQ(b->GetLayoutRect(), (UI::Rect{0, 39, 0, 39}));
}

} // namespace

} // namespace LabeledMouseOverPixmapButtonTests
