#pragma once

#include "XqBase/Util/FilePath.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/LoadReferenceAudio.h"
#include "targets/ReferenceAnalysis.h"
#include "targets/ReferenceAnalysisTasks.h"
#include "targets/ReferenceDialogs.h"
#include "targets/SingleFileImporter.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace Util {
class TaskQueue;
}

namespace Referencing {

namespace ReferenceAnalyzerStatus {
// Nothing is queued.
struct Idle {
    bool operator==(const Idle&) const = default;
};
} // namespace ReferenceAnalyzerStatus

using LoadedReferenceAudio = XqCore::expected<std::shared_ptr<const Tavi::AudioCache>, ReferenceError>;
using FileAnalysisOutcome = std::pair<FilePath, ReferenceAnalysisResult>;
using FileAnalysisStatus = std::variant<ReferenceAnalyzerStatus::Idle, ReferenceResult::InProgress, FileAnalysisOutcome>;
// Copies share one load and one analysis; polling any copy advances the same work. Dropping the
// last copy cancels both and waits for them.
using FileAnalysisPoll = std::function<FileAnalysisStatus()>;

// Starts loading the file at once on the queue.
AnalysisTaskHandle<LoadedReferenceAudio> runLoadReferenceAudioAsync(Util::TaskQueue& queue, FilePath path,
                                                                    const LoadReferenceAudioOptions& options);
// The load, then, on the first poll that finds the audio decoded, its analysis; the pair of the
// path and the record or the error once done (a load error ends it without an analysis). The
// queue must outlive every copy.
FileAnalysisPoll analyzeReferenceFromFileInBackground(FilePath path, Util::TaskQueue& queue,
                                                      const LoadReferenceAudioOptions& options);

// The queue of audio files being turned into records, oldest first. Every queued file loads at
// once; only the oldest is analysed, so the next analysis starts after the oldest is done.
// Threads: the UI thread only; no operation waits for running work, except that dropping a done
// entry or the analyzer cancels its tasks and blocks until they have stopped.
class ReferenceAnalyzer {
public:
    ReferenceAnalyzer(std::shared_ptr<Util::TaskQueue> queue, LoadReferenceAudioOptions options);

    void Queue(FilePath path);
    bool IsIdle() const { return m_files.empty(); }
    // Advances the oldest file; a final status is given once and removes the file.
    FileAnalysisStatus Poll();

private:
    std::shared_ptr<Util::TaskQueue> m_queue;
    LoadReferenceAudioOptions m_options;
    // Declared last: released before the queue.
    std::vector<FileAnalysisPoll> m_files;
};

// The "Import Audio File" dialog with the canvas's windows disabled, starting in the remembered
// folder; a chosen file is queued and its folder remembered.
void ShowImportAudioDialog(ReferenceAnalyzer& analyzer, ReferenceDialogs& dialogs);

// The last path component without its last extension.
std::string FileStem(const FilePath& path);

// Nothing for Idle and InProgress; a finished record is added to the collection under the file's
// stem and the stored name answered; an error as it is, or SavingFailure with the file's path when
// the collection could not store the record. Blocks on the file system.
ReferenceSaveResult SaveAnalyzedReference(FileAnalysisStatus status, ReferenceCollection& collection);

// The controller's single-file import over an analyzer that loads every file whole.
std::unique_ptr<SingleFileImporter> MakeSingleFileImporter(std::shared_ptr<Util::TaskQueue> queue);

} // namespace Referencing
