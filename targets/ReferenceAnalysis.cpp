#include "targets/ReferenceAnalysis.h"

#include "platform/sysinfo/SystemInfo.h"
#include "targets/ReferenceAnalysisTasks.h"

#include <memory>
#include <optional>
#include <utility>

namespace Referencing {

namespace {

struct AnalysisState {
    AnalysisState(Util::TaskQueue& q, std::shared_ptr<const Tavi::AudioCache> a) : queue(q), audio(std::move(a)) {}

    // Released in this order after the handles: each release cancels its task and waits for it.
    Util::TaskQueue& queue;
    std::shared_ptr<const Tavi::AudioCache> audio;
    AnalysisTaskHandle<VLTExtraMetersAccumulator> meters;
    AnalysisTaskHandle<ImagerTarget> imager;
    AnalysisTaskHandle<std::array<float, 4>> impact;
    AnalysisTaskHandle<std::optional<Plumbline::TargetCurve>> curve;

    std::shared_ptr<Tavi::AudioCacheReader> NewReader() const { return std::make_shared<Tavi::AudioCacheReader>(audio); }
};

enum class TaskOutcome { Running, Abandoned, Done };

template <class T> TaskOutcome Outcome(const AnalysisTaskHandle<T>& handle)
{
    if (handle->TryGetResult())
        return TaskOutcome::Done;
    return handle->IsAbandoned() ? TaskOutcome::Abandoned : TaskOutcome::Running;
}

ReferenceAnalysisStatus Poll(AnalysisState& s)
{
    if (!s.curve)
        s.curve = runExtractCurveAsync(s.queue, s.NewReader());
    if (!s.meters)
        s.meters = runVeltraneMetersAsync(s.queue, s.NewReader());
    if (!s.imager)
        s.imager = runCalculateImagerTargetAsync(s.queue, s.NewReader());
    if (!s.impact)
        s.impact = runCalculatePunchTargetAsync(s.queue, s.NewReader());

    const TaskOutcome outcomes[] = {Outcome(s.curve), Outcome(s.meters), Outcome(s.imager), Outcome(s.impact)};
    if (outcomes[0] == TaskOutcome::Done && !*s.curve->TryGetResult())
        return ReferenceAnalysisResult(
            ReferenceError(FileLoadError::LoadError, Util::String("Failed to compute spectral curve.")));
    for (const TaskOutcome outcome : outcomes)
        if (outcome == TaskOutcome::Abandoned)
            return ReferenceAnalysisResult(
                ReferenceError(FileLoadError::LoadError, Util::String("Reference analysis failed.")));
    for (const TaskOutcome outcome : outcomes)
        if (outcome != TaskOutcome::Done)
            return ReferenceResult::InProgress{};

    const VLTExtraMetersAccumulator& meters = *s.meters->TryGetResult();
    const auto loudness = meters.GetLoudnessTarget();
    const auto correlation = meters.GetCorrelationProfile();
    const auto vocalBalance = meters.GetVocalBalanceRange();
    ReferenceData record;
    record.targetCurve = **s.curve->TryGetResult();
    record.impactTarget = *s.impact->TryGetResult();
    record.loudnessTarget = loudness.loudness;
    if (loudness.psrRange)
        record.loudnessPSRRange = Plumbline::LoudnessRange{loudness.psrRange->first, loudness.psrRange->second};
    record.imagerTarget = *s.imager->TryGetResult();
    record.correlationProfile = Plumbline::CorrelationProfile{correlation.first, correlation.second};
    if (vocalBalance)
        record.vocalBalanceRange = Plumbline::VocalBalanceRange{vocalBalance->first, vocalBalance->second};
    record.uuid = Plumbline::TargetUuid{XqPlatform::SysInfo::CreateSequentialUuid()};
    return ReferenceAnalysisResult(MakeSharedReferenceData(record));
}

} // namespace

ReferenceAnalysisPoll AnalyzeReferenceInBackground(const Tavi::AudioCache& audio, Util::TaskQueue& queue)
{
    auto state = std::make_shared<AnalysisState>(queue, audio.shared_from_this());
    return [state] { return Poll(*state); };
}

} // namespace Referencing
