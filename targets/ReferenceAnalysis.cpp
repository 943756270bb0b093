#include "targets/ReferenceAnalysis.h"

#include "platform/sysinfo/SystemInfo.h"
#include "targets/EmbeddedArchiveProvider.h"
#include "targets/ReferenceAnalysisTasks.h"

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace Referencing {

namespace {

constexpr std::string_view kInstrumentArchive = "Referencing/DSP/instrument_classifier_params.npz";
constexpr std::string_view kGenreArchive = "Referencing/DSP/gparamsBN8.0.npz";

struct AnalysisState {
    AnalysisState(Util::TaskQueue& q, std::shared_ptr<const Tavi::AudioCache> a, AnalysisMode m)
        : queue(q), audio(std::move(a)), analysed(audio), mode(m),
          instrumentArchive(LoadNumpyArchiveAsyncFromEmbeddedResource(kInstrumentArchive)),
          genreArchive(LoadNumpyArchiveAsyncFromEmbeddedResource(kGenreArchive))
    {
    }

    // Released in reverse order: each handle's release cancels its task and waits for it, so the
    // archives and the audio outlive every task.
    Util::TaskQueue& queue;
    std::shared_ptr<const Tavi::AudioCache> audio;
    // What the tasks read: the audio, or its vocal stem in mode Acapella.
    std::shared_ptr<const Tavi::AudioCache> analysed;
    AnalysisMode mode;
    NumpyArchiveProvider instrumentArchive;
    NumpyArchiveProvider genreArchive;
    AnalysisTaskHandle<std::optional<InstrumentClass>> instrument;
    AnalysisTaskHandle<std::optional<GenreClass>> genre;
    AnalysisTaskHandle<VLTExtraMetersAccumulator> meters;
    AnalysisTaskHandle<ImagerTarget> imager;
    AnalysisTaskHandle<std::array<float, 4>> impact;
    AnalysisTaskHandle<std::optional<Plumbline::TargetCurve>> curve;
    AnalysisTaskHandle<std::shared_ptr<Tavi::AudioCache>> acapella;

    std::shared_ptr<Tavi::AudioCacheReader> NewReader() const { return std::make_shared<Tavi::AudioCacheReader>(analysed); }
};

enum class TaskOutcome { Running, Abandoned, Done };

template <class T> TaskOutcome Outcome(const AnalysisTaskHandle<T>& handle)
{
    if (handle->TryGetResult())
        return TaskOutcome::Done;
    return handle->IsAbandoned() ? TaskOutcome::Abandoned : TaskOutcome::Running;
}

// A classifier's class: absent when its archive failed to load (the weights ship separately) or
// its task ended without a result; nothing while it is still to come.
template <class T> std::optional<std::optional<T>> ClassifierOutcome(const AnalysisTaskHandle<std::optional<T>>& handle,
                                                                     const NumpyArchiveProvider& archive)
{
    if (!handle)
        return archive.HasFailed() ? std::optional<std::optional<T>>(std::optional<T>()) : std::nullopt;
    if (const std::optional<T>* result = handle->TryGetResult())
        return *result;
    if (handle->IsAbandoned())
        return std::optional<T>();
    return std::nullopt;
}

ReferenceAnalysisStatus Poll(AnalysisState& s)
{
    const Util::NumpyArchive* instrumentArchive = s.instrumentArchive();
    const Util::NumpyArchive* genreArchive = s.genreArchive();
    if (s.mode == Acapella) {
        if (!s.acapella)
            s.acapella = runExtractAcapellaAsync(s.queue, std::make_shared<Tavi::AudioCacheReader>(s.audio));
        const std::shared_ptr<Tavi::AudioCache>* stem = s.acapella->TryGetResult();
        if (!stem && !s.acapella->IsAbandoned())
            return ReferenceResult::InProgress{};
        // The analyses need at least one frame to read.
        if (!stem || !*stem || (*stem)->GetNumSamples() == 0)
            return ReferenceAnalysisResult(
                ReferenceError(FileLoadError::LoadError, Util::String("Failed to extract the vocal stem.")));
        s.analysed = *stem;
    }
    if (!s.instrument && instrumentArchive)
        s.instrument = runIdentifyInstrumentAsync(s.queue, s.NewReader(), instrumentArchive);
    if (!s.genre && genreArchive)
        s.genre = runIdentifyGenreAsync(s.queue, s.NewReader(), genreArchive);
    if (!s.curve)
        s.curve = runExtractCurveAsync(s.queue, s.NewReader());
    if (!s.meters)
        s.meters = runVeltraneMetersAsync(s.queue, s.NewReader());
    if (!s.imager)
        s.imager = runCalculateImagerTargetAsync(s.queue, s.NewReader());
    if (!s.impact)
        s.impact = runCalculatePunchTargetAsync(s.queue, s.NewReader());

    // A classifier still waiting for its archive holds back even the curve error.
    if ((!s.instrument && !s.instrumentArchive.HasFailed()) || (!s.genre && !s.genreArchive.HasFailed()))
        return ReferenceResult::InProgress{};

    const TaskOutcome outcomes[] = {Outcome(s.curve), Outcome(s.meters), Outcome(s.imager), Outcome(s.impact)};
    if (outcomes[0] == TaskOutcome::Done && !*s.curve->TryGetResult())
        return ReferenceAnalysisResult(
            ReferenceError(FileLoadError::LoadError, Util::String("Failed to compute spectral curve.")));
    for (const TaskOutcome outcome : outcomes)
        if (outcome == TaskOutcome::Abandoned)
            return ReferenceAnalysisResult(
                ReferenceError(FileLoadError::LoadError, Util::String("Reference analysis failed.")));
    const auto instrument = ClassifierOutcome(s.instrument, s.instrumentArchive);
    const auto genre = ClassifierOutcome(s.genre, s.genreArchive);
    if (!instrument || !genre)
        return ReferenceResult::InProgress{};
    for (const TaskOutcome outcome : outcomes)
        if (outcome != TaskOutcome::Done)
            return ReferenceResult::InProgress{};

    const VLTExtraMetersAccumulator& meters = *s.meters->TryGetResult();
    const auto loudness = meters.GetLoudnessTarget();
    const auto correlation = meters.GetCorrelationProfile();
    const auto vocalBalance = meters.GetVocalBalanceRange();
    ReferenceData record;
    record.targetCurve = **s.curve->TryGetResult();
    record.detectedInstrument = *instrument;
    record.detectedGenre = *genre;
    record.impactTarget = *s.impact->TryGetResult();
    record.loudnessTarget = loudness.loudness;
    if (loudness.psrRange)
        record.loudnessPSRRange = Plumbline::LoudnessRange{loudness.psrRange->first, loudness.psrRange->second};
    record.imagerTarget = *s.imager->TryGetResult();
    record.correlationProfile = Plumbline::CorrelationProfile{correlation.first, correlation.second};
    if (vocalBalance)
        record.vocalBalanceRange = Plumbline::VocalBalanceRange{vocalBalance->first, vocalBalance->second};
    record.analysisMode = s.mode;
    record.uuid = Plumbline::TargetUuid{XqPlatform::SysInfo::CreateSequentialUuid()};
    return ReferenceAnalysisResult(MakeSharedReferenceData(record));
}

} // namespace

ReferenceAnalysisPoll AnalyzeReferenceInBackground(const Tavi::AudioCache& audio, Util::TaskQueue& queue,
                                                  AnalysisMode mode)
{
    auto state = std::make_shared<AnalysisState>(queue, audio.shared_from_this(), mode);
    return [state] { return Poll(*state); };
}

} // namespace Referencing
