/*
 * Drives an image button through its property names and mouse handlers and reads the outcome back
 * as a pixel colour, a rectangle, the pressed flag or the bound parameter. Each test builds its
 * own Scene, whose image files have one flat colour apiece, so the first pixel of the internal
 * pixmap tells which picture was chosen. The tests cover picture choice and fallback, click modes,
 * undo text, sizing, the pressed switch and creation by the factory.
 */
#include "canvas/controls/ControlClasses.h"
#include "canvas/controls/MouseOverPixmapButton.h"
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace MouseOverPixmapButtonTests {

namespace {

using UI::Button;
using UI::MouseOverPixmapButton;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// The button has root as its parent and no delete of its own here; the destructor releases root
// while the image folder and the inherited frame still exist.
struct Scene : CanvasTest::Scene {
    // Files are described with their colour as red, green, blue, alpha, while Shown() returns
    // alpha first: over.png, written ff0000ff, reads back as 0xFFFF0000.
    ControlTest::ImageFolder images{"base.png 20 10 808080ff\nover.png 20 10 ff0000ff\n"
                                    "pressed.png 20 10 00ff00ff\nbig.png 30 16 0000ffff\n"};
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 99, 0, 99}, 0xFF000000u);
    MouseOverPixmapButton* button = new MouseOverPixmapButton(&frame, root, String("b"));
    Scene() { button->SetGeometry(0, 0, 40, 40); }
    ~Scene() { delete root; }

    void Set(const char* property, const char* value) { button->SetValue<String>(property, String(value)); }
    void Mode(Button::Mode mode) { button->SetValue(String("Button Mode"), mode); }
    // The colour of the picture the button shows now.
    std::uint32_t Shown() const
    {
        // A result of 0 means there is no image or no bitmap at scale 1. The test pictures are
        // opaque, so none of them can yield 0 itself.
        const auto& image = button->GetInternalPixmap()->GetImage();
        if (!image)
            return 0;
        const auto bits = image->GetBitmapForScale(1.0f);
        return bits ? bits->pixels[0] : 0;
    }
    void Click()
    {
        // Both halves of the click go to the same point inside the 40x40 button, so modes that act
        // on the press and modes that act on the release are both served.
        button->OnLeftMouseDown({2, 2}, 0);
        button->OnLeftMouseUp({2, 2}, 0);
    }
};

// The image set here is the fallback for the other states and also the one that drives the
// auto-resize.
const char* const kBase = "Image Button Not Pressed Without Mouse Over";

TEST(MouseOverPixmapButton, ShowsTheImageOfItsStateFallingBackToTheBaseImage)
{
    Scene s;
    EXPECT_EQ(s.button->GetInternalPixmap()->GetName().StdString(), "b Internal Pixmap");
    s.Set(kBase, "base.png");
    EXPECT_EQ(s.button->GetInternalPixmap()->Width(), 20);
    EXPECT_EQ(s.Shown(), 0xFF808080u);
    s.button->OnMouseEnter();
    EXPECT_EQ(s.Shown(), 0xFF808080u); // no image with mouse over: the base one

    // Four overlays tint four image objects of one picture.
    const std::uint32_t overlays[4] = {0x110000u, 0x002200u, 0x000033u, 0x444444u};
    // The order matches overlays[] index by index, so names[0], pressed without mouse over, gets
    // 0x110000.
    const char* names[4] = {"Color Overlay For Button Pressed Without Mouse Over",
                            "Color Overlay For Button Pressed With Mouse Over",
                            "Color Overlay For Button Not Pressed Without Mouse Over",
                            "Color Overlay For Button Not Pressed With Mouse Over"};
    // Only base.png is loaded at this point, so any difference in colour below must come from the
    // tint. The overlay values have no alpha byte, yet 0x110000 is read back as 0xFF110000.
    for (int i = 0; i < 4; ++i)
        s.button->SetValue(String(names[i]), checked_value<unsigned int>(overlays[i]));
    s.button->SetValue(String("Use Color Overlays For Button States"), true);
    s.Mode(Button::MODE_TOGGLEONMOUSEPRESS);
    struct Case {
        bool on;
        bool over;
        std::uint32_t colour;
    } cases[] = {{false, false, 0xFF000033u}, {false, true, 0xFF444444u}, {true, false, 0xFF110000u}, {true, true, 0xFF002200u}};
    // The mouse is still over the button from the step above, so the first case also checks that
    // leaving it brings back the plain colour, 0xFF000033.
    for (const Case& c : cases) {
        s.button->SetOn(c.on);
        c.over ? s.button->OnMouseEnter() : s.button->OnMouseLeave();
        EXPECT_EQ(s.Shown(), c.colour) << c.on << c.over;
    }

    // With the tints off the states are told apart by their own files again: red for mouse over,
    // green for pressed, grey for the base.
    s.button->SetValue(String("Use Color Overlays For Button States"), false);
    s.Set("Image Button Not Pressed With Mouse Over", "over.png");
    s.Set("Image Button Pressed Without Mouse Over", "pressed.png");
    s.button->SetOn(false);
    s.button->OnMouseEnter();
    EXPECT_EQ(s.Shown(), 0xFFFF0000u);
    // Disabled: never the image with mouse over, and faded.
    s.button->SetEnabled(false);
    EXPECT_EQ(s.Shown(), 0xFF808080u);
    // 135 is the alpha a disabled button has before the property is set.
    EXPECT_EQ(s.button->GetSubtreeAlpha(), 135);
    // The value is cut to eight bits, not clamped: 300 - 256 = 44.
    s.button->SetValue<unsigned>(String("Disabled Alpha Value (0->255)"), 300u);
    EXPECT_EQ(s.button->GetSubtreeAlpha(), 44);
    // Enabling brings back full alpha and the mouse-over image without a new OnMouseEnter, so the
    // hover state outlasts the disabled spell.
    s.button->SetEnabled(true);
    EXPECT_EQ(s.button->GetSubtreeAlpha(), 255);
    EXPECT_EQ(s.Shown(), 0xFFFF0000u);

    // A state without a path of its own takes the base path; with no path at all the images stay.
    s.Set("Image Button Not Pressed With Mouse Over", "");
    EXPECT_EQ(s.Shown(), 0xFF808080u);
    s.Set(kBase, "");
    EXPECT_EQ(s.Shown(), 0xFF808080u);
}

