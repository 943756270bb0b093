/*
 * Follows analysis requests through a controller that registers with a circular recorder, starts
 * an analysis when a window of audio is delivered and polls it on Update. The factory given to the
 * controller records what it starts, and a listener collects the published states, which the tests
 * compare as short strings. The later fixture swaps in analyses that block on threads of their
 * own, to show that requests don't wait for them. Delivery happens while the recorder is serviced,
 * whereas results and deferred requests move on at Update, so the tests alternate the two.
 */
#include "assistant/ContinuousAnalysisController.h"
#include "dsp/chain/CircularAudioRecorder.h"
#include "dsp/host/PluginElementHost.h"
#include "tasks/tests/TaskTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Tavi::AudioCache;
using Tavi::CircularAudioRecorder;
using Controller_ = Tavi::ContinuousAnalysis::ContinuousAnalysisController<int, CircularAudioRecorder>;
using Public = Controller_::Public;
using PublicPointer = Controller_::PublicPointer;
namespace S = Tavi::ContinuousAnalysis::State;

// One analysis the factory started: the audio it got, the answer its poll gives, and whether the
// poll (the only reference to the analysis) still exists.
struct Analysis {
    std::shared_ptr<AudioCache> audio;
    std::optional<int> answer;
    // Cleared by PollLife's destructor. The test holds the Analysis itself separately, so it can
    // still read this after the controller has let go.
    bool alive = true;
    int polls = 0;
};

// Held through a shared pointer inside the poll, so copies of the poll share one PollLife and the
// flag clears when the last copy is gone.
struct PollLife {
    std::shared_ptr<Analysis> analysis;
    ~PollLife() { analysis->alive = false; }
};

class ContinuousAnalysisThreadedTest : public ::testing::Test {
protected:
    ContinuousAnalysisThreadedTest()
    {
        NewRecorder();
        // The getter returns whatever recorder the fixture holds at the time of the call,
        // including none, so tests can swap it under a live controller.
        controller = std::make_unique<Controller_>(
            [this] { return recorder.get(); },
            [this](const std::shared_ptr<AudioCache>& audio) -> Controller_::Poll {
                auto analysis = std::make_shared<Analysis>();
                analysis->audio = audio;
                analyses.push_back(analysis);
                // Made in place: a temporary's destructor would mark the analysis gone at once.
                auto life = std::make_shared<PollLife>(analysis);
                // A null pointer means still running; once the test sets an answer, the poll
                // returns it as the result.
                return [life]() -> std::shared_ptr<const int> {
                    ++life->analysis->polls;
                    const std::optional<int>& answer = life->analysis->answer;
                    return answer ? std::make_shared<const int>(*answer) : nullptr;
                };
            });
        controller->GetStateReporter()->GetValueChangedSignal().Connect(
            tracker, [this](const PublicPointer& state) { published.push_back(state); });
    }

    // 480 stereo frames: a window of 0.01 s at 48 kHz.
    void NewRecorder()
    {
        recorder = std::make_shared<CircularAudioRecorder>(&host, 48000.0f, DSP::kConfigStereo,
                                                           "Analysis Circular Audio Recorder",
                                                           CircularAudioRecorder::Options{0.01f, -40.0f});
    }
    // Plays loud blocks and services the recorder until it has nothing more to deliver.
    void Play(int blocks = 20)
    {
        // Twenty blocks of 128 are 2560 frames, while the window of 480 is full within the fourth
        // block (512). The rest shows that further audio doesn't start another analysis.
        for (int i = 0; i < blocks; ++i) {
            std::vector<float> left(128, 0.5f), right(128, -0.5f);
            float* channels[2] = {left.data(), right.data()};
            recorder->ProcessInPlace(128, channels);
            recorder->ServiceCommandQueues();
        }
    }
    PublicPointer Current() const { return controller->GetStateReporter()->GetValue(); }
    // Turns a state into a short string such as "Waiting(abc)" or "Result7(abc)"; "(-)" marks a
    // request without an id.
    static std::string Describe(const PublicPointer& state)
    {
        const auto id = [](const std::optional<std::string>& analysisId) {
            return analysisId ? "(" + *analysisId + ")" : std::string("(-)");
        };
        if (const auto* waiting = std::get_if<S::WaitingForAudio>(state.get()))
            return "Waiting" + id(waiting->analysisId);
        if (const auto* analyzing = std::get_if<S::Analyzing>(state.get()))
            return "Analyzing" + id(analyzing->analysisId);
        if (const auto* result = std::get_if<S::HasResult<int>>(state.get()))
            return "Result" + std::to_string(*result->result) + id(result->analysisId);
        // Index 0 is idle. Whatever is neither idle nor one of the three states above is reported
        // as an error.
        return state->index() == 0 ? "Idle" : "Error";
    }
    // Lets a test ignore earlier notifications: it notes the size of `published` and later asks
    // for what came after.
    std::vector<std::string> PublishedSince(std::size_t first) const
    {
        std::vector<std::string> out;
        for (std::size_t i = first; i < published.size(); ++i)
            out.push_back(Describe(published[i]));
        return out;
    }

