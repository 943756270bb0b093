/*
 * Checks that a frame which is also a controller set answers look-ups made through the set's base
 * pointer, and that deleting it through that pointer also destroys the window it hosts.
 */
#include "canvas/widgets/audio/ControllerSetFrame.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/tests/WindowFixture.h"
#include "controller/ParamMemory.h"

#include <gtest/gtest.h>

#include <type_traits>

namespace ControllerSetFrameTests {

namespace {

using XqCore::Private::String;

static_assert(std::is_abstract_v<UI::ControllerSetFrame>, "the look-ups are the subclass's");

class NamedFrame : public UI::ControllerSetFrame {
public:
    using ControllerSetFrame::ControllerSetFrame;
    Controller::FloatParam* GetFloatParam(const String& name) override
    {
        return name == String("gain") ? &gain : nullptr;
    }
    Controller::BoolParam* GetBoolParam(const String&) override { return nullptr; }
    Controller::EnumParam* GetEnumParam(const String&) override { return nullptr; }

    Controller::FloatParamMemory gain{0.5f, {0.0f, 1.0f}};
};

TEST(ControllerSetFrame, AnswersThroughItsSubclassAndDeletesWholeThroughTheSet)
{
    UI::Canvas canvas;
    auto* frame = new NamedFrame(&canvas);
    Controller::ControllerSet* set = frame;
    EXPECT_EQ(set->GetFloatParam(String("gain")), &frame->gain);
    EXPECT_EQ(set->GetFloatParam(String("other")), nullptr);

    // The test never deletes the window. It belongs to the frame passed here, so it has to go when
    // the frame goes.
    auto* window = new CanvasTest::TestWindow(frame, nullptr, "root");
    bool destroyed = false;
    Trackable watcher;
    window->DestroyedSignal().Connect(watcher, [&destroyed] { destroyed = true; });
    // The pointer's static type is the base class, so this reaches NamedFrame and the frame's
    // window only through a virtual destructor.
    delete set;
    EXPECT_TRUE(destroyed) << "the frame's window tree goes with it";
}

} // namespace

} // namespace ControllerSetFrameTests