TEST(MouseOverPixmapButton, LatchingModesMirrorTheParameter)
{
    struct Case {
        Button::Mode mode;
        bool invert;
        std::vector<bool> afterClicks; // the parameter after each click, starting false (true when inverted)
    };
    // The first two modes are momentary, so the parameter is off again after a whole click. Sticky
    // stays on at the second click, where the toggling modes go back to off.
    const Case cases[] = {
        {Button::MODE_DEFAULT, false, {false, false}},
        {Button::MODE_EMITONMOUSEPRESS, false, {false, false}},
        {Button::MODE_TOGGLEONMOUSEPRESS, false, {true, false, true}},
        {Button::MODE_TOGGLEONMOUSERELEASE, false, {true, false}},
        {Button::MODE_STICKY, false, {true, true}},
        {Button::MODE_TOGGLEONMOUSEPRESS, true, {false, true}},
    };
    for (const Case& c : cases) {
        // A new scene for each case keeps the parameter and mode of one case out of the next.
        Scene s;
        // The scene attaches no parameter, so this is the one the button already has.
        Controller::BoolParam& param = *s.button->GetController();
        // Inverted, a parameter that is on means a button that is off, so every case starts
        // unpressed. The first click then turns the parameter off and the second turns it on,
        // hence {false, true}.
        if (c.invert) {
            param.SetValue(true);
            s.button->SetValue(String("Invert UI State (off when controller is on, on when controller is off)"), true);
        }
        s.Mode(c.mode);
        EXPECT_FALSE(s.button->IsPressed());
        for (std::size_t i = 0; i < c.afterClicks.size(); ++i) {
            s.Click();
            EXPECT_EQ(param.GetValue(), c.afterClicks[i]) << "mode " << c.mode << " click " << i;
            // Pressed and on need to agree only in latching modes; a momentary button is not held
            // to this.
            if (s.button->IsLatching()) {
                EXPECT_EQ(s.button->IsPressed(), s.button->IsOn()) << "mode " << c.mode;
            }
        }
    }
}

TEST(MouseOverPixmapButton, OutsideChangesPressAndRelease)
{
    Scene s;
    Controller::BoolParam& param = *s.button->GetController();
    // In sticky mode a further click would leave the parameter on, so switching it off has to come
    // from outside the button.
    s.Mode(Button::MODE_STICKY);
    s.Click();
    ASSERT_TRUE(param.GetValue());
    s.button->SetOn(false); // as a button group does
    EXPECT_FALSE(s.button->IsPressed());
    EXPECT_FALSE(param.GetValue());

    // A latching mode set while the parameter is on presses the button at once.
    s.Mode(Button::MODE_DEFAULT);
    param.SetValue(true);
    // A momentary button does not look pressed merely because its parameter is on.
    EXPECT_FALSE(s.button->IsPressed());
    s.Mode(Button::MODE_TOGGLEONMOUSERELEASE);
    EXPECT_TRUE(s.button->IsPressed());
    // The parameter moves a latching button.
    param.SetValue(false);
    EXPECT_FALSE(s.button->IsPressed());
}

