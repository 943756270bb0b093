/*
 * Exercises LoadLayout and SaveLayout on windows, which reach the layout files through the
 * installed loader. Both tests load a layout from the archive, change the live tree, save it under
 * a key and load that key into a second window, so the second load has to find what the save
 * wrote. The loader and the widgets' log are process-wide pointers, so the tests install the
 * loader first and clear it at the end.
 */
#include "canvas/layout/LayoutFileLoader.h"
#include "canvas/layout/tests/LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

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
    // The log is a static pointer to a vector on this stack frame. It is set just for the one load
    // and cleared before other widgets are loaded.
    Widget::log = &log;
    ASSERT_TRUE(panel->LoadLayout(String("Panel")));
    Widget::log = nullptr;
    // Children are told before their parent. The single line for Panel shows that the root is told
    // once, although the loader's own load functions leave that out.
    EXPECT_EQ(log, (std::vector<std::string>{"loaded Knob", "loaded Panel"}));
    ASSERT_EQ(panel->GetChildren().size(), 1u);
    panel->GetChildren()[0]->SetGeometry(10, 20, 30, 40);

    // SaveLayout is given no key, so the window must carry one before it is called.
    panel->SetLayoutKey(String("Panel"));
    ASSERT_TRUE(panel->SaveLayout(false));
    auto* fresh = new Widget(&s.frame, nullptr, String("Fresh"));
    ASSERT_TRUE(fresh->LoadLayout(String("Panel")));
    ASSERT_EQ(fresh->GetChildren().size(), 1u);
    // SetGeometry takes x, y, width, height, while Rect is left, right, top, bottom with inclusive
    // ends: 10 + 30 - 1 = 39 and 20 + 40 - 1 = 59. The archive's text would have given {1, 3, 2,
    // 5}, so the saved file was the one read.
    EXPECT_EQ(fresh->GetChildren()[0]->GetRect(), (UI::Rect{10, 39, 20, 59}));
    EXPECT_FALSE(fresh->LoadLayout(String("Missing")));
    UI::SetLayoutLoader(nullptr);
}

// Every window below `w` with its geometry, visibility and every property's text, one line each.
void Describe(UI::Window* w, const std::string& path, Util::PropertySerializer& serializer,
              std::vector<std::string>& out)
{
    const UI::Rect r = w->GetRect();
    out.push_back(path + " " + std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
                  "x" + std::to_string(r.Height()) + (w->IsVisible() ? "" : " hidden"));
    std::vector<std::string> properties;
    for (const auto& entry : w->GetProperties()) {
        String name, type, text;
        serializer.SerializeProperty(entry, name, type, text);
        properties.push_back(path + "." + name.StdString() + ":" + type.StdString() + "=" + text.StdString());
    }
    // Sorting makes the comparison independent of the order in which a window lists its
    // properties. The children below are left in their own order, so a reordered tree does compare
    // as different.
    std::sort(properties.begin(), properties.end());
    out.insert(out.end(), properties.begin(), properties.end());
    for (UI::Window* child : w->GetChildren())
        Describe(child, path + "/" + child->GetName().StdString(), serializer, out);
}

// A tree loaded, changed, saved by key and loaded into a fresh window is the same tree with the
// same properties.
TEST(LayoutFileLoader, SavedLayoutLoadsBackIntoTheSameTree)
{
    UI::LayoutFileLoader::Install();
    LayoutScene s;
    s.InArchive("Deck", R"(<XqCanvasLayout-1>
      <NewChild Name="Strip" Type="Widget" X="4" Y="6" Width="120" Height="80">
        <Property Name="Gain" Type="Float" Value="-3.5"/>
        <Property Name="Label Text" Type="String" Value="Vocal &amp; Bus"/>
        <NewChild Name="Fader" Type="Widget" X="2" Y="3" Width="10" Height="60" Hidden="true">
          <Property Name="Span" Type="Float Range" Value="-60, 6"/>
          <Property Name="Area" Type="Rect" Value="1, 2, 3, 4"/>
        </NewChild>
      </NewChild>
      <NewChild Name="Meter" Type="Widget" X="130" Y="6" Width="20" Height="80">
        <Property Name="Lit" Type="Bool" Value="true"/>
        <Property Name="Steps" Type="UInt" Value="4000000000"/>
      </NewChild>
    </XqCanvasLayout-1>)");
    auto* deck = new Widget(&s.frame, nullptr, String("Deck"));
    ASSERT_TRUE(deck->LoadLayout(String("Deck")));
    ASSERT_EQ(deck->GetChildren().size(), 2u);
    // A move made after loading is what the save keeps.
    UI::Window* meter = deck->GetChildren()[1];
    meter->SetGeometry(140, 8, 24, 90);

    // Taken after the move and before the save, so it describes exactly the state that the file
    // has to bring back.
    std::vector<std::string> before;
    Describe(deck, "Deck", s.frame.GetCanvas()->GetPropertySerializer(), before);
    deck->SetLayoutKey(String("Deck"));
    ASSERT_TRUE(deck->SaveLayout(false));

    auto* fresh = new Widget(&s.frame, nullptr, String("Deck"));
    ASSERT_TRUE(fresh->LoadLayout(String("Deck")));
    std::vector<std::string> after;
    Describe(fresh, "Deck", s.frame.GetCanvas()->GetPropertySerializer(), after);
    EXPECT_EQ(after, before);
    // The changes are in it.
    EXPECT_NE(std::find(after.begin(), after.end(), "Deck/Meter 140,8 24x90"), after.end());
    // Equal lists would not reveal a value already lost in the first load, because it would be
    // missing from both; these lines pin the real texts. Floats are written with six decimals, so
    // -3.5 becomes -3.500000, and 4000000000 exceeds the signed 32-bit maximum of 2147483647, so
    // it has to stay unsigned throughout.
    for (const char* line : {"Deck/Strip.Gain:Float=-3.500000", "Deck/Strip.Label Text:String=Vocal & Bus",
                             "Deck/Strip/Fader.Span:Float Range=-60.000000, 6.000000", "Deck/Meter.Lit:Bool=true",
                             "Deck/Meter.Steps:UInt=4000000000"})
        EXPECT_NE(std::find(after.begin(), after.end(), line), after.end()) << line;
    EXPECT_NE(std::find(after.begin(), after.end(), "Deck/Strip/Fader 2,3 10x60 hidden"), after.end());
    UI::SetLayoutLoader(nullptr);
}

} // namespace
