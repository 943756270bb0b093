#include "editor/CaptureHeader.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/LottieAnimation.h"
#include "canvas/widgets/audio/AnimationPlayer.h"
#include "controller/SettableValueReporter.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace CaptureHeaderTests {

using namespace Plumbline;

struct HeaderScene {
    GlassTest::Scene scene;
    std::shared_ptr<Glass::View> pane = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 400, 300));
    std::shared_ptr<Glass::View> sibling = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 10, 10));
    Controller::ValueReporter_detail::SettableValueReporter<CaptureState::Value> state{CaptureState::Value(CaptureState::Idle{})};
    Controller::ValueReporter_detail::SettableValueReporter<bool> tray{false};
    std::shared_ptr<Glass::View> header;

    HeaderScene()
    {
        Glass::RegisterControlsPropertyTypes();
        pane->AddChild(sibling);
        header = CreateCaptureHeaderAndConnectState(scene.canvas, pane, state, tray);
    }
    std::string Text() const
    {
        auto label = std::dynamic_pointer_cast<Glass::Label>(header->GetChildren().at(1));
        return label ? label->GetText() : "<no label>";
    }
    bool Attached() const
    {
        const auto children = pane->GetChildren();
        return !children.empty() && children.back() == header && header->GetParent().lock() == pane;
    }
    float Bottom() const { return header->GetFlex().GetPosition(Glass::FlexEdge::Bottom); }
};

TEST(CaptureHeader, HoldsTheAnimationAndTheLabelInTheirPlaces)
{
    HeaderScene s;
    EXPECT_FALSE(s.Attached()) << "idle";
    const auto children = s.header->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    auto* animation = dynamic_cast<Vuzizi::View<UI::AnimationPlayer>*>(children[0].get());
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetHostedWindow().GetValue<XqCore::Private::String>("Animation File").value.StdString(),
              "UI/animations/5 - Processing.json");
    EXPECT_EQ(animation->GetFlex().GetWidth(), 85.0f);
    EXPECT_EQ(animation->GetFlex().GetHeight(), 85.0f);
    auto label = std::dynamic_pointer_cast<Glass::Label>(children[1]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetPropertyValue<Glass::LabelProperties::Font>().ToString(),
              Glass::Typeface(Glass::FontResource{"UI/fonts/Roboto-Regular.ttf"}, 16.0f).ToString());
    EXPECT_EQ(s.header->GetFlex().GetFlexPosition(), Glass::FlexPosition::Absolute);
}

TEST(CaptureHeader, FollowsTheCaptureStateAndTheTray)
{
    HeaderScene s;
    const struct {
        CaptureState::Value state;
        bool attached;
        const char* text;
    } steps[] = {
        {CaptureState::WaitingForAudio{}, true, "Waiting for audio..."},
        {CaptureState::CapturingAudio{}, true, "Listening..."},
        {CaptureState::AnalyzingAudio{}, true, "Analyzing..."},
        {CaptureState::AwaitingSave{}, false, "Analyzing..."},
        {CaptureState::WaitingForAudio{}, true, "Waiting for audio..."},
        {CaptureState::Idle{}, false, "Waiting for audio..."},
    };
    for (const auto& step : steps) {
        s.state.Set(step.state);
        EXPECT_EQ(s.Attached(), step.attached) << step.state.index();
        EXPECT_EQ(s.Text(), step.text) << step.state.index();
        if (step.attached) {
            // A view added meanwhile does not cover the header for long: the next state puts it last.
            s.pane->AddChild(Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 1, 1)));
        }
    }
    EXPECT_EQ(s.Bottom(), 50.0f);
    s.tray.Set(true);
    EXPECT_FALSE(s.Attached());
    EXPECT_EQ(s.Bottom(), 125.0f) << "moved while detached";
    s.state.Set(CaptureState::CapturingAudio{});
    EXPECT_TRUE(s.Attached());
    EXPECT_EQ(s.Bottom(), 125.0f);
    s.tray.Set(false);
    EXPECT_EQ(s.Bottom(), 50.0f);
}

TEST(CaptureHeader, DoesNothingOnceItsPartsHaveGone)
{
    HeaderScene s;
    s.state.Set(CaptureState::WaitingForAudio{});
    ASSERT_TRUE(s.Attached());
    std::weak_ptr<Glass::View> pane = s.pane;
    s.header->RemoveFromParent();
    s.pane.reset();
    s.sibling.reset();
    EXPECT_TRUE(pane.expired());
    s.state.Set(CaptureState::CapturingAudio{});
    EXPECT_EQ(s.Text(), "Waiting for audio...");
    EXPECT_EQ(s.header->GetParent().lock(), nullptr);

    // The header itself keeps nothing else alive either.
    HeaderScene t;
    std::weak_ptr<Glass::View> header = t.header;
    t.header.reset();
    EXPECT_TRUE(header.expired());
    t.state.Set(CaptureState::WaitingForAudio{});
    EXPECT_EQ(t.pane->GetChildren().size(), 1u);
}

// The shipped animation is an 85 x 85 loop that the animation library plays: its frames differ.
TEST(CaptureHeader, TheProcessingAnimationIsShippedAndPlays)
{
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    const auto bytes = manager.Find(XqCore::Private::String("UI/animations/5 - Processing.json"));
    ASSERT_FALSE(bytes.empty());
    const auto animation = UI::LottieAnimation::Load(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Width(), 85.0f);
    EXPECT_EQ(animation->Height(), 85.0f);
    EXPECT_EQ(animation->FrameCount(), 60u);
    const auto frame = [&](double seconds) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("frame")};
        target.Resize({85, 85}, 1.0f);
        animation->Draw(*target.GetBuffer(), UI::Rect{0, 84, 0, 84}, seconds, 255);
        const auto& b = *target.GetBuffer();
        return std::vector<std::uint32_t>(b.bits, b.bits + static_cast<std::size_t>(b.stride) * 85);
    };
    const auto first = frame(0.0), later = frame(0.75);
    EXPECT_NE(first, later);
    EXPECT_GT(std::count_if(later.begin(), later.end(), [](std::uint32_t p) { return (p >> 24) > 128; }), 200);
}

} // namespace CaptureHeaderTests
