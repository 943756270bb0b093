#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/layout/tests/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace LayoutTest;

// Windows load and save their layouts by key through the installed files.
TEST(LayoutFileLoader, WindowsLoadAndSaveTheirLayoutsByKey)
{
    UI::LayoutFileLoader::Install();
    LayoutScene s;
    s.InArchive("Panel", R"(<XqCanvasLayout-1><NewChild Name="Knob" Type="Widget" X="1" Y="2" Width="3" Height="4"/></XqCanvasLayout-1>)");
    std::vector<std::string> log;
    auto* panel = new Widget(&s.frame, nullptr, String("Panel"));
    Widget::log = &log;
    ASSERT_TRUE(panel->LoadLayout(String("Panel")));
    Widget::log = nullptr;
    EXPECT_EQ(log, (std::vector<std::string>{"loaded Knob", "loaded Panel"}));
    ASSERT_EQ(panel->GetChildren().size(), 1u);
    panel->GetChildren()[0]->SetGeometry(10, 20, 30, 40);

    panel->SetLayoutKey(String("Panel"));
    ASSERT_TRUE(panel->SaveLayout(false));
    auto* fresh = new Widget(&s.frame, nullptr, String("Fresh"));
    ASSERT_TRUE(fresh->LoadLayout(String("Panel")));
    ASSERT_EQ(fresh->GetChildren().size(), 1u);
    EXPECT_EQ(fresh->GetChildren()[0]->GetRect(), (UI::Rect{10, 39, 20, 59}));
    EXPECT_FALSE(fresh->LoadLayout(String("Missing")));
    UI::SetLayoutLoader(nullptr);
}

} // namespace
