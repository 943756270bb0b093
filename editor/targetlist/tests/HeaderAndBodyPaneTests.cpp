/*
 * Checks the pane with a header bar over a body in three ways: the view tree and properties it is
 * built with, the frames the flex layout gives it, and its drawn picture against stored images.
 * The tests reach the parts through the pane's getters, change them through its setters and read
 * the result back from the views. Frames mean something only after LayOut has run, so it is called
 * again after a change that moves something, such as setting or clearing the icon.
 */
#include "editor/targetlist/HeaderAndBodyPane.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/tests/GoldenImage.h"

#include "glass/controls/ImagePropertyType.h"
#include "glass/core/Flex.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace HeaderAndBodyPaneTests {

namespace {

using Glass::View;
using RodedoUI::HeaderAndBodyPane;

// The plain colour of a pane's background, if it has one.
std::optional<Glass::Color> Background(const Glass::Pane& pane)
{
    // The property may be unset or may hold a gradient; both give nullopt here, so a comparison
    // with a plain colour fails instead of reading the wrong alternative.
    const auto value = pane.GetPropertyValue<Glass::PaneProperties::BackgroundColor>();
    const Glass::Color* colour = value ? std::get_if<Glass::Color>(&*value) : nullptr;
    return colour ? std::optional<Glass::Color>(*colour) : std::nullopt;
}

// Lays out every level, top down, as drawing does.
void LayOut(const std::shared_ptr<View>& view)
{
    // A parent's pass sets the frames of its children, so the parent has to go first; a child laid
    // out earlier would work from its old size.
    view->LayoutIfNeeded();
    for (const auto& child : view->GetChildren())
        LayOut(child);
}

std::vector<std::shared_ptr<View>> Children(const std::shared_ptr<View>& view)
{
    return view->GetChildren();
}

TEST(HeaderAndBodyPane, BuildsHeaderOverBodyWithTheTitleGroupAtTheLeft)
{
    // Runs before the pane is made, as in the other tests here, so that the image control's
    // property types are registered by the time the views are built.
    Glass::RegisterControlsPropertyTypes();
    const auto pane = View::Make<HeaderAndBodyPane>(View::Rect(0, 0, 210, 300));
    const auto children = Children(pane);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0], pane->GetHeaderBar());
    EXPECT_EQ(children[1], pane->GetBody());
    // The bar has two children, the title group at the left and the accessory container at the
    // right. The group has no getter, so it is reached as the first child, or as the title label's
    // parent.
    const auto header = Children(pane->GetHeaderBar());
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[1], pane->GetHeaderAccessoryContainer());
    const auto group = Children(header[0]);
    ASSERT_EQ(group.size(), 2u);
    EXPECT_EQ(group[0], pane->GetIconView());
    EXPECT_EQ(group[1], pane->GetTitleLabel());
    EXPECT_TRUE(Children(pane->GetHeaderAccessoryContainer()).empty());

    // Asking twice must give the same view: callers add their own children to these two, and a
    // fresh view for each call would lose them.
    EXPECT_EQ(pane->GetBody(), pane->GetBody());
    EXPECT_EQ(pane->GetHeaderAccessoryContainer(), pane->GetHeaderAccessoryContainer());

    namespace LP = Glass::LabelProperties;
    // Held by reference, so the checks after SetTitle and SetTitleFont read the live label and not
    // a copy from before the change.
    const auto& title = *pane->GetTitleLabel();
    EXPECT_EQ(title.GetPropertyValue<LP::Font>(),
              Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Bold.ttf"}, 14.0f));
    EXPECT_EQ(title.GetPropertyValue<LP::TextColor>(), Glass::Color::FromRGB(0xEBEBEB, 1.0f));
    pane->SetTitle("Targets");
    EXPECT_EQ(title.GetText(), "Targets");
    pane->SetTitleFont("UI/fonts/Roboto-Regular.ttf", 11.0f);
    const Glass::Typeface font = title.GetPropertyValue<LP::Font>();
    EXPECT_EQ(font, Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 11.0f));
    // The face is chosen by its file alone; weight and style stay normal.
    EXPECT_EQ(font.weight, Glass::FontWeight::Normal);
    EXPECT_EQ(font.style, Glass::FontStyle::Normal);

    namespace PP = Glass::PaneProperties;
    // Header background and body border start with the same colour, which makes them look like one
    // frame. They are separate properties, though, so both setters are tried.
    const Glass::Color frame = Glass::Color::FromRGB(0x313A42, 1.0f);
    EXPECT_EQ(Background(*pane->GetHeaderBar()), frame);
    EXPECT_EQ(pane->GetBody()->GetPropertyValue<PP::BorderColor>(), frame);
    const Glass::Color red{1, 0, 0, 1};
    pane->SetHeaderBackground(Glass::ColorOrGradient(red));
    pane->SetBodyBorderColor(red);
    EXPECT_EQ(Background(*pane->GetHeaderBar()), red);
    EXPECT_EQ(pane->GetBody()->GetPropertyValue<PP::BorderColor>(), red);
}

