#include "targets/ReferenceAnalysisTasks.h"

#include "PluginCore/Plugin/FloatingPointMode.h"
#include "targets/ClassifierScoring.h"
#include "targets/ImagerTargetExtraction.h"
#include "targets/ImpactTargetExtraction.h"
#include "targets/SpectralCurveExtraction.h"
#include "targets/VocalStemExtraction.h"

#include <cstdio>
#include <exception>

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

AnalysisTaskHandle<VLTExtraMetersAccumulator> runVeltraneMetersAsync(Util::TaskQueue& queue,
                                                                     std::shared_ptr<Tavi::AudioCacheReader> reader)
{
    return RunReaderTaskAsync(queue, std::move(reader), AccumulateExtraMeters);
}

AnalysisTaskHandle<std::array<float, 4>> runCalculatePunchTargetAsync(Util::TaskQueue& queue,
                                                                      std::shared_ptr<Tavi::AudioCacheReader> reader)
{
    return RunReaderTaskAsync(queue, std::move(reader), ExtractImpactTarget);
}

AnalysisTaskHandle<std::shared_ptr<Tavi::AudioCache>> runExtractAcapellaAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader)
{
    return RunReaderTaskAsync(queue, std::move(reader),
                              [](const Tavi::AudioCacheReader& audio, const Tavi::CancelStatusFunction& status) {
                                  try {
                                      return ExtractVocalStem(audio, status);
                                  } catch (const std::exception& e) {
                                      std::fprintf(stderr, "Reference analysis: no vocal stem: %s\n", e.what());
                                      throw;
                                  }
                              });
}

InstrumentClass ChooseInstrumentClass(std::span<const float> scores)
{
    std::size_t best = 0;
    float bestScore = 0.0f;
    float rest = 0.0f;
    for (std::size_t i = 0; i < scores.size(); ++i) {
        if (i < 5) {
            if (scores[i] > bestScore) {
                best = i;
                bestScore = scores[i];
            }
        } else {
            rest += scores[i];
        }
    }
    return bestScore < rest ? InstrumentClass::Other : static_cast<InstrumentClass>(best);
}

AnalysisTaskHandle<std::optional<InstrumentClass>> runIdentifyInstrumentAsync(
    Util::TaskQueue& queue, std::shared_ptr<Tavi::AudioCacheReader> reader, const Util::NumpyArchive* archive)
{
    return RunReaderTaskAsync(queue, std::move(reader),
                              [archive](const Tavi::AudioCacheReader& audio, const Tavi::CancelStatusFunction& status)
                                  -> std::optional<InstrumentClass> {
                                  const auto scores = ScoreClasses(archive, InstrumentClassifierConfig(), audio, status);
                                  if (!scores)
                                      return std::nullopt;
                                  return ChooseInstrumentClass(std::span<const float>(scores.value().data(), scores.value().size()));
                              });
}

AnalysisTaskHandle<std::optional<GenreClass>> runIdentifyGenreAsync(Util::TaskQueue& queue,
                                                                    std::shared_ptr<Tavi::AudioCacheReader> reader,
                                                                    const Util::NumpyArchive* archive)
{
    return RunReaderTaskAsync(queue, std::move(reader),
                              [archive](const Tavi::AudioCacheReader& audio, const Tavi::CancelStatusFunction& status) {
                                  return IdentifyGenre(audio, archive, status);
                              });
}

} // namespace Referencing
