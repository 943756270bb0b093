#include "glass/controls/AnalyticsOptInDialog.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "glass/controls/ButtonInteraction.h"
#include "glass/controls/ImageView.h"
#include "glass/controls/LabelView.h"
#include "glass/controls/URLButton.h"
#include "glass/core/tests/GlassScene.h"
#include "tools/testsupport/FakeOpener.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace Glass;
using GlassTest::R;
using XqCore::Private::String;
namespace BP = ButtonProperties;

// The card shown over a headless window of the given size, with its parts found by their place
// in the tree: the root holds the card; the card the background, the text block and the button
// row.
struct Dialog {
    GlassTest::Scene scene;
    int shares = 0, refusals = 0;
    std::vector<std::string> order;
    std::shared_ptr<View> root, card, text, buttons;

    Dialog(float width, float height, OptInModalHost host = OptInModalHost::Window)
        : scene(R(0, 0, width, height))
    {
        if (!Util::ResourceManager::Instance().IsLoaded())
            Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        ShowAnalyticsOptInDialog(
            scene.window, [this] { Note("share"); ++shares; }, [this] { Note("dont"); ++refusals; }, 0.8f, host);
        scene.frame.LayoutGlassViewsIfNeeded();
        VisitHierarchy(scene.window->GetTopModal(), [this](const std::shared_ptr<View>& v) {
            if (!card && dynamic_cast<ImageView*>(v.get()))
                card = v->GetParent().lock();
        });
        if (card && card->GetChildren().size() == 3) {
            root = card->GetParent().lock();
            text = card->GetChildren().at(1);
            buttons = card->GetChildren().at(2);
        }
    }
    void Note(const char* what)
    {
        const bool open = scene.window && scene.window->GetTopModal();
        order.push_back(std::string(what) + (open ? " open" : " closed"));
    }

    Button& DontShare() const { return dynamic_cast<Button&>(*buttons->GetChildren().at(0)); }
    Button& Share() const { return dynamic_cast<Button&>(*buttons->GetChildren().at(1)); }
    View& Link(int i) const { return *text->GetChildren().at(2)->GetChildren().at(static_cast<std::size_t>(i)); }

    static View::Point Centre(const View& v)
    {
        const View::Point o = v.GetOriginInWindow();
        return {o.x + v.GetFrame().size.width / 2, o.y + v.GetFrame().size.height / 2};
    }
    void Mouse(UI::MouseMessage message, View::Point at)
    {
        scene.frame.HandleMouseMessage(message, {static_cast<int>(at.x), static_cast<int>(at.y)}, 0, 0.0f, 0.0f);
    }
    void Click(const View& v)
    {
        Mouse(UI::MouseMove, Centre(v));
        Mouse(UI::LeftMouseDown, Centre(v));
        Mouse(UI::LeftMouseUp, Centre(v));
    }
    void Render(UI::BaseMemoryDrawContext& target, float scale)
    {
        const View::Rect bounds = scene.window->GetRootView()->GetFrame();
        target.Resize({static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)}, scale);
        scene.frame.LayoutGlassViewsIfNeeded();
        UI::DrawWindow(target, scene.frame.GetRootWindow());
    }
};

TEST(AnalyticsOptInDialogThreaded, TheCardIsCentredWithItsPartsInPlaceAtEveryWindowSize)
{
    for (const auto& [w, h] : {std::pair{800.0f, 600.0f}, std::pair{1400.0f, 900.0f}}) {
        SCOPED_TRACE(std::to_string(int(w)));
        Dialog d(w, h);
        ASSERT_TRUE(d.card) << "no card";
        const View::Point corner = d.card->GetOriginInWindow();
        EXPECT_EQ(d.card->GetFrame().size, (Geometry::SizeType<float>{400, 387}));
        // Centred to the whole point the layout rounds to.
        EXPECT_NEAR(corner.x, (w - 400) / 2, 0.5);
        EXPECT_NEAR(corner.y, (h - 387) / 2, 0.5);

        // The picture is drawn at its natural size over the whole card: behind it.
        ASSERT_EQ(d.root->GetChildren().size(), 1u);
        auto& background = dynamic_cast<ImageView&>(*d.card->GetChildren()[0]);
        EXPECT_EQ(background.GetFrame(), R(0, 0, 400, 387));
        ASSERT_TRUE(background.GetImage());
        EXPECT_EQ(background.GetImage()->size, (Geometry::SizeType<float>{400, 387}));

        View& title = *d.text->GetChildren().at(0);
        const View::Point titleAt = title.GetOriginInWindow();
        EXPECT_EQ(titleAt.x - corner.x, 46);
        EXPECT_EQ(titleAt.y - corner.y, 142);
        View& row = *d.text->GetChildren().at(2);
        EXPECT_FLOAT_EQ(d.buttons->GetOriginInWindow().y - (row.GetOriginInWindow().y + row.GetFrame().size.height),
                        34);
        EXPECT_EQ(d.buttons->GetFrame().size.height, 58);
        EXPECT_EQ(d.DontShare().GetFrame().size, (Geometry::SizeType<float>{182, 40}));
        EXPECT_EQ(d.Share().GetOriginInWindow().x, d.DontShare().GetOriginInWindow().x + 182);
        EXPECT_EQ(d.Share().GetOriginInWindow().x + 91, w / 2 + 91);

        auto& body = dynamic_cast<Label&>(*d.text->GetChildren().at(1));
        const std::vector<std::string> lines = body.GetLines();
        ASSERT_EQ(lines.size(), 5u);
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[0], "We're committed to helping you be creative by");
        EXPECT_EQ(body.GetAlignment(), Alignment::LEFT);
        EXPECT_EQ(body.GetOriginInWindow().x, titleAt.x);
        EXPECT_EQ(dynamic_cast<Label&>(title).GetText(), "Help us improve your experience.");
    }
}

