/*
 * Drives Glass::Primitive::Button from three sides: canvas mouse and key messages sent through the
 * frame of a headless window, direct calls on the view, and drawing. Handlers append words to a
 * log, and a test takes that log after each gesture, so both the set of calls and their order are
 * compared. Drawing is checked first as text, through a context that records fills and strokes,
 * and finally as pixels, rendered into memory and compared with masks computed by a Python script.
 * Layout is read from the child order and from the margins of the label.
 */
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "glass/controls/PrimitiveButton.h"
#include "glass/core/Flex.h"
#include "tools/testsupport/NumpyOracle.h"

#include "ControlsTestSupport.h"
#include "glass/core/tests/GlassScene.h"
#include <boost/variant/get.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace PrimitiveButtonTests {

namespace {

using Glass::Color;
using Glass::Primitive::Button;
using Glass::Primitive::ButtonTextPosition;
using GlassTest::R;
using Log = std::vector<std::string>;
using Mode = Button::Mode;
using State = Button::State;

// GetMode gives a variant, so the tests compare the name of the held alternative; a failing
// expectation then prints a word such as HoverPressed instead of an index.
std::string Mode_(const Button& b)
{
    return Button::Name(b.GetMode());
}

// The three closures keep a reference to the log, so it must stay at its address for as long as
// the button may call them.
Button::Handlers Logging(Log& log)
{
    return Button::Handlers{[&log] { log.push_back("press"); }, [&log] { log.push_back("click"); },
                            [&log] { log.push_back("release"); }};
}

// A button at frame (100, 50), 80 by 30, in a headless window, driven through the canvas frame.
struct ButtonBridge {
    // The handlers set in the constructor refer to the log member below, so a bridge has to be
    // used where it was built and not moved or copied elsewhere.
    GlassTest::Scene scene;
    std::shared_ptr<Button> button = Glass::View::Make<Button>(R(100, 50, 80, 30));
    Log log;

