/*
 * Tests a two-state image button bound to a boolean parameter. The Scene connects the button to
 * that parameter and writes its toggled signal and undo texts into one log, so their order can be
 * checked as well as their number. Pictures are recognised by colour, captions by what a recording
 * font was asked to draw, and the pulse by the phase of its timer. The last test draws six buttons
 * in different states and compares the result with a stored image.
 */
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/draw/DIBits.h"
#include "canvas/draw/Image.h"
#include "canvas/draw/PulseOverlayTimer.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/OnOffButton.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace OnOffButtonTests {

namespace {

using UI::OnOffButton;
using UI::Point;
using XqCore::Private::String;

// The parameter, the font and the log are members, so they still exist while the destructor body
// deletes root. The button is root's child and is not deleted here.
struct Scene : WidgetTest::HeadlessScene {
    // On pictures are shades of red, off pictures of green and disabled ones of blue, so a single
    // pixel identifies the state. The files give alpha last, while the tests compare values with
    // alpha first.
    ControlTest::ImageFolder images{"on.png 20 10 ff0000ff\nonp.png 20 10 800000ff\noff.png 20 10 00ff00ff\n"
                                    "offp.png 20 10 008000ff\ndis.png 20 10 0000ffff\ndisoff.png 20 10 000080ff\n"
                                    "wide.png 30 6 ffffffff\n"};
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    Controller::BoolParamMemory bypass{false};
    CanvasTest::TestWindow* root = new CanvasTest::TestWindow(&frame, nullptr, "root", {0, 99, 0, 99}, 0xFF000000u);
    OnOffButton* button = new OnOffButton(&frame, root, String("Bypass"));
    std::vector<std::string> log;

    Scene()
    {
        canvas.SetFont(0, font);
        button->SetGeometry(0, 0, 40, 20);
        button->SetController(&bypass);
        // The connections are tied to root, which lives as long as the scene needs the button.
        const Trackable& self = *root;
        button->toggled.Connect(self, [this] { log.push_back("toggled"); });
        button->UndoDescriptionSignal().Connect(self, [this](const String& t) { log.push_back(t.StdString()); });
    }
    ~Scene() { delete root; }

