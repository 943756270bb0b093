#include "targets/LoadReferenceTask.h"
#include "targets/ReferenceController.h"
#include "targets/SpectralCurveExtraction.h"
#include "targets/detail/FolderLoad.h"
#include "tasks/TaskMaster.h"

#include <algorithm>
#include <array>
#include <numeric>

namespace Controller {

namespace {

constexpr std::array<std::string_view, 7> kAudioExtensions = {"wav", "mp3",  "m4a", "aiff",
                                                              "aif", "flac", "ogg"};

bool IsSupportedAudioFile(const FilePath& path)
{
    const std::string extension = path.GetExtension().StdString();
    return std::find(kAudioExtensions.begin(), kAudioExtensions.end(), extension) != kAudioExtensions.end();
}

} // namespace

void ReferenceController::PromptOpenAndLoadReferenceFolder(Referencing::ReferenceDialogs& dialogs)
{
    // The averager, the meters and the counters serve one load at a time, and only the task
    // master reports the tasks' ends: otherwise the load would never finish.
    if (!m_taskMaster) {
        SetStatus(String("Folder loading is not available"));
        return;
    }
    if (!m_idle) {
        SetStatus(String("A folder is already loading"));
        return;
    }

    const std::optional<std::string> chosen = Referencing::ChooseReferenceFolder(
        dialogs, "Select folder of audio files to a create custom target curve.");
    if (!chosen) {
        return;
    }
    const FolderPath folder{String(*chosen)};
    std::vector<FilePath> paths;
    for (const std::string& name : Referencing::ListFolderFiles(folder)) {
        paths.push_back(Referencing::MakeFilePathInFolder(folder, name));
    }
    if (paths.empty()) {
        return;
    }

    m_loadingSourceChanged.Emit(String("Folder"));
    m_statusMessage = String("Creating custom target curve...");
    m_statusDismissed = false;
    m_idle = false;
    m_folderLoad = std::make_shared<ReferenceControllerDetail::FolderLoad>();

    std::erase_if(paths, [](const FilePath& path) { return !IsSupportedAudioFile(path); });
    if (paths.empty()) {
        m_folderLoad.reset();
        m_idle = true;
        SetStatus(String("No audio files found"));
        m_loadingFinished.Emit();
        return;
    }

    ReferenceControllerDetail::FolderLoad& load = *m_folderLoad;
    ReferenceControllerDetail::FolderAccumulation& accumulation = *load.accumulation;
    std::shared_ptr<DSP::Plumbline::LoadReferenceTask> previous;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto task = std::make_shared<DSP::Plumbline::LoadReferenceTask>(
            paths[i], accumulation.averager.get(), &accumulation.meters, i != 0, load.accumulation);
        if (previous) {
            task->AddPrerequisite(previous);
        }
        m_taskMaster->AddTask(task);
        const std::size_t index = load.startedTaskCount;
        // Weak: the task's own signals hold this slot, which must not keep the task.
        m_taskMaster->FinishedSignalOf(task->GetID())
            .Connect(*this, [this, weak = std::weak_ptr(task), index] {
                if (const auto finished = weak.lock()) {
                    OnFolderTaskFinished(finished, index);
                }
            });
        m_taskMaster->ProgressSignalOf(task->GetID()).Connect(*this, [this, index](float progress) {
            OnFolderTaskProgress(index, progress);
        });
        load.tasks.push_back(task);
        ++load.startedTaskCount;
        previous = std::move(task);
    }
    load.taskProgress.assign(load.startedTaskCount, 0.0f);
    m_loadingStarted.Emit();
}

void ReferenceController::CancelFolderLoad()
{
    if (!m_folderLoad) {
        return;
    }
    m_folderLoad->cancelled = true;
    // A task cancelled before it ran reports its end at once, which may end the load here.
    const auto tasks = m_folderLoad->tasks;
    for (const auto& task : tasks) {
        task->Cancel();
    }
}

void ReferenceController::OnFolderTaskProgress(std::size_t index, float progress)
{
    if (m_shuttingDown || !m_folderLoad || index >= m_folderLoad->taskProgress.size()) {
        return;
    }
    ReferenceControllerDetail::FolderLoad& load = *m_folderLoad;
    load.taskProgress[index] = std::clamp(progress, 0.0f, 1.0f);
    const float sum = std::accumulate(load.taskProgress.begin(), load.taskProgress.end(), 0.0f);
    m_progressChanged.Emit(sum / static_cast<float>(load.startedTaskCount));
}

void ReferenceController::OnFolderTaskFinished(const std::shared_ptr<DSP::Plumbline::LoadReferenceTask>& task,
                                               std::size_t index)
{
    if (m_shuttingDown || !m_folderLoad) {
        return;
    }
    ReferenceControllerDetail::FolderLoad& load = *m_folderLoad;
    if (std::find(load.tasks.begin(), load.tasks.end(), task) == load.tasks.end()) {
        return;
    }
    if (task->IsLoaded()) {
        load.anyFileLoaded = true;
    } else {
        load.anyFileFailed = true;
    }
    // The task master forwards at most one progress report per update, so a task's last ones
    // can be lost: an ended task counts as done.
    if (index < load.taskProgress.size() && load.taskProgress[index] != 1.0f) {
        OnFolderTaskProgress(index, 1.0f);
    }
    // The master forwards the ends of tasks that ended within one update in no set order, so the
    // load ends with the last report rather than with the last file's.
    if (++load.finishedTaskCount == load.startedTaskCount) {
        FinishFolderLoad();
    }
}

void ReferenceController::FinishFolderLoad()
{
    // Taken out first: the listeners below may start the next load.
    const std::shared_ptr<ReferenceControllerDetail::FolderLoad> load = std::move(m_folderLoad);
    bool failed = load->anyFileFailed;
    if (!load->cancelled && load->anyFileLoaded) {
        const ReferenceControllerDetail::FolderAccumulation& accumulation = *load->accumulation;
        // Audio that never rose above silence gives no curve: no target either.
        if (const auto statistics = accumulation.averager->GetResultIfReady()) {
            Referencing::ReferenceData record;
            record.targetCurve = Plumbline::ToTargetCurve(*statistics);
            if (const auto& meters = accumulation.meters.accumulator) {
                const auto loudness = meters->GetLoudnessTarget();
                record.loudnessTarget = loudness.loudness;
                if (loudness.psrRange) {
                    record.loudnessPSRRange =
                        Plumbline::LoudnessRange{loudness.psrRange->first, loudness.psrRange->second};
                }
                const auto correlation = meters->GetCorrelationProfile();
                record.correlationProfile =
                    Plumbline::CorrelationProfile{correlation.first, correlation.second};
                if (const auto balance = meters->GetVocalBalanceRange()) {
                    record.vocalBalanceRange = Plumbline::VocalBalanceRange{balance->first, balance->second};
                }
            }
            SetPendingReference(PendingValue::AudioFilesFolder{Referencing::MakeSharedReferenceData(record)});
        } else {
            failed = true;
        }
    }
    m_idle = true;
    SetStatus(!load->cancelled && failed ? std::optional<String>(String("Some files failed to load"))
                                         : std::nullopt);
    m_loadingFinished.Emit();
}

} // namespace Controller
