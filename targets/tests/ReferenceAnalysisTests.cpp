#include "targets/ReferenceAnalysis.h"
#include "targets/tests/TargetTestSupport.h"
#include "platform/threadpool/ThreadPool.h"
#include "tasks/TaskQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <thread>
#include <variant>

namespace {

using Referencing::ReferenceAnalysisResult;
using Referencing::ReferenceAnalysisStatus;

const ReferenceAnalysisResult& Finished(const ReferenceAnalysisStatus& status)
{
    return std::get<ReferenceAnalysisResult>(status);
}

// With a synchronous queue the tasks finish inside the polls; the polls go on only while the
// classifier weights are being looked for.
ReferenceAnalysisStatus PollToEnd(const Referencing::ReferenceAnalysisPoll& poll)
{
    ReferenceAnalysisStatus status = poll();
    for (int i = 0; i < 5000 && std::holds_alternative<Referencing::ReferenceResult::InProgress>(status); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        status = poll();
    }
    return status;
}

TEST(ReferenceAnalysis, AssemblesARecordFromTheTaskResultsWithANewUuidEachTime)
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
    EXPECT_EQ(record.analysisMode, Referencing::AnalysisMode{});

    const ReferenceAnalysisStatus again = poll();
    Referencing::ReferenceData second = *Finished(again).value();
    EXPECT_NE(second.uuid, record.uuid);
    second.uuid = record.uuid;
    EXPECT_EQ(second, record) << "the same results, assembled anew";
}

TEST(ReferenceAnalysis, SilenceGivesTheCurveError)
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
    Platform::ThreadPool::Pool pool(1, 1);
    auto queue = std::make_unique<Util::TaskQueue>(false, pool);
    std::promise<void> started, gate;
    std::shared_future<void> open = gate.get_future().share();
    queue->Submit([&started, open] {
        started.set_value();
        open.wait();
    });
    started.get_future().wait();
    const auto poll = Referencing::AnalyzeReferenceInBackground(*cache, *queue);
    ASSERT_TRUE(std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()));
    // The blocking callable is let go only once the waiting tasks have been dropped.
    std::thread opener([&] {
        while (std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        gate.set_value();
    });
    queue.reset();
    opener.join();
    const ReferenceAnalysisStatus status = poll();
    ASSERT_FALSE(Finished(status).has_value());
    EXPECT_EQ(Finished(status).error().GetFormattedMessage().StdString(), "Failed to load file: Reference analysis failed.");
}

} // namespace
