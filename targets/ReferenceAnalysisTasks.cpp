#include "targets/ReferenceAnalysisTasks.h"

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "targets/ImagerTargetExtraction.h"
#include "targets/SpectralCurveExtraction.h"

namespace Referencing {

namespace AnalysisTaskDetail {

std::uint32_t EnterProcessingFloatMode()
{
    return FloatingPointMode::EnterProcessingMode();
}

void RestoreFloatMode(std::uint32_t saved)
{
    FloatingPointMode::Write(saved);
}

} // namespace AnalysisTaskDetail

AnalysisTaskHandle<std::optional<Plumbline::TargetCurve>> runExtractCurveAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader)
{
    return RunReaderTaskAsync(queue, std::move(reader), Plumbline::ExtractSpectralCurve);
}

AnalysisTaskHandle<ImagerTarget> runCalculateImagerTargetAsync(Util::TaskQueue& queue,
                                                               std::shared_ptr<Tavi::AudioCacheReader> reader)
{
    return RunReaderTaskAsync(queue, std::move(reader), ExtractImagerTarget);
}

} // namespace Referencing