    DSP::PluginElementHost host;
    std::shared_ptr<CircularAudioRecorder> recorder;
    std::vector<std::shared_ptr<Analysis>> analyses;
    std::vector<PublicPointer> published;
    Trackable tracker;
    // Declared last so that it is destroyed first: its destructor withdraws a pending
    // registration, for which the recorder must still exist.
    std::unique_ptr<Controller_> controller;
};

TEST_F(ContinuousAnalysisThreadedTest, ARequestWaitsForTheWindowThenAnalysesItAndHoldsTheResult)
{
    EXPECT_EQ(Describe(Current()), "Idle");
    // Without a request an update has nothing to do and publishes nothing.
    controller->Update();
    EXPECT_TRUE(published.empty());

    controller->RequestAnalysis("abc");
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
    EXPECT_TRUE(analyses.empty()) << "nothing is analysed before the window is there";
    Play();
    // The factory was called during Play, when the recorder delivered the window; no Update was
    // needed for that.
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(analyses[0]->audio->GetNumSamples(), 480);
    EXPECT_EQ(analyses[0]->polls, 0) << "the analysis starts with the first update";

    // Two polls without an answer keep the analysis running and publish nothing new, as the list
    // of three states below confirms.
    controller->Update();
    controller->Update();
    EXPECT_EQ(analyses[0]->polls, 2);
    analyses[0]->answer = 7;
    controller->Update();
    EXPECT_EQ(PublishedSince(0), (std::vector<std::string>{"Waiting(abc)", "Analyzing(abc)", "Result7(abc)"}));
    controller->Update();
    EXPECT_EQ(published.size(), 3u) << "a held result is not polled again";
    EXPECT_FALSE(analyses[0]->alive) << "the finished analysis is released";

    // The next request replaces the result; a holder of the old state still sees it.
    const PublicPointer held = Current();
    controller->RequestAnalysis(std::nullopt);
    EXPECT_EQ(Describe(Current()), "Waiting(-)");
    EXPECT_EQ(Describe(held), "Result7(abc)");
    Play();
    analyses.back()->answer = 8;
    controller->Update();
    EXPECT_EQ(PublishedSince(3), (std::vector<std::string>{"Waiting(-)", "Analyzing(-)", "Result8(-)"}));
}

