#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/tests/WindowFixture.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "editor/screens/BramblecapMenu.h"
#include "editor/screens/BramblecapPalette.h"

#include <gtest/gtest.h>

namespace {

using CanvasTest::Point;
using CanvasTest::Rect;
using String = XqCore::Private::String;

// A text label stand-in: 10 pixels per byte of text, 12 high, filled with its "Color".
class Label : public UI::Window {
public:
    Label(UI::Frame* f, UI::Window* parent, String name, const String& text) : UI::Window(f, parent, std::move(name))
    {
        SetGeometry(0, 0, 10 * static_cast<int>(text.size()), 12);
        AddProperty("Font", "UInt", 0u);
    }
    void Draw(UI::DrawContext& dc) override
    {
        dc.FillRect(GetLocalRect(), UI::DrawContext::DrawMode::Fill, GetColor(), GetEffectiveAlpha());
    }
};

constexpr std::uint32_t kFrame = 0xFF566068u;
constexpr std::uint32_t kBackground = 0xFF323C44u;
constexpr std::uint32_t kText = 0xFFDADADAu;
constexpr std::uint32_t kDisabledRow = 0xFF800000u;

// A product canvas with three items: "aa" with an empty sub-menu, "bb" with a sub-menu of one
// item and a disabled "cc", opened at (4, 4) over black.
struct MenuScene : CanvasTest::Scene {
    explicit MenuScene(float scale)
    {
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        canvas.SetPalette(std::make_unique<UI::PlumblinePalette>());
        canvas.GetControlCreators().SetTextCreator(
            [](UI::Frame* f, UI::Window* parent, String name, String text) -> UI::Window* {
                return new Label(f, parent, std::move(name), text);
            });
        host.scale = scale;
        dc.Resize({100, 72}, scale);
        CanvasTest::AttachFrame(frame, host, &dc, {0, 99, 0, 71});
        frame.EnablePainting();
        frame.SetRootWindow(new CanvasTest::TestWindow(&frame, nullptr, "bg", Rect{0, 99, 0, 71}, 0xFF000000u));
        menu = new UI::BramblecapMenu(&frame, nullptr, String("Shared Context Menu"));
        (void)menu->SetValue<unsigned int>(String("Disabled Item Color"), kDisabledRow);
        auto* empty = new UI::Menu(&frame, nullptr, String("empty"), UI::Plain);
        menu->AddItem(new Label(&frame, menu, String("a"), String("aa")), empty);
        auto* sub = new UI::Menu(&frame, nullptr, String("sub"), UI::Plain);
        sub->AddTextItem(String("ss"));
        menu->AddItem(new Label(&frame, menu, String("b"), String("bb")), sub);
        menu->AddDisabledItem(String("cc"));
        menu->PopupAt(nullptr, Point{4, 4});
    }
    void Paint(unsigned highlight)
    {
        menu->SetHighlight(highlight);
        frame.InvalidateRect(nullptr, {0, 99, 0, 71}, false);
        frame.ProcessUpdate(true);
    }
    // A pixel at menu coordinates, at scale 1.
    std::uint32_t At(int x, int y) const
    {
        const auto s = dc.GetBuffer();
        const Rect r = menu->GetFrameRect();
        return s->bits[(r.top + y) * s->stride + r.left + x];
    }

    UI::OffscreenMemoryDrawContext dc{"frame"};
    UI::BramblecapMenu* menu = nullptr;
};

TEST(BramblecapMenu, SeparatorsHighlightArrowsAndLabelColours)
{
    MenuScene s(1.0f);
    s.Paint(1);
    const int w = s.menu->Width();
    const Rect r0 = s.menu->GetItems()[0].rect;
    const Rect r1 = s.menu->GetItems()[1].rect;
    const Rect r2 = s.menu->GetItems()[2].rect;
    ASSERT_GT(r1.top, r0.bottom + 1);

    EXPECT_EQ(s.At(0, 0), kFrame);
    EXPECT_EQ(s.At(w - 1, s.menu->Height() - 1), kFrame);
    EXPECT_EQ(s.At(2, r0.top), kBackground);
    // Separators sit on the row above the second and third items only.
    EXPECT_EQ(s.At(2, r0.bottom + 1), kBackground);
    EXPECT_EQ(s.At(2, r1.top - 1), kFrame);
    EXPECT_EQ(s.At(2, r2.top - 1), kFrame);
    // The highlight leaves one pixel left, right and on top; it reaches the item's bottom row.
    EXPECT_EQ(s.At(r1.left, r1.top + 1), kBackground);
    EXPECT_EQ(s.At(r1.left + 1, r1.top), kBackground);
    EXPECT_EQ(s.At(r1.left + 1, r1.top + 1), kFrame);
    EXPECT_EQ(s.At(r1.right - 1, r1.bottom), kFrame);
    EXPECT_EQ(s.At(r1.right, r1.bottom), kBackground);
    // Arrows at x = W - 7, five rows down: none for the empty sub-menu, the white one when highlighted.
    EXPECT_EQ(s.At(w - 6, r0.top + 5 + 4), kBackground);
    EXPECT_EQ(s.At(w - 6, r1.top + 5 + 4) & 0xFFFFFF, 0xFFFFFFu);
    // The disabled row is one pixel taller than its item.
    EXPECT_EQ(s.At(r2.left, r2.bottom + 1), kDisabledRow);
    EXPECT_EQ(s.At(r2.left, r2.top), kDisabledRow);
    // Labels take the text colours of their item's state.
    const UI::Window* label1 = s.menu->GetItems()[1].text;
    EXPECT_EQ(s.At(label1->GetFrameRect().left - s.menu->GetFrameRect().left + 1,
                   label1->GetFrameRect().top - s.menu->GetFrameRect().top + 1),
              kText);
    EXPECT_EQ(s.menu->GetItems()[2].text->GetColor(),
              s.menu->GetValue<unsigned int>(String("Disabled Text Color")).value);
    XqTest::CompareWithGolden("menu-second-highlighted.png", s.dc);
}

TEST(BramblecapMenu, ADisabledHighlightedItemGetsNoHighlight)
{
    MenuScene s(1.0f);
    s.Paint(2);
    const Rect r2 = s.menu->GetItems()[2].rect;
    EXPECT_EQ(s.At(r2.left + 1, r2.top + 1), kDisabledRow);
    EXPECT_EQ(s.At(r2.left, r2.bottom + 1), kDisabledRow);
    const Rect r1 = s.menu->GetItems()[1].rect;
    EXPECT_EQ(s.At(r1.left + 1, r1.top + 1), kBackground);
    // Item "bb" is not highlighted now: the dimmer arrow.
    const std::uint32_t arrow = s.At(s.menu->Width() - 6, r1.top + 9) & 0xFF;
    EXPECT_GT(arrow, 0x44u);
    EXPECT_LT(arrow, 0xF0u);
}

TEST(BramblecapMenu, MatchesTheGoldenImageAtScaleTwo)
{
    MenuScene s(2.0f);
    s.Paint(1);
    XqTest::CompareWithGolden("menu-second-highlighted@2x.png", s.dc);
}

} // namespace