// Laid out 210 wide: the bar 40 high over the full width, the body's top border on its last row,
// the title right after the 8-point padding without an icon and 6 points further in with one.
TEST(HeaderAndBodyPane, LaysOutTheBarAndTheBodyBorderOnItsLastRow)
{
    Glass::RegisterControlsPropertyTypes();
    GlassTest::Scene scene;
    // With flex off, the root leaves the pane at the 210 x 300 frame it was made with, which the
    // numbers below depend on.
    scene.window->GetRootView()->SetFlexEnabled(false);
    const auto pane = View::Make<HeaderAndBodyPane>(View::Rect(0, 0, 210, 300));
    scene.window->GetRootView()->AddChild(pane);
    const auto accessory = View::Make<View>(View::Rect(0, 0, 10, 10));
    // The accessory's size has to be given through flex, since the container's layout replaces the
    // 10 x 10 frame it was made with.
    accessory->GetFlex().SetWidth(24.0f);
    accessory->GetFlex().SetHeight(24.0f);
    pane->GetHeaderAccessoryContainer()->AddChild(accessory);
    pane->SetTitle("Targets");
    LayOut(pane);

    const auto bar = pane->GetHeaderBar()->GetFrame();
    EXPECT_EQ(bar, GlassTest::R(0, 0, 210, 40));
    const auto body = pane->GetBody()->GetFrame();
    // The body starts at 40 - 1 = 39, so its top border covers the bar's last row, and it takes
    // the remaining 300 - 39 = 261 points.
    EXPECT_EQ(body.origin.y, 39.0f);
    EXPECT_EQ(body.size.height, 300.0f - 39.0f);
    EXPECT_EQ(body.size.width, 210.0f);
    // The title's frame is relative to its group and the group's to the bar: without an icon the
    // title is at 0 in a group at 8.
    const auto group = pane->GetTitleLabel()->GetParent().lock()->GetFrame();
    EXPECT_EQ(group.origin.x, 8.0f);
    EXPECT_EQ(pane->GetTitleLabel()->GetFrame().origin.x, 0.0f);
    EXPECT_EQ(group.origin.y + group.size.height / 2, 20.0f) << "centred in the bar";
    const auto right = pane->GetHeaderAccessoryContainer()->GetFrame();
    // The right edge is 210 - 8 = 202, the same padding as at the left. The 24-point accessory is
    // centred in the bar, which puts its top at (40 - 24) / 2 = 8.
    EXPECT_EQ(right.origin.x + right.size.width, 202.0f);
    EXPECT_EQ(right.origin.y, 8.0f);

    const std::uint32_t red = 0xFFFF0000u;
    pane->SetIcon(Glass::Image(std::vector<std::uint32_t>(16 * 16, red), {16, 16}, 1));
    LayOut(pane);
    // The icon's margin of 6 applies on all sides, so the icon lies at (6, 6) in the group and the
    // title follows at 6 + 16 + 6 = 28.
    EXPECT_EQ(pane->GetIconView()->GetFrame(), GlassTest::R(6, 6, 16, 16));
    EXPECT_EQ(pane->GetTitleLabel()->GetFrame().origin.x, 28.0f);
    EXPECT_EQ(pane->GetIconView()->GetFlex().GetMargin(Glass::FlexEdge::All), 6.0f);
    // Clearing the icon must drop its margin as well; otherwise the empty image view would still
    // hold 12 points and the title would not return to 0.
    pane->SetIcon(std::nullopt);
    LayOut(pane);
    EXPECT_FALSE(pane->GetIconView()->GetImage());
    EXPECT_EQ(pane->GetIconView()->GetFlex().GetMargin(Glass::FlexEdge::All), 0.0f);
    EXPECT_EQ(pane->GetTitleLabel()->GetFrame().origin.x, 0.0f);
    EXPECT_EQ(pane->GetTitleLabel()->GetParent().lock()->GetFrame().origin.x, 8.0f);
}

