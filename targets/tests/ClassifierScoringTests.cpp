/*
 * Checks genre choice, classifier scoring, delayed loading of the weight archives and the
 * background analysis that uses them. The scoring tests load generated archives straight from
 * files and mostly compare the scores of related signals instead of fixed numbers. The threaded
 * tests poll until a condition holds, and the last one counts references to the audio cache to see
 * how many tasks have started or been released.
 */
#include "XqBase/Util/NumpyArchive.h"
#include "platform/threadpool/ThreadPool.h"
#include "targets/ClassifierScoring.h"
#include "targets/EmbeddedArchiveProvider.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/tests/TargetTestSupport.h"
#include "tasks/TaskQueue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <future>
#include <limits>
#include <thread>

namespace ClassifierScoringTests {

namespace {

using Scores = std::vector<float>;
using XqCore::Private::String;

std::optional<Referencing::GenreClass> Genre(const Scores& s)
{
    return Referencing::ChooseGenreClass(s);
}

TEST(ClassifierScoring, GenreChoice)
{
    using G = Referencing::GenreClass;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        Scores scores;
        std::optional<G> genre;
    };
    // The place of a NaN matters: in first position it is never beaten and no genre comes out,
    // while at index 5 it never beats the best so far, and the 0.2 at index 8 wins. An infinite
    // best score gives no genre either.
    const Case cases[] = {
        {{0, 0, 0, 0.3f, 0, 0, 0.3f, 0.2f, 0.1f, 0.1f}, G::Folk}, // the first of equal maxima
        {{0.9f, 0, 0, 0, 0, 0, 0, 0, 0, 0.1f}, G::Cinematic},
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},           // nothing evaluated
        {{nan, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},      // NaN is never exceeded
        {{0.1f, inf, 0, 0, 0, 0, 0, 0, 0, 0}, std::nullopt},
        {{0.1f, 0, 0, 0, 0, nan, 0, 0, 0.2f, 0}, G::Reggae},
        {{}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Genre(c.scores), c.genre) << ::testing::PrintToString(c.scores);
}

struct Networks {
    TargetTest::GeneratedClassifierArchives archives;
    Util::NumpyArchive instrument;
    Util::NumpyArchive genre;
    Networks()
    {
        instrument = Util::NumpyArchive::LoadNpzFile(String(archives.Path("instrument_classifier_params.npz"))).value();
        genre = Util::NumpyArchive::LoadNpzFile(String(archives.Path("gparamsBN8.0.npz"))).value();
    }
};

// Repeatable noise for a given seed, with an amplitude that grows from 0.1 to almost 0.5. The
// shift by 8 leaves 24 bits, so dividing by 2^23 and subtracting 1 gives -1 to just under 1. Later
// stretches are louder, which helps to show scores taken from the wrong seconds.
std::vector<float> Swell(std::size_t n, unsigned seed)
{
    std::vector<float> v(n);
    std::uint32_t x = seed;
    for (std::size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        v[i] = (0.1f + 0.4f * static_cast<float>(i) / static_cast<float>(n)) * (static_cast<float>(x >> 8) / 8388608.0f - 1.0f);
    }
    return v;
}

// A failed run only records an expectation and returns an empty list, so a test must assert the
// size before it indexes the scores.
Scores Score(const Util::NumpyArchive& archive, const std::shared_ptr<const Tavi::AudioCache>& cache,
             Tavi::CancelTaskStatus status = Tavi::CancelTaskStatus::Continue)
{
    const auto scores = Referencing::ScoreClasses(&archive, Referencing::InstrumentClassifierConfig(),
                                                  Tavi::AudioCacheReader(cache), [status] { return status; });
    EXPECT_TRUE(scores);
    return scores ? Scores(scores.value().begin(), scores.value().end()) : Scores();
}

TEST(ClassifierScoring, ScoresTheFirstSecondsOfTheChannelMean)
{
    const Networks nets;
    const float rate = 44100.0f;
    // Six seconds leave two beyond the 176400 frames, 4 s at this rate, that should count.
    const std::vector<float> left = Swell(6 * 44100, 1), right = Swell(6 * 44100, 2);
    std::vector<float> mean(left.size()), first4(176400);
    for (std::size_t i = 0; i < left.size(); ++i)
        mean[i] = (left[i] + right[i]) * 0.5f;
    std::copy(mean.begin(), mean.begin() + 176400, first4.begin());
    const Scores stereo = Score(nets.instrument, TargetTest::MakeCache(rate, {left, right}));
    ASSERT_EQ(stereo.size(), 10u);
    const Scores mono = Score(nets.instrument, TargetTest::MakeCache(rate, {mean}));
    const Scores cut = Score(nets.instrument, TargetTest::MakeCache(rate, {first4}));
    // The stereo scores get a tolerance because the channel mean may be rounded differently
    // inside; mono and cut share the same first 4 s and must agree to float precision.
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_NEAR(stereo[i], mono[i], 1e-5f) << i;
        EXPECT_FLOAT_EQ(mono[i], cut[i]) << "only the first 4 s count; " << i;
    }
    // Shows that the second channel has an effect; without this the comparisons above would also
    // pass for scores that ignore the input.
    EXPECT_GT(std::abs(stereo[0] - Score(nets.instrument, TargetTest::MakeCache(rate, {left}))[0]), 1e-6f);