TEST(AnalyticsOptInDialogThreaded, TheOverlayIsTheDarkColourAtEightyPercent)
{
    Dialog d(800, 600);
    const View::Point corner = d.card->GetOriginInWindow();
    UI::BaseMemoryDrawContext target{String("dialog")};
    d.Render(target, 1.0f);
    const auto& buffer = *target.GetBuffer();
    XqTest::TempFolder folder;
    const std::string raw = folder.Join("pixels.bin");
    {
        std::ofstream out(raw, std::ios::binary);
        for (int y = 0; y < buffer.size.height; ++y)
            out.write(reinterpret_cast<const char*>(buffer.bits + y * buffer.stride),
                      static_cast<std::streamsize>(buffer.size.width * 4));
    }
    // Around the card: 19, 22, 26 at 204.
    const auto result = XqTest::RunPython(R"(
import sys, numpy as np
p = np.fromfile(sys.argv[1], dtype='<u4').reshape(600, 800)
a = (p >> 24) & 255; r = (p >> 16) & 255; g = (p >> 8) & 255; b = p & 255
mask = np.ones((600, 800), bool)
x, y = int(sys.argv[2]), int(sys.argv[3])
# The picture is centred without rounding, the card on whole points: half a point apart here.
mask[y - 1:y + 388, x - 1:x + 401] = False
# The overlay's own corners are smoothed.
for cy, cx in ((0, 0), (0, 799), (599, 0), (599, 799)):
    mask[cy, cx] = False
rgb = np.stack([r, g, b], -1)[mask].astype(float)
# Premultiplied: each channel the colour times 204 / 255, within a level of rounding.
want = np.array([19, 22, 26]) * 204 / 255
print(int(a[mask].min()), int(a[mask].max()), bool(np.all(np.abs(rgb - want) <= 1)), int(mask.sum()))
)",
                                          {raw, std::to_string(int(corner.x)), std::to_string(int(corner.y))});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "204 204 True " + std::to_string(800 * 600 - 402 * 389 - 4) + "\n");
}

TEST(AnalyticsOptInDialogThreaded, EachButtonClosesTheCardAndThenCallsItsOwnCallbackOnce)
{
    {
        Dialog d(800, 600);
        d.Click(d.Share());
        EXPECT_EQ(d.order, (std::vector<std::string>{"share closed"}));
        EXPECT_EQ(d.shares, 1);
        EXPECT_EQ(d.refusals, 0);
    }
    {
        Dialog d(800, 600);
        d.Click(d.DontShare());
        EXPECT_EQ(d.order, (std::vector<std::string>{"dont closed"}));
        EXPECT_FALSE(d.scene.window->GetTopModal());
        // Gone with the card: another click there reaches nothing.
        d.Mouse(UI::LeftMouseDown, {300, 470});
        d.Mouse(UI::LeftMouseUp, {300, 470});
        EXPECT_EQ(d.shares + d.refusals, 1);
    }
}

TEST(AnalyticsOptInDialogThreaded, AnActionWhoseWindowIsGoneDoesNothing)
{
    Dialog d(800, 600);
    const auto interaction = d.Share().GetPropertyValue<BP::Interaction>();
    ASSERT_TRUE(interaction);
    const auto action = std::get<ButtonInteraction::PushButton>(*interaction).action;
    ASSERT_TRUE(action);
    std::weak_ptr<Window> watched = d.scene.window;
    d.scene.window.reset();
    ASSERT_TRUE(watched.expired());
    action();
    EXPECT_EQ(d.shares + d.refusals, 0);
}

TEST(AnalyticsOptInDialogThreaded, TheLinkTextAndIconOpenTheSameAddressAndLeaveTheCardOpen)
{
    XqTest::FakeOpener opener;
    Private::SetAnalyticsOptInLinkAddressForTesting("https://example.invalid/analytics");
    Dialog d(800, 600);
    Private::SetAnalyticsOptInLinkAddressForTesting(std::nullopt);
    d.Click(d.Link(0));
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/analytics"), "https://example.invalid/analytics\n");
    d.Click(d.Link(1));
    EXPECT_EQ(opener.AwaitLine("https://example.invalid/analytics\nhttps://example.invalid/analytics"),
              "https://example.invalid/analytics\nhttps://example.invalid/analytics\n");
    EXPECT_TRUE(d.scene.window->GetTopModal());
    EXPECT_EQ(d.shares + d.refusals, 0);

    // Without a build setting the link opens the maker's privacy page.
    EXPECT_EQ(AnalyticsOptInLinkAddress(), "https://www.korvane.com/privacy");
    Dialog plain(800, 600);
    EXPECT_EQ(dynamic_cast<URLButton&>(plain.Link(0)).GetPropertyValue<URLButtonProperties::URL>(),
              std::optional<std::string>("https://www.korvane.com/privacy"));
}

