#pragma once

#include "canvas/widgets/tests/WidgetFixture.h"

#include <gtest/gtest.h>

#include <memory>

namespace WidgetTest {

// A widget scene whose font 0 is a real face for Arial at 13 pixels; skips without one.
class RealFontScene : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto font = std::make_shared<UI::Font>(nullptr, UI::FontDescription{String("Arial"), 13.0f});
        if (!font->IsRealised())
            GTEST_SKIP() << "no face for Arial (scripts/setup installs Liberation Sans)";
        s.canvas.SetFont(0, font);
    }
    WidgetScene s;
};

} // namespace WidgetTest