    // 1.5 s is read as 4 s: twice, then its first second.
    const std::vector<float> shortPiece(mean.begin(), mean.begin() + 66150);
    // Three copies are 198450 frames, cut to 176400: two whole ones of 66150 and 44100 frames of
    // the third.
    std::vector<float> repeated;
    for (int r = 0; r < 3; ++r)
        repeated.insert(repeated.end(), shortPiece.begin(), shortPiece.end());
    repeated.resize(176400);
    const Scores wrapped = Score(nets.instrument, TargetTest::MakeCache(rate, {shortPiece}));
    const Scores explicitRepeats = Score(nets.instrument, TargetTest::MakeCache(rate, {repeated}));
    for (std::size_t i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(wrapped[i], explicitRepeats[i]) << i;

    // A cancelled run is a success with ten zeros, which GenreChoice above shows to mean no genre.
    EXPECT_EQ(Score(nets.instrument, TargetTest::MakeCache(rate, {mean}), Tavi::CancelTaskStatus::Cancel),
              Scores(10, 0.0f));

    const auto genre = Referencing::IdentifyGenre(Tavi::AudioCacheReader(TargetTest::MakeCache(rate, {left, right})),
                                                  &nets.genre, [] { return Tavi::CancelTaskStatus::Continue; });
    EXPECT_TRUE(genre.has_value());
    EXPECT_FALSE(Referencing::IdentifyGenre(Tavi::AudioCacheReader(TargetTest::MakeCache(rate, {left})), &nets.instrument,
                                            [] { return Tavi::CancelTaskStatus::Continue; }))
        << "weights that do not fit the network give no genre";
    EXPECT_FALSE(Referencing::ScoreClasses(&nets.genre, Referencing::InstrumentClassifierConfig(),
                                           Tavi::AudioCacheReader(TargetTest::MakeCache(rate, {left})),
                                           [] { return Tavi::CancelTaskStatus::Continue; }));
}

// A deadline in time, not in polls: under ThreadSanitizer on a busy machine the analysis can take
// minutes, while a real hang still ends the test.
bool WaitFor(const std::function<bool()>& condition)
{
    // The condition is tried before the clock is read and again on each round, so it may do work
    // itself, as the polls below do.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

TEST(ThreadedArchiveProvider, AnswersTheLoadedArchiveOrNothingForAMissingOne)
{
    const TargetTest::GeneratedClassifierArchives archives;
    ASSERT_TRUE(archives.made);
    const auto loader = Referencing::makeNumpyDelayLoader("Referencing/DSP/gparamsBN8.0.npz");
    const Referencing::NumpyArchiveProvider provider(loader);
    const Referencing::NumpyArchiveProvider copy = provider;
    EXPECT_EQ(loader->GetState(), Referencing::NumpyArchiveLoader::State::Unloaded) << "nothing before the first call";
    ASSERT_TRUE(WaitFor([&] { return provider() != nullptr; }));
    EXPECT_EQ(copy(), provider());
    EXPECT_TRUE(provider()->Get("mu"));
    EXPECT_EQ(loader->GetName().StdString(), "NumpyDelayLoader - Referencing/DSP/gparamsBN8.0.npz");

    const auto missing = Referencing::LoadNumpyArchiveAsyncFromEmbeddedResource("Referencing/DSP/none.npz");
    EXPECT_FALSE(missing.HasFailed());
    // Null is also the answer while loading goes on, so HasFailed is needed to tell a missing
    // archive from a late one.
    ASSERT_TRUE(WaitFor([&] { return missing() == nullptr && missing.HasFailed(); }));
}

// The curve, meters, imager and impact tasks start with the first poll; the classifiers only once
// their archives have loaded. Each started task holds a reader, and so a reference to the audio.
TEST(ThreadedReferenceAnalysis, PollStartsTheClassifiersOnceTheirWeightsHaveLoaded)
{
    const TargetTest::GeneratedClassifierArchives archives;
    ASSERT_TRUE(archives.made);
    const auto cache = TargetTest::MakeCache(44100.0f, {Swell(3 * 44100, 3), Swell(3 * 44100, 4)});
    // Declared outside the inner scope so that it outlives the poll: a task left in the queue
    // would still hold a reference and spoil the final count of 1.
    TargetTest::HeldQueue held;
    Util::TaskQueue& queue = held.queue;
    {
        const auto poll = Referencing::AnalyzeReferenceInBackground(*cache, queue);
        EXPECT_EQ(cache.use_count(), 1 + 2) << "the poll's two references; nothing starts before the first poll";
        EXPECT_TRUE(std::holds_alternative<Referencing::ReferenceResult::InProgress>(poll()));
        // The local pointer and the poll's two make 3; four tasks add one each, and the two
        // classifiers later bring the total to 9.
        EXPECT_EQ(cache.use_count(), 3 + 4);
        ASSERT_TRUE(WaitFor([&] {
            (void)poll();
            return cache.use_count() == 3 + 6;
        }));
        // The exact counts are checked before this call, since tasks that run to their end may
        // give up their references.
        held.Open();
        Referencing::ReferenceAnalysisStatus status;
        ASSERT_TRUE(WaitFor([&] {
            status = poll();
            return !std::holds_alternative<Referencing::ReferenceResult::InProgress>(status);
        }));
        const auto& result = std::get<Referencing::ReferenceAnalysisResult>(status);
        ASSERT_TRUE(result);
        EXPECT_TRUE(result.value()->detectedInstrument && result.value()->detectedGenre);
    }
    EXPECT_EQ(cache.use_count(), 1) << "dropping the poll releases every task";
}

} // namespace

} // namespace ClassifierScoringTests
