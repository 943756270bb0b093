/*
 * Turns audio files into stored reference records by polling background work. Queueing a file
 * starts its load at once and appends a poll function to a list. Polling the front one carries
 * that file from load through analysis to one outcome, after which it leaves the list. Path, load
 * and analysis sit in a state block shared by the copies of that function. Saving turns the
 * outcome into a collection entry or an error.
 */
#include "targets/ReferenceAnalyzer.h"

#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "tasks/CancellableTask.h"

namespace Referencing {

namespace {

// Members are destroyed in reverse order, so the analysis goes before the load. The queue is held
// by reference and is not kept alive from here.
struct FileAnalysisState {
    Util::TaskQueue& queue;
    FilePath path;
    AnalysisTaskHandle<LoadedReferenceAudio> load;
    std::shared_ptr<ReferenceAnalysisPoll> analysis;
};

FileAnalysisStatus PollFile(FileAnalysisState& s)
{
    const LoadedReferenceAudio* loaded = s.load->TryGetResult();
    if (!loaded) {
        // An abandoned load gives no result later. Without this case the poll would answer
        // InProgress for ever and hold up the files queued behind it.
        if (s.load->IsAbandoned())
            return FileAnalysisOutcome(
                s.path, ReferenceError(FileLoadError::LoadError, s.path.ToNativeString())
                            .SetFile(s.path.ToNativeString())
                            .SetReason(XqCore::Private::String("The load ended without a result")));
        return ReferenceResult::InProgress{};
    }
    if (!*loaded)
        return FileAnalysisOutcome(s.path, loaded->error());
    // Made once and kept in the state, so later polls advance this analysis instead of starting
    // another.
    if (!s.analysis)
        s.analysis = std::make_shared<ReferenceAnalysisPoll>(AnalyzeReferenceInBackground(*loaded->value(), s.queue));
    ReferenceAnalysisStatus status = (*s.analysis)();
    if (auto* result = std::get_if<ReferenceAnalysisResult>(&status))
        return FileAnalysisOutcome(s.path, std::move(*result));
    return ReferenceResult::InProgress{};
}

class AnalyzerImporter : public SingleFileImporter {
public:
    explicit AnalyzerImporter(std::shared_ptr<Util::TaskQueue> queue) : m_analyzer(std::move(queue), {}) {}

