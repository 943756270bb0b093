#pragma once

#include "XqBase/Util/Expected.h"
#include "dsp/chain/AudioCache.h"
#include "targets/ReferenceData.h"
#include "targets/ReferenceError.h"

#include <functional>
#include <variant>

namespace Util {
class TaskQueue;
}

namespace Referencing {

namespace ReferenceResult {
// The analysis still runs; it carries no progress figure.
struct InProgress {
    bool operator==(const InProgress&) const = default;
};
} // namespace ReferenceResult

using ReferenceAnalysisResult = XqCore::expected<SharedReferenceData, ReferenceError>;
using ReferenceAnalysisStatus = std::variant<ReferenceResult::InProgress, ReferenceAnalysisResult>;
using ReferenceAnalysisPoll = std::function<ReferenceAnalysisStatus()>;

// Starts nothing yet: returns the poll of an analysis of `audio` into one reference record. Each
// poll starts what has not been started on `queue`, each task with its own reader: the curve,
// meters, imager and impact tasks at once, the instrument and genre tasks once their weight
// archives have loaded on their own threads. It answers InProgress until every result is there,
// then a new record (with a new uuid). A classifier whose archive is missing or unreadable is left
// out (no detected class) instead of being waited for. A curve task that finds no curve gives
// LoadError "Failed to compute spectral curve." once both classifiers are settled, without waiting
// for the rest; a task that will never give a result (its queue dropped it, its work threw) gives
// LoadError "Reference analysis failed.", so a caller never polls for ever.
// In mode Acapella the vocal stem is extracted first and nothing else starts until it is there;
// everything is then measured on the stem, and a failed extraction gives LoadError "Failed to
// extract the vocal stem.".
// The audio must be owned by a shared pointer (std::bad_weak_ptr otherwise) and hold at least one
// frame; the poll keeps it alive. The queue must outlive every copy of the poll.
// Threads: one thread at a time polls (copies share one analysis); a poll never waits. Dropping
// the last copy cancels the started tasks and blocks until each has stopped.
ReferenceAnalysisPoll AnalyzeReferenceInBackground(const Tavi::AudioCache& audio, Util::TaskQueue& queue,
                                                  AnalysisMode mode = FullMix);

} // namespace Referencing