    void Set(const char* property, const char* value) { button->SetValue<String>(property, String(value)); }
    void SetStateImages()
    {
        Set("On Bits", "on.png");
        Set("On Bits Pressed", "onp.png");
        Set("Off Bits", "off.png");
        Set("Off Bits Pressed", "offp.png");
    }
    void Click()
    {
        button->OnLeftMouseDown({2, 2}, 0);
        button->OnLeftMouseUp({2, 2}, 0);
    }
    std::uint32_t Shown() const
    {
        // Alpha is forced to opaque, so 0 is left to mean that there is no image or no bitmap for
        // the current state.
        const auto image = button->GetCurrentImage();
        const auto bits = image ? image->GetBitmapForScale(1.0f) : nullptr;
        return bits ? bits->pixels[0] | 0xFF000000u : 0;
    }
};

TEST(OnOffButton, ClicksToggleAndNameTheChange)
{
    Scene s;
    s.button->SetValue<String>("UndoPrefix", String("Bypass"));
    s.Click();
    EXPECT_TRUE(s.bypass.GetValue());
    s.Click();
    EXPECT_FALSE(s.bypass.GetValue());
    // Each click logs the signal first and its undo text second.
    EXPECT_EQ(s.log, (std::vector<std::string>{"toggled", "Bypass: On", "toggled", "Bypass: Off"}));

    // From code: no undo step, and nothing at all without a change.
    s.log.clear();
    // Two clicks have left the parameter off, so this call changes nothing and logs nothing; the
    // next one is a real change.
    s.button->SetOn(false);
    s.button->SetOn(true);
    EXPECT_EQ(s.log, (std::vector<std::string>{"toggled"}));

    // Alt-click resets without toggled, and names only a real change.
    s.log.clear();
    // The parameter is on at this point. The first Alt-click turns it off and logs the undo text;
    // the second finds it off already and stays silent.
    s.HoldAlt(true);
    s.Click();
    EXPECT_FALSE(s.bypass.GetValue());
    s.Click();
    EXPECT_EQ(s.log, (std::vector<std::string>{"Bypass: Off"}));
}

TEST(OnOffButton, ChoosesTheStateImageWithoutFallingBack)
{
    struct Case {
        bool on, inverted, pressed, enabled;
        bool disabledImage, disabledOffImage;
        std::uint32_t shown;
    };
    // Inversion swaps the picture and not the parameter. Among the disabled cases, one that is off
    // and pressed takes the off variant when it exists, then the general disabled picture; with
    // neither that fits, the enabled choice is used.
    const Case cases[] = {
        {false, false, false, true, false, false, 0xFF00FF00u},
        {true, false, false, true, false, false, 0xFFFF0000u},
        {true, false, true, true, false, false, 0xFF800000u},
        {false, false, true, true, false, false, 0xFF008000u},
        {true, true, false, true, false, false, 0xFF00FF00u}, // inverted: the off image
        {true, false, false, false, true, false, 0xFF0000FFu},
        {false, false, false, false, true, false, 0xFF0000FFu}, // no off variant: the disabled one
        {false, false, true, false, true, true, 0xFF000080u},
        {true, false, false, false, false, true, 0xFFFF0000u}, // no disabled image: the normal choice
    };
    for (const Case& c : cases) {
        // Images cannot leak from case to case, because each one starts with a new button.
        Scene s;
        s.SetStateImages();
        if (c.disabledImage)
            s.Set("Disabled Bits", "dis.png");
        if (c.disabledOffImage)
            s.Set("Disabled Bits (Off)", "disoff.png");
        s.button->SetValue("Inverted", c.inverted);
        // The state is set through the parameter, which the button follows as its controller.
        s.bypass.SetValue(c.on);
        // Pressing directly avoids the toggle that a simulated click would cause.
        s.button->SetPressed(c.pressed);
        s.button->SetEnabled(c.enabled);
        EXPECT_EQ(s.Shown(), c.shown) << c.on << c.inverted << c.pressed << c.enabled;
    }
    Scene s;
    s.Set("On Bits", "on.png");
    s.bypass.SetValue(true);
    s.button->SetPressed(true);
    EXPECT_EQ(s.button->GetCurrentImage(), nullptr); // no "On Bits Pressed"
}

TEST(OnOffButton, TheOffImageAndTheExtensionSetTheSize)
{
    Scene s;
    s.button->SetValue("Clickable Area Extension", 4u);
    s.Set("On Bits", "wide.png");
    EXPECT_EQ(s.button->Width(), 40); // only the off image sizes the button
    s.Set("Off Bits", "off.png");
    // The extension is added once to each dimension and not once per side: 20 + 4 = 24 and 10 + 4
    // = 14.
    EXPECT_EQ((UI::Size{s.button->Width(), s.button->Height()}), (UI::Size{24, 14}));
    // A change of the extension alone resizes the button; the image need not be set again.
    s.button->SetValue("Clickable Area Extension", 0u);
    EXPECT_EQ((UI::Size{s.button->Width(), s.button->Height()}), (UI::Size{20, 10}));
    s.button->SetValue("Clickable Area Extension", 4u);
    const auto off = std::make_shared<UI::Image>(20, 10, 0xFF00FF00u);
    // Images passed in as objects size the button to the bare picture, 20x10, although the
    // extension is 4 again. Images set by property include it.
    s.button->SetImages(nullptr, nullptr, off, nullptr);
    EXPECT_EQ((UI::Size{s.button->Width(), s.button->Height()}), (UI::Size{20, 10}));
    // An off image that does not load is none: the size stays.
    s.Set("Off Bits", "missing.png");
    EXPECT_EQ(s.button->GetCurrentImage(), nullptr);
    EXPECT_EQ((UI::Size{s.button->Width(), s.button->Height()}), (UI::Size{20, 10}));
}

// The caption and the overlay image follow the parameter itself, not the inverted state.
TEST(OnOffButton, CaptionAndOverlayFollowTheParameter)
{
    Scene s;
    s.button->SetGeometry(0, 0, 40, 20);
    s.button->SetColor(0xFF123456u);
    s.button->SetValue("Inverted", true);
    auto on = UI::DIBits::Create({4, 4}, 0xFFFF0000u);
    auto off = UI::DIBits::Create({6, 6}, 0xFF00FF00u);
    // The points here are offsets from the centred place. The 6x6 overlay sits at (40 - 6) / 2 + 1
    // = 18 and (20 - 6) / 2 = 7. The parameter is off, so the off overlay is used even though the
    // button is inverted.
    s.button->SetOverlayBitmaps(off, nullptr, {1, 0}, {0, 0});
    EXPECT_EQ(s.button->GetCurrentOverlay()->second, (Point{18, 7}));
    s.bypass.SetValue(true);
    EXPECT_FALSE(s.button->GetCurrentOverlay()); // on without an on overlay: none
    // In this variant the points are positions in the button and not offsets from the centre, so
    // the on overlay lands exactly at (3, 4).
    s.button->SetOverlayBitmapsAt(off, on, {1, 2}, {3, 4});
    EXPECT_EQ(s.button->GetCurrentOverlay()->second, (Point{3, 4}));
    s.button->SetPressed(true);
    // Pressing moves the overlay down by one pixel.
    EXPECT_EQ(s.button->GetCurrentOverlay()->second, (Point{3, 5}));
    s.button->SetPressed(false);

    // Until a caption is set, the window name serves as the accessible text.
    EXPECT_EQ(s.button->GetAccessibleValueText().StdString(), "Bypass");
    WidgetTest::DrawInto(s.button, {40, 20});
    // That name is not drawn, however: without a caption the font receives no call.
    EXPECT_TRUE(s.font->drawn.empty());
    s.button->SetCaption(String("Mute"));
    EXPECT_EQ(s.button->GetAccessibleValueText().StdString(), "Mute");
    s.button->SetValue("Caption Color (Off)", XqCore::Private::checked_value<unsigned int>(0x80FF0000u));
    struct Case {
        bool on, pressed;
        std::uint32_t colour;
    };
    // On falls back to the window colour until its colour is set.
    for (const Case& c : {Case{true, false, 0x123456u}, Case{false, true, 0xFF0000u}}) {
        s.bypass.SetValue(c.on);
        s.button->SetPressed(c.pressed);
        // Cleared before each drawing, so that a count of 1 means one caption drawn in this pass.
        s.font->drawn.clear();
        WidgetTest::DrawInto(s.button, {40, 20});
        ASSERT_EQ(s.font->drawn.size(), 1u);
        EXPECT_EQ(s.font->drawn[0].colour & 0xFFFFFFu, c.colour);
        // The off colour was given with alpha 0x80, yet the caption is drawn at full alpha.
        EXPECT_EQ(s.font->drawn[0].alpha, 255);
        EXPECT_EQ(s.font->drawn[0].at, (Point{0, 0})); // the offset; the context centres
    }
    // With the parameter on and the button pressed, the second of the four colours applies. The
    // last two numbers are the caption offset, which pressing leaves unchanged.
    s.button->SetCaption(String("Mute"), 0xFF0000AAu, 0xFF0000BBu, 0xFF0000CCu, 0xFF0000DDu, 2, -1);
    s.bypass.SetValue(true);
    s.button->SetPressed(true);
    s.font->drawn.clear();
    WidgetTest::DrawInto(s.button, {40, 20});
    ASSERT_EQ(s.font->drawn.size(), 1u);
    EXPECT_EQ(s.font->drawn[0].colour & 0xFFFFFFu, 0x0000BBu);
    EXPECT_EQ(s.font->drawn[0].at, (Point{2, -1}));
}

TEST(OnOffButton, PulseAlphaNeverFadesASinglePulseImageBelow95)
{
    struct Case {
        int pulse, effective;
        bool pressedImage;
        int alpha;
    };
    // The expected values fit a subtraction of whatever the effective alpha lacks from 255: 200 -
    // (255 - 128) = 73, while 100 - 155 ends at 0. The floor of 95 holds for the pulse before that
    // step, so the result can still be lower. With a separate pressed image there is no floor, and
    // a pulse of 0 stays 0.
    for (const Case& c : {Case{0, 255, false, 95}, Case{200, 128, false, 73}, Case{100, 100, false, 0},
                          Case{0, 255, true, 0}, Case{255, 255, true, 255}})
        EXPECT_EQ(OnOffButton::PulseAlpha(static_cast<std::uint8_t>(c.pulse), static_cast<std::uint8_t>(c.effective),
                                          c.pressedImage),
                  c.alpha)
            << c.pulse << " " << c.effective;
}

// A client of its timer exactly while on; another timer takes over cleanly, and whichever of
// button and timer goes first, the other lets go.
TEST(OnOffButton, IsAPulseClientExactlyWhileOn)
{
    Scene s;
    UI::PulseOverlayTimer first(s.frame.GetWindowAnimator(), String("first"));
    UI::PulseOverlayTimer second(s.frame.GetWindowAnimator(), String("second"));
    auto pulse = UI::DIBits::Create({4, 4}, 0xFFFFFFFFu);
    // Giving the button a timer while it is off does not register it; that happens when the
    // parameter turns on.
    s.button->SetPulseOverlay(&first, pulse, {0, 0}, {0, 0});
    EXPECT_FALSE(s.button->IsPulseRegistered());
    s.bypass.SetValue(true);
    EXPECT_TRUE(s.button->IsPulseRegistered());
    EXPECT_NE(first.GetPhase(), UI::PulseOverlayTimer::Stopped);
    s.bypass.SetValue(false);
    // The button was the timer's only client, so the timer stops as soon as it leaves.
    EXPECT_EQ(first.GetPhase(), UI::PulseOverlayTimer::Stopped);
    s.bypass.SetValue(true);
    // The button is on during this change, so it has to leave the first timer and join the second
    // in the same call.
    s.button->SetPulseOverlay(&second, pulse, {0, 0}, {0, 0});
    EXPECT_EQ(first.GetPhase(), UI::PulseOverlayTimer::Stopped);
    EXPECT_NE(second.GetPhase(), UI::PulseOverlayTimer::Stopped);
    {
        // The inner block ends this timer's life while the button is still registered with it, so
        // the button must forget it before the next change of the parameter.
        UI::PulseOverlayTimer third(s.frame.GetWindowAnimator(), String("third"));
        s.button->SetPulseOverlay(&third, pulse, {0, 0}, {0, 0});
        EXPECT_EQ(second.GetPhase(), UI::PulseOverlayTimer::Stopped);
    }
    EXPECT_FALSE(s.button->IsPulseRegistered());
    s.bypass.SetValue(false);
    s.bypass.SetValue(true); // no timer left to reach
    // The parameter is on, so the button joins this timer at once, and its deletion below happens
    // while it is a client.
    s.button->SetPulseOverlay(&first, pulse, {0, 0}, {0, 0});
    // The scene's pointer dangles after this, so nothing below may use the button. Root is still
    // deleted by the scene afterwards.
    delete s.button;
    EXPECT_EQ(first.GetPhase(), UI::PulseOverlayTimer::Stopped);
}

TEST(OnOffButton, StretchableImagesFollowTheSize)
{
    Scene s;
    auto frameImage = std::make_shared<UI::Image>(UI::DIBits::Create({6, 6}, 0xFF00FF00u));
    s.button->SetGeometry(0, 0, 30, 12);
    // One 6x6 image serves all four states, with margins of 2 on each side. The current image
    // takes the size of the button and not that of its source.
    s.button->SetStretchableImages(frameImage, frameImage, frameImage, frameImage, 2, 2, 2, 2);
    EXPECT_EQ(s.button->GetCurrentImage()->GetSize(), (UI::Size{30, 12}));
    // Resizing the button is enough to get a picture of the new size; the images are not set
    // again.
    s.button->SetGeometry(0, 0, 44, 16);
    EXPECT_EQ(s.button->GetCurrentImage()->GetSize(), (UI::Size{44, 16}));
    s.button->SetValue("Draw Color Overlay", true);
    s.button->SetValue("Overlay Off Color", 0xFF0000FFu);
    // The parameter is off, so the off tint applies, and it replaces the green of the source
    // completely.
    EXPECT_EQ(s.Shown(), 0xFF0000FFu);
}

// Off, on, on pressed, on tinted, disabled and on with its pulse image over a dark ground.
TEST(OnOffButton, StatesMatchTheGoldenImage)
{
    Scene s;
    // The ground is 132x14 pixels. Six buttons of 20 pixels start at 2 and follow every 22 pixels,
    // so the last one begins at 112 and ends exactly at the right edge.
    auto* ground = new CanvasTest::TestWindow(&s.frame, nullptr, "ground", {0, 131, 0, 13}, 0xFF202020u);
    // One parameter per button, in button order, so that changing or reading one cannot affect its
    // neighbours.
    Controller::BoolParamMemory values[6] = {Controller::BoolParamMemory(false), Controller::BoolParamMemory(true),
                                             Controller::BoolParamMemory(true), Controller::BoolParamMemory(true),
                                             Controller::BoolParamMemory(false), Controller::BoolParamMemory(true)};
    UI::PulseOverlayTimer timer(s.frame.GetWindowAnimator(), String("pulse"));
    for (int i = 0; i < 6; ++i) {
        auto* b = new OnOffButton(&s.frame, ground, String("b"));
        b->SetController(&values[i]);
        // No geometry is set here, because loading the off image gives each button its 20x10 size.
        for (const char* p : {"On Bits", "On Bits Pressed", "Off Bits", "Off Bits Pressed"})
            b->SetValue<String>(p, String(std::string(p) == "On Bits"           ? "on.png"
                                          : std::string(p) == "On Bits Pressed" ? "onp.png"
                                          : std::string(p) == "Off Bits"        ? "off.png"
                                                                                : "offp.png"));
        b->SetPosition(2 + 22 * i, 2);
        // The index selects the special state: 2 is pressed, 3 tinted, 4 disabled and 5 pulsing,
        // while 0 and 1 are plain off and on.
        b->SetPressed(i == 2);
        if (i == 3) {
            b->SetValue("Draw Color Overlay", true);
            b->SetValue("Overlay On Color", 0xFFFFFF00u);
        }
        b->SetEnabled(i != 4);
        // The 8x4 pulse bitmap is placed at (6, 3), the middle of a 20x10 button.
        if (i == 5)
            b->SetPulseOverlay(&timer, UI::DIBits::Create({8, 4}, 0xFFFFFFFFu), {6, 3}, {6, 3});
    }
    XqTest::CompareWithGolden("on-off-buttons.png", *WidgetTest::DrawInto(ground, {132, 14}));
    // The ground has no parent, so the test deletes it, and does so here, while the timer and
    // parameters its buttons refer to still exist.
    delete ground;
}

} // namespace

} // namespace OnOffButtonTests
