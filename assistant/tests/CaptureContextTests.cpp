#include "XqBase/Util/ChannelConfig.h"
#include "assistant/CaptureContext.h"
#include "controller/Trackable.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/host/PluginElementHost.h"
#include "targets/PendingReference.h"
#include "tools/testsupport/AllocationCounter.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Plumbline::CaptureContext;
using Plumbline::CaptureState;
using Referencing::ReferenceAnalysisStatus;
using Tavi::AudioCache;
using Tavi::AudioRecorder;

// Stands in for the reference analysis: answers what the test sets, InProgress until then.
struct FakeAnalysis {
    int started = 0;
    std::int64_t framesAnalysed = -1;
    std::optional<ReferenceAnalysisStatus> answer;

    CaptureContext::Analysis Function()
    {
        return [this](const AudioCache& audio, Util::TaskQueue&) -> Referencing::ReferenceAnalysisPoll {
            ++started;
            framesAnalysed = audio.GetNumSamples();
            return [this] { return answer ? *answer : ReferenceAnalysisStatus(Referencing::ReferenceResult::InProgress{}); };
        };
    }
};

Referencing::SharedReferenceData Record(std::optional<Referencing::InstrumentClass> instrument)
{
    Referencing::ReferenceData record;
    record.detectedInstrument = instrument;
    return Referencing::MakeSharedReferenceData(record);
}

// A capture context over a small recorder (960 frames at 48 kHz) that the test may replace.
struct CaptureFixture : ::testing::Test {
    CaptureFixture() { Replace(); }

    void Replace()
    {
        recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                   AudioRecorder::Options{0.02f, -40.0f});
    }
    void Command(const char* key)
    {
        auto* command = context.GetKeyValueMap().LookupKey(key).GetAs<std::function<void()>>();
        ASSERT_TRUE(command) << key;
        (*command)();
    }
    // One block of `frames` (0.5, or silence), then the UI's service of the recorder's command.
    void Play(std::uint32_t frames, bool silent = false)
    {
        std::vector<float> a(frames, silent ? 0.0f : 0.5f), b = a;
        float* ch[2] = {a.data(), b.data()};
        recorder->ProcessInPlace(frames, ch);
        recorder->ServiceCommandQueues();
    }
    std::size_t Index() { return context.GetStateReporter().GetValue().index(); }
    std::string Text() { return context.GetStateText().GetValue(); }
    void PlayUntil(std::size_t index, std::uint32_t frames = 100)
    {
        for (int i = 0; i < 40 && Index() != index; ++i)
            Play(frames);
        ASSERT_EQ(Index(), index);
    }

    DSP::PluginElementHost host;
    std::shared_ptr<AudioRecorder> recorder;
    FakeAnalysis analysis;
    CaptureContext context{[this] { return recorder.get(); }, analysis.Function()};
};

TEST_F(CaptureFixture, ACaptureRunsFromWaitingToAwaitingSaveAndCommandsApplyOnlyWhereTheyBelong)
{
    EXPECT_EQ(Index(), 0u);
    EXPECT_EQ(Text(), "idle");
    for (const char* ignored : {"save", "cancel", "stop"})
        Command(ignored);
    EXPECT_EQ(Index(), 0u);

    Command("capture");
    Command("capture");
    EXPECT_EQ(Text(), "waiting");
    EXPECT_EQ(recorder->GetNumRequests(), 1u) << "the second capture is ignored";
    Command("save");
    recorder->ServiceCommandQueues();
    Play(100, true);
    EXPECT_EQ(Text(), "waiting") << "silence starts nothing";
    Play(100);
    EXPECT_EQ(Text(), "capturing");
    Command("save");
    PlayUntil(3);
    EXPECT_EQ(Text(), "analyzing");
    EXPECT_EQ(analysis.started, 1);
    EXPECT_EQ(analysis.framesAnalysed, 960);
    context.Tick();
    EXPECT_EQ(Text(), "analyzing");

    // The record is shared with the assistant, never copied; the instrument names the text.
    const auto bass = Record(Referencing::InstrumentClass::Bass);
    analysis.answer = Referencing::ReferenceAnalysisResult(bass);
    context.Tick();
    EXPECT_EQ(Text(), "Bass reference captured");
    for (int read = 0; read < 2; ++read) {
        const CaptureState state = context.GetStateReporter().GetValue();
        ASSERT_TRUE(std::holds_alternative<CaptureState::AwaitingSave>(state));
        EXPECT_EQ(std::get<CaptureState::AwaitingSave>(state).record, bass);
    }
    Command("capture");
    EXPECT_EQ(Index(), 4u);
    Command("save");
    EXPECT_EQ(Index(), 0u);

    // Nothing learned survives: the next capture records anew.
    analysis.answer = Referencing::ReferenceAnalysisResult(Record(std::nullopt));
    Command("capture");
    EXPECT_EQ(Index(), 1u);
    recorder->ServiceCommandQueues();
    PlayUntil(3);
    context.Tick();
    EXPECT_EQ(Text(), "unknown reference captured");
    EXPECT_EQ(analysis.started, 2);
    Command("cancel");
    EXPECT_EQ(Index(), 0u);
    Command("capture");
    EXPECT_EQ(Index(), 1u);
}

