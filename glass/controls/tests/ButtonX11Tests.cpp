#include "canvas/x11/HostWindowX11.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/Button.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace Glass;

// A toggle bound by its interaction text to a boolean parameter, in a Glass window on a real X
// server; a user clicks it, then reaches it with Tab and presses keypad Enter.
class ButtonOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        root.emplace("solo", Controller::KVCAny(static_cast<Controller::KVCObject*>(&solo)));
        RegisterControlsPropertyTypes();
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        serializer.SetContext<Controller::KeyValueCoding*>(&root);

        window = std::make_shared<Glass::Window>(View::Rect(40, 30, 200, 80), canvas, nullptr, Glass::Window::Options{});
        button = View::Make<Button>(View::Rect(20, 20, 120, 30));
        window->GetRootView()->SetFlexEnabled(false);
        window->GetRootView()->AddChild(button);
        window->GetRootView()->AddChild(other);
        ASSERT_TRUE(serializer
                        .DeserializeProperty(*button->GetPropertyHolder(), "Interaction",
                                             "Optional: Glass::ButtonInteraction", "toggle: solo")
                        .IsValid());
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
    }
    void TearDown() override
    {
        button.reset();
        other.reset();
        GlassOnX11::TearDown();
    }
    // The colour at the button's centre once the server shows `want` there; what it showed last.
    std::uint32_t AwaitCentre(std::uint32_t want)
    {
        std::uint32_t seen = 0;
        DispatchUntil([&] {
            const auto shot = Screenshot(host->GetWindowId(), 200, 80);
            seen = shot.empty() ? 0 : shot[35 * 200 + 80];
            return seen == want;
        });
        return seen;
    }

    Controller::BoolParamMemory solo{false};
    Controller::KeyValueCodingMap root;
    Util::PropertySerializer serializer;
    std::shared_ptr<Button> button;
    std::shared_ptr<Button> other = View::Make<Button>(View::Rect(150, 20, 40, 30));
    UI::Native::HostWindowX11* host = nullptr;
};

TEST_F(ButtonOnX11, AClickAndKeypadEnterFlipTheParameterAndTheButtonShowsItActive)
{
    constexpr std::uint32_t kInactive = 0xFF566068, kActive = 0xFF1BAED8;
    ASSERT_EQ(AwaitCentre(kInactive), kInactive);
    const std::string owner = std::to_string(host->GetWindowId());
    if (!server->Xdotool("mousemove --window " + owner + " 80 35 click 1"))
        GTEST_SKIP() << "xdotool is not available";
    EXPECT_TRUE(DispatchUntil([&] { return solo.GetValue(); }));
    EXPECT_EQ(AwaitCentre(kActive), kActive);
    SaveForReview(Screenshot(host->GetWindowId(), 200, 80), 200, 80, 1, "button-toggle-active");

    // Away from the buttons, so that hovering plays no part; Tab moves the focus to the other
    // button and round to this one again.
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " 195 75"));
    DispatchUntil([&] { return !button->GetPrimitive()->IsHover(); });
    ASSERT_TRUE(server->Xdotool("key Tab"));
    EXPECT_TRUE(DispatchUntil([&] { return other->GetPrimitive()->HasFocus(); }));
    EXPECT_FALSE(button->GetPrimitive()->HasFocus());
    ASSERT_TRUE(server->Xdotool("key Tab"));
    EXPECT_TRUE(DispatchUntil([&] { return button->GetPrimitive()->HasFocus(); }));
    ASSERT_TRUE(server->Xdotool("key KP_Enter"));
    EXPECT_TRUE(DispatchUntil([&] { return !solo.GetValue(); }));
    EXPECT_EQ(AwaitCentre(kInactive), kInactive);
}

} // namespace
