/*
 * Runs the creation, saving and lookup of custom targets for one plug-in instance and reports the
 * results through signals. The periodic update drives the work: it advances the displayed
 * progress, handles waiting older targets and polls the single-file importer, whose outcome
 * becomes either an added reference or a status message. Direct and pending saves go to the same
 * collection and announce success on the same signal. Lookups fetch a record by name and answer
 * with an empty or default value when there is none.
 */
#include "targets/ReferenceController.h"

#include "PluginCore/AnalysisEnumerations.h"
#include "XqBase/common/Enum.h"
#include "targets/ReferenceAnalyzer.h"
#include "targets/detail/FolderLoad.h"

#include <cstdio>

namespace Controller {

// Default options carry no importer, so a controller built this way ignores PromptOpenSingleFile
// and its updates poll no import.
ReferenceController::ReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue,
                                         Tasks::TaskMaster* taskMaster)
    : ReferenceController(std::move(taskQueue), taskMaster, Options{})
{
}

ReferenceController::ReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue,
                                         Tasks::TaskMaster* taskMaster, Options options)
    : m_singleFileImporter(std::move(options.singleFileImporter)),
      m_collection(Referencing::MakeUserReferenceCollection(std::move(options.folder))),
      m_taskQueue(std::move(taskQueue)), m_taskMaster(taskMaster)
{
}

ReferenceController::~ReferenceController()
{
    // Must come before the cancel: a task that has not run yet reports its end inside
    // CancelFolderLoad, and OnFolderTaskFinished would then finish the load and emit signals from
    // within the destructor.
    m_shuttingDown = true;
    CancelFolderLoad();
}

void ReferenceController::SetStatus(std::optional<String> message)
{
    // Both fields change before the signal, so a listener that reads them back sees the new
    // message as not dismissed. An empty message clears the status.
    m_statusMessage = std::move(message);
    m_statusDismissed = false;
    m_statusChanged.Emit();
}

void ReferenceController::PromptOpenSingleFile(Referencing::ReferenceDialogs& dialogs)
{
    if (!m_singleFileImporter) {
        return;
    }
    m_singleFileImporter->ShowImportDialog(dialogs);
    // Still idle after the dialog means that no file was queued, so no loading is announced.
    if (m_singleFileImporter->IsIdle()) {
        return;
    }
    m_singleFileLoading = true;
    m_singleFileProgress = 0.0f;
    m_loadingSourceChanged.Emit(String("Single File"));
    m_loadingStarted.Emit();
}

void ReferenceController::Update()
{
    if (m_singleFileLoading) {
        // This progress is not measured. It grows by 0.02 per update and stops at 0.9, after about
        // 45 updates, so the display does not look complete before the outcome arrives.
        m_singleFileProgress += 0.02f;
        if (m_singleFileProgress > 0.9f) {
            m_singleFileProgress = 0.9f;
        }
        m_progressChanged.Emit(m_singleFileProgress);
    }
    if (!m_legacyQueue.empty()) {
        ProcessNextLegacyFile();
    }
    if (m_singleFileImporter) {
        ApplyImportOutcome(m_singleFileImporter->PollAndSave(*m_collection));
    }
}

void ReferenceController::ApplyImportOutcome(const Referencing::ReferenceSaveResult& outcome)
{
    if (const auto* name = std::get_if<std::string>(&outcome)) {
        // Cleared before the signals: a handler that starts the next import sets it again, and
        // clearing it afterwards would stop that import's progress.
        m_singleFileLoading = false;
        m_referenceAdded.Emit(String(*name));
        m_loadingFinished.Emit();
    } else if (const auto* error = std::get_if<Referencing::ReferenceError>(&outcome)) {
        m_singleFileLoading = false;
        const std::string reason =
            (error->GetReason().empty() ? error->GetFormattedMessage() : error->GetReason()).StdString();
        const std::string file = error->GetFile().StdString();
        // For "/a/mix.wav" and the reason "bad data", the log reads: Failed to load audio file
        // "/a/mix.wav": bad data. The status shows "mix.wav" instead, and an empty file drops the
        // quoted part.
        auto describe = [&](const std::string& shown) {
            return "Failed to load audio file" + (shown.empty() ? std::string() : " \"" + shown + "\"") +
                   ": " + reason;
        };
        // The user sees the file's name; the log keeps its whole path.
        std::fprintf(stderr, "Reference import: %s\n", describe(file).c_str());
        SetStatus(String(describe(file.empty() ? file : FilePath(String(file)).GetFileName().StdString())));
        m_loadingFinished.Emit();
    }
}

