#include "editor/targetlist/RenamableLabel.h"
#include "editor/targetlist/Spinner.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/LottieAnimation.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/native/NativeTextEntry.h"
#include "canvas/native/PlatformSupportHeadless.h"
#include "canvas/widgets/audio/AnimationPlayer.h"
#include "glass/controls/EditText.h"
#include "glass/core/Event.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace SpinnerAndLabelTests {

namespace {

using XqCore::Private::String;
using Player = Vuzizi::View<UI::AnimationPlayer>;

// Copies only the visible pixels of each row, leaving out any padding the stride adds, so two
// pictures can be compared as plain vectors.
std::vector<std::uint32_t> Pixels(const UI::OffscreenMemoryDrawContext& context)
{
    const auto& b = *context.GetBuffer();
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < b.size.height; ++y)
        for (int x = 0; x < b.size.width; ++x)
            pixels.push_back(b.bits[y * b.stride + x]);
    return pixels;
}

// The player's picture after a step of `seconds` (drawn before it advances).
std::vector<std::uint32_t> Frame(UI::AnimationPlayer& player, float seconds)
{
    // A new target for each step, so nothing of the previous picture shows through.
    UI::OffscreenMemoryDrawContext context{String("spinner")};
    context.Resize({30, 15}, 1.0f);
    player.DrawAnimationFrame(context, seconds, UI::SmoothAnimationWindow::DontSkip);
    return Pixels(context);
}

TEST(Spinner, PlaysTheShippedAnimationAndRestartsAtItsFirstFrame)
{
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    // Loaded before the spinner is made, because its animation file comes from the embedded
    // resources.
    resources.LoadModuleResources("XqResEmbed");
    UI::Canvas canvas;
    auto [spinner, reset] = RodedoUI::TargetList::makeSpinner(canvas);
    auto children = spinner->GetChildren();
    ASSERT_EQ(children.size(), 1u);
    auto* view = dynamic_cast<Player*>(children[0].get());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetFlex().GetWidth(), 30.0f);
    EXPECT_EQ(view->GetFlex().GetHeight(), 15.0f);
    EXPECT_EQ(spinner->GetFlex().GetJustifyContent(), Glass::JustifyContent::Center);
    EXPECT_EQ(spinner->GetFlex().GetAlignItems(), Glass::FlexAlignment::Center);
    UI::AnimationPlayer& player = view->GetHostedWindow();
    EXPECT_EQ(player.GetValue<String>("Animation File").value, String("UI/animations/loading-spinner.json"));
    EXPECT_EQ(player.GetLayerZOrder(), 200.0f);

    // The shipped file plays in the animation library: 30 x 15, frames that differ.
    const auto bytes = resources.Find(String("UI/animations/loading-spinner.json"));
    ASSERT_FALSE(bytes.empty());
    const auto animation = UI::LottieAnimation::Load(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Width(), 30.0f);
    EXPECT_EQ(animation->Height(), 15.0f);
    // The reference picture: the same file drawn at a given time without the player, at the
    // player's size.
    auto library = [&](double seconds) {
        UI::OffscreenMemoryDrawContext context{String("library")};
        context.Resize({30, 15}, 1.0f);
        animation->Draw(*context.GetBuffer(), {0, 29, 0, 14}, seconds, 255);
        return Pixels(context);
    };
    // Were the frames alike, the checks for moving on and restarting could not tell anything, so
    // this difference is settled first.
    const auto first = library(0.0);
    EXPECT_NE(first, library(0.3));

    // No layout runs in this test, so the player is given its size by hand.
    player.SetGeometry(0, 0, 30, 15);
    (void)Frame(player, 0.3f);
    // The step of 0.3 before this drew the first frame and then advanced. A step of 0 shows where
    // the player stands without moving it further.
    EXPECT_NE(Frame(player, 0.0f), first) << "moved on";
    reset();
    EXPECT_EQ(Frame(player, 0.0f), first) << "the library's first frame";

    // Once the spinner has gone, a late reset does nothing.
    children.clear();
    // `children` held its own reference to the player's view, so both have to go before the view
    // ends; `view` and `player` must not be used from here on.
    spinner.reset();
    reset();
}