    void ShowImportDialog(ReferenceDialogs& dialogs) override { ShowImportAudioDialog(m_analyzer, dialogs); }
    bool IsIdle() const override { return m_analyzer.IsIdle(); }
    ReferenceSaveResult PollAndSave(ReferenceCollection& collection) override
    {
        // Poll gives a final status once and drops the file, so the status goes straight on to
        // saving; a separate poll elsewhere would take the outcome away from here.
        return SaveAnalyzedReference(m_analyzer.Poll(), collection);
    }

private:
    ReferenceAnalyzer m_analyzer;
};

} // namespace

AnalysisTaskHandle<LoadedReferenceAudio> runLoadReferenceAudioAsync(Util::TaskQueue& queue, FilePath path,
                                                                    const LoadReferenceAudioOptions& options)
{
    // The task may run after the launcher has returned, so it owns its path and options.
    auto work = [path = std::move(path), options](const Tavi::CancelStatusFunction& status) {
        return LoadReferenceAudio(path, options, status);
    };
    return std::make_shared<Tavi::CancellableTaskHandle<LoadedReferenceAudio>>(
        Tavi::RunCancellableTaskAsync(queue, std::move(work)));
}

FileAnalysisPoll analyzeReferenceFromFileInBackground(FilePath path, Util::TaskQueue& queue,
                                                      const LoadReferenceAudioOptions& options)
{
    // The path is copied here because the state built next still needs it to label the outcome.
    auto load = runLoadReferenceAudioAsync(queue, path, options);
    auto state = std::make_shared<FileAnalysisState>(FileAnalysisState{queue, std::move(path), std::move(load), nullptr});
    return [state] { return PollFile(*state); };
}

ReferenceAnalyzer::ReferenceAnalyzer(std::shared_ptr<Util::TaskQueue> queue, LoadReferenceAudioOptions options)
    : m_queue(std::move(queue)), m_options(options)
{
}

void ReferenceAnalyzer::Queue(FilePath path)
{
    m_files.push_back(analyzeReferenceFromFileInBackground(std::move(path), *m_queue, m_options));
}

FileAnalysisStatus ReferenceAnalyzer::Poll()
{
    if (m_files.empty())
        return ReferenceAnalyzerStatus::Idle{};
    FileAnalysisStatus status = m_files.front()();
    // With A and B queued, the poll that returns A's outcome also removes A, and the next poll
    // works on B, whose load has been running meanwhile. While A is in progress, B is not polled.
    if (!std::holds_alternative<ReferenceResult::InProgress>(status))
        m_files.erase(m_files.begin());
    return status;
}

void ShowImportAudioDialog(ReferenceAnalyzer& analyzer, ReferenceDialogs& dialogs)
{
    using XqCore::Private::String;
    // Lasts until the function returns, so the early return for a cancelled dialog ends it too.
    const ModalDialogScope modal(dialogs);
    XqCore::Private::ConfigFileImpl* settings = dialogs.GetSettings();
    OpenFileDialogOptions options;
    if (settings) {
        // Folders remembered with '\' separators are read too.
        options.initialFolder =
            FilePath::ToForwardSlashes(settings->GetString(String(kLastReferenceDirectoryKey), String())).StdString();
    }
    options.title = "Import Audio File";
    options.filterNames = "All\n*.wav\n*.mp3\n*.m4a\n*.aiff\n*.flac\n*.aac";
    options.filterPatterns = "*.wav;*.mp3;*.m4a;*.aiff;*.aif;*.flac\n*.wav\n*.mp3\n*.m4a\n*.aiff;*.aif\n*.flac\n*.aac";
    options.defaultExtensions = "\n.wav\n.mp3\n.m4a\n.aiff\n.aif\n.flac\n.aac";
    const std::string chosen = dialogs.ShowOpenFileDialog(options);
    if (chosen.empty())
        return;
    const FilePath path{String(chosen)};
    analyzer.Queue(path);
    // '\' is a legal name character here, so the folder keeps its '/' separators.
    if (settings)
        settings->SetString(String(kLastReferenceDirectoryKey), FilePath::GetFolderString(path.GetString()));
}

std::string FileStem(const FilePath& path)
{
    const std::string name = path.GetFileName().StdString();
    const std::size_t dot = name.rfind('.');
    // Only the last dot counts: "mix.final.wav" gives "mix.final", "mix" stays whole, and ".wav"
    // gives an empty stem.
    return dot == std::string::npos ? name : name.substr(0, dot);
}

ReferenceSaveResult SaveAnalyzedReference(FileAnalysisStatus status, ReferenceCollection& collection)
{
    auto* outcome = std::get_if<FileAnalysisOutcome>(&status);
    if (!outcome)
        return std::monostate{};
    if (!outcome->second) {
        // Copied so that the file can be filled in where the failing step left it out; a file
        // already named by the error is kept.
        ReferenceError error = outcome->second.error();
        if (error.GetFile().empty())
            error.SetFile(outcome->first.ToNativeString());
        return error;
    }
    if (std::optional<std::string> name = collection.Add(FileStem(outcome->first), outcome->second.value()))
        return *std::move(name);
    return ReferenceError(FileLoadError::SavingFailure, outcome->first.ToNativeString());
}

std::unique_ptr<SingleFileImporter> MakeSingleFileImporter(std::shared_ptr<Util::TaskQueue> queue)
{
    return std::make_unique<AnalyzerImporter>(std::move(queue));
}

} // namespace Referencing
