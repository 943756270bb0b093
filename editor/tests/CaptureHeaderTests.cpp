/*
 * Checks the capture header, a view with an animation and a label that joins a pane while a
 * capture runs and leaves it otherwise. HeaderScene drives it from plain settable reporters, so a
 * test can put in a chosen state directly. CaptureRun puts a capture context and an audio recorder
 * behind it, so the states come from commands, played blocks and an analysis answer the test holds
 * back. In both, the header is made last, from a pane and two reporters that already exist; tests
 * then change a state and read the header's parent, text and bottom offset. The last test draws
 * the animation without a header.
 */
#include "editor/CaptureHeader.h"

#include "XqBase/Util/ChannelConfig.h"
#include "XqBase/Util/ResourceManager.h"
#include "canvas/core/Canvas.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/LottieAnimation.h"
#include "canvas/draw/tests/GoldenImage.h"
#include "canvas/widgets/audio/AnimationPlayer.h"
#include "controller/SettableValueReporter.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/host/PluginElementHost.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/controls/LabelView.h"
#include "glass/core/Flex.h"
#include "glass/core/HostingView.h"
#include "glass/core/tests/GlassScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace CaptureHeaderTests {

using namespace Plumbline;
using Plumbline::CaptureContext;

// The pane and the reporters are declared before the header, so they are destroyed after it. The
// sibling gives the pane another child, which makes the header's place in the child list something
// to check.
struct HeaderScene {
    GlassTest::Scene scene;
    std::shared_ptr<Glass::View> pane = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 400, 300));
    std::shared_ptr<Glass::View> sibling = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 10, 10));
    Controller::ValueReporter_detail::SettableValueReporter<CaptureState::Value> state{CaptureState::Value(CaptureState::Idle{})};
    // False gives the header a bottom offset of 80, true one of 155.
    Controller::ValueReporter_detail::SettableValueReporter<bool> tray{false};
    std::shared_ptr<Glass::View> header;

    HeaderScene()
    {
        // Called again for each scene, twice in a test that makes two, so repeated registration
        // has to be harmless.
        Glass::RegisterControlsPropertyTypes();
        pane->AddChild(sibling);
        header = CreateCaptureHeaderAndConnectState(scene.canvas, pane, state, tray);
    }
    std::string Text() const
    {
        // The label is the second child, after the animation. A missing label gives a marker text,
        // so the comparison fails readably instead of through a null pointer; at() throws when
        // there are fewer than two children.
        auto label = std::dynamic_pointer_cast<Glass::Label>(header->GetChildren().at(1));
        return label ? label->GetText() : "<no label>";
    }
    bool Attached() const
    {
        // Checks the link from both ends: the pane lists the header as its last child and the
        // header names the pane as its parent. A header followed by another child therefore counts
        // as not attached.
        const auto children = pane->GetChildren();
        return !children.empty() && children.back() == header && header->GetParent().lock() == pane;
    }
    float Bottom() const { return header->GetFlex().GetPosition(Glass::FlexEdge::Bottom); }
};

TEST(CaptureHeaderThreaded, HoldsTheAnimationAndTheLabelInTheirPlaces)
{
    HeaderScene s;
    EXPECT_FALSE(s.Attached()) << "idle";
    const auto children = s.header->GetChildren();
    ASSERT_EQ(children.size(), 2u);
    // The order matters as well as the types, since Text() looks for the label at index 1.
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
    // An absolute child is outside the flex flow, so the header can come and go without shifting
    // the pane's other children.
    EXPECT_EQ(s.header->GetFlex().GetFlexPosition(), Glass::FlexPosition::Absolute);
}

TEST(CaptureHeaderThreaded, FollowsTheCaptureStateAndTheTray)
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
    // The steps share one scene, so each starts from what the last one left. AwaitingSave and Idle
    // detach the header but leave its text alone: Idle after WaitingForAudio still reads "Waiting
    // for audio...".
    for (const auto& step : steps) {
        s.state.Set(step.state);
        EXPECT_EQ(s.Attached(), step.attached) << step.state.index();
        EXPECT_EQ(s.Text(), step.text) << step.state.index();
        if (step.attached) {
            // A view added meanwhile does not cover the header for long: the next state puts it last.
            s.pane->AddChild(Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 1, 1)));
        }
    }
    EXPECT_EQ(s.Bottom(), 80.0f);
    // The loop ended in Idle, so this change meets a header without a parent. It moves the offset
    // from 80 to 155 but must not attach the header.
    s.tray.Set(true);
    EXPECT_FALSE(s.Attached());
    EXPECT_EQ(s.Bottom(), 155.0f) << "moved while detached";
    s.state.Set(CaptureState::CapturingAudio{});
    EXPECT_TRUE(s.Attached());
    EXPECT_EQ(s.Bottom(), 155.0f);
    s.tray.Set(false);
    EXPECT_EQ(s.Bottom(), 80.0f);
}

