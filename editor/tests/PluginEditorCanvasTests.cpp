#include "editor/PluginEditorCanvas.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/WindowFactory.h"

#include <gtest/gtest.h>

namespace {

using XqCore::Private::String;

// The editor's canvas knows the Glass widget classes once its window classes are registered, so
// its layouts can make them inside Glass views.
TEST(PluginEditorCanvas, RegisteringWindowClassesAddsTheGlassWidgetClasses)
{
    UI::Canvas canvas;
    ASSERT_FALSE(canvas.GetWindowFactory().IsRegistered(String("Glass::Slider")));
    UI::PluginEditorCanvas(canvas).RegisterWindowClasses();
    for (const char* name : {"Glass::Button", "Glass::LayoutContainer", "Glass::Knob", "Glass::Pane",
                             "Glass::PopUpButton", "Glass::ScrubText", "Glass::ImageView", "Glass::Label",
                             "Glass::Slider"})
        EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered(String(name))) << name;
}

} // namespace
