/*
 * Loads preset files by path, keeps the values in use and hands presets to the DSP, at once or
 * later. A load goes through LoadPresetFile, then one of the On...PresetLoaded methods, then
 * ApplyOrDefer; the middle step sets the current values and the status message. A deferred preset
 * waits in pendingPreset until ProcessPendingPreset finds the product ready. Both routes end in
 * FinishApply, which sends the message and clears the applying flag.
 */
#include "PluginCore/Preset/PresetHubBase.h"

#include "XqBase/Util/ExceptionBase.h"
#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"

namespace Preset {

using XqCore::Private::String;

PresetHubBase::PresetHubBase(PresetSelection* selection, PresetFileFactory* factory, PresetDSPInterfaceBase* dsp,
                             std::int32_t mode)
    : Object(String("PresetHubBase")), fileFactory(factory), dspInterface(dsp), selection(selection),
      compressedFiles(mode == 1)
{
    if (std::shared_ptr<PresetFileBase> preset = GetDefaultPreset())
        currentPreset = preset->presetData;
}

PresetHubBase::~PresetHubBase() = default;

bool PresetHubBase::AcceptLoadedPresetFile(std::shared_ptr<PresetFileBase>)
{
    return true;
}

// A cache hit does not look at the disk, so a file changed there is not read again while its entry
// stays. Failures are not cached, and the next call tries again.
std::shared_ptr<PresetFileBase> PresetHubBase::LoadPresetFile(const String& path)
{
    try {
        if (const auto it = presetFileCache.find(path); it != presetFileCache.end())
            return it->second;
        if (!Util::File::Exists(FilePath(path)))
            return nullptr;
        std::shared_ptr<PresetFileBase> file = fileFactory->CreatePresetFile();
        if (!file)
            return nullptr;
        file->SetCompressed(compressedFiles);
        if (!file->Load(path))
            return nullptr;
        if (!AcceptLoadedPresetFile(file))
            return nullptr;
        presetFileCache.insert_or_assign(path, file);
        return file;
    } catch (const Exception::Base&) {
        return nullptr;
    }
}

void PresetHubBase::ForgetPresetFile(const String& path)
{
    const auto it = presetFileCache.find(path);
    if (it != presetFileCache.end() && it->second)
        presetFileCache.erase(it);
}

void PresetHubBase::CachePresetFile(const String& path, std::shared_ptr<PresetFileBase> file)
{
    presetFileCache.try_emplace(path, std::move(file));
}

std::shared_ptr<PresetFileBase> PresetHubBase::MakeDefaultPreset()
{
    std::shared_ptr<PresetFileBase> file = fileFactory->CreatePresetFile();
    if (!file)
        return nullptr;
    file->ResetToDefaults();
    file->strPresetName = String("Default");
    file->SetComments(String("Factory default settings"));
    return file;
}

std::shared_ptr<PresetFileBase> PresetHubBase::GetDefaultPreset()
{
    // Built on first use. If the factory gave null, it is asked again on the next call.
    if (!defaultPreset)
        defaultPreset = MakeDefaultPreset();
    return defaultPreset;
}

void PresetHubBase::ResetDefaultPreset()
{
    defaultPreset = MakeDefaultPreset();
}

void PresetHubBase::CaptureCurrentPreset()
{
    MergePresetValues(dspInterface->CapturePreset(), currentPreset, 0);
}

bool PresetHubBase::SavePreset(std::shared_ptr<PresetFileBase> file, std::optional<String> comments)
{
    // Runs before the checks below, so currentPreset takes in the DSP's values even when the call
    // returns false.
    CaptureCurrentPreset();
    // A read-only preset is never written, on disk or removed.
    if (!file || file->IsReadOnly())
        return false;
    const CategoryMap collected = CollectActiveCategories();
    (void)collected;
    Preset merged = file->presetData;
    MergePresetValues(currentPreset, merged, 1);
    file->presetData = std::move(merged);
    if (comments)
        file->SetComments(*comments);
    file->TouchLastModified();
    // Cleared before Save, because a file still marked converted is kept unwritten.
    file->SetConverted(false);
    return static_cast<bool>(file->Save(true));
}

// Changes only the hub's state: the DSP gets nothing until the apply step, and the message waits
// for FinishApply. Loading A and then B before that reports only B.
void PresetHubBase::BecomeCurrent(const PresetFileBase& file)
{
    currentPreset = file.presetData;
    pendingMessage = String("Loaded preset: %1").Arg(file.strPresetName);
}

void PresetHubBase::OnFolderPresetLoaded(const String& path, std::shared_ptr<PresetFileBase> file)
{
    if (!file)
        return;
    BecomeCurrent(*file);
    selection->folderPresetPath = path;
    selection->folderPresetPathChanged.Emit();
    folderPresetLoaded.Emit();
}

void PresetHubBase::OnExternalPresetLoaded(const String& path, std::shared_ptr<PresetFileBase> file)
{
    if (!file)
        return;
    BecomeCurrent(*file);
    selection->externalPresetPath = path;
    selection->externalPresetPathChanged.Emit();
    externalPresetLoaded.Emit();
}

void PresetHubBase::OnSlotPresetLoaded(std::uint32_t slot, const String& path, std::shared_ptr<PresetFileBase> file)
{
    if (!file)
        return;
    currentPreset = file->presetData;
    // A slot outside the record, such as 4 with four entries, still makes the preset current and
    // emits the signal; only its path is dropped.
    if (slot < selection->slotPresetPaths.size())
        selection->slotPresetPaths[slot] = path;
    pendingMessage = String("Loaded preset: %1").Arg(file->strPresetName);
    slotPresetLoaded.Emit();
}

String PresetHubBase::GetSlotPresetPath(std::uint32_t slot) const
{
    return slot < selection->slotPresetPaths.size() ? selection->slotPresetPaths[slot] : String();
}

void PresetHubBase::ClearFolderPreset()
{
    selection->folderPresetPath = String();
    selection->folderPresetPathChanged.Emit();
}

void PresetHubBase::ClearExternalPreset()
{
    selection->externalPresetPath = String();
    selection->externalPresetPathChanged.Emit();
}

void PresetHubBase::ClearSlotPreset(std::uint32_t slot)
{
    if (slot < selection->slotPresetPaths.size())
        selection->slotPresetPaths[slot] = String();
}

void PresetHubBase::ApplyPresetToDsp(const Preset& preset, const CategoryMap& categories)
{
    applyStarted.Emit();
    if (!categories.empty())
        dspInterface->ApplyPresetCategories(preset, categories);
    else
        dspInterface->ApplyPreset(preset);
}

void PresetHubBase::ApplyOrDefer(std::shared_ptr<PresetFileBase> file, const Preset& preset, std::int32_t mode)
{
    applying = true;
    if (ShouldDeferApply() && mode != 1) {
        // The hold is requested once per wait. A second preset that arrives meanwhile replaces the
        // first: after A and then B, only B is applied.
        if (!hasPendingPreset) {
            if (HoldsDuringDeferredApply())
                SetDeferredApplyHold(true);
            hasPendingPreset = true;
        }
        pendingFile = std::move(file);
        // Stored by value, because the caller's reference may be gone by the idle step that
        // applies it.
        pendingPreset = preset;
        return;
    }
    ApplyPresetToDsp(preset, activeCategories);
    FinishApply();
}

void PresetHubBase::SetActiveCategoriesAndApply(std::shared_ptr<PresetFileBase> file, const Preset& preset,
                                                const CategoryMap& categories, std::int32_t mode)
{
    // Has to come first, since the apply reads activeCategories. A deferred preset reads them only
    // when it is applied, so a later change affects it too.
    SetActiveCategories(categories);
    ApplyOrDefer(std::move(file), preset, mode);
}

void PresetHubBase::SetActiveCategories(const CategoryMap& categories)
{
    if (&categories != &activeCategories)
        activeCategories = categories;
}

void PresetHubBase::ProcessPendingPreset()
{
    if (!hasPendingPreset || !IsReadyForDeferredApply())
        return;
    ApplyPendingPreset();
}

void PresetHubBase::ApplyPendingPreset()
{
    if (!pendingFile || !ShouldDeferApply())
        return;
    if (HoldsDuringDeferredApply() && !IsReadyForDeferredApply())
        return;
    ApplyPresetToDsp(pendingPreset, activeCategories);
    // Released only after the DSP has been given the new values, so the hold spans the whole
    // change.
    SetDeferredApplyHold(false);
    FinishApply();
    hasPendingPreset = false;
}

void PresetHubBase::FinishApply()
{
    if (pendingMessage) {
        // Copied and reset before emitting, so a message that a listener sets during the emit is
        // kept for the next FinishApply.
        const String message = *pendingMessage;
        pendingMessage.reset();
        messageSignal.Emit(message);
    }
    // Cleared before applyFinished, so its listeners see IsApplying() as false, while listeners of
    // messageSignal still see true.
    applying = false;
    applyFinished.Emit();
}

} // namespace Preset
