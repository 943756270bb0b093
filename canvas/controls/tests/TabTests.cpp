/*
 * Checks how a tab picks its background picture and its caption colour from its state, and what a
 * click or key press emits. Properties are set by name as a layout would set them, then the result
 * is read from a painted pixel, from the image objects or from the caption's text window.
 */
#include "canvas/controls/Tab.h"
#include "canvas/controls/tests/ControlScene.h"
#include "canvas/draw/tests/ImageFolder.h"
#include "canvas/widgets/StretchableBits.h"
#include "canvas/widgets/Text.h"

#include <gtest/gtest.h>

#include <memory>

namespace TabTests {

namespace {

using UI::Tab;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// The tab covers the whole 24 x 16 frame, so a painted pixel is found at row * 24 + column;
// Background reads column 20 of row 8.
struct Scene : ControlTest::PaintScene {
    // The colours here are written with alpha last, while painted pixels carry it first: ff0000ff
    // is painted as 0xFFFF0000 and 0000ffff as 0xFF0000FF.
    ControlTest::ImageFolder images{"on.png 8 8 ff0000ff\noff.png 8 8 0000ffff\n"};
    Tab* tab = nullptr;
    Scene() : PaintScene(24, 16)
    {
        tab = new Tab(&frame, root, String("page"), String("Mix"), {});
        tab->SetGeometry(0, 0, 24, 16);
    }
    void Set(const char* property, const char* value) { tab->SetValue<String>(property, String(value)); }
    // The colour in the middle of the tab after a paint.
    std::uint32_t Background() { return Paint(0xFF000000u)[8 * 24 + 20]; }
};

TEST(Tab, DrawsTheImageOfItsStateWhenAnInactiveImageIsSet)
{
    {
        Scene s;
        s.Set("Image Inactive", "off.png");
        EXPECT_EQ(s.Background(), 0xFF0000FFu);
        s.tab->SetActive(true); // no active image of its own: the inactive one
        EXPECT_EQ(s.Background(), 0xFF0000FFu);
        s.Set("Image Active", "on.png");
        EXPECT_EQ(s.Background(), 0xFFFF0000u);
        s.tab->SetDimmed(true); // dimmed changes only the caption
        EXPECT_EQ(s.Background(), 0xFFFF0000u);
        // Emptying the inactive name keeps what was loaded.
        s.Set("Image Inactive", "");
        s.tab->SetActive(false);
        EXPECT_EQ(s.Background(), 0xFF0000FFu);
    }
    {
        // A fresh scene is needed because the one above still holds its inactive picture after the
        // name was emptied.
        Scene s;
        s.Set("Image Active", "on.png");
        s.tab->SetActive(true);
        EXPECT_EQ(s.Background(), 0xFF000000u); // without an inactive image, no background at all
    }
}

TEST(Tab, MarginsRebuildTheImagesAndResizingOnlyResizesThem)
{
    Scene s;
    s.Set("Image Inactive", "off.png");
    const auto first = s.tab->GetInactiveImage();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetWidth(), 24);
    s.tab->SetGeometry(0, 0, 20, 12);
    // The same object must come back after a resize, which is why the new 20 x 12 size can be read
    // through the pointer taken earlier.
    EXPECT_EQ(s.tab->GetInactiveImage(), first);
    EXPECT_EQ(first->GetWidth(), 20);
    EXPECT_EQ(first->GetHeight(), 12);
    s.tab->SetValue<unsigned>(String("Image Margin Left"), 2u);
    EXPECT_NE(s.tab->GetInactiveImage(), first);
    // No active picture was named in this scene, yet the rebuild fills the active slot too, in
    // keeping with the fallback to the inactive picture.
    EXPECT_NE(s.tab->GetActiveImage(), nullptr);
}

TEST(Tab, CaptionColourFollowsActiveEnabledAndDimmed)
{
    Scene s;
    UI::Text* caption = s.tab->GetCaptionText();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->GetName().StdString(), "Tab Text");
    EXPECT_EQ(caption->GetText().StdString(), "Mix");
    // The caption is grey to begin with; it turns white when the tab is active, enabled and not
    // dimmed, and losing one of these brings the grey back.
    EXPECT_EQ(caption->GetColor(), 0xFFAFAFAFu);
    s.tab->SetActive(true);
    EXPECT_EQ(caption->GetColor(), 0xFFFFFFFFu);
    s.tab->SetEnabled(false);
    EXPECT_EQ(caption->GetColor(), 0xFFAFAFAFu);
    s.tab->SetEnabled(true);
    EXPECT_EQ(caption->GetColor(), 0xFFFFFFFFu);
    s.tab->SetDimmed(true);
    EXPECT_EQ(caption->GetColor(), 0xFFAFAFAFu);
    // Dimming swaps the colour and leaves the caption's alpha at full.
    EXPECT_EQ(caption->GetOwnAlpha(), 255);

    // Setting the state it already has invalidates nothing.
    s.frame.ClearDirtyRects();
    s.tab->SetActive(true);
    EXPECT_TRUE(s.frame.GetDirtyRects().empty());

    s.tab->SetValue(String("Caption X Offset"), 12);
    const UI::Rect before = caption->GetRect();
    EXPECT_EQ(caption->GetRect().left, 12);
    s.tab->SetValue(String("Caption Y Offset"), 3);
    // Rectangles are given as left, right, top, bottom with inclusive edges, so a caption of width
    // w moved to 12 ends at 12 + w - 1. Moving it must not change its size.
    EXPECT_EQ(caption->GetRect(), (UI::Rect{12, 12 + before.Width() - 1, 3, 3 + before.Height() - 1}));
    s.tab->SetCaption(String("Master"));
    EXPECT_EQ(caption->GetText().StdString(), "Master");
}

TEST(Tab, ClicksAndTheKeypadEnterKeyEmitWithoutActivating)
{
    Scene s;
    int clicks = 0;
    Trackable listener;
    s.tab->Clicked.Connect(listener, [&] { ++clicks; });
    EXPECT_TRUE(s.tab->OnLeftMouseDown({3, 3}, 0));
    EXPECT_FALSE(s.tab->IsActive());
    EXPECT_TRUE(s.tab->OnKeyDown(4096, 0, false));
    EXPECT_FALSE(s.tab->OnKeyDown(13, 0, false));
    s.tab->SimulateClick();
    // The mouse press, key 4096 and SimulateClick count one each; key 13 is refused and adds
    // nothing.
    EXPECT_EQ(clicks, 3);
}

} // namespace

} // namespace TabTests
