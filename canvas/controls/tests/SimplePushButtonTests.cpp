#include "canvas/controls/SimplePushButton.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/widgets/tests/HeadlessPlatform.h"
#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

namespace SimplePushButtonTests {

namespace {

using UI::SimplePushButton;
using XqCore::Private::String;

struct Scene : WidgetTest::HeadlessScene {
    std::shared_ptr<WidgetTest::RecordingFont> font = std::make_shared<WidgetTest::RecordingFont>();
    Scene() { canvas.SetFont(0, font); }
};

template <class Pixels> std::uint32_t At(const Pixels& pixels, int x, int y)
{
    return pixels->bits[x + y * pixels->stride] | 0xFF000000u;
}

// Layouts make the simple push button and the plain window by name; the button fills from its
// colours, keeps a bottom-right shadow while up, and loses it (border moved in) while pressed.
TEST(SimplePushButton, LayoutsMakeItAndThePressedLookLosesTheShadow)
{
    Scene s;
    UI::WindowFactory& factory = s.canvas.GetWindowFactory();
    UI::Window* plain = factory.CreateWindow(String("Window"), &s.frame, String("plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetTypeName().StdString(), "Window");
    delete plain;

    UI::Window* made = factory.CreateWindow(String("SimplePushButton"), &s.frame, String("made"));
    auto* button = dynamic_cast<SimplePushButton*>(made);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetTypeName().StdString(), "PushButton");
    button->SetGeometry(0, 0, 40, 20);
    button->SetColorFillOff(0xFF204060u);
    button->SetColorFillOn(0xFF604020u);
    const auto upContext = WidgetTest::DrawInto(button, {40, 20}, 1.0f, 0xFFFFFFFFu);
    const auto up = upContext->GetBuffer();
    EXPECT_EQ(At(up, 20, 10), 0xFF204060u);
    EXPECT_EQ(At(up, 37, 10), 0xFF000000u); // outline
    EXPECT_NE(At(up, 38, 10), 0xFFFFFFFFu); // shadow beside it
    button->OnLeftMouseDown({5, 5}, 0);
    ASSERT_TRUE(button->LooksPressed());
    const auto downContext = WidgetTest::DrawInto(button, {40, 20}, 1.0f, 0xFFFFFFFFu);
    const auto down = downContext->GetBuffer();
    EXPECT_EQ(At(down, 20, 10), 0xFF604020u);
    EXPECT_EQ(At(down, 37, 10), 0xFF000000u); // outline moved in to the last pixel but two
    EXPECT_EQ(At(down, 38, 10), 0xFFFFFFFFu); // no shadow: the background shows
    button->OnLeftMouseUp({5, 5}, 0);
    EXPECT_FALSE(button->LooksPressed());
    delete made;
}

// In toggling mode the look follows the down state, not the capture.
TEST(SimplePushButton, TogglingModeFollowsTheDownState)
{
    Scene s;
    auto* button = new SimplePushButton(&s.frame, nullptr, String("toggle"), String("On"));
    button->SetMode(UI::Button::MODE_TOGGLEONMOUSEPRESS);
    button->OnLeftMouseDown({5, 5}, 0);
    EXPECT_EQ(button->LooksPressed(), button->IsPressed());
    const bool downAfterFirst = button->IsPressed();
    button->OnLeftMouseUp({5, 5}, 0);
    EXPECT_EQ(button->LooksPressed(), downAfterFirst);
    delete button;
}

} // namespace

} // namespace SimplePushButtonTests
