#pragma once

#include "PluginCore/Context/ContextSubsystems.h"
#include "XqBase/Util/FolderPath.h"
#include "controller/Signal.h"
#include "controller/Trackable.h"
#include "targets/GenericReferenceCollection.h"
#include "targets/PendingReference.h"
#include "targets/ReferenceData.h"
#include "targets/ReferenceDialogs.h"
#include "targets/ReferenceFiles.h"
#include "targets/SingleFileImporter.h"
#include "targets/TargetBlend.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Tasks {
class TaskMaster;
}
namespace Util {
class TaskQueue;
}

namespace DSP::Plumbline {
class LoadReferenceTask;
}

namespace Controller {

namespace ReferenceControllerDetail {
struct FolderLoad;
}

// The owner of one instance's custom targets: the collection of stored targets, the target waiting
// for a name, and the three ways of making new ones (one audio file, a folder of audio files
// learnt as one target, a folder of older JSON targets). Reports what it does through signals.
// Threads: every operation, the signals and the handlers of its background work run on the UI
// thread; decoding and analysis run in tasks. Operations that touch the collection block on the
// file system and allocate.
class ReferenceController : public Trackable, public Context::ReferenceControllerInterface {
public:
    using String = XqCore::Private::String;
    using ExtraMeterRanges = Plumbline::ExtraMeterRanges;
    using PendingValue = Plumbline::PendingReference;

    static constexpr std::string_view kDefaultReferenceName = Plumbline::PendingReferenceHolder::DefaultName;

    struct Options {
        // Where the collection keeps its files.
        FolderPath folder = Referencing::GetReferenceTargetsFolder();
        // The single-file import; without one, PromptOpenSingleFile does nothing.
        std::unique_ptr<Referencing::SingleFileImporter> singleFileImporter;
    };

    // The task master runs the folder loads and must outlive the controller; without one a folder
    // load is refused.
    ReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue, Tasks::TaskMaster* taskMaster);
    ReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue, Tasks::TaskMaster* taskMaster,
                        Options options);
    // Cancels a running folder load; its tasks hold what they write, so nothing waits here.
    ~ReferenceController() override;

    void PromptOpenSingleFile(Referencing::ReferenceDialogs& dialogs);
    void PromptOpenAndLoadReferenceFolder(Referencing::ReferenceDialogs& dialogs);
    void ImportLegacyTargets(Referencing::ReferenceDialogs& dialogs);
    // Ends a running folder load without a result.
    void CancelFolderLoad();

    // Advances the running creations; called periodically, after the task master's update.
    void Update();
    void ApplyImportOutcome(const Referencing::ReferenceSaveResult& outcome);

    // Stores a copy; the stored name, announced on ReferenceAdded, or nothing when storing failed.
    std::optional<std::string> SaveReference(std::string_view name,
                                             const Referencing::SharedReferenceData& record);
    // Stores the pending reference under the pending name and clears both. A failed save keeps
    // them (so the user can retry) and shows why in the status text.
    void SavePendingReference();
    void ClearPendingReference();
    // The pending-reference pane's save and cancel buttons: the same, and for captured audio also
    // the capture's "capture.save" or "capture.cancel" action of the value tree (which may lack it).
    void SavePendingReferenceFromPane(const Controller::KeyValueCoding* valueTree);
    void CancelPendingReferenceFromPane(const Controller::KeyValueCoding* valueTree);
    void SetPendingReference(PendingValue value) override;
    void RemoveReference(std::string_view name);
    void RenameReference(std::string_view oldName, std::string_view newName);

    std::optional<Plumbline::TargetCurve> GetReference(std::string_view name) const;
    static ExtraMeterRanges MakeExtraMeterRanges(const Referencing::ReferenceData& record);
    ExtraMeterRanges GetExtraMeterRanges(std::string_view name) const;

    // The older JSON targets: one queued file per call, the last first.
    void ProcessNextLegacyFile();
    static void ParseLegacyTargetJson(const nlohmann::json& value, Plumbline::TargetCurve& curve);
    static std::vector<float> ReadLegacyFloatArray(const nlohmann::json& value);
    // Throws nlohmann::json::type_error for an array element that is neither number nor boolean,
    // which ends the import of the file.
    static std::optional<std::pair<float, float>> ReadLegacyFloatPair(const nlohmann::json& value);
    static std::vector<float> ReadFirstLegacyFloatArray(const nlohmann::json& value,
                                                        const std::vector<std::string>& keys);
    static void ReadLegacyRegions(const nlohmann::json& value, std::vector<Plumbline::EnergyBound>& bounds);

    const std::shared_ptr<Referencing::ReferenceCollection>& GetCollection() const { return m_collection; }
    Referencing::ReferenceCollection* GetCollectionPointer() const { return m_collection.get(); }
    std::optional<String> GetStatusMessage() const { return m_statusMessage; }
    // The user has seen and dismissed the current message: editors opened later do not show it
    // again. Every new message (the same text set again among them) is shown once more.
    void DismissStatusMessage() { m_statusDismissed = m_statusMessage.has_value(); }
    bool IsStatusMessageDismissed() const { return m_statusDismissed; }
    bool IsIdle() const { return m_idle; }
    const std::shared_ptr<Controller::Param<PendingValue>>& GetPendingReference() const
    {
        return m_pending.GetPendingReference();
    }
    const std::shared_ptr<Controller::Param<std::string>>& GetPendingReferenceName() const
    {
        return m_pending.GetPendingReferenceName();
    }

    Connectable<>& StatusChanged() { return m_statusChanged; }
    Connectable<>& LoadingStarted() { return m_loadingStarted; }
    Connectable<>& LoadingFinished() { return m_loadingFinished; }
    Connectable<float>& ProgressChanged() { return m_progressChanged; }
    Connectable<const String&>& LoadingSourceChanged() { return m_loadingSourceChanged; }
    Connectable<const String&>& ReferenceAdded() { return m_referenceAdded; }
    Connectable<const String&>& ReferenceRemovedSignal() { return m_referenceRemoved; }

    // The context's face.
    Controller::ValueReporter<Context::PendingReference>& PendingReferenceReporter() override;
    Controller::ValueReporter<std::vector<std::string>>& ReferenceNamesReporter() override;
    Connectable<const String&>& ReferenceSaved() override { return m_referenceAdded; }
    Connectable<const String&>& ReferenceRemoved() override { return m_referenceRemoved; }
    Connectable<const String&>& CustomTargetCreationStarted() override { return m_loadingSourceChanged; }
    std::optional<Context::DetectedClasses> FindDetectedClasses(const String& name) override;
    void Tick() override { Update(); }
    std::shared_ptr<Referencing::ReferenceCollection> GetReferenceCollection() override
    {
        return m_collection;
    }