    ButtonBridge()
    {
        // With flex layout off in the root, the button keeps the frame it was made with; the fixed
        // pointer positions in the tests depend on that.
        scene.window->GetRootView()->SetFlexEnabled(false);
        scene.window->GetRootView()->AddChild(button);
        button->SetHandlers(Logging(log));
    }
    // The canvas window behind the button, used to send enter and leave messages straight to it in
    // coordinates local to the button. The pointer is dereferenced unchecked, so call this while
    // the button is attached to the scene.
    UI::Window& Backing() { return *button->GetBackingView(); }
    // Positions are in window coordinates: (120, 60) is the point (20, 10) inside the button. The
    // result tells whether the message was handled.
    bool Mouse(UI::MouseMessage message, int x, int y)
    {
        return scene.frame.HandleMouseMessage(message, {x, y}, 0, 0.0f, 0.0f);
    }
    // The text is empty, so the key code alone has to identify the key; the last argument is true
    // just for key down messages.
    bool Key(UI::KeyboardMessage message, unsigned key)
    {
        return scene.frame.handleKeyboardMessage(message, key, "", 0, message == UI::KeyDown);
    }
    // Returns the log and leaves it empty, so an expectation covers the calls made since the
    // previous Take.
    Log Take() { return std::exchange(log, {}); }
};

TEST(PrimitiveButton, MousePressesClickOnlyWhenReleasedInside)
{
    ButtonBridge b;
    // Enter and leave are what switch the hover part of the mode. The button messages below do
    // not, which is why a leave is sent explicitly before the release outside.
    b.Backing().HandleMouseEnter({5, 5}, 0);
    EXPECT_EQ(Mode_(*b.button), "Hover");
    EXPECT_TRUE(b.Mouse(UI::LeftMouseDown, 120, 60));
    EXPECT_EQ(Mode_(*b.button), "HoverPressed");
    // The far edges count as inside.
    EXPECT_TRUE(b.Mouse(UI::LeftMouseUp, 180, 80));
    // The release point is the far corner, 100 + 80 and 50 + 30. The order matters as well: the
    // click comes after the press and before the release.
    EXPECT_EQ(b.Take(), (Log{"press", "click", "release"}));
    EXPECT_EQ(Mode_(*b.button), "Hover");

    EXPECT_TRUE(b.Mouse(UI::LeftMouseDown, 120, 60));
    b.Backing().HandleMouseLeave({-5, 5}, 0);
    EXPECT_EQ(Mode_(*b.button), "Pressed");
    // One unit beyond the right edge at 180: the press still ends and reports its release, but no
    // click comes between.
    EXPECT_TRUE(b.Mouse(UI::LeftMouseUp, 181, 60));
    EXPECT_EQ(b.Take(), (Log{"press", "release"}));
    EXPECT_EQ(Mode_(*b.button), "Normal");

    // A release whose event has no mouse part has no location, so it is not inside.
    Glass::CompositeEvent<Glass::MouseEvent> press(Glass::MouseEvent{{120, 60}, 1, 0, 1});
    // This event carries modifiers and no position. It goes to MouseUp directly because the Mouse
    // helper above takes a position with every message.
    Glass::CompositeEvent<Glass::ModifierEvent> bare(Glass::ModifierEvent{0});
    b.button->MouseDown(press);
    b.button->MouseUp(bare);
    EXPECT_EQ(b.Take(), (Log{"press", "release"}));
}

TEST(PrimitiveButton, KeypadEnterPressesWhereverThePointerIs)
{
    ButtonBridge b;
    b.button->RequestFocus();
    ASSERT_TRUE(b.button->HasFocus());
    // 4096 is the keypad Enter code and 13 the Return code. A press begun with 4096 has to end on
    // a key up with either code, so the loop runs the whole press once for each.
    for (const unsigned up : {4096u, 13u}) {
        EXPECT_TRUE(b.Key(UI::KeyDown, 4096));
        EXPECT_TRUE(b.button->IsPressed());
        EXPECT_TRUE(b.Key(UI::KeyUp, up));
        // No enter message was sent, so the button is not hovered; a key press clicks all the
        // same, unlike a mouse release outside.
        EXPECT_EQ(b.Take(), (Log{"press", "click", "release"})) << up;
        EXPECT_FALSE(b.button->IsPressed());
    }
    // Return alone presses nothing, and a stray key up is not handled.
    EXPECT_FALSE(b.Key(UI::KeyDown, 13));
    EXPECT_FALSE(b.Key(UI::KeyUp, 13));
    EXPECT_FALSE(b.Key(UI::KeyUp, 4096));
    EXPECT_EQ(b.Take(), Log{});

    // A mouse press during a keyboard press is ignored, and so is its release.
    EXPECT_TRUE(b.Key(UI::KeyDown, 4096));
    b.Mouse(UI::LeftMouseDown, 120, 60);
    b.Mouse(UI::LeftMouseUp, 120, 60);
    // The mouse release must not end a press that the keyboard began; the button stays pressed
    // until the key comes up.
    EXPECT_TRUE(b.button->IsPressed());
    EXPECT_EQ(b.Take(), Log{"press"});
    // A second keypad Enter down while pressed is not a new press.
    EXPECT_FALSE(b.Key(UI::KeyDown, 4096));
    EXPECT_TRUE(b.Key(UI::KeyUp, 4096));
    // The log was emptied while the key was still down, so a repeated press from the second key
    // down would show here as an extra first word.
    EXPECT_EQ(b.Take(), (Log{"click", "release"}));

    // And keys do nothing to a mouse press.
    b.Mouse(UI::LeftMouseDown, 120, 60);
    // While the mouse holds the button, both key messages are reported as not handled, and the
    // click comes from the mouse release alone.
    EXPECT_FALSE(b.Key(UI::KeyDown, 4096));
    EXPECT_FALSE(b.Key(UI::KeyUp, 4096));
    b.Mouse(UI::LeftMouseUp, 120, 60);
    EXPECT_EQ(b.Take(), (Log{"press", "click", "release"}));
}

TEST(PrimitiveButton, ChosenActivationKeysPressAndTheirOwnReleaseEndsThePress)
{
    ButtonBridge b;
    // The call replaces the set of keys instead of adding to it: keypad Enter, which works by
    // default, is refused further down.
    b.button->SetActivationKeys({Button::kSpaceKey, Button::kReturnKey});
    b.button->RequestFocus();
    ASSERT_TRUE(b.button->HasFocus());
    // 32 is Space and 13 is Return. Return presses here because it was chosen; with the default
    // keys its key down is not handled.
    for (const unsigned key : {32u, 13u}) {
        EXPECT_TRUE(b.Key(UI::KeyDown, key));
        EXPECT_TRUE(b.button->IsPressed());
        EXPECT_TRUE(b.Key(UI::KeyUp, key));
        EXPECT_EQ(b.Take(), (Log{"press", "click", "release"})) << key;
    }
    // The keypad Enter key is no longer among them; another key's release leaves a Space press on.
    EXPECT_FALSE(b.Key(UI::KeyDown, 4096));
    EXPECT_TRUE(b.Key(UI::KeyDown, 32));
    // 65 is not an activation key. Its release is reported as unhandled and leaves the press
    // alone, so the click waits for the release of 32.
    EXPECT_FALSE(b.Key(UI::KeyUp, 65));
    EXPECT_TRUE(b.button->IsPressed());
    EXPECT_TRUE(b.Key(UI::KeyUp, 32));
    EXPECT_EQ(b.Take(), (Log{"press", "click", "release"}));
}

TEST(PrimitiveButton, AccessibilityDefaultActionClicksAndWindowChangesClearHoverOnly)
{
    ButtonBridge b;
    b.button->SetAccessibilityName("Bypass");
    // The interface comes from the backing canvas window, so this checks the path an accessibility
    // client takes to the role, name, action and value of the button.
    UI::AccessibilityInterface* ax = b.Backing().GetAccessibilityInterface();
    ASSERT_NE(ax, nullptr);
    EXPECT_EQ(ax->GetAccessibleRole(), UI::AccessibilityRole::PushButton);
    EXPECT_EQ(ax->GetAccessibleName().StdString(), "Bypass");
    // Action 0 runs the full sequence of a press, although no pointer or key is involved.
    ax->PerformAccessibleAction(0);
    EXPECT_EQ(b.Take(), (Log{"press", "click", "release"}));
    // Gives an empty optional both when there is no value and when the value is not a bool. An
    // empty optional does not equal false, so the first comparison below fails if the value is
    // missing.
    const auto value = [&] {
        const std::optional<UI::AccessibilityValue> v = ax->GetAccessibleValue();
        return v && std::holds_alternative<bool>(*v) ? std::optional<bool>(std::get<bool>(*v)) : std::nullopt;
    };
    EXPECT_EQ(value(), false);
    // The accessible value follows the active state and not the mode.
    b.button->SetActive(true);
    EXPECT_EQ(value(), true);

    // A handler may replace the handlers (or drop the button) while it runs.
    Button* raw = b.button.get();
    // The closure reads raw again after SetHandlers has replaced the handlers it belongs to, so
    // the button must keep the running handler alive until it returns. The removal from the parent
    // after that drops the last owner of the button.
    b.button->SetHandlers(Button::Handlers{[&] {
                                              b.log.push_back("press");
                                              raw->SetHandlers(std::nullopt);
                                              raw->RemoveFromParent();
                                          },
                                          {},
                                          {}});
    // Once b.button is reset, the parent holds the remaining ownership. The button must therefore
    // survive inside its own PerformAccessibilityAction until that call ends, and be destroyed
    // afterwards, which the weak pointer shows. The raw pointer must not be used after the call.
    std::weak_ptr<Button> weak = b.button;
    b.button.reset();
    raw->PerformAccessibilityAction();
    EXPECT_EQ(b.Take(), Log{"press"});
    EXPECT_TRUE(weak.expired());

    ButtonBridge c;
    c.Backing().HandleMouseEnter({5, 5}, 0);
    EXPECT_TRUE(c.Mouse(UI::LeftMouseDown, 120, 60));
    // Leaving the window in the middle of a press clears the hover part and keeps the press, so
    // HoverPressed turns into Pressed and not into Normal.
    c.button->RemoveFromParent();
    EXPECT_EQ(Mode_(*c.button), "Pressed");
}

// Records the fills and strokes with their colours and radii.
class Painting : public ControlsTest::Recording {
public:
    // The variant holds either one radius for all corners or four separate ones, and the text
    // keeps the difference: "3" against "2 0 1 2". The pointer form of get returns null when a
    // single float is not held, which selects the second branch.
    static std::string Radii(const Glass::Float4Dim& r)
    {
        if (const float* one = boost::get<float>(&r))
            return fmt::format("{}", *one);
        const auto& four = boost::get<std::array<float, 4>>(r);
        return fmt::format("{} {} {} {}", four[0], four[1], four[2], four[3]);
    }
    // The colour is not an argument but state of the context, so the text records the fill colour
    // in force at the moment of the call.
    void FillRoundedRect(const Rect& rect, const Glass::Float4Dim& radii) override
    {
        calls.push_back(fmt::format("fill {} {} r{}", fillColor.ToString(), ControlsTest::Box(rect), Radii(radii)));
    }
    // The angle is recorded but not the colour stops, so a test that compares this text says
    // nothing about the stops.
    void FillGradient(const Glass::LinearGradient& g, const Rect& rect, const Glass::Float4Dim& radii) override
    {
        calls.push_back(fmt::format("gradient {} {} r{}", g.angle, ControlsTest::Box(rect), Radii(radii)));
    }
    // A stroke is recorded even at width 0, so the text can tell an invisible border from one that
    // was not drawn.
    void StrokeRoundedRect(const Rect& rect, const Glass::Float4Dim& radii) override
    {
        calls.push_back(fmt::format("stroke {} w{} {} r{}", strokeColor.ToString(), strokeWidth,
                                    ControlsTest::Box(rect), Radii(radii)));
    }
};

// A new context for each drawing keeps earlier calls out of the result. In the tests below entry 0
// is the background and entry 1, if present, the border. Antialiasing must still be on when Draw
// returns.
std::vector<std::string> PaintCalls(Button& button)
{
    Painting dc;
    button.Draw(button.GetBounds(), dc);
    EXPECT_TRUE(dc.antiAlias);
    return dc.calls;
}

// Splits 0xRRGGBB into channels from 0 to 1 and makes the colour opaque: 0x1BAED8 gives 27/255,
// 174/255 and 216/255.
Color C(int hex)
{
    return Color{((hex >> 16) & 255) / 255.0f, ((hex >> 8) & 255) / 255.0f, (hex & 255) / 255.0f, 1.0f};
}

TEST(PrimitiveButton, StylesFallBackWithinTheirStateOnly)
{
    auto button = Glass::View::Make<Button>(R(0, 0, 40, 20));
    const Mode modes[] = {Mode::Normal{}, Mode::Hover{}, Mode::Pressed{}, Mode::HoverPressed{}};
    // Which entries are set (bits of Normal, Hover, Pressed, HoverPressed), and what each mode
    // draws: the index of the colour drawn, -1 for none.
    const struct {
        // Bit m belongs to modes[m], the lowest bit being Normal. With 0b0111, HoverPressed has no
        // entry of its own and draws index 2, Pressed; with 0b0011 it goes on to index 1, Hover.
        // Pressed skips Hover and falls back straight to Normal.
        unsigned set;
        int drawn[4];
    } cases[] = {
        {0b0001, {0, 0, 0, 0}},  {0b0011, {0, 1, 0, 1}}, {0b0111, {0, 1, 2, 2}},
        {0b1111, {0, 1, 2, 3}},  {0b0010, {-1, 1, -1, 1}}, {0b0100, {-1, -1, 2, 2}},
        {0b1000, {-1, -1, -1, 3}}, {0b0000, {-1, -1, -1, -1}},
    };
    const int colours[] = {0x101010, 0x202020, 0x303030, 0x404040};
    for (const auto& c : cases) {
        // All four entries are written for each case, the missing ones as nullopt, so nothing set
        // by the previous case can be found by the fallback.
        for (int m = 0; m < 4; ++m)
            button->SetBorderColor(c.set >> m & 1 ? std::optional<Color>(C(colours[m])) : std::nullopt, modes[m],
                                   State::Inactive{});
        for (int m = 0; m < 4; ++m) {
            button->SetMode(modes[m]);
            ASSERT_EQ(button->GetMode().index(), static_cast<std::size_t>(m));
            const std::vector<std::string> calls = PaintCalls(*button);
            // The background is drawn in each case, so two calls mean background and border, and
            // one means that no border colour was found.
            const bool stroked = calls.size() == 2;
            EXPECT_EQ(stroked, c.drawn[m] >= 0) << c.set << " " << m;
            if (stroked && c.drawn[m] >= 0) {
                // A border 1 wide is stroked along its middle: the 40 by 20 bounds shrink by 0.5
                // on each side to 39 by 19, and the radius of 3 becomes 2.5.
                EXPECT_EQ(calls[1], fmt::format("stroke {} w1 0.5,0.5 39x19 r2.5", C(colours[c.drawn[m]]).ToString()))
                    << c.set << " " << m;
            }
        }
    }

    // No state fallback in drawing; the getters fall back from Active to Inactive, with no
    // mode fallback.
    button->SetMode(Mode::Hover{});
    button->SetActive(true);
    for (int m = 0; m < 4; ++m)
        button->SetBorderColor(std::nullopt, modes[m], State::Inactive{});
    button->SetBorderColor(C(0x555555), Mode::Hover{}, State::Inactive{});
    // The one call is the background. The button is active and hovered, and the hover colour set
    // for Inactive must not be borrowed for the border.
    EXPECT_EQ(PaintCalls(*button).size(), 1u);
    // The getter answers with the Inactive value in the very situation where drawing found
    // nothing, so it cannot be used to predict what is drawn.
    EXPECT_EQ(button->GetBorderColor(Mode::Hover{}, State::Active{}), C(0x555555));
    // The Hover entry is set, and drawing would reach it from HoverPressed, but this getter looks
    // at the exact mode.
    EXPECT_EQ(button->GetBorderColor(Mode::HoverPressed{}, State::Inactive{}), std::nullopt);
    button->SetBorderColor(C(0x666666), Mode::Hover{}, State::Active{});
    EXPECT_EQ(button->GetBorderColor(Mode::Hover{}, State::Active{}), C(0x666666));

    // Defaults: the Active Normal blue in every Active mode, not the Inactive hover value.
    button->SetBackgroundColor(Glass::ColorOrGradient(C(0x777777)), Mode::Hover{}, State::Inactive{});
    EXPECT_EQ(PaintCalls(*button)[0], fmt::format("fill {} 0,0 40x20 r3", C(0x1BAED8).ToString()));
    button->SetActive(false);
    EXPECT_EQ(PaintCalls(*button)[0], fmt::format("fill {} 0,0 40x20 r3", C(0x777777).ToString()));
    button->SetMode(Mode::Pressed{});
    // Pressed does not pass through Hover, so the 0x777777 set above is skipped in favour of the
    // Inactive Normal default.
    EXPECT_EQ(PaintCalls(*button)[0], fmt::format("fill {} 0,0 40x20 r3", C(0x566068).ToString()));

    // Images resolve along the mode chain, as drawn.
    button->SetImage(ControlsTest::SolidImage(4, 3), Mode::Pressed{}, State::Inactive{});
    // Unlike GetBorderColor, GetImage follows the fallback between modes, so HoverPressed finds
    // the Pressed image. It does not cross states: the Active query below stays empty.
    EXPECT_TRUE(button->GetImage(Mode::HoverPressed{}, State::Inactive{}));
    EXPECT_FALSE(button->GetImage(Mode::Hover{}, State::Inactive{}));
    EXPECT_FALSE(button->GetImage(Mode::Pressed{}, State::Active{}));
}

TEST(PrimitiveButton, RadiiAreLimitedToTheSidesAndGradientsPassUnchanged)
{
    auto button = Glass::View::Make<Button>(R(0, 0, 40, 4));
    button->SetBorderColor(C(0xFFFFFF), Mode::Normal{}, State::Inactive{});
    // The default radius of 3 exceeds half of the height 4, so the fill gets 2. The stroked
    // rectangle is 3 high and gets 1.5.
    EXPECT_EQ(PaintCalls(*button), (Log{fmt::format("fill {} 0,0 40x4 r2", C(0x566068).ToString()),
                                   fmt::format("stroke {} w1 0.5,0.5 39x3 r1.5", C(0xFFFFFF).ToString())}));
    // Each corner is limited on its own: 10 and 2.5 come down to 2, while 0 and 1 stay as they
    // are.
    button->SetCornerRadius(Glass::Float4Dim(std::array<float, 4>{10, 0, 1, 2.5f}));
    button->SetBorderWidth(0);
    Glass::LinearGradient gradient;
    gradient.angle = 90;
    gradient.stops = {{C(0x000000), std::nullopt}, {C(0xFFFFFF), std::nullopt}};
    button->SetBackgroundColor(Glass::ColorOrGradient(gradient), Mode::Normal{}, State::Inactive{});
    // At width 0 there is no inset: the stroke call is still made, with the full bounds and the
    // same radii as the background.
    EXPECT_EQ(PaintCalls(*button), (Log{"gradient 90 0,0 40x4 r2 0 1 2",
                                   fmt::format("stroke {} w0 0,0 40x4 r2 0 1 2", C(0xFFFFFF).ToString())}));
}

TEST(PrimitiveButton, ChildrenFollowTheContentAndTheTextPosition)
{
    auto button = Glass::View::Make<Button>(R(0, 0, 100, 40));
    // Writes the children in order as letters, so one string checks which are present and which
    // comes first; a question mark would reveal an unexpected child.
    const auto children = [&] {
        std::string names;
        for (const auto& child : button->GetChildren())
            names += child == button->GetLabel() ? "L" : child == button->GetImageView() ? "I" : "?";
        return names;
    };
    // The label exists before it is a child, as the empty child list below shows, so this
    // reference stays usable while the label is added, removed and reordered.
    Glass::Flex& label = button->GetLabel()->GetFlex();
    const auto margins = [&] {
        return fmt::format("{} {} {} {}", label.GetMargin(Glass::FlexEdge::Left), label.GetMargin(Glass::FlexEdge::Top),
                           label.GetMargin(Glass::FlexEdge::Right), label.GetMargin(Glass::FlexEdge::Bottom));
    };
    EXPECT_EQ(children(), "");
    EXPECT_EQ(button->GetFlex().GetPadding(Glass::FlexEdge::All), 10.0f);
    EXPECT_EQ(button->GetFlex().GetJustifyContent(), Glass::JustifyContent::Center);
    EXPECT_EQ(button->GetFlex().GetAlignItems(), Glass::FlexAlignment::Center);

    button->SetText("Go");
    EXPECT_EQ(children(), "L");
    EXPECT_EQ(margins(), "0 0 0 0");
    EXPECT_EQ(button->GetLabel()->GetText(), "Go");
    // An empty string is still text and keeps the label as a child; nullopt takes it out.
    button->SetText(std::string());
    EXPECT_EQ(children(), "L");
    button->SetText(std::nullopt);
    EXPECT_EQ(children(), "");
    button->SetImage(ControlsTest::SolidImage(8, 6), Mode::Normal{}, State::Inactive{});
    EXPECT_EQ(children(), "I");
    EXPECT_EQ(button->GetImageView()->GetIntrinsicSize().width, 8.0f);

    button->SetText("Go");
    // The gap is a margin on the label alone, on the side that faces the image. With the text on
    // the left the order is LI and the right margin is 5; with the text below the image it is IL
    // with a top margin of 5.
    const struct {
        ButtonTextPosition position;
        Glass::FlexDirection direction;
        std::string order, margins;
    } cases[] = {
        {ButtonTextPosition::Left, Glass::FlexDirection::Row, "LI", "0 0 5 0"},
        {ButtonTextPosition::Right, Glass::FlexDirection::Row, "IL", "5 0 0 0"},
        {ButtonTextPosition::Top, Glass::FlexDirection::Column, "LI", "0 0 0 5"},
        {ButtonTextPosition::Bottom, Glass::FlexDirection::Column, "IL", "0 5 0 0"},
    };
    for (const auto& c : cases) {
        button->SetTextPosition(c.position);
        EXPECT_EQ(button->GetFlex().GetFlexDirection(), c.direction);
        EXPECT_EQ(children(), c.order);
        EXPECT_EQ(margins(), c.margins);
    }
    // The loop ended at Bottom, so the new spacing shows up as the top margin without the position
    // being set again.
    button->SetTextImageSpacing(7);
    EXPECT_EQ(margins(), "0 7 0 0");

    // The text colour goes to the label; an empty resolved colour gives white.
    EXPECT_EQ(button->GetLabel()->GetTextColor(), C(0xEBEBEB));
    button->SetTextColor(C(0x123456), Mode::Hover{}, State::Inactive{});
    // Hovering moves the mode from Normal to Hover, and the label must take the new colour at
    // once, without a drawing in between.
    button->SetHover(true);
    EXPECT_EQ(button->GetLabel()->GetTextColor(), C(0x123456));
    button->SetTextColor(std::nullopt, Mode::Normal{}, State::Inactive{});
    button->SetHover(false);
    EXPECT_EQ(button->GetLabel()->GetTextColor(), (Color{1, 1, 1, 1}));
}

// The button's pixels against numpy masks of Pillow's rounded rectangles, drawn 16 times larger
// and averaged down to coverage: the fill has radius 2, the border a ring between radius 2 at the
// bounds and radius 1 one unit inside, its coverage through the stroke gamma.
TEST(PrimitiveButton, PixelsPerModeAndStateMatchRoundedRectangleMasks)
{
    // The first index is the state, with Active at 0, and the second the mode, in the order of the
    // arrays below.
    const int colours[2][4] = {{0xC02010, 0x20C010, 0x1020C0, 0xC0C020}, {0x802080, 0x208080, 0x808020, 0x606060}};
    const int borders[2][4] = {{0xFFFFFF, 0x000000, 0xFF0000, 0x00FF00}, {0x0000FF, 0xFF00FF, 0x00FFFF, 0x808080}};
    const Mode modes[] = {Mode::Normal{}, Mode::Hover{}, Mode::Pressed{}, Mode::HoverPressed{}};
    const State states[] = {State::Active{}, State::Inactive{}};
    for (const float scale : {1.0f, 2.0f}) {
        auto button = Glass::View::Make<Button>(R(0, 0, 24, 4));
        for (int s = 0; s < 2; ++s)
            for (int m = 0; m < 4; ++m) {
                // All eight combinations get their own colours, so no fallback takes part and a
                // wrong lookup shows as a wrong colour.
                button->SetBackgroundColor(Glass::ColorOrGradient(C(colours[s][m])), modes[m], states[s]);
                button->SetBorderColor(C(borders[s][m]), modes[m], states[s]);
            }
        // One line of numbers for each combination: background colour, border colour, then the
        // pixels row by row, which is how the script splits it.
        std::ostringstream input;
        for (int s = 0; s < 2; ++s)
            for (int m = 0; m < 4; ++m) {
                button->SetActive(s == 0);
                button->SetMode(modes[m]);
                UI::BaseMemoryDrawContext target{XqCore::Private::String("button")};
                target.Resize({24, 4}, scale);
                {
                    // The inner scope ends the drawing context before the buffer is read.
                    Vuzizi::DrawContext dc(target);
                    button->Draw(button->GetBounds(), dc);
                }
                const auto& buffer = *target.GetBuffer();
                input << colours[s][m] << " " << borders[s][m];
                // Rows start stride pixels apart, which need not equal the width, so the offset is
                // computed from the stride.
                for (int y = 0; y < buffer.size.height; ++y)
                    for (int x = 0; x < buffer.size.width; ++x)
                        input << " " << buffer.bits[y * buffer.stride + x];
                input << "\n";
            }
        // F is the coverage of the background and B that of the border. B is raised to 1 - 0.35 /
        // max(1, k * k), which is 0.65 at scale 1 and 0.9125 at scale 2, so half coverage counts
        // as about 0.64 at scale 1. The border is then laid over the background with colours
        // already multiplied by coverage. The script prints, for each input line, the largest
        // difference over the four channels.
        const std::vector<double> worst = XqTest::RunNumberOracle(
            "import sys, numpy as np\n"
            "from PIL import Image, ImageDraw\n"
            "k = float(sys.argv[1]); S = 16\n"
            "W, H = int(24 * k), int(4 * k)\n"
            "def mask(x0, y0, x1, y1, r):\n"
            "    im = Image.new('L', (W * S, H * S), 0)\n"
            "    ImageDraw.Draw(im).rounded_rectangle([x0 * k * S, y0 * k * S, x1 * k * S - 1, y1 * k * S - 1],\n"
            "                                         radius=r * k * S, fill=255)\n"
            "    a = np.asarray(im, float) / 255\n"
            "    return a.reshape(H, S, W, S).mean(axis=(1, 3))\n"
            "F = mask(0, 0, 24, 4, 2)\n"
            "B = np.clip(F - mask(1, 1, 23, 3, 1), 0, 1)\n"
            "g = 1 - 0.35 / max(1, k * k)\n"
            "B = np.round(255 * B ** g) / 255\n"
            "for line in sys.stdin.read().splitlines():\n"
            "    v = [int(t) for t in line.split()]\n"
            "    fill, border, px = v[0], v[1], np.array(v[2:], np.uint32).reshape(H, W)\n"
            "    worst = 0\n"
            "    for shift in (16, 8, 0):\n"
            "        want = (border >> shift & 255) * B + (fill >> shift & 255) * F * (1 - B)\n"
            "        worst = max(worst, np.abs((px >> shift & 255) - want).max())\n"
            "    want = 255 * (B + F * (1 - B))\n"
            "    print(max(worst, np.abs((px >> 24 & 255) - want).max()))\n",
            input.str(), {fmt::format("{}", scale)});
        // Two states times four modes give eight results. The assertion stops the test if the
        // script returned another number of them.
        ASSERT_EQ(worst.size(), 8u);
        // Case i is state * 4 + mode, so case 5 is Inactive and Hover. The limit of 6 is in
        // channel steps of 0 to 255.
        for (std::size_t i = 0; i < worst.size(); ++i)
            EXPECT_LE(worst[i], 6.0) << "scale " << scale << " case " << i << " worst " << worst[i];
    }
}

} // namespace

} // namespace PrimitiveButtonTests