TEST_F(ContinuousAnalysisThreadedTest, ANewRequestReplacesAWaitingOneAndWaitsForARunningOneToEnd)
{
    controller->RequestAnalysis("first");
    controller->RequestAnalysis("second");
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u) << "the first registration is withdrawn";
    Play();
    ASSERT_EQ(analyses.size(), 1u) << "one window, one analysis";
    EXPECT_EQ(PublishedSince(0),
              (std::vector<std::string>{"Waiting(first)", "Waiting(second)", "Analyzing(second)"}));

    // While it runs, requests neither stop it nor start another; its result never appears, and
    // the newest request starts once it has ended.
    controller->Update();
    // Marks the point from which the published states are compared at the end.
    const std::size_t before = published.size();
    controller->RequestAnalysis("third");
    controller->RequestAnalysis("fourth");
    EXPECT_TRUE(analyses[0]->alive);
    // While an analysis runs, a new request is remembered but not registered, so the audio played
    // next can't start a second one.
    EXPECT_EQ(recorder->GetNumRegistrations(), 0u);
    Play();
    controller->Update();
    EXPECT_EQ(analyses.size(), 1u);
    // This result belongs to a request that has been replaced. The update uses it to see that the
    // analysis has ended, then registers the newest request.
    analyses[0]->answer = 1;
    controller->Update();
    EXPECT_FALSE(analyses[0]->alive) << "released once it has ended";
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
    Play();
    ASSERT_EQ(analyses.size(), 2u);
    analyses[1]->answer = 2;
    controller->Update();
    // "fourth" is waiting twice: once when it was requested, and again when it was registered
    // after the running analysis ended. The result 1 is missing from the list, and "third" never
    // gets an analysis.
    EXPECT_EQ(PublishedSince(before),
              (std::vector<std::string>{"Waiting(third)", "Waiting(fourth)", "Waiting(fourth)",
                                        "Analyzing(fourth)", "Result2(fourth)"}));
}

TEST_F(ContinuousAnalysisThreadedTest, DestructionWithdrawsAPendingRequest)
{
    controller->RequestAnalysis("x");
    ASSERT_EQ(recorder->GetNumRegistrations(), 1u);
    // Keeps the last state beyond the controller's life, to show that it stays readable.
    const PublicPointer last = Current();
    controller.reset();
    EXPECT_EQ(recorder->GetNumRegistrations(), 0u);
    EXPECT_EQ(Describe(last), "Waiting(x)");
}

TEST_F(ContinuousAnalysisThreadedTest, ARequestWhoseRecorderWasReplacedGoesToTheNewOneOnUpdate)
{
    controller->RequestAnalysis("abc");
    // The controller gets a plain pointer from the getter, so it doesn't keep the old recorder
    // alive, and the registration is lost with it.
    NewRecorder();
    const std::size_t before = published.size();
    // Notices that the registration is gone, registers with the new recorder and publishes the
    // waiting state again under the same id.
    controller->Update();
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
    EXPECT_EQ(PublishedSince(before), (std::vector<std::string>{"Waiting(abc)"}));
    controller->Update();
    EXPECT_EQ(published.size(), before + 1) << "a live registration is left alone";
    Play();
    ASSERT_EQ(analyses.size(), 1u);
    EXPECT_EQ(Describe(Current()), "Analyzing(abc)");

    // Without any recorder the request waits, and is registered once one exists.
    analyses[0]->answer = 3;
    // With the answer set above, the running analysis can end at the next update; otherwise
    // "later" would be held back by it as well as by the missing recorder.
    recorder.reset();
    controller->RequestAnalysis("later");
    controller->Update();
    EXPECT_EQ(Describe(Current()), "Waiting(later)");
    NewRecorder();
    controller->Update();
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
}

// A listener that asks again while hearing of a state sees its request take effect at once; the
// notifications arrive in order afterwards.
TEST_F(ContinuousAnalysisThreadedTest, ARequestFromInsideANotificationIsPublishedAfterIt)
{
    Trackable listener;
    bool asked = false;
    controller->GetStateReporter()->GetValueChangedSignal().Connect(listener, [&](const PublicPointer& state) {
        // The flag is set before asking. The new request publishes another waiting state, and
        // without the flag the listener would answer that one too, without end.
        if (!asked && std::holds_alternative<S::WaitingForAudio>(*state)) {
            asked = true;
            controller->RequestAnalysis("again");
        }
    });
    controller->RequestAnalysis("once");
    EXPECT_EQ(PublishedSince(0), (std::vector<std::string>{"Waiting(once)", "Waiting(again)"}));
    // Two requests were made, but one registration remains, that of the newer one.
    EXPECT_EQ(recorder->GetNumRegistrations(), 1u);
}

// An analysis on a thread of its own that runs until the test lets it end. Dropping its last
// reference is where the real analysis cancels and waits: here it notes whether the analysis still
// ran, then lets it end (so that a fault shows as a failure, not a hang) and joins the thread.
struct BlockingAnalysis {
    // The gates come before the thread because it starts in its own initializer and uses both at
    // once.
    TaskTest::Gate release;
    TaskTest::Gate ended;
    std::thread worker{[this] {
        release.Pass();
        ended.Open();
    }};
};