TEST(CaptureHeaderThreaded, DoesNothingOnceItsPartsHaveGone)
{
    HeaderScene s;
    s.state.Set(CaptureState::WaitingForAudio{});
    ASSERT_TRUE(s.Attached());
    std::weak_ptr<Glass::View> pane = s.pane;
    // The header is taken out first, so the pane goes without it. Whether the pane then expires
    // shows that neither the header nor its connections own it.
    s.header->RemoveFromParent();
    s.pane.reset();
    s.sibling.reset();
    EXPECT_TRUE(pane.expired());
    s.state.Set(CaptureState::CapturingAudio{});
    // The header and the state reporter still exist, but with the pane gone the whole update is
    // dropped, text included: "Listening..." does not appear.
    EXPECT_EQ(s.Text(), "Waiting for audio...");
    EXPECT_EQ(s.header->GetParent().lock(), nullptr);

    // The header itself keeps nothing else alive either.
    HeaderScene t;
    std::weak_ptr<Glass::View> header = t.header;
    // This scene is idle, so the pane does not hold the header and the scene's pointer has to be
    // the last one.
    t.header.reset();
    EXPECT_TRUE(header.expired());
    t.state.Set(CaptureState::WaitingForAudio{});
    // Just the sibling is left: the state change puts no header back into the living pane.
    EXPECT_EQ(t.pane->GetChildren().size(), 1u);
}

// A capture run by the capture context over a recorder of 960 frames, the analysis answering when
// the test says: the header follows the context's own state reporter.
struct CaptureRun {
    // The body runs after all member initialisers, so the context and the tray, though declared
    // further down, already exist here.
    CaptureRun()
    {
        Glass::RegisterControlsPropertyTypes();
        pane->AddChild(Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 10, 10)));
        header = CreateCaptureHeaderAndConnectState(scene.canvas, pane, context->GetStateReporter(), tray);
    }
    void Command(const char* key)
    {
        // ASSERT_TRUE returns from this helper alone: after a missing key the failure is recorded
        // and the calling test goes on.
        auto* command = context->GetKeyValueMap().LookupKey(key).GetAs<std::function<void()>>();
        ASSERT_TRUE(command) << key;
        (*command)();
    }
    // One block of 100 frames (0.5, or silence) as the host plays it, then the UI's service.
    void Play(bool silent = false)
    {
        std::vector<float> a(100, silent ? 0.0f : 0.5f), b = a;
        float* channels[2] = {a.data(), b.data()};
        recorder->ProcessInPlace(100, channels);
        recorder->ServiceCommandQueues();
    }
    // The index of the state's alternative: 0 idle, 1 waiting for audio, 2 capturing, 3 analyzing,
    // 4 awaiting save.
    std::size_t State() const { return context->GetStateReporter().GetValue().index(); }
    bool Attached() const
    {
        const auto children = pane->GetChildren();
        return !children.empty() && children.back() == header && header->GetParent().lock() == pane;
    }
    std::string Text() const
    {
        auto label = std::dynamic_pointer_cast<Glass::Label>(header->GetChildren().at(1));
        return label ? label->GetText() : "<no label>";
    }
    float Bottom() const { return header->GetFlex().GetPosition(Glass::FlexEdge::Bottom); }

    GlassTest::Scene scene;
    std::shared_ptr<Glass::View> pane = Glass::View::Make<Glass::View>(Glass::View::Rect(0, 0, 400, 300));
    // The recorder is given this object's address, so the host is declared before it and destroyed
    // after it.
    DSP::PluginElementHost host;
    // 0.02 seconds at 48000 frames a second give the 960 frames of a recording.
    std::shared_ptr<Tavi::AudioRecorder> recorder = std::make_shared<Tavi::AudioRecorder>(
        &host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder", Tavi::AudioRecorder::Options{0.02f, -40.0f});
    // Empty means the analysis is still in progress; a test fills it to let the next poll finish.
    std::optional<Referencing::ReferenceAnalysisStatus> answer;
    // The callbacks capture this and read the recorder and the answer when called, so the context
    // is declared after both and destroyed before them. The answer is looked up afresh at each
    // poll, which lets a test end an analysis that has already begun.
    std::unique_ptr<CaptureContext> context = std::make_unique<CaptureContext>(
        [this] { return recorder.get(); },
        [this](const Tavi::AudioCache&, Util::TaskQueue&) -> Referencing::ReferenceAnalysisPoll {
            return [this] {
                return answer ? *answer : Referencing::ReferenceAnalysisStatus(Referencing::ReferenceResult::InProgress{});
            };
        });
    Controller::ValueReporter_detail::SettableValueReporter<bool> tray{false};
    std::shared_ptr<Glass::View> header;
};