TEST_F(CaptureFixture, CancelReturnsToIdleFromEveryStageAndReleasesWhatTheStageHeld)
{
    analysis.answer.reset();
    for (std::size_t stage : {1u, 2u, 3u}) {
        Command("capture");
        recorder->ServiceCommandQueues();
        if (stage > 1)
            PlayUntil(stage);
        ASSERT_EQ(Index(), stage);
        Command("cancel");
        EXPECT_EQ(Index(), 0u) << stage;
        EXPECT_EQ(recorder->GetNumRequests(), 0u) << stage;
        // A recording that was under way is abandoned: nothing arrives later.
        for (int i = 0; i < 12; ++i)
            Play(100);
        EXPECT_EQ(Index(), 0u) << stage;
    }
    EXPECT_EQ(analysis.started, 1);
}

TEST_F(CaptureFixture, StopEndsOnlyARecordingUnderWay)
{
    // Pressed while idle it is not kept for later: the next capture records its whole length.
    Command("stop");
    Command("capture");
    recorder->ServiceCommandQueues();
    PlayUntil(3);
    EXPECT_EQ(analysis.framesAnalysed, 960);
    Command("cancel");

    Command("capture");
    recorder->ServiceCommandQueues();
    Play(100, true);
    Command("stop");
    recorder->ServiceCommandQueues();
    recorder->ServiceCommandQueues();
    EXPECT_EQ(Index(), 1u) << "a stop before the onset keeps waiting";
    PlayUntil(3);
    EXPECT_EQ(analysis.framesAnalysed, 960);
    Command("cancel");

    // While capturing it delivers what was recorded so far.
    Command("capture");
    recorder->ServiceCommandQueues();
    Play(300);
    ASSERT_EQ(Index(), 2u);
    Command("stop");
    // Passed on at the next exchange, the recording ends at the one after and arrives at the third.
    for (int i = 0; i < 3; ++i)
        recorder->ServiceCommandQueues();
    EXPECT_EQ(Index(), 3u);
    EXPECT_EQ(analysis.framesAnalysed, 300);
}

TEST_F(CaptureFixture, AFailedAnalysisClosesToIdleAndShowsWhy)
{
    std::vector<std::size_t> seen;
    Trackable tracker;
    context.GetStateReporter().GetValueChangedSignal().Connect(
        tracker, [&](const CaptureState& state) { seen.push_back(state.index()); });
    Command("capture");
    recorder->ServiceCommandQueues();
    PlayUntil(3);
    context.Tick();
    analysis.answer = Referencing::ReferenceAnalysisResult(Referencing::ReferenceError(
        FileLoadError::LoadError, Util::String("Failed to compute spectral curve.")));
    context.Tick();
    EXPECT_EQ(Index(), 0u);
    EXPECT_EQ(context.GetErrorText().GetValue(), "Failed to load file: Failed to compute spectral curve.");
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 0})) << "never awaiting save";
    Command("capture");
    EXPECT_EQ(context.GetErrorText().GetValue(), "");
}

TEST_F(CaptureFixture, AReplacedRecorderIsAskedAgainAndAMissingOneChangesNothing)
{
    Command("capture");
    recorder->ServiceCommandQueues();
    Play(100);
    ASSERT_EQ(Index(), 2u);
    Replace();
    context.Tick();
    EXPECT_EQ(Index(), 1u);
    EXPECT_EQ(recorder->GetNumRequests(), 1u);
    recorder->ServiceCommandQueues();
    PlayUntil(3);

    Command("cancel");
    recorder.reset();
    Command("capture");
    Command("stop");
    context.Tick();
    EXPECT_EQ(Index(), 0u);
    Replace();
    Command("capture");
    EXPECT_EQ(Index(), 1u);
}

} // namespace
