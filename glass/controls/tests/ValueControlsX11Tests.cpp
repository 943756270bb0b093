/*
 * Drives a real knob and slider in a Glass window on an X server by running xdotool, so pointer,
 * timer and focus events arrive through the platform's own loop. The fixture builds the window,
 * binds each control to a float parameter of 0 to 100 that starts at 50, and waits for the first
 * layout. The tests send input and then dispatch until a state or value appears, because an
 * xdotool call returns before the window has handled its events. When xdotool cannot be run, the
 * tests skip.
 */
#include "canvas/x11/HostWindowX11.h"
#include "controller/KeyValueCoding.h"
#include "controller/ParamMemory.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/Knob.h"
#include "glass/controls/Slider.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/Window.h"

#include "glass/core/tests/GlassOnX11.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace ValueControlsX11Tests {

using namespace Glass;
using XqCore::Private::String;

// A knob and a slider in a Glass window on a real X server, driven by xdotool: the pointer, the
// canvas frame's timers and keyboard focus are the platform's own.
class ValueControlsOnX11 : public GlassTest::GlassOnX11 {
protected:
    void SetUp() override
    {
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be checked here before the canvas is used.
        GlassOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterControlsPropertyTypes();
        // The property types go into the serializer before the Controller property is read below,
        // since that read names its type by text.
        Private::GlobalPropertyData::RegisterAllTypes(serializer);
        window = std::make_shared<Glass::Window>(View::Rect(40, 30, 320, 120), canvas, nullptr, Glass::Window::Options{});
        window->GetRootView()->SetFlexEnabled(false);
        knob = View::Make<Knob>(View::Rect(10, 10, 80, 100));
        slider = View::Make<Slider>(View::Rect(110, 30, 200, 50));
        window->GetRootView()->AddChild(knob);
        window->GetRootView()->AddChild(slider);
        knob->SetFrame(View::Rect(10, 10, 80, 100));
        slider->SetFrame(View::Rect(110, 30, 200, 50));
        // The knob edits a parameter of the editor's key-value tree, named by its key path.
        tree.emplace("drive", Controller::KVCAny(static_cast<Controller::KVCObject*>(&drive)));
        // The key path "drive" is looked up in this context, so the tree has to be filled and set
        // before the property is deserialized.
        serializer.SetContext<Controller::KeyValueCoding*>(&tree);
        ASSERT_TRUE(serializer
                        .DeserializeProperty(*knob->GetPropertyHolder(), String("Controller"),
                                             String("EnumOrFloatController"), String("drive"))
                        .IsValid());
        // The slider takes its parameter by pointer, without the tree, so the fixture covers both
        // ways of binding.
        ASSERT_TRUE(SetProperty<SliderProperties::Controller>(*slider, &mix));
        SetProperty<SliderProperties::LabelText>(*slider, std::string("Mix"));
        SetProperty<SliderProperties::NormalTrack>(*slider, Primitive::Slider::ImageOrColor(Color(0.4f, 0.4f, 0.45f, 1)));
        SetProperty<KnobProperties::LabelText>(*knob, std::string("Drive"));
        knob->SetInteractionName("Drive");
        // Each finished interaction adds one entry, which lets a test count the reports as well as
        // read them.
        knob->SetInteractionFinishedWithDesc([this](const std::string& text) { reports.push_back(text); });
        window->Show();
        host = static_cast<UI::Native::HostWindowX11*>(window->GetHostWindow());
        owner = std::to_string(host->GetWindowId());
        // Mouse targets are computed from the primitive's frame, so the fixture dispatches until
        // layout has moved the primitive down from the top of the knob.
        DispatchUntil([&] { return knob->GetPrimitiveKnob()->GetFrame().origin.y > 0.0f; });
    }
    void TearDown() override
    {
        knob.reset();
        slider.reset();
        GlassOnX11::TearDown();
    }
    // Dispatches for at least the given time, whatever happens. It serves where there is no
    // condition to wait for, such as showing that no second report follows.
    void Pump(std::chrono::milliseconds duration)
    {
        const auto end = std::chrono::steady_clock::now() + duration;
        while (std::chrono::steady_clock::now() < end)
            platform->WaitAndDispatch(10);
    }
    // The centre of a view in window points.
    std::string Centre(const View& view) const
    {
        // The halves are cut to whole numbers for xdotool: a view at (10, 10) of 80 by 100 gives
        // "50 60".
        const View::Point origin = view.GetOriginInWindow();
        const View::Rect frame = view.GetFrame();
        return fmt::format("{} {}", static_cast<int>(origin.x + frame.size.width / 2),
                           static_cast<int>(origin.y + frame.size.height / 2));
    }

    Util::PropertySerializer serializer;
    Controller::KeyValueCodingMap tree;
    // The tree and the controls hold pointers to these two parameters, so they have to stay alive
    // while the views are in use.
    Controller::FloatParamMemory drive{50.0f, {0.0f, 100.0f}};
    Controller::FloatParamMemory mix{50.0f, {0.0f, 100.0f}};
    std::shared_ptr<Knob> knob;
    std::shared_ptr<Slider> slider;
    std::vector<std::string> reports;
    UI::Native::HostWindowX11* host = nullptr;
    // The X window id as decimal text, for xdotool's --window argument, which makes coordinates
    // relative to that window.
    std::string owner;
};

