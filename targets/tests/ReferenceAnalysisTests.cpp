/*
 * Drives whole reference analyses through the poll function that starting one returns, until the
 * status holds a record or an error instead of InProgress. The synchronous queues let a test run
 * from start to end on its own thread, while the tests of dropped or held tasks use a queue whose
 * work is kept waiting. Records are compared as a whole, or by their encoded bytes, after the uuid
 * has been evened out, because it is new in each record. The Acapella test also changes the
 * process-wide model runner factory and resource folder and puts both back before its assertions.
 */
#include "XqBase/Util/ResourceManager.h"
#include "ml/SourceSeparator.h"
#include "ml/tests/FakeSeparationRunner.h"
#include "platform/threadpool/ThreadPool.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/TargetCurveEncoding.h"
#include "targets/VocalStemExtraction.h"
#include "targets/tests/TargetTestSupport.h"
#include "tasks/TaskQueue.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <future>
#include <memory>
#include <random>
#include <thread>
#include <variant>

namespace {

using Referencing::ReferenceAnalysisResult;
using Referencing::ReferenceAnalysisStatus;

// Throws std::bad_variant_access while the status is still InProgress, so an analysis that never
// ended fails its test here. The reference points into the status, which has to outlive it.
const ReferenceAnalysisResult& Finished(const ReferenceAnalysisStatus& status)
{
    return std::get<ReferenceAnalysisResult>(status);
}

// With a synchronous queue the tasks finish inside the polls; the polls go on only while the
// classifier weights are being looked for.
ReferenceAnalysisStatus PollToEnd(const Referencing::ReferenceAnalysisPoll& poll)
{
    ReferenceAnalysisStatus status = poll();
    // The limit of 5000 rounds, each with a sleep of at least a millisecond, gives an analysis
    // some five seconds or more. After that the InProgress status is returned as it is.
    for (int i = 0; i < 5000 && std::holds_alternative<Referencing::ReferenceResult::InProgress>(status); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = poll();
    }
    return status;
}

TEST(ReferenceAnalysisThreaded, AssemblesARecordFromTheTaskResultsWithANewUuidEachTime)
{
    std::vector<float> tone(48000);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.3f * std::sin(0.0654f * static_cast<float>(i));
    const auto cache = TargetTest::MakeCache(48000.0f, {tone, tone});
    Util::TaskQueue queue(true);
    const auto poll = Referencing::AnalyzeReferenceInBackground(*cache, queue);
    const ReferenceAnalysisStatus first = PollToEnd(poll);
    ASSERT_TRUE(Finished(first).has_value());
    const Referencing::ReferenceData& record = *Finished(first).value();
    EXPECT_TRUE(record.targetCurve && record.loudnessTarget && record.imagerTarget && record.impactTarget &&
                record.correlationProfile && record.uuid);
    EXPECT_FALSE(record.detectedInstrument || record.detectedGenre || record.useGenreForStabilizerTarget ||
                 record.metadata);
    // No mode was passed at the start, so the record has to carry the default one.
    EXPECT_EQ(record.analysisMode, Referencing::AnalysisMode{});

    // A finished analysis may be polled again: the poll builds another record from the task
    // results instead of handing out the first.
    const ReferenceAnalysisStatus again = poll();
    Referencing::ReferenceData second = *Finished(again).value();
    EXPECT_NE(second.uuid, record.uuid);
    // With the uuid made equal, the comparison of whole records covers all the other fields.
    second.uuid = record.uuid;
    EXPECT_EQ(second, record) << "the same results, assembled anew";
}

// Audio kept in a temporary file gives the same stored target, byte for byte, as the same audio
// held in memory: every analysis reads the same samples however they are kept.
TEST(ReferenceAnalysisThreaded, AudioInAFileGivesTheTargetOfAudioInMemory)
{
    XqTest::TempFolder temp;
    // Declared after the folder and so destroyed before it: the variable's scope ends while the
    // folder still exists.
    const XqTest::EnvScope tmp("TMPDIR", temp.Path());
    // 1,014,423 frames, not a multiple of 1024: the appends below end with a short block of 663
    // frames, so the partial last block is covered too.
    constexpr std::uint32_t kFrames = 23 * 44100 + 123;
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<std::vector<float>> audio(2, std::vector<float>(kFrames));
    for (std::uint32_t i = 0; i < kFrames; ++i) {
        const float t = static_cast<float>(i) / 44100.0f;
        // The time since the last half second, so the kick starts anew twice a second. It is a 60
        // Hz sine that decays with a time constant of 50 ms; the steady tones are 440 Hz on the
        // left and 660 Hz on the right.
        const float beat = std::fmod(t, 0.5f);
        const float kick = 0.5f * std::exp(-beat / 0.05f) * std::sin(377.0f * beat);
        audio[0][i] = kick + 0.2f * std::sin(2764.6f * t) + noise(rng);
        audio[1][i] = kick + 0.1f * std::sin(4146.9f * t) + noise(rng);
    }
    const auto inMemory = TargetTest::MakeCache(44100.0f, audio);
    int error = 0;
    const auto inFile = Tavi::AudioCache::InTemporaryFile(44100.0f, DSP::kConfigStereo, kFrames, error);
    ASSERT_TRUE(inFile) << error;
    for (std::uint32_t at = 0; at < kFrames; at += 1024) {
        const std::uint32_t n = std::min<std::uint32_t>(1024, kFrames - at);
        const float* pointers[] = {audio[0].data() + at, audio[1].data() + at};
        // The position passed is the frame at which the block starts, so the blocks follow each
        // other without gap or overlap.
        inFile->Append(DSP::MultichannelBufferView<const float>(2, n, pointers), at);
    }
    std::vector<std::uint8_t> stored[2];
    for (int form = 0; form < 2; ++form) {
        Util::TaskQueue queue(true);
        const ReferenceAnalysisStatus status =
            PollToEnd(Referencing::AnalyzeReferenceInBackground(form == 0 ? *inMemory : *inFile, queue));
        ASSERT_TRUE(Finished(status).has_value());
        Referencing::ReferenceData record = *Finished(status).value();
        EXPECT_TRUE(record.targetCurve && record.loudnessTarget && record.imagerTarget &&
                    record.impactTarget);
        // Each analysis draws its own uuid, which would make the encoded bytes differ even for
        // equal measurements.
        record.uuid = {};
        stored[form] = Plumbline::EncodeTargetCurve(record);
    }
    // Two empty encodings would compare equal, so the comparison below says something only once
    // this holds.
    EXPECT_FALSE(stored[0].empty());
    EXPECT_EQ(stored[0], stored[1]);
}

TEST(ReferenceAnalysisThreaded, SilenceGivesTheCurveError)
{
    const auto cache = TargetTest::MakeCache(44100.0f, {std::vector<float>(4410, 0.0f)});
    Util::TaskQueue queue(true);
    const ReferenceAnalysisStatus status = PollToEnd(Referencing::AnalyzeReferenceInBackground(*cache, queue));
    ASSERT_FALSE(Finished(status).has_value());
    EXPECT_EQ(Finished(status).error().GetFormattedMessage().StdString(),
              "Failed to load file: Failed to compute spectral curve.");
}

// Tasks that their queue drops unrun never give a result: the analysis reports a failure instead
// of running on for ever.
TEST(ThreadedReferenceAnalysis, TasksDroppedWithTheirQueueEndTheAnalysisWithAnError)
{
    const auto cache = TargetTest::MakeCache(44100.0f, {std::vector<float>(44100, 0.25f)});
    // One worker, which the first callable occupies until the gate opens; the analysis's tasks
    // have to wait behind it.
    Platform::ThreadPool::Pool pool(1, 1);
    auto queue = std::make_unique<Util::TaskQueue>(false, pool);
    std::promise<void> started, gate;
    std::shared_future<void> open = gate.get_future().share();
    queue->Submit([&started, open] {
        started.set_value();
        open.wait();
    });
    // The analysis starts only once the blocking callable is running, so that one is no longer
    // among the waiting tasks that the queue can drop.
    started.get_future().wait();
    const auto poll = Referencing::AnalyzeReferenceInBackground(*cache, *queue);
    ASSERT_TRUE(std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()));
    // The blocking callable is let go only once the waiting tasks have been dropped.
    std::thread opener([&] {
        // The gate opens only when the poll stops reporting InProgress, so a drop that went
        // unnoticed by the analysis would leave the callable blocked. This thread alone polls
        // until it is joined; the main thread polls again only afterwards, so the calls do not
        // overlap.
        while (std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.set_value();
    });
    // Runs while the callable is still blocked. The queue has to drop its waiting tasks before it
    // waits for the running one: in the other order the poll would stay InProgress and the gate
    // shut.
    queue.reset();
    opener.join();
    const ReferenceAnalysisStatus status = poll();
    ASSERT_FALSE(Finished(status).has_value());
    EXPECT_EQ(Finished(status).error().GetFormattedMessage().StdString(), "Failed to load file: Reference analysis failed.");
}

// In mode Acapella nothing but the extraction starts until the stem is there; without a model the
// analysis ends with the extraction's error.
TEST(ThreadedReferenceAnalysis, AcapellaWithoutAStemModelStartsNothingElseAndFails)
{
    const auto cache = TargetTest::MakeCache(44100.0f, {std::vector<float>(44100, 0.25f)});
    TargetTest::HeldQueue held;
    Util::TaskQueue& queue = held.queue;
    const auto poll = Referencing::AnalyzeReferenceInBackground(*cache, queue, Referencing::Acapella);
    // Repeated polls give the analysis every chance to start further tasks too early.
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Counted are the test's own pointer, two references in the poll and one reader: 4 in all. A
    // measurement started early would hold a reader of its own and raise the count. The analysis
    // is given *cache but shares its ownership, so the cache has to be owned by a shared_ptr.
    EXPECT_EQ(cache.use_count(), 1 + 2 + 1) << "the poll's two references and the extraction's reader only";
    held.Open();
    const ReferenceAnalysisStatus status = PollToEnd(poll);
    ASSERT_FALSE(Finished(status).has_value());
    EXPECT_EQ(Finished(status).error().GetFormattedMessage().StdString(),
              "Failed to load file: Failed to extract the vocal stem.");
}

// With a stand-in separation model, every measurement describes the vocal stem: the record is the
// one a full-mix analysis of the extracted stem gives.
TEST(ReferenceAnalysisThreaded, AcapellaMeasuresTheVocalStem)
{
    XqTest::TempFolder folder;
    // The stream is a temporary, so the file is written and closed before the analysis looks for
    // it. The factory below ignores the bytes it is handed, so the content need not be a real
    // model.
    std::ofstream(folder.Join("4stems.tflite")) << "model";
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
    resources.SetOverrideFolder(Util::String(folder.Path()));
    FakeRunnerConfig config;
    config.bins = 64;
    // Four pairs, one per stem, whose columns each add up to 1: 0.5 + 0.3 + 0.1 + 0.1.
    config.fractions = {{0.5f, 0.5f}, {0.3f, 0.3f}, {0.1f, 0.1f}, {0.1f, 0.1f}};
    SourceSepTFLite::SetModelRunnerFactory(
        [config](std::span<const std::byte>, std::int32_t) { return std::make_unique<FakeSeparationRunner>(config); });

    std::vector<float> left(3 * 44100), right(left.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = 0.3f * std::sin(0.0654f * static_cast<float>(i)) + 0.1f * std::sin(0.71f * static_cast<float>(i));
        right[i] = 0.5f * left[i];
    }
    const auto cache = TargetTest::MakeCache(44100.0f, {left, right});
    Util::TaskQueue queue(true);
    const ReferenceAnalysisStatus vocal =
        PollToEnd(Referencing::AnalyzeReferenceInBackground(*cache, queue, Referencing::Acapella));
    // Extracts the stem directly while the fake model is still installed, so it comes from the
    // same separation as the one inside the Acapella analysis.
    const std::shared_ptr<const Tavi::AudioCache> stem =
        Referencing::ExtractVocalStem(Tavi::AudioCacheReader(cache), [] { return Tavi::CancelTaskStatus::Continue; });
    const ReferenceAnalysisStatus direct = PollToEnd(Referencing::AnalyzeReferenceInBackground(*stem, queue));
    // Both settings are process-wide. They are put back before the first ASSERT, which could leave
    // the test early and let later tests run with the fake model.
    SourceSepTFLite::SetModelRunnerFactory({});
    resources.SetOverrideFolder(Util::String());

    ASSERT_TRUE(Finished(vocal).has_value()) << Finished(vocal).error().GetFormattedMessage().StdString();
    ASSERT_TRUE(Finished(direct).has_value());
    Referencing::ReferenceData fromStem = *Finished(direct).value();
    const Referencing::ReferenceData& acapella = *Finished(vocal).value();
    EXPECT_EQ(acapella.analysisMode, Referencing::Acapella);
    fromStem.uuid = acapella.uuid;
    // The direct analysis ran in the default mode, so the mode differs by design, as the uuid
    // does; all else has to match.
    fromStem.analysisMode = Referencing::Acapella;
    EXPECT_EQ(acapella, fromStem);
    // Guards against a comparison that proves nothing: if both analyses had measured the mix, they
    // would agree as well. The loudness of the full mix therefore has to differ from that of the
    // stem.
    EXPECT_NE(acapella.loudnessTarget, Finished(PollToEnd(Referencing::AnalyzeReferenceInBackground(*cache, queue)))
                                           .value()
                                           ->loudnessTarget);
}

} // namespace