private:
    void SetStatus(std::optional<String> message);
    void ReportPendingSave(const std::optional<XqCore::expected<std::string, Util::FileError>>& saved);
    void OnFolderTaskProgress(std::size_t index, float progress);
    void OnFolderTaskFinished(const std::shared_ptr<DSP::Plumbline::LoadReferenceTask>& task,
                              std::size_t index);
    void FinishFolderLoad();

    Signal<> m_statusChanged;
    Signal<> m_loadingStarted;
    Signal<> m_loadingFinished;
    Signal<float> m_progressChanged;
    Signal<const String&> m_loadingSourceChanged;
    std::unique_ptr<Referencing::SingleFileImporter> m_singleFileImporter;
    std::shared_ptr<Referencing::ReferenceCollection> m_collection;
    Signal<const String&> m_referenceAdded;
    Signal<const String&> m_referenceRemoved;
    std::shared_ptr<Util::TaskQueue> m_taskQueue;
    Tasks::TaskMaster* m_taskMaster;
    std::optional<String> m_statusMessage;
    bool m_statusDismissed = false;
    bool m_idle = true;
    // Set by the destructor: cancelled tasks that finish now report to nobody.
    bool m_shuttingDown = false;
    // The running (or last) folder load; its tasks share it.
    std::shared_ptr<ReferenceControllerDetail::FolderLoad> m_folderLoad;
    bool m_singleFileLoading = false;
    float m_singleFileProgress = 0.0f;
    std::vector<FilePath> m_legacyQueue;
    std::int32_t m_legacyTotal = 0;
    Plumbline::PendingReferenceHolder m_pending;
};

// The factory that the context's makeReferenceController is installed with.
std::unique_ptr<Context::ReferenceControllerInterface>
MakeReferenceController(std::shared_ptr<Util::TaskQueue> taskQueue, Tasks::TaskMaster& taskMaster);

} // namespace Controller