TEST(MouseOverPixmapButton, ALatchingClickReportsItsUndoText)
{
    Scene s;
    std::vector<std::string> texts;
    // Declared after texts, so it is destroyed first and the vector outlives the object the
    // connection is tied to.
    Trackable listener;
    s.button->UndoDescriptionSignal().Connect(listener, [&](const String& t) { texts.push_back(t.StdString()); });
    s.Mode(Button::MODE_TOGGLEONMOUSEPRESS);
    s.Click();
    EXPECT_TRUE(texts.empty()); // no prefix
    s.button->SetValue<String>(String("UndoPrefix"), String("Bypass"));
    s.Click();
    s.Click();
    // The first, unreported click turned the button on, so the two reported ones read Off and then
    // On.
    EXPECT_EQ(texts, (std::vector<std::string>{"Bypass: Off", "Bypass: On"}));
}

TEST(MouseOverPixmapButton, SizesItsPictureAndOnRequestItself)
{
    Scene s;
    s.button->SetGeometry(0, 0, 50, 50);
    s.Set(kBase, "base.png");
    // Rect holds left, right, top and bottom with both ends included, so a 20x10 picture is {0,
    // 19, 0, 9}.
    EXPECT_EQ(s.button->GetInternalPixmap()->GetRect(), (UI::Rect{0, 19, 0, 9}));
    EXPECT_EQ(s.button->Width(), 50);
    // Switching the option on fits the button to the picture it already shows; no new image is
    // needed.
    s.button->SetValue(String("Auto-resize when \"Not Pressed Without Mouse Over\" image is changed."), true);
    EXPECT_EQ(s.button->GetRect(), (UI::Rect{0, 19, 0, 9}));
    s.Set(kBase, "big.png");
    EXPECT_EQ(s.button->GetRect(), (UI::Rect{0, 29, 0, 15}));
}

TEST(MouseOverPixmapButton, ThePressedSwitchTakesEffectAtTheNextStateReport)
{
    Scene s;
    s.Set(kBase, "base.png");
    s.Set("Image Button Pressed Without Mouse Over", "pressed.png");
    s.button->OnLeftMouseDown({2, 2}, 0); // momentary: pressed, parameter off
    ASSERT_TRUE(s.button->IsPressed());
    EXPECT_EQ(s.Shown(), 0xFF808080u);
    s.button->SetValue(String("Use \"Pressed\" State Instead Of \"On\" (used for pushbuttons)"), true);
    // Changing the switch does not refresh the picture by itself, so the base image stays until
    // the button next reports its state.
    EXPECT_EQ(s.Shown(), 0xFF808080u);
    // The mouse never entered, so this changes no hover state; it only triggers the report that
    // picks the pressed image.
    s.button->OnMouseLeave();
    EXPECT_EQ(s.Shown(), 0xFF00FF00u);
    s.button->OnLeftMouseUp({2, 2}, 0);
    EXPECT_EQ(s.Shown(), 0xFF808080u);
}

TEST(MouseOverPixmapButton, ModesAreANamedTypeAndTheFactoryMakesTheButton)
{
    Scene s;
    const auto& serializer = s.canvas.GetPropertySerializer();
    const boost::any value = serializer.DeserializeValue("Button Mode", "mode_sticky");
    // The pointer form of any_cast gives null for another type, so a wrong type stops the test
    // here instead of throwing on the next line.
    ASSERT_NE(boost::any_cast<Button::Mode>(&value), nullptr);
    EXPECT_EQ(boost::any_cast<Button::Mode>(value), Button::MODE_STICKY);
    // The mode_ prefix is part of the name; without it the result is an empty any.
    EXPECT_TRUE(serializer.DeserializeValue("Button Mode", "STICKY").empty());

    UI::RegisterControlClasses(s.canvas.GetWindowFactory());
    UI::Window* made = s.canvas.GetWindowFactory().CreateWindow(String("MouseOverPixmapButton"), &s.frame, s.root,
                                                                  String("made"));
    ASSERT_NE(dynamic_cast<MouseOverPixmapButton*>(made), nullptr);
    // The class is registered under its own name but reports the type name Button.
    EXPECT_EQ(made->GetTypeName().StdString(), "Button");
}

} // namespace

} // namespace MouseOverPixmapButtonTests
