#include "editor/CanvasServices.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Frame.h"
#include "canvas/core/LayoutLoader.h"
#include "canvas/core/WindowFactory.h"
#include "canvas/design/Design.h"

#include <gtest/gtest.h>

namespace {

// After start-up a fresh canvas knows the standard classes, layouts load from files, tool tips
// have their host windows and every frame carries its (switched-off) design mode.
TEST(CanvasServices, EveryCanvasMadeAfterwardsHasTheFramework)
{
    UI::InstallCanvasServices();
    UI::InstallCanvasServices();
    UI::Canvas canvas;
    for (const char* name : {"Text", "Line", "SimpleCheckBox", "PixmapKnob", "FilmStripAnimationLoop",
                             "Hyperlink"})
        EXPECT_TRUE(canvas.GetWindowFactory().IsRegistered(name)) << name;
    EXPECT_NE(UI::GetLayoutLoader(), nullptr);
    EXPECT_NE(canvas.GetToolTipFrame(), nullptr);
    UI::Frame frame(&canvas);
    auto* design = dynamic_cast<UI::Design*>(frame.GetDesignObserver());
    ASSERT_NE(design, nullptr);
    EXPECT_FALSE(design->IsActive());
}

} // namespace