std::optional<std::string> ReferenceController::SaveReference(std::string_view name,
                                                              const Referencing::SharedReferenceData& record)
{
    if (!record) {
        return std::nullopt;
    }
    std::optional<std::string> stored =
        m_collection->Add(name, Referencing::MakeSharedReferenceData(*record));
    if (stored) {
        m_referenceAdded.Emit(String(*stored));
    }
    return stored;
}

void ReferenceController::SavePendingReference()
{
    ReportPendingSave(m_pending.Save(*m_collection));
}

void ReferenceController::SavePendingReferenceFromPane(const Controller::KeyValueCoding* valueTree)
{
    ReportPendingSave(m_pending.SaveFromPane(*m_collection, valueTree));
}

void ReferenceController::CancelPendingReferenceFromPane(const Controller::KeyValueCoding* valueTree)
{
    m_pending.CancelFromPane(valueTree);
}

// An empty optional means there is no save to report, so it stays silent. A stored name is
// announced, and an error becomes the status text.
void ReferenceController::ReportPendingSave(
    const std::optional<XqCore::expected<std::string, Util::FileError>>& saved)
{
    if (!saved) {
        return;
    }
    if (*saved) {
        m_referenceAdded.Emit(String(saved->value()));
        return;
    }
    const Util::FileError& error = saved->error();
    // The error's own path comes first. Otherwise the path is rebuilt from the pending name, which
    // is still there because a failed save keeps it.
    const String where =
        error.GetPath().empty()
            ? Referencing::MakeReferenceFilePath(m_pending.GetPendingReferenceName()->GetValue(),
                                                 m_collection->GetMainFolder())
                  .ToNativeString()
            : error.GetPath();
    SetStatus(Referencing::ReferenceError(FileLoadError::SavingFailure, where).GetFormattedMessage());
}

void ReferenceController::ClearPendingReference()
{
    m_pending.Clear();
}

void ReferenceController::SetPendingReference(PendingValue value)
{
    m_pending.Set(std::move(value));
}

void ReferenceController::RemoveReference(std::string_view name)
{
    // Announced only when the collection removed something, so an unknown name causes no signal.
    if (m_collection->Remove(name)) {
        m_referenceRemoved.Emit(String(std::string(name)));
    }
}

void ReferenceController::RenameReference(std::string_view oldName, std::string_view newName)
{
    m_collection->Rename(oldName, newName);
}

std::optional<Plumbline::TargetCurve> ReferenceController::GetReference(std::string_view name) const
{
    const Referencing::SharedReferenceData record = m_collection->Get(name);
    // An unknown name and a record without a curve give the same empty answer.
    return record ? record->targetCurve : std::nullopt;
}

ReferenceController::ExtraMeterRanges
ReferenceController::MakeExtraMeterRanges(const Referencing::ReferenceData& record)
{
    return ExtraMeterRanges::FromRecord(record);
}

ReferenceController::ExtraMeterRanges ReferenceController::GetExtraMeterRanges(std::string_view name) const
{
    const Referencing::SharedReferenceData record = m_collection->Get(name);
    return record ? MakeExtraMeterRanges(*record) : ExtraMeterRanges{};
}

Controller::ValueReporter<Context::PendingReference>& ReferenceController::PendingReferenceReporter()
{
    return *m_pending.GetPendingReference();
}

Controller::ValueReporter<std::vector<std::string>>& ReferenceController::ReferenceNamesReporter()
{
    // The collection is itself the reporter of its names, so the returned reference is valid only
    // while the collection lives.
    return *m_collection;
}

// Nothing is returned only for an unknown name. A known record gives an object whose fields stay
// unset where no class was detected or the enumeration value has no name.
std::optional<Context::DetectedClasses> ReferenceController::FindDetectedClasses(const String& name)
{
    const Referencing::SharedReferenceData record = m_collection->Get(name.View());
    if (!record) {
        return std::nullopt;
    }
    Context::DetectedClasses classes;
    if (record->detectedGenre) {
        if (const char* text = XqCore::EnumName(*record->detectedGenre)) {
            classes.genre = String(text);
        }
    }
    if (record->detectedInstrument) {
        if (const char* text = XqCore::EnumName(*record->detectedInstrument)) {
            classes.instrument = String(text);
        }
    }
    return classes;
}

std::unique_ptr<Context::ReferenceControllerInterface>
MakeReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue, Tasks::TaskMaster& taskMaster)
{
    ReferenceController::Options options;
    // The importer takes its own share of the queue, so this must come before the queue is moved
    // into the controller below. Without a queue there is no single-file import.
    if (taskQueue)
        options.singleFileImporter = Referencing::MakeSingleFileImporter(taskQueue);
    return std::make_unique<ReferenceController>(std::move(taskQueue), &taskMaster, std::move(options));
}

} // namespace Controller
