/*
 * Reduces each batch to a frame-weighted mean and emits it from onResults.
 */
#include "editor/rodedo/SingleValueResultAverager.h"

#include <cstdint>

namespace Util {

SingleValueResultAverager::SingleValueResultAverager(Provider* source)
    : UI::MeterUI<DSP::Meter::SingleValueResult>(nullptr, XqCore::Private::String())
{
    if (source != nullptr)
        setResultProvider(source);
}

SingleValueResultAverager::~SingleValueResultAverager() = default;

float SingleValueResultAverager::Average(const Batch& batch)
{
    std::uint64_t frames = 0;
    float total = 0.0f;
    for (const DSP::Meter::SingleValueResult* r : batch) {
        frames += r->uSampleFrames;
        // Value 1 over 100 frames and value 4 over 300 give (100 + 1200) / 400 = 3.25.
        total += r->fValue * static_cast<float>(r->uSampleFrames);
    }
    return frames != 0 ? total / static_cast<float>(frames) : total;
}

void SingleValueResultAverager::onResults(const Batch& batch, Channel)
{
    // Without this return an empty batch would announce 0, which listeners could not tell from a
    // measured 0.
    if (batch.empty())
        return;
    ValueAveraged.Emit(Average(batch));
}

} // namespace Util