struct BlockingLife {
    std::shared_ptr<BlockingAnalysis> analysis;
    std::atomic<int>* droppedWhileRunning;
    ~BlockingLife()
    {
        // Checked before the gate is opened, since afterwards the analysis could end and hide that
        // it was still running.
        if (!analysis->ended.IsOpen())
            ++*droppedWhileRunning;
        // Has to come before the join, which would otherwise wait for a thread that nobody lets
        // go.
        analysis->release.Open();
        analysis->worker.join();
    }
};

class ContinuousAnalysisThreaded : public ContinuousAnalysisThreadedTest {
protected:
    ContinuousAnalysisThreaded()
    {
        // Replaces the base fixture's controller with one whose factory starts blocking analyses.
        // The listener stays behind with the old one, so `published` gets nothing here and the
        // tests read Current(). The third argument receives polls that have ended, so that the
        // controller need not destroy them itself.
        controller = std::make_unique<Controller_>(
            [this] { return recorder.get(); },
            [this](const std::shared_ptr<AudioCache>&) -> Controller_::Poll {
                auto analysis = std::make_shared<BlockingAnalysis>();
                blocking.push_back(analysis);
                auto life = std::make_shared<BlockingLife>(analysis, &droppedWhileRunning);
                return [life]() -> std::shared_ptr<const int> {
                    return life->analysis->ended.IsOpen() ? std::make_shared<const int>(1) : nullptr;
                };
            },
            [this](Controller_::Poll&& ended) { retired.push_back(std::move(ended)); });
    }
    ~ContinuousAnalysisThreaded() override
    {
        // Open the gates first, so the joins that follow when polls are dropped can't hang.
        for (const auto& analysis : blocking)
            analysis->release.Open();
        // The base class owns the controller and would destroy it after this class's members are
        // gone, though its callbacks and polls use them. `retired` is cleared here for the same
        // reason: `droppedWhileRunning` is declared last and goes first, yet dropping a poll may
        // still write to it.
        controller.reset();
        retired.clear();
    }

    std::vector<std::shared_ptr<BlockingAnalysis>> blocking;
    std::vector<Controller_::Poll> retired;
    std::atomic<int> droppedWhileRunning{0};
};

TEST_F(ContinuousAnalysisThreaded, ARequestStormNeverWaitsForTheRunningAnalysisAndRunsOneMore)
{
    controller->RequestAnalysis("0");
    Play();
    ASSERT_EQ(blocking.size(), 1u);
    controller->Update();
    // Updating after each request would give the controller 1000 chances to drop the running
    // analysis, start another one or wait for it.
    for (int i = 1; i <= 1000; ++i) {
        controller->RequestAnalysis(std::to_string(i));
        controller->Update();
    }
    EXPECT_EQ(droppedWhileRunning, 0) << "a request waited for the analysis it replaced";
    EXPECT_FALSE(blocking[0]->ended.IsOpen()) << "the requests returned while it still ran";
    EXPECT_EQ(blocking.size(), 1u);
    EXPECT_EQ(Describe(Current()), "Waiting(1000)");

    blocking[0]->release.Open();
    // Wait until the worker has really finished, so that the next update is certain to find the
    // analysis ended.
    blocking[0]->ended.Pass();
    controller->Update();
    // Dropping the poll would join its thread, so the controller passes it to the callback; the
    // fixture keeps it until teardown.
    EXPECT_EQ(retired.size(), 1u) << "the ended analysis is handed on, not dropped here";
    Play();
    ASSERT_EQ(blocking.size(), 2u) << "the storm comes down to one more analysis";
    blocking[1]->release.Open();
    blocking[1]->ended.Pass();
    controller->Update();
    // The 1 is the fixed result of a blocking analysis, and 1000 is the last id requested; the 999
    // requests before it were replaced without an analysis.
    EXPECT_EQ(Describe(Current()), "Result1(1000)");
    EXPECT_EQ(droppedWhileRunning, 0);
}

} // namespace
