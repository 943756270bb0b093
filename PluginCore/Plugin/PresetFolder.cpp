/*
 * Builds the preset folder path from the settings store's install path, or from the program files
 * folder when that path is empty or relative.
 */
#include "PluginCore/Plugin/PresetFolder.h"

namespace Preset {

using XqCore::Private::String;

namespace {

FolderPath AppendName(const FolderPath& folder, const String& name)
{
    return name.empty() ? folder : folder.AppendFolder(name);
}

} // namespace

FolderPath ResolvePresetFolder(const XqCore::Private::ConfigFileImpl& settings, const String& productFolderName,
                               const std::optional<String>& presetFolderName)
{
    const String installPath = settings.GetString(String("InstallPath"), String());
    const String folderName = presetFolderName ? *presetFolderName : String("Presets");
    // The product folder name plays no part here: InstallPath plus the preset folder name is the
    // whole result.
    if (!installPath.empty() && !FilePath::IsRelative(installPath))
        return AppendName(FolderPath(installPath), folderName);
    FolderPath folder = FolderPath::GetProgramFilesFolder();
    folder = AppendName(folder, String("Korvane"));
    folder = AppendName(folder, productFolderName);
    return AppendName(folder, folderName);
}

} // namespace Preset