// Plays the user of the in-place entry: keeps what was asked and commits "Renamed".
class ScriptedEntry : public UI::Native::PlatformSupportFactoryHeadless {
public:
    unsigned RunNativeTextEntry(UI::Native::NativeTextEntry& entry) override
    {
        // Recorded before the text is overwritten, so `asked` keeps what the label handed over,
        // here its current name.
        asked.push_back(entry);
        entry.text = "Renamed";
        return 1;
    }
    std::vector<UI::Native::NativeTextEntry> asked;
};

TEST(RenamableLabel, ShowsTheNameOverItsRowAndHandsACommittedNameOn)
{
    auto* entry = new ScriptedEntry;
    // The swap works through the variable: it installs the scripted object and leaves the one
    // installed before in `previous`.
    UI::Native::PlatformSupportFactoryImpl* previous = entry;
    UI::Native::SwapPlatformSupport(previous);
    {
        // Scene and views live in an inner block, so they are destroyed while the scripted support
        // is still installed.
        auto scene = std::make_unique<GlassTest::Scene>(GlassTest::R(0, 0, 400, 300));
        std::vector<std::string> renames;
        auto view = RodedoUI::TargetList::makeRenamableLabel(
            "My Mix", [&renames](std::string name) { renames.push_back(std::move(name)); }, 11.0f);
        auto* label = dynamic_cast<Glass::Primitive::EditText*>(view.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetText(), "My Mix");
        EXPECT_EQ(label->GetAlignment(), Glass::Alignment::LEFT);
        EXPECT_EQ(label->GetTextColor(), Glass::Color::FromRGB(0xEBEBEB, 1.0f));
        EXPECT_EQ(label->GetTextTruncation(), Glass::TextTruncationMode::EllipsizeEnd);
        EXPECT_EQ(label->GetFirstEditColor(), Glass::Color::FromRGB(0xEBEBEB, 1.0f));
        EXPECT_EQ(label->GetSecondEditColor(), Glass::Color::FromRGB(0x13161A, 1.0f));
        EXPECT_EQ(label->GetEditWidthFactor(), 1.0f);
        EXPECT_EQ(label->GetFont(), Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 11.0f));

        // Over a row button of 300 x 43, inset 11 across and 8 down.
        auto row = Glass::View::Make<Glass::View>(GlassTest::R(20, 30, 300, 43));
        scene->window->GetRootView()->SetFlexEnabled(false);
        scene->window->GetRootView()->AddChild(row);
        row->AddChild(view);
        row->LayoutIfNeeded();
        // The inset applies on both sides: 300 - 2 x 11 = 278 wide and 43 - 2 x 8 = 27 high.
        EXPECT_EQ(view->GetFrame(), GlassTest::R(11, 8, 278, 27));

        // Press and release at the same point make one click, which must open the entry exactly
        // once.
        Glass::CompositeEvent<Glass::MouseEvent> down(Glass::MouseEvent{{0, 0}, 1, 0, 1});
        label->MouseDown(down);
        Glass::CompositeEvent<Glass::MouseEvent> up(Glass::MouseEvent{{0, 0}, 0, 0, 0});
        label->MouseUp(up);
        ASSERT_EQ(entry->asked.size(), 1u);
        EXPECT_EQ(entry->asked[0].text, String("My Mix")) << "the editor starts with the current name";
        EXPECT_EQ(renames, std::vector<std::string>{"Renamed"});
        // The label does not take over the committed name; whoever receives the callback has to
        // give it the new text.
        EXPECT_EQ(label->GetText(), "My Mix") << "the owner decides the new name";
        view.reset();
        row.reset();
    }
    // Puts the earlier support back and leaves the scripted object in `previous`, so the delete
    // below frees that one.
    UI::Native::SwapPlatformSupport(previous);
    delete previous;
}

} // namespace

} // namespace SpinnerAndLabelTests
