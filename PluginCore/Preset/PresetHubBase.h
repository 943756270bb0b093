#pragma once

#include "PluginCore/Preset/PresetFileBase.h"
#include "controller/Object.h"
#include "controller/Signal.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace Preset {

// The product's record of what is selected; the hub reads and writes only these members.
struct PresetSelection {
    Signal<> folderPresetPathChanged;
    Signal<> externalPresetPathChanged;
    XqCore::Private::String folderPresetPath;
    XqCore::Private::String externalPresetPath;
    // Index = slot number; the hub never resizes it.
    std::vector<XqCore::Private::String> slotPresetPaths;
    std::optional<XqCore::Private::String> presetLabel;
};

class PresetFileFactory {
public:
    virtual ~PresetFileFactory() = default;
    // A new, initialised file object on every call.
    virtual std::shared_ptr<PresetFileBase> CreatePresetFile() = 0;
};

// The preset state of one plug-in instance: the values in use, the files loaded by path, the
// factory default, a deferred apply, the category filter and the status message.
// Threads: every operation runs on the calling thread, in practice the host's UI thread under the
// plug-in lock (LoadPresetData and the idle step); it may block on files and allocate. No lock of
// its own; signals are emitted synchronously on that thread. The selection record, factory and
// DSP interface belong to the product and outlive the hub.
class PresetHubBase : public Object {
public:
    using String = XqCore::Private::String;

    // mode 1: files are read as compressed containers and never written back.
    PresetHubBase(PresetSelection* selection, PresetFileFactory* factory, PresetDSPInterfaceBase* dsp,
                  std::int32_t mode);
    ~PresetHubBase() override;

    virtual CategoryMap CollectActiveCategories() = 0;
    virtual void ProcessPendingPreset();
    virtual bool AcceptLoadedPresetFile(std::shared_ptr<PresetFileBase> file);
    virtual void ApplyPresetToDsp(const Preset& preset, const CategoryMap& categories);
    virtual bool ShouldDeferApply() { return false; }
    virtual bool HoldsDuringDeferredApply() { return true; }
    virtual void SetDeferredApplyHold(bool /*hold*/) {}
    virtual bool IsReadyForDeferredApply() { return true; }

    // The cached file of exactly this path text, else a newly loaded one; empty on any failure.
    std::shared_ptr<PresetFileBase> LoadPresetFile(const String& path);
    void ForgetPresetFile(const String& path);
    // Keeps an existing entry.
    void CachePresetFile(const String& path, std::shared_ptr<PresetFileBase> file);
    std::shared_ptr<PresetFileBase> GetDefaultPreset();
    void ResetDefaultPreset();
    void CaptureCurrentPreset();
    // True only when the file was written (or, while it is converted, kept unwritten).
    bool SavePreset(std::shared_ptr<PresetFileBase> file, std::optional<String> comments);

    void OnFolderPresetLoaded(const String& path, std::shared_ptr<PresetFileBase> file);
    void OnExternalPresetLoaded(const String& path, std::shared_ptr<PresetFileBase> file);
    void OnSlotPresetLoaded(std::uint32_t slot, const String& path, std::shared_ptr<PresetFileBase> file);
    String GetFolderPresetPath() const { return selection->folderPresetPath; }
    String GetExternalPresetPath() const { return selection->externalPresetPath; }
    String GetSlotPresetPath(std::uint32_t slot) const;
    void ClearFolderPreset();
    void ClearExternalPreset();
    void ClearSlotPreset(std::uint32_t slot);
    void SetPresetLabel(const std::optional<String>& label) { selection->presetLabel = label; }

    // mode 1 applies at once even when the product defers.
    void ApplyOrDefer(std::shared_ptr<PresetFileBase> file, const Preset& preset, std::int32_t mode);
    void SetActiveCategoriesAndApply(std::shared_ptr<PresetFileBase> file, const Preset& preset,
                                     const CategoryMap& categories, std::int32_t mode);
    void SetActiveCategories(const CategoryMap& categories);
    void ApplyPendingPreset();
    void FinishApply();

    const Preset& GetCurrentPreset() const { return currentPreset; }
    bool IsApplying() const { return applying; }
    bool HasPendingPreset() const { return hasPendingPreset; }
    const std::optional<String>& GetPendingMessage() const { return pendingMessage; }
    const CategoryMap& GetActiveCategories() const { return activeCategories; }

    Signal<const String&> messageSignal;
    Signal<> applyStarted;
    Signal<> applyFinished;
    Signal<> folderPresetLoaded;
    Signal<> externalPresetLoaded;
    Signal<> slotPresetLoaded;

protected:
    std::shared_ptr<PresetFileBase> MakeDefaultPreset();
    void BecomeCurrent(const PresetFileBase& file);

    PresetFileFactory* fileFactory;
    PresetDSPInterfaceBase* dspInterface;
    Preset currentPreset;
    bool applying = false;
    std::optional<String> pendingMessage;
    PresetSelection* selection;
    std::map<String, std::shared_ptr<PresetFileBase>> presetFileCache;
    std::shared_ptr<PresetFileBase> defaultPreset;
    bool hasPendingPreset = false;
    std::shared_ptr<PresetFileBase> pendingFile;
    Preset pendingPreset;
    CategoryMap activeCategories;
    bool compressedFiles;
};

} // namespace Preset