// With the archive's bold title face, an icon and a control in the accessory area, over a dark
// ground (scripts/regen-glass-goldens writes the images afresh).
TEST(HeaderAndBodyPane, MatchesItsGoldenAtScaleOneAndTwo)
{
    Glass::RegisterControlsPropertyTypes();
    // The title's bold face comes from the embedded archive, so the archive is loaded before
    // anything is drawn.
    Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
    auto ground = View::Make<Glass::Pane>(View::Rect(0, 0, 230, 140));
    ground->SetFlexEnabled(false);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *ground, Glass::ColorOrGradient(Glass::Color::FromRGB(0x1B2126, 1.0f)));
    // The ground fills the whole picture, corners included, so that every pixel compared has a
    // defined colour.
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*ground, Glass::Private::Float4Dim(0.0f));
    const auto pane = View::Make<HeaderAndBodyPane>(View::Rect(10, 10, 210, 120));
    ground->AddChild(pane);
    pane->SetFrame(View::Rect(10, 10, 210, 120));
    pane->SetTitle("Targets");
    // A white diagonal on a plain colour gives the icon a direction, so a flipped or shifted icon
    // changes the picture.
    std::vector<std::uint32_t> icon(12 * 12, 0xFF1BAED8u);
    for (int i = 0; i < 12; ++i)
        icon[static_cast<std::size_t>(i * 12 + i)] = 0xFFFFFFFFu;
    pane->SetIcon(Glass::Image(icon, {12, 12}, 1));
    auto control = View::Make<Glass::Pane>(View::Rect(0, 0, 10, 10));
    control->GetFlex().SetWidth(22.0f);
    control->GetFlex().SetHeight(22.0f);
    Glass::SetProperty<Glass::PaneProperties::BackgroundColor>(
        *control, Glass::ColorOrGradient(Glass::Color::FromRGB(0x566068, 1.0f)));
    Glass::SetProperty<Glass::PaneProperties::CornerRadius>(*control, Glass::Private::Float4Dim(4.0f));
    pane->GetHeaderAccessoryContainer()->AddChild(control);
    // One layout serves both scales: frames are in points, and only the target's scale differs,
    // 230 x 140 points being drawn at one or two pixels per point.
    LayOut(ground);
    for (const float scale : {1.0f, 2.0f}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("header")};
        target.Resize({230, 140}, scale);
        UI::DrawWindow(target, ground->GetBackingView());
        XqTest::CompareWithGolden(scale == 1.0f ? "header-and-body@1x.png" : "header-and-body@2x.png", target, 24);
    }
}

} // namespace

} // namespace HeaderAndBodyPaneTests
