/*
 * Exercises link buttons in a headless window, from their look to what a click opens. Appearance
 * is checked over the grid of button modes and states, while behaviour is driven by sending mouse
 * and key messages through the window frame and reading back what a fake opener recorded. The
 * opener's text accumulates within a test, so later comparisons also cover the steps before them.
 */
#include "canvas/core/Cursor.h"
#include "glass/controls/URLButton.h"
#include "tools/testsupport/FakeOpener.h"

#include "ControlsTestSupport.h"
#include "glass/core/tests/GlassScene.h"
#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Glass;
using GlassTest::R;
using Mode = Primitive::Button::Mode;
using State = Primitive::Button::State;
namespace BP = ButtonProperties;

// Every (mode, state) cell of the primitive, by a getter.
template <class Get> void ForEachCell(Get get)
{
    // Four modes by two states give eight cells; a mode or state added to the primitive has to be
    // added here as well to be covered.
    const Mode modes[] = {Mode::Normal{}, Mode::Hover{}, Mode::Pressed{}, Mode::HoverPressed{}};
    const State states[] = {State::Inactive{}, State::Active{}};
    for (const Mode& mode : modes)
        for (const State& state : states)
            get(mode, state, std::string(Primitive::Button::Name(mode)) + " " + Primitive::Button::Name(state));
}

// A URL button placed at (100, 50), 80 by 30, in a headless window.
struct LinkScene {
    GlassTest::Scene scene;
    std::shared_ptr<URLButton> button;
    explicit LinkScene(std::shared_ptr<URLButton> made) : button(std::move(made))
    {
        // Clicks use fixed window coordinates, so the button has to stay at the frame set next
        // rather than be placed by flex layout.
        scene.window->GetRootView()->SetFlexEnabled(false);
        button->SetFrame(R(100, 50, 80, 30));
        scene.window->GetRootView()->AddChild(button);
        button->LayoutIfNeeded();
    }
    // The press lands at (120, 60), inside the button, which spans x 100 to 180 and y 50 to 80.
    // Passing 300 as upX moves just the release outside.
    void Click(int upX = 120)
    {
        scene.frame.HandleMouseMessage(UI::LeftMouseDown, {120, 60}, 0, 0.0f, 0.0f);
        scene.frame.HandleMouseMessage(UI::LeftMouseUp, {upX, 60}, 0, 0.0f, 0.0f);
    }
    void Key(UI::KeyboardMessage message, unsigned key)
    {
        scene.frame.handleKeyboardMessage(message, key, "", 0, message == UI::KeyDown);
    }
};

TEST(URLButtonThreaded, ATextLinkShowsItsTextInTheLinkColourWithNoBackgroundOrPadding)
{
    const auto button = MakeTextURLButton("About", "https://example.invalid/about");
    Primitive::Button& p = *button->GetPrimitive();
    const Color link{9 / 255.0f, 178 / 255.0f, 222 / 255.0f, 1.0f};
    ForEachCell([&](const Mode& mode, const State& state, const std::string& name) {
        EXPECT_EQ(p.GetTextColor(mode, state), link) << name;
        EXPECT_FALSE(p.GetBackgroundColor(mode, state)) << name;
        EXPECT_FALSE(p.GetImage(mode, state)) << name;
    });
    EXPECT_EQ(p.GetText(), std::optional<std::string>("About"));
    EXPECT_EQ(button->GetPropertyValue<BP::Padding>(), 0.0f);
    EXPECT_EQ(button->GetPropertyValue<URLButtonProperties::URL>(),
              std::optional<std::string>("https://example.invalid/about"));
    EXPECT_EQ(button->GetBackingView()->GetCursor().GetShape(), UI::Cursor::Hand);

    const Image icon = ControlsTest::SolidImage(4, 3);
    const auto image = MakeImageURLButton(icon, "");
    ForEachCell([&](const Mode& mode, const State& state, const std::string& name) {
        const std::optional<Image> shown = image->GetPrimitive()->GetImage(mode, state);
        // ASSERT_TRUE returns from the lambda alone, so a missing image skips the dereference
        // below for this cell while the remaining cells still run.
        ASSERT_TRUE(shown) << name;
        EXPECT_EQ(shown->size.width, 4.0f) << name;
    });
    // An empty address is kept as a present, empty string, distinct from the nullopt that clears
    // the property.
    EXPECT_EQ(image->GetPropertyValue<URLButtonProperties::URL>(), std::optional<std::string>(""));
}

TEST(URLButtonThreaded, OnlyAClickOrAKeyboardPressOpensTheAddressOnceThroughTheShell)
{
    // Declared before the scene, so it is destroyed after it and is in place for the whole life of
    // the button.
    XqTest::FakeOpener opener;
    LinkScene s(MakeURLButton("https://example.invalid/first"));
    s.Click();
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/first"), "https://example.invalid/first\n");

    // Released outside, cleared, or outside the shell's schemes: nothing opens.
    s.Click(300);
    (void)SetProperty<URLButtonProperties::URL>(*s.button, std::string("javascript:alert(1)"));
    s.Click();
    (void)SetProperty<URLButtonProperties::URL>(*s.button, std::nullopt);
    s.Click();

    (void)SetProperty<URLButtonProperties::URL>(*s.button, std::string("https://example.invalid/keyed"));
    // Key messages carry no position, so the button must hold focus before the press and release
    // are sent.
    s.button->GetPrimitive()->RequestFocus();
    ASSERT_TRUE(s.button->GetPrimitive()->HasFocus());
    s.Key(UI::KeyDown, 0x1000);
    s.Key(UI::KeyUp, 0x1000);
    // This also settles the three clicks above that should open nothing: the expected text has the
    // first and the keyed address with nothing between them, so an extra recorded line would break
    // the equality.
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/keyed"),
              "https://example.invalid/first\nhttps://example.invalid/keyed\n");
}

} // namespace

namespace {

TEST(URLButtonThreaded, AnInteractionRunsBesideTheAddressAndClearingItKeepsTheAddress)
{
    XqTest::FakeOpener opener;
    LinkScene s(MakeURLButton("https://example.invalid/pushed"));
    int pushes = 0;
    // The callback counts in a local by reference, which lets the test tell a push apart from an
    // opened address: one full click must produce both.
    ASSERT_TRUE(SetProperty<BP::Interaction>(
        *s.button, std::optional<ButtonInteraction>(ButtonInteraction::PushButton{[&pushes] { ++pushes; }})));
    s.Click();
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/pushed"), "https://example.invalid/pushed\n");
    EXPECT_EQ(pushes, 1);
    // A release outside cancels the push as well as the opening, so the count stays at 1.
    s.Click(300);
    EXPECT_EQ(pushes, 1);

    // An empty optional removes the callback. The next click must then open the new address while
    // the count remains 1, showing that opening does not depend on an interaction being set.
    ASSERT_TRUE(SetProperty<BP::Interaction>(*s.button, std::optional<ButtonInteraction>()));
    (void)SetProperty<URLButtonProperties::URL>(*s.button, std::string("https://example.invalid/plain"));
    s.Click();
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/plain"),
              "https://example.invalid/pushed\nhttps://example.invalid/plain\n");
    EXPECT_EQ(pushes, 1);
}

} // namespace