TEST_F(ValueControlsOnX11, TheKnobsReadoutShowsAfterThePointerRestsAndADragReportsOnce)
{
    // The point (300, 110) lies below the slider and right of the knob, so the later move onto the
    // knob is a real entry and starts the hover delay afresh.
    if (!server->Xdotool("mousemove --window " + owner + " 300 110"))
        GTEST_SKIP() << "xdotool is not available";
    Pump(std::chrono::milliseconds(100));
    // Before the move: the pointer enters after this, however late the loop sees it.
    const auto entered = std::chrono::steady_clock::now();
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " " + Centre(*knob)));
    // The hover look comes as soon as the pointer enters, while the display state is still Normal;
    // only the delay turns it to Hover.
    ASSERT_TRUE(DispatchUntil([&] { return knob->IsHoverVisual(); }));
    EXPECT_EQ(knob->GetDisplayState(), Knob::DisplayState::Normal);
    ASSERT_TRUE(DispatchUntil([&] { return knob->GetDisplayState() == Knob::DisplayState::Hover; }));
    EXPECT_GE(std::chrono::steady_clock::now() - entered, std::chrono::milliseconds(150))
        << "the readout waits for the pointer to rest";
    EXPECT_EQ(knob->GetChildren().back(), knob->GetReadout());

    // Fifty points up on the image at sensitivity 0.4 is a fifth of the range.
    // The swap is laid out at the next paint.
    Pump(std::chrono::milliseconds(100));
    SaveForReview(Screenshot(host->GetWindowId(), 320, 120), 320, 120, 1, "knob-readout-on-hover");
    // Taken after the pump, so the press aims at where the image stands once the readout has been
    // laid out.
    const std::string image = Centre(*knob->GetPrimitiveKnob());
    ASSERT_TRUE(server->Xdotool("mousemove --window " + owner + " " + image + " mousedown 1"));
    ASSERT_TRUE(DispatchUntil([&] { return knob->GetDisplayState() == Knob::DisplayState::Active; }));
    // The origin is read again once the knob is Active. Five moves then end 50 points above y: 50
    // x 0.4 = 20, which takes the parameter from 50 to 70.
    const View::Point at = knob->GetPrimitiveKnob()->GetOriginInWindow();
    const int x = static_cast<int>(at.x + 5);
    const int y = static_cast<int>(at.y + 5);
    for (int step = 10; step <= 50; step += 10)
        ASSERT_TRUE(server->Xdotool(fmt::format("mousemove --window {} {} {}", owner, x, y - step)));
    ASSERT_TRUE(DispatchUntil([&] { return std::fabs(drive.GetValue() - 70.0f) < 0.5f; })) << drive.GetValue();
    EXPECT_TRUE(reports.empty()) << "nothing during the drag";
    ASSERT_TRUE(server->Xdotool("mouseup 1"));
    ASSERT_TRUE(DispatchUntil([&] { return !reports.empty(); }));
    // The extra dispatching gives a second report time to arrive, so comparing with a list of one
    // entry proves that the drag reported once.
    Pump(std::chrono::milliseconds(100));
    EXPECT_EQ(reports, (std::vector<std::string>{"Drive : " + knob->GetReadout()->GetText()}));
    EXPECT_EQ(knob->GetDisplayState(), Knob::DisplayState::Settling);
}

TEST_F(ValueControlsOnX11, AClickFocusesTheSliderAndTheArrowsStepIt)
{
    // At 50 of 0 to 100 the handle stands in the middle of the track, so a click on the
    // primitive's centre hits the handle and leaves the value alone.
    if (!server->Xdotool("mousemove --window " + owner + " " + Centre(*slider->GetPrimitive()) + " click 1"))
        GTEST_SKIP() << "xdotool is not available";
    // xdotool types into whichever window and view hold the focus, so the keys have to wait for
    // this.
    ASSERT_TRUE(DispatchUntil([&] { return slider->HasFocus(); }));
    EXPECT_EQ(mix.GetValue(), 50.0f) << "a click on the handle changes nothing";
    ASSERT_TRUE(server->Xdotool("key Right"));
    EXPECT_TRUE(DispatchUntil([&] { return std::fabs(mix.GetValue() - 51.0f) < 1e-3f; })) << mix.GetValue();
    // Plain arrows step by 1 and Shift makes it 10: 51 - 1 - 1 - 10 = 39.
    ASSERT_TRUE(server->Xdotool("key Left Left shift+Left"));
    EXPECT_TRUE(DispatchUntil([&] { return std::fabs(mix.GetValue() - 39.0f) < 1e-3f; })) << mix.GetValue();
    // End goes to the minimum, not the maximum.
    ASSERT_TRUE(server->Xdotool("key End"));
    EXPECT_TRUE(DispatchUntil([&] { return mix.GetValue() == 0.0f; })) << mix.GetValue();
    EXPECT_TRUE(DispatchUntil([&] { return slider->GetReadout()->GetText() == "0.00"; }));
    SaveForReview(Screenshot(host->GetWindowId(), 320, 120), 320, 120, 1, "slider-after-keys");
}

} // namespace ValueControlsX11Tests
