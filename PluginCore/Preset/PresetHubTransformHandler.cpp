/*
 * Turns the bytes of a request into a path, loads that preset through the hub, records it as a
 * folder or external preset, and then applies or defers it.
 */
#include "PluginCore/Preset/PresetHubTransformHandler.h"

#include "XqBase/Util/FilePath.h"

#include <limits>

namespace Preset {

using XqCore::Private::String;

PresetHubTransformHandler::PresetHubTransformHandler(std::unique_ptr<PresetHubBase> hub,
                                                     std::function<FolderPath()> presetFolder)
    : m_hub(std::move(hub)), m_presetFolder(std::move(presetFolder))
{
}

bool PresetHubTransformHandler::LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode)
{
    if (!m_hub || data.empty() || data.size() > std::numeric_limits<unsigned int>::max())
        return false;
    // The path ends at its first NUL, as a C text would.
    const String path = String::FromCharArray(reinterpret_cast<const char*>(data.data()),
                                              static_cast<unsigned int>(data.size()));
    std::shared_ptr<PresetFileBase> file = m_hub->LoadPresetFile(path);
    if (!file)
        return false;
    // An empty std::function would throw if called. Without a folder, the preset counts as
    // external.
    const FolderPath folder = m_presetFolder ? m_presetFolder() : FolderPath();
    if (!folder.IsEmpty() && IsInFolder(FilePath(path), folder.GetRawString()))
        m_hub->OnFolderPresetLoaded(path, file);
    else
        m_hub->OnExternalPresetLoaded(path, file);
    // Comes after the On...PresetLoaded call, which sets the message that an immediate apply
    // sends. The result is true for a deferred preset too.
    m_hub->ApplyOrDefer(file, file->presetData, static_cast<std::int32_t>(mode));
    return true;
}

} // namespace Preset