// The fill beside each button's text in each mode, against the card's colours: "Don't Share" is
// flat until the pointer is over it, "Share" is filled; pressed under the pointer both lighten.
TEST(AnalyticsOptInDialogThreaded, ButtonsShowTheirFillInEveryMode)
{
    using Mode = Primitive::Button::Mode;
    struct Look {
        const char* what;
        bool share;
        Mode mode;
        std::uint32_t rgb;
    };
    const std::uint32_t panel = 0x1e2127, primary = 0x313a42, hover = 0x566068, pressedOver = 0x74828c;
    const Look looks[] = {{"don't share normal", false, Mode::Normal{}, panel},
                          {"don't share hover", false, Mode::Hover{}, hover},
                          {"don't share pressed away", false, Mode::Pressed{}, panel},
                          {"don't share pressed over", false, Mode::HoverPressed{}, pressedOver},
                          {"share normal", true, Mode::Normal{}, primary},
                          {"share hover", true, Mode::Hover{}, hover},
                          {"share pressed away", true, Mode::Pressed{}, primary},
                          {"share pressed over", true, Mode::HoverPressed{}, pressedOver}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        Dialog d(800, 600);
        Button& button = look.share ? d.Share() : d.DontShare();
        button.GetPrimitive()->SetMode(look.mode);
        const View::Point at{button.GetOriginInWindow().x + 12, button.GetOriginInWindow().y + 20};
        UI::BaseMemoryDrawContext target{String("dialog")};
        d.Render(target, 1.0f);
        const auto& buffer = *target.GetBuffer();
        const std::uint32_t p = buffer.bits[static_cast<int>(at.y) * buffer.stride + static_cast<int>(at.x)];
        EXPECT_EQ(p >> 24, 0xFFu);
        EXPECT_EQ(fmt::format("{:06x}", p & 0xFFFFFF), fmt::format("{:06x}", look.rgb));
    }
}

// An image view draws its picture at the whole point left of and above its middle (the floor of
// half the spare room); the card must start exactly there, odd spare room included, or the
// picture shows a point beside the card's buttons.
TEST(AnalyticsOptInDialogThreaded, ThePictureLiesExactlyBehindTheCardWhateverTheSpareRoom)
{
    for (const auto& [w, h] : {std::pair{800.0f, 600.0f}, std::pair{801.0f, 601.0f}, std::pair{440.0f, 427.0f},
                               std::pair{441.0f, 428.0f}, std::pair{1001.0f, 700.0f}}) {
        SCOPED_TRACE(std::to_string(int(w)) + " x " + std::to_string(int(h)));
        Dialog d(w, h);
        ASSERT_TRUE(d.card) << "no card";
        auto& background = dynamic_cast<ImageView&>(*d.card->GetChildren()[0]);
        const View::Point at = background.GetOriginInWindow();
        const Geometry::SizeType<float> room = background.GetFrame().size;
        const View::Point picture{at.x + std::floor((room.width - 400) * 0.5f),
                                  at.y + std::floor((room.height - 387) * 0.5f)};
        EXPECT_EQ(d.card->GetOriginInWindow().x, picture.x);
        EXPECT_EQ(d.card->GetOriginInWindow().y, picture.y);
    }
}

// At rest, then with the pointer over "Share" while "Don't Share" is pressed under it, then the
// other way round.
TEST(AnalyticsOptInDialogThreaded, TheCardMatchesItsGoldensAtBothScales)
{
    using Mode = Primitive::Button::Mode;
    const struct {
        const char* name;
        std::optional<Mode> dontShare, share;
    } looks[] = {{"analytics-opt-in", std::nullopt, std::nullopt},
                 {"analytics-opt-in-share-hover", Mode::HoverPressed{}, Mode::Hover{}},
                 {"analytics-opt-in-share-pressed", Mode::Hover{}, Mode::HoverPressed{}}};
    for (const auto& look : looks) {
        Dialog d(440, 427);
        if (look.dontShare)
            d.DontShare().GetPrimitive()->SetMode(*look.dontShare);
        if (look.share)
            d.Share().GetPrimitive()->SetMode(*look.share);
        for (const float scale : {1.0f, 2.0f}) {
            UI::BaseMemoryDrawContext target{String("dialog")};
            d.Render(target, scale);
            XqTest::CompareWithGolden(std::string(look.name) + (scale == 1.0f ? "@1x.png" : "@2x.png"), target, 24);
        }
    }
}

} // namespace
