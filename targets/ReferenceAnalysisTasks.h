#pragma once

#include "dsp/chain/AudioCacheReader.h"
#include "targets/ReferenceData.h"
#include "targets/VLTExtraMetersAccumulator.h"
#include "tasks/CancellableTask.h"

#include <array>
#include <memory>
#include <optional>
#include <span>
#include <utility>

namespace Util {
class NumpyArchive;
}

namespace Referencing {

template <class T> using AnalysisTaskHandle = std::shared_ptr<Tavi::CancellableTaskHandle<T>>;

// Runs measure(reader, status) as a cancellable task with flush-to-zero, denormals-are-zero and
// the floating-point exceptions masked on the thread that runs it; the thread's previous mode
// comes back before the task publishes. The launching thread; allocates.
template <class Measure>
auto RunReaderTaskAsync(Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader, Measure measure)
    -> AnalysisTaskHandle<std::decay_t<decltype(measure(*reader, Tavi::CancelStatusFunction{}))>>;

// The launchers of the reference analysis steps built so far; each takes its own reader.
AnalysisTaskHandle<std::optional<Plumbline::TargetCurve>> runExtractCurveAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader);
AnalysisTaskHandle<ImagerTarget> runCalculateImagerTargetAsync(Util::TaskQueue& queue,
                                                               std::shared_ptr<Tavi::AudioCacheReader> reader);
AnalysisTaskHandle<VLTExtraMetersAccumulator> runVeltraneMetersAsync(Util::TaskQueue& queue,
                                                                     std::shared_ptr<Tavi::AudioCacheReader> reader);
AnalysisTaskHandle<std::array<float, 4>> runCalculatePunchTargetAsync(Util::TaskQueue& queue,
                                                                      std::shared_ptr<Tavi::AudioCacheReader> reader);
// The vocal stem (ExtractVocalStem). Without the model or a runner for it the task fails: it ends
// abandoned and says why on standard error.
AnalysisTaskHandle<std::shared_ptr<Tavi::AudioCache>> runExtractAcapellaAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader);

// The instrument from the scores of the instrument network (its ten outputs in order): the best
// of the first five when it outweighs the sum of the other five, else Other; Voice without scores.
InstrumentClass ChooseInstrumentClass(std::span<const float> scores);

// The classifier launchers; the archive must outlive the task. No class when the archive does not
// fit the network.
AnalysisTaskHandle<std::optional<InstrumentClass>> runIdentifyInstrumentAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader, const Util::NumpyArchive* archive);
AnalysisTaskHandle<std::optional<GenreClass>> runIdentifyGenreAsync(Util::TaskQueue& queue,
                                                                    std::shared_ptr<Tavi::AudioCacheReader> reader,
                                                                    const Util::NumpyArchive* archive);

namespace AnalysisTaskDetail {
// Kept out of line so that callers need not see the platform's floating-point interface.
std::uint32_t EnterProcessingFloatMode();
void RestoreFloatMode(std::uint32_t saved);
} // namespace AnalysisTaskDetail

template <class Measure>
auto RunReaderTaskAsync(Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader, Measure measure)
    -> AnalysisTaskHandle<std::decay_t<decltype(measure(*reader, Tavi::CancelStatusFunction{}))>>
{
    auto work = [reader = std::move(reader), measure = std::move(measure)](const Tavi::CancelStatusFunction& status) {
        struct ModeScope {
            std::uint32_t saved = AnalysisTaskDetail::EnterProcessingFloatMode();
            ~ModeScope() { AnalysisTaskDetail::RestoreFloatMode(saved); }
        } scope;
        return measure(*reader, status);
    };
    using T = std::decay_t<decltype(measure(*reader, Tavi::CancelStatusFunction{}))>;
    return std::make_shared<Tavi::CancellableTaskHandle<T>>(Tavi::RunCancellableTaskAsync(queue, std::move(work)));
}

} // namespace Referencing
