/*
 * Loads a layout and the second one it names into a root widget, paints the tree into a memory
 * context and compares the pixels with a stored image. The context is sized and attached to the
 * frame before the layout is loaded and drawn.
 */
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/layout/tests/LayoutTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace LayoutTest;

// A layout with nested, hidden, overflowing and separately keyed windows, drawn headless.
TEST(LayoutDraw, LoadedTreeMatchesGoldenImage)
{
    LayoutScene s;
    UI::OffscreenMemoryDrawContext dc{"frame"};
    dc.Resize({48, 32}, 1.0f);
    // The rectangle is left, right, top, bottom with inclusive ends, so 0..47 and 0..31 cover the
    // 48 by 32 pixels.
    CanvasTest::AttachFrame(s.frame, s.host, &dc, {0, 47, 0, 31});
    s.frame.EnablePainting();
    s.frame.InvalidateRect(nullptr, {0, 0, 0, 0}, false);
    s.frame.ProcessUpdate(true);

    // Over overflows Panel on two sides: 16 + 20 is 12 beyond the width of 24, and 10 + 16 is 6
    // beyond the height of 20.
    s.InArchive("Scene", R"(<XqCanvasLayout-1 X="0" Y="0" Width="48" Height="32">
    <Property Name="Color" Type="Color" Value="202020"/>
    <NewChild Name="Panel" Type="Widget" X="4" Y="4" Width="24" Height="20">
        <Property Name="Color" Type="Color" Value="2040C0"/>
        <NewChild Name="Over" Type="Widget" X="16" Y="10" Width="20" Height="16">
            <Property Name="Color" Type="Color" Value="D02020"/>
        </NewChild>
    </NewChild>
    <NewChild Name="Gone" Type="Widget" X="30" Y="2" Width="6" Height="6" Hidden="true">
        <Property Name="Color" Type="Color" Value="FF00FF"/>
    </NewChild>
    <NewChild Name="Keyed" Type="Widget" X="30" Y="12" Width="14" Height="16" Layout="Inside"/>
</XqCanvasLayout-1>)");
    s.InArchive("Inside", R"(<XqCanvasLayout-1>
    <Property Name="Color" Type="Color" Value="20C040"/>
    <NewChild Name="Dot" Type="Widget" X="2" Y="2" Width="4" Height="4"><Property Name="Color" Type="Color" Value="FFFFFF"/></NewChild>
</XqCanvasLayout-1>)");
    auto* root = new Widget(&s.frame, nullptr, String("Root"));
    ASSERT_TRUE(s.Load("Scene", root->GetDesignInterface()));
    s.frame.ClearDirtyRects();
    root->RepaintNow();
    XqTest::CompareWithGolden("layout-tree.png", dc);
}

} // namespace
