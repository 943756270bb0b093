/*
 * Takes a capture from command to stored reference: commands go in by key, audio blocks go into
 * the recorder, and the resulting state and texts are read back from the context. A request
 * reaches the recorder's processing half when the command queues are serviced, recorded audio
 * comes back the same way and starts the analysis, and Tick then polls that analysis. The fixture
 * tests use a short recorder and an analysis whose answer the test sets. The two later tests use
 * the real background analysis, one inside a DSP set with a reference controller, the other with
 * processing on its own thread. Nothing advances by itself, so the order of playing, servicing and
 * ticking matters.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "assistant/CaptureContext.h"
#include "controller/Trackable.h"
#include "dsp/chain/AudioRecorder.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/chain/tests/ChainFixture.h"
#include "dsp/host/PluginElementHost.h"
#include "targets/PendingReference.h"
#include "targets/ReferenceController.h"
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
    // Counts started analyses, so a test can tell a stage that was reached from one that was
    // cancelled earlier.
    int started = 0;
    // Stays at -1 until an analysis starts, so it can't be mistaken for a recording of zero
    // frames.
    std::int64_t framesAnalysed = -1;
    std::optional<ReferenceAnalysisStatus> answer;

    // Both lambdas keep a pointer to this object, so it has to outlive the context that holds
    // them.
    CaptureContext::Analysis Function()
    {
        // The outer function runs once per analysis, the returned one at each poll. Because
        // `answer` is read at the poll, a test can set it after the analysis has started.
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
struct CaptureThreadedFixture : ::testing::Test {
    CaptureThreadedFixture() { Replace(); }

    void Replace()
    {
        // 0.02 s at 48000 Hz gives the 960 frames the tests expect. The assignment drops the
        // fixture's reference to the previous recorder, which is how a test simulates a
        // replacement.
        recorder = std::make_shared<AudioRecorder>(&host, 48000.0f, DSP::kConfigStereo, "System Audio Recorder",
                                                   AudioRecorder::Options{0.02f, -40.0f});
    }
    // Looks the command up by key, the way an outside caller reaches it, instead of calling a
    // method of the context.
    void Command(const char* key)
    {
        auto* command = context.GetKeyValueMap().LookupKey(key).GetAs<std::function<void()>>();
        // A fatal assertion leaves this helper but not the calling test, so the test carries on
        // after a missing key.
        ASSERT_TRUE(command) << key;
        (*command)();
    }
    // One block of `frames` (0.5, or silence), then the UI's service of the recorder's command.
    void Play(std::uint32_t frames, bool silent = false)
    {
        // Both channels get the same samples. The block is processed before the queues are
        // serviced, so whatever this block caused is delivered by the same call.
        std::vector<float> a(frames, silent ? 0.0f : 0.5f), b = a;
        float* ch[2] = {a.data(), b.data()};
        recorder->ProcessInPlace(frames, ch);
        recorder->ServiceCommandQueues();
    }
    // Positions follow the variant: 0 idle, 1 waiting, 2 capturing, 3 analyzing, 4 awaiting save.
    std::size_t Index() { return context.GetStateReporter().GetValue().index(); }
    std::string Text() { return context.GetStateText().GetValue(); }
    // Stops at the first block that brings the state, and gives up after 40. At 100 frames a block
    // that is 4000 frames, over four times the recorder's length. It doesn't tick, so an analysis
    // that already has its answer still stays at 3.
    void PlayUntil(std::size_t index, std::uint32_t frames = 100)
    {
        for (int i = 0; i < 40 && Index() != index; ++i)
            Play(frames);
        ASSERT_EQ(Index(), index);
    }

    // Order matters for these members: the recorder is given the host's address, and the context
    // holds functions that use `recorder` and `analysis`. Being last, the context is destroyed
    // first, while all of them still exist.
    DSP::PluginElementHost host;
    std::shared_ptr<AudioRecorder> recorder;
    FakeAnalysis analysis;
    // The getter reads the member at each call, so the context sees a replaced or missing recorder
    // without being told.
    CaptureContext context{[this] { return recorder.get(); }, analysis.Function()};
};

TEST_F(CaptureThreadedFixture, ACaptureRunsFromWaitingToAwaitingSaveAndCommandsApplyOnlyWhereTheyBelong)
{
    // Observers find the plain five-way variant and the texts under their keys.
    using Variant = std::variant<CaptureState::Idle, CaptureState::WaitingForAudio, CaptureState::CapturingAudio,
                                 CaptureState::AnalyzingAudio, CaptureState::AwaitingSave>;
    const Controller::KeyValueCodingMap& map = context.GetKeyValueMap();
    // Comparing addresses shows that the map exposes the context's own reporters and not copies
    // that could fall behind.
    EXPECT_EQ(map.LookupKey("state").GetAs<Controller::ValueReporter<Variant>>(), &context.GetStateReporter());
    EXPECT_EQ(map.LookupKey("state-debug-string").GetAs<Controller::ValueReporter<std::string>>(),
              &context.GetStateText());
    EXPECT_EQ(map.LookupKey("error").GetAs<Controller::ValueReporter<std::string>>(), &context.GetErrorText());
    EXPECT_EQ(Index(), 0u);
    EXPECT_EQ(Text(), "idle");
    // None of these has anything to act on while idle, so the state must not move.
    for (const char* ignored : {"save", "cancel", "stop"})
        Command(ignored);
    EXPECT_EQ(Index(), 0u);

    Command("capture");
    Command("capture");
    EXPECT_EQ(Text(), "waiting");
    EXPECT_EQ(recorder->GetNumRequests(), 1u) << "the second capture is ignored";
    Command("save");
    // Play processes before it services, so this extra call gives the new request an exchange
    // before the first block is heard.
    recorder->ServiceCommandQueues();
    Play(100, true);
    EXPECT_EQ(Text(), "waiting") << "silence starts nothing";
    Play(100);
    EXPECT_EQ(Text(), "capturing");
    // Saving during a recording must neither end it nor store anything; the capture still goes on
    // to its analysis below.
    Command("save");
    PlayUntil(3);
    EXPECT_EQ(Text(), "analyzing");
    EXPECT_EQ(analysis.started, 1);
    // 960 is not a multiple of the 100-frame blocks, so the recording has to end inside a block
    // and leave the rest of it out.
    EXPECT_EQ(analysis.framesAnalysed, 960);
    // The fake has no answer yet, so this poll reports InProgress and the state stays.
    context.Tick();
    EXPECT_EQ(Text(), "analyzing");

    // The record is shared with the assistant, never copied; the instrument names the text.
    const auto bass = Record(Referencing::InstrumentClass::Bass);
    analysis.answer = Referencing::ReferenceAnalysisResult(bass);
    context.Tick();
    EXPECT_EQ(Text(), "Bass reference captured");
    // Read twice because looking at the state must not take the record out of it.
    for (int read = 0; read < 2; ++read) {
        const CaptureState::Value state = context.GetStateReporter().GetValue();
        ASSERT_TRUE(std::holds_alternative<CaptureState::AwaitingSave>(state));
        EXPECT_EQ(std::get<CaptureState::AwaitingSave>(state).record, bass);
    }
    // A capture that awaits saving can't be overwritten by a new one; it has to be saved or
    // cancelled first.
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
    // The answer was set before this capture began, yet the state was still analyzing until now,
    // because the analysis is polled in Tick and not on delivery.
    context.Tick();
    EXPECT_EQ(Text(), "unknown reference captured");
    // The second count proves that the first record was not reused.
    EXPECT_EQ(analysis.started, 2);
    Command("cancel");
    EXPECT_EQ(Index(), 0u);
    Command("capture");
    EXPECT_EQ(Index(), 1u);
}

TEST_F(CaptureThreadedFixture, CancelReturnsToIdleFromEveryStageAndReleasesWhatTheStageHeld)
{
    analysis.answer.reset();
    // Each pass starts from the idle state the previous one left behind, so a leftover from one
    // stage would show up in the next.
    for (std::size_t stage : {1u, 2u, 3u}) {
        Command("capture");
        recorder->ServiceCommandQueues();
        if (stage > 1)
            PlayUntil(stage);
        ASSERT_EQ(Index(), stage);
        Command("cancel");
        EXPECT_EQ(Index(), 0u) << stage;
        // The recorder must forget the request as well; otherwise it would go on recording for a
        // capture that no longer exists.
        EXPECT_EQ(recorder->GetNumRequests(), 0u) << stage;
        // A recording that was under way is abandoned: nothing arrives later.
        for (int i = 0; i < 12; ++i)
            Play(100);
        // Twelve blocks of 100 are 1200 frames, more than the 960 a full recording needs, so an
        // abandoned one would have been delivered by now.
        EXPECT_EQ(Index(), 0u) << stage;
    }
    // Of the three passes, just the one cancelled at stage 3 got as far as an analysis.
    EXPECT_EQ(analysis.started, 1);
}

TEST_F(CaptureThreadedFixture, StopEndsOnlyARecordingUnderWay)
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
    // Silence leaves the request with the recorder but without an onset, which is the situation
    // the next stop is meant for.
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
    // A single block of 300 frames stays below 960, so the recording can't end by its own length
    // and the stop has to end it.
    Play(300);
    ASSERT_EQ(Index(), 2u);
    Command("stop");
    // Passed on at the next exchange, the recording ends at the one after and arrives at the third.
    for (int i = 0; i < 3; ++i)
        recorder->ServiceCommandQueues();
    EXPECT_EQ(Index(), 3u);
    EXPECT_EQ(analysis.framesAnalysed, 300);
}

TEST_F(CaptureThreadedFixture, AFailedAnalysisClosesToIdleAndShowsWhy)
{
    // Collects the published state indices in order. The idle state that holds when the listener
    // connects is not reported to it, so the list begins with 1.
    std::vector<std::size_t> seen;
    Trackable tracker;
    context.GetStateReporter().GetValueChangedSignal().Connect(
        tracker, [&](const CaptureState::Value& state) { seen.push_back(state.index()); });
    Command("capture");
    recorder->ServiceCommandQueues();
    PlayUntil(3);
    // An unanswered poll must not publish analyzing a second time; the expected list below has a
    // single 3.
    context.Tick();
    analysis.answer = Referencing::ReferenceAnalysisResult(Referencing::ReferenceError(
        FileLoadError::LoadError, Util::String("Failed to compute spectral curve.")));
    context.Tick();
    EXPECT_EQ(Index(), 0u);
    EXPECT_EQ(context.GetErrorText().GetValue(), "Failed to load file: Failed to compute spectral curve.");
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2, 3, 0})) << "never awaiting save";
    // Starting again clears the old message, so an error is not shown next to a capture it doesn't
    // belong to.
    Command("capture");
    EXPECT_EQ(context.GetErrorText().GetValue(), "");
}

TEST_F(CaptureThreadedFixture, AReplacedRecorderIsAskedAgainAndAMissingOneChangesNothing)
{
    Command("capture");
    recorder->ServiceCommandQueues();
    Play(100);
    ASSERT_EQ(Index(), 2u);
    Replace();
    // The audio recorded so far went with the old recorder. Tick notices the change, places the
    // request with the new one and falls back from capturing to waiting.
    context.Tick();
    EXPECT_EQ(Index(), 1u);
    EXPECT_EQ(recorder->GetNumRequests(), 1u);
    recorder->ServiceCommandQueues();
    PlayUntil(3);

    Command("cancel");
    // With no recorder there is nobody to ask, so a capture must leave the state idle instead of
    // waiting for audio that can't come.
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

namespace {

constexpr float kRate = 48000.0f;
constexpr std::uint32_t kBlock = 512;

// Three tones whose sum starts well above the recorder's threshold, so the onset is their start.
float Tones(std::int64_t n)
{
    // Computed in double so that the phase stays exact when the sample number grows large.
    const double t = static_cast<double>(n) / kRate;
    constexpr double kTwoPi = 6.283185307179586;
    // Cosines start at their peak: sample 0 is 0.4 + 0.2 + 0.1 = 0.7, where sines would start at
    // zero. That sum is also the largest possible value, so the signal stays within 1.
    return static_cast<float>(0.4 * std::cos(kTwoPi * 500.0 * t) + 0.2 * std::cos(kTwoPi * 2000.0 * t) +
                              0.1 * std::cos(kTwoPi * 6000.0 * t));
}

// numpy's averaged power spectrum (Hann 4096, hop 2048) of the first `frames` of the same tones:
// the frequencies of its three strongest peaks, strongest first.
std::vector<float> NumpyPeaks(std::int64_t frames)
{
    // Bins are 48000 / 4096 = 11.71875 Hz apart, so the peaks fall on the nearest bins: 503.90625
    // for 500 Hz, 2003.90625 for 2000 Hz and exactly 6000 for the third tone.
    const XqTest::PythonResult result = XqTest::RunPython(R"(
import sys
import numpy as np
rate, frames = 48000.0, int(sys.argv[1])
t = np.arange(frames, dtype=np.float64) / rate
x = (0.4 * np.cos(2 * np.pi * 500 * t) + 0.2 * np.cos(2 * np.pi * 2000 * t) + 0.1 * np.cos(2 * np.pi * 6000 * t)).astype(np.float32)
window = np.hanning(4096)
power = np.zeros(2049)
for start in range(0, frames - 4096, 2048):
    power += np.abs(np.fft.rfft(x[start:start + 4096].astype(np.float64) * window)) ** 2
freqs = np.fft.rfftfreq(4096, 1.0 / rate)
peaks = [i for i in range(1, 2048) if power[i] > power[i - 1] and power[i] >= power[i + 1]]
peaks.sort(key=lambda i: -power[i])
print(' '.join(str(freqs[i]) for i in peaks[:3]))
)",
                                                          {std::to_string(frames)});
    // A fatal assertion can't be used in a function that returns a value. After a failed run the
    // list comes back short, and the caller's size check stops the test.
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::istringstream in(result.out);
    std::vector<float> peaks;
    for (float f; in >> f;)
        peaks.push_back(f);
    return peaks;
}

// Uses the same peak rule and order as the numpy script, so both lists can be compared entry by
// entry. `frequencies` and `magnitudesRaw` must run in parallel, since a bin index is used for
// both.
std::vector<float> CurvePeaks(const Plumbline::TargetCurve& curve)
{
    const std::vector<float>& m = curve.magnitudesRaw;
    std::vector<std::size_t> bins;
    // Written as i + 1 < size so that an empty curve doesn't wrap around below zero. With > on the
    // left and >= on the right, a flat top counts once: 1, 3, 3, 2 gives index 1 and not index 2.
    for (std::size_t i = 1; i + 1 < m.size(); ++i)
        if (m[i] > m[i - 1] && m[i] >= m[i + 1])
            bins.push_back(i);
    std::sort(bins.begin(), bins.end(), [&](std::size_t a, std::size_t b) { return m[a] > m[b]; });
    std::vector<float> peaks;
    for (std::size_t i = 0; i < std::min<std::size_t>(3, bins.size()); ++i)
        peaks.push_back(curve.frequencies[bins[i]]);
    return peaks;
}

void Invoke(Controller::KeyValueCoding& map, const char* key)
{
    auto* command = map.LookupKey(key).GetAs<std::function<void()>>();
    ASSERT_TRUE(command) << key;
    (*command)();
}

// The product's wiring: the DSP set's own recorder, the background analysis on the context's
// queue, the record offered to the reference controller as the pending reference and stored by
// the pane's save, which also closes the capture. Silence, then the tones block by block as a host plays them; "stop" after
// three seconds of them.
TEST(CaptureWholeThreaded, ACapturedStretchBecomesAStoredTargetWithNumpysSpectrum)
{
    ChainTest::IsolatedSettingsRoot();
    DSP::PluginElementHost host;
    // Set before the modules are created, and equal to the size of the blocks played below.
    host.SetMaxBlockSize(kBlock);
    DSP::DSPSet set(&host, 0);
    host.SetInSetupState(true);
    set.CreateModules(kRate, DSP::kConfigStereo);
    host.SetInSetupState(false);
    CaptureContext context(&set);
    Controller::KeyValueCodingMap& map = context.GetKeyValueMap();
    Controller::KeyValueCodingMap tree;
    // The pane's save gets this tree and reaches the capture's commands through the "capture" key.
    // The cast makes the stored value a KVCObject pointer instead of a pointer to the concrete
    // map.
    tree.emplace("capture", Controller::KVCAny(static_cast<Controller::KVCObject*>(&map)));

    // The instance's reference controller, offered the record as the plug-in context offers it.
    XqTest::TempFolder temp;
    // The folder is created before the controller that stores into it, so it also goes away after
    // it.
    Controller::ReferenceController::Options options;
    options.folder = FolderPath(XqCore::Private::String(temp.Join("targets")));
    Controller::ReferenceController references(nullptr, nullptr, std::move(options));
    std::vector<std::string> added;
    Trackable tracker;
    references.ReferenceAdded().Connect(tracker, [&](const XqCore::Private::String& name) { added.push_back(name.StdString()); });
    // Passes the record on when the capture reaches AwaitingSave; other phases leave the pending
    // reference as it is.
    context.StateChanged().Connect(tracker, [&](const Context::CaptureState& state) {
        if (state.phase == Context::CaptureState::Phase::AwaitingSave)
            references.SetPendingReference(Plumbline::PendingReference::CapturedAudio{state.capturedRecord});
    });

    Invoke(map, "capture");
    std::vector<float> left(kBlock), right(kBlock);
    float* channels[2] = {left.data(), right.data()};
    std::int64_t toneFrames = 0;
    // `toneFrames` advances with tone blocks alone. The first audible sample is therefore
    // Tones(0), and the count equals the length handed to numpy later.
    auto play = [&](bool silent) {
        for (std::uint32_t i = 0; i < kBlock; ++i)
            left[i] = right[i] = silent ? 0.0f : Tones(toneFrames + i);
        toneFrames += silent ? 0 : kBlock;
        set.GetSystemAudioRecorder()->ProcessInPlace(kBlock, channels);
        set.ServiceCommandQueues();
        context.Tick();
    };
    // 24 blocks of 512 are 12288 frames, about a quarter of a second of silence, which must not
    // start the recording.
    for (int i = 0; i < 24; ++i)
        play(true);
    EXPECT_EQ(context.GetStateText().GetValue(), "waiting");
    // Whole blocks overshoot the three seconds: 144000 / 512 is 281.25, so 282 blocks and 144384
    // frames are played.
    while (toneFrames < 3 * static_cast<std::int64_t>(kRate))
        play(false);
    EXPECT_EQ(context.GetStateText().GetValue(), "capturing");
    Invoke(map, "stop");
    // These exchanges carry the stop through without another block, so no audio is added beyond
    // `toneFrames`.
    for (int i = 0; i < 3; ++i)
        set.ServiceCommandQueues();
    EXPECT_EQ(context.GetStateText().GetValue(), "analyzing");
    // The analysis runs in the background, so wait up to about 60 s (6000 times 10 ms). The loop
    // also ends when a failure returns the state to idle, and the assertion below then prints the
    // error.
    for (int i = 0; i < 6000 && context.GetStateReporter().GetValue().index() == 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        context.Tick();
    }
    ASSERT_EQ(context.GetStateText().GetValue(), "unknown reference captured") << context.GetErrorText().GetValue();

    // Read from the reference controller and not from the context, which shows that the listener
    // above handed the record over.
    const Referencing::SharedReferenceData record = references.GetPendingReference()->GetValue().GetRecord();
    ASSERT_TRUE(record && record->targetCurve && record->loudnessTarget && record->imagerTarget &&
                record->impactTarget && record->correlationProfile && record->uuid);
    // No instrument is detected for these tones, which is why the text above says "unknown".
    EXPECT_FALSE(record->detectedInstrument || record->detectedGenre || record->metadata);
    const std::vector<float> expected = NumpyPeaks(toneFrames);
    const std::vector<float> found = CurvePeaks(*record->targetCurve);
    ASSERT_EQ(expected.size(), 3u);
    ASSERT_EQ(found.size(), 3u);
    // 11 Hz is slightly less than one numpy bin of 11.72 Hz, so a peak that is a whole bin off
    // fails.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(found[i], expected[i], 11.0f) << i;
    // Mono audio: left and right are one signal.
    EXPECT_GT(record->correlationProfile->correlationLow, 0.99f);

    // One call has two effects checked below: the record is stored under a default name, and the
    // capture is closed through the tree.
    references.SavePendingReferenceFromPane(&tree);
    EXPECT_EQ(added, (std::vector<std::string>{"New Reference"}));
    EXPECT_EQ(context.GetStateText().GetValue(), "idle") << "the pane's save closes the capture";
    const auto saved = references.GetCollection()->Get("New Reference");
    ASSERT_TRUE(saved && saved->targetCurve);
    EXPECT_EQ(*saved->targetCurve, *record->targetCurve);
}

// The host's processing thread plays while the UI thread captures, ticks and stops; the capture
// arrives whole, and the processing side (blocks and the recorder's audio half) allocates nothing.
class PlayingHost : public DSP::PluginElementHost {
public:
    bool IsProcessingActive() override { return true; }
};

TEST(CaptureContextThreaded, ProcessingAndUIThreadsRunACaptureTogether)
{
    PlayingHost host;
    // Room for 210 s, or 10080000 frames, so that the stop ends this capture well before the
    // length does.
    auto recorder = std::make_shared<AudioRecorder>(&host, kRate, DSP::kConfigStereo, "System Audio Recorder",
                                                    AudioRecorder::Options{210.0f, -40.0f});
    CaptureContext context([&] { return recorder.get(); }, [](const Tavi::AudioCache& audio, Util::TaskQueue& queue) {
        return Referencing::AnalyzeReferenceInBackground(audio, queue);
    });
    // These three are shared between the processing thread and this one, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<std::size_t> allocations{0};
    std::atomic<std::int64_t> played{0};
    std::thread processing([&] {
        std::vector<float> a(256), b(256);
        float* ch[2] = {a.data(), b.data()};
        std::int64_t n = 0;
        while (!done.load()) {
            for (std::uint32_t i = 0; i < 256; ++i)
                a[i] = b[i] = Tones(n + i);
            // Created after the block is filled, so the count covers the ProcessInPlace call and
            // not the test's own work. The vectors were allocated before the loop.
            XqTest::AllocationCounter counter;
            recorder->ProcessInPlace(256, ch);
            allocations += counter.Count();
            n += 256;
            played = n;
            std::this_thread::yield();
        }
    });
    // Plays the UI thread's part until the condition holds or the rounds run out. With 1 ms of
    // sleep per round, a limit of 20000 is at least 20 s. Running out is not reported here; the
    // checks afterwards find it.
    auto ui = [&](auto until, int limit) {
        for (int i = 0; i < limit && !until(); ++i) {
            recorder->ServiceCommandQueues();
            context.Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    Invoke(context.GetKeyValueMap(), "capture");
    ui([&] { return context.GetStateReporter().GetValue().index() == 2; }, 20000);
    // Non-fatal on purpose from here to the join: leaving the test with the thread still joinable
    // would terminate the program.
    EXPECT_EQ(context.GetStateText().GetValue(), "capturing");
    const std::int64_t startedAt = played.load();
    // Waits for more than 24000 further frames, half a second of audio, measured by what was
    // played and not by the clock.
    ui([&] { return played.load() > startedAt + 24000; }, 20000);
    Invoke(context.GetKeyValueMap(), "stop");
    ui([&] { return context.GetStateReporter().GetValue().index() == 4; }, 60000);
    done = true;
    processing.join();
    EXPECT_EQ(context.GetStateText().GetValue(), "unknown reference captured") << context.GetErrorText().GetValue();
    // Read after the join, so no block can add to the total any more.
    EXPECT_EQ(allocations.load(), 0u);
}

} // namespace