TEST(CaptureHeaderThreaded, FollowsACaptureThroughTheCaptureContextsStateReporter)
{
    CaptureRun run;
    EXPECT_FALSE(run.Attached()) << "idle";
    run.Command("capture");
    ASSERT_EQ(run.State(), 1u);
    EXPECT_TRUE(run.Attached());
    EXPECT_EQ(run.Text(), "Waiting for audio...");
    run.recorder->ServiceCommandQueues();
    run.Play(true);
    EXPECT_EQ(run.Text(), "Waiting for audio...") << "silence starts nothing";
    run.Play();
    ASSERT_EQ(run.State(), 2u);
    EXPECT_TRUE(run.Attached());
    EXPECT_EQ(run.Text(), "Listening...");
    EXPECT_EQ(run.Bottom(), 80.0f);
    run.tray.Set(true);
    EXPECT_EQ(run.Bottom(), 155.0f);
    EXPECT_TRUE(run.Attached());
    // 960 frames take 9.6 blocks of 100, so ten are enough. The limit of 20 keeps the test from
    // hanging if the state never changes, and the next check then reports it.
    for (int i = 0; i < 20 && run.State() == 2u; ++i)
        run.Play();
    ASSERT_EQ(run.State(), 3u) << "the 960 frames are recorded";
    EXPECT_TRUE(run.Attached());
    EXPECT_EQ(run.Text(), "Analyzing...");

    Referencing::ReferenceData record;
    run.answer = Referencing::ReferenceAnalysisResult(Referencing::MakeSharedReferenceData(record));
    // Filling the answer changes nothing by itself; the tick makes the context see it and go from
    // state 3 to 4.
    run.context->Tick();
    ASSERT_EQ(run.State(), 4u);
    EXPECT_FALSE(run.Attached()) << "awaiting save";
    run.tray.Set(false);
    EXPECT_EQ(run.Bottom(), 80.0f) << "the tray moves the detached header";
    run.Command("cancel");
    ASSERT_EQ(run.State(), 0u);
    EXPECT_FALSE(run.Attached());

    // The same context captures again after a cancel, and a cancel while it still waits for audio
    // detaches the header too.
    run.Command("capture");
    EXPECT_TRUE(run.Attached());
    run.Command("cancel");
    EXPECT_FALSE(run.Attached());

    // A destroyed parent: the next capture changes nothing.
    std::weak_ptr<Glass::View> pane = run.pane;
    run.pane.reset();
    ASSERT_TRUE(pane.expired());
    run.Command("capture");
    EXPECT_EQ(run.State(), 1u);
    EXPECT_EQ(run.header->GetParent().lock(), nullptr);
    EXPECT_EQ(run.Text(), "Waiting for audio...") << "from the earlier capture";

    // The context goes with its state reporter: the tray's next change reaches nothing.
    CaptureRun gone;
    gone.Command("capture");
    ASSERT_TRUE(gone.Attached());
    gone.context.reset();
    gone.tray.Set(true);
    // The tray reporter still exists, but its change is ignored once the state reporter has gone:
    // the offset stays 80 instead of 155 and the header stays attached.
    EXPECT_EQ(gone.Bottom(), 80.0f);
    EXPECT_TRUE(gone.Attached());
}

// The shipped animation is an 85 x 85 loop that the animation library plays: its frames differ.
TEST(CaptureHeaderThreaded, TheProcessingAnimationIsShippedAndPlays)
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
        // The rectangle holds left, right, top and bottom with inclusive edges, so 0 to 84 covers
        // 85 pixels.
        animation->Draw(*target.GetBuffer(), UI::Rect{0, 84, 0, 84}, seconds, 255);
        const auto& b = *target.GetBuffer();
        // The pixels are copied because the target goes when the lambda returns. The stride counts
        // 32-bit pixels here, not bytes.
        return std::vector<std::uint32_t>(b.bits, b.bits + static_cast<std::size_t>(b.stride) * 85);
    };
    const auto first = frame(0.0), later = frame(0.75);
    EXPECT_NE(first, later);
    // The top byte is alpha. Requiring over 200 pixels that are more than half opaque rules out
    // two frames that differ but are nearly empty.
    EXPECT_GT(std::count_if(later.begin(), later.end(), [](std::uint32_t p) { return (p >> 24) > 128; }), 200);
    // Halfway through the loop, as kept beside the tests, at both scales.
    for (const int side : {85, 170}) {
        UI::BaseMemoryDrawContext target{XqCore::Private::String("frame")};
        target.Resize({side, side}, 1.0f);
        // The larger picture comes from a doubled rectangle, 0 to 169, while the target's scale
        // stays 1.0.
        animation->Draw(*target.GetBuffer(), UI::Rect{0, side - 1, 0, side - 1}, 0.5, 255);
        XqTest::CompareWithGolden(side == 85 ? "processing-frame.png" : "processing-frame@2x.png", target, 1);
    }
}

} // namespace CaptureHeaderTests
