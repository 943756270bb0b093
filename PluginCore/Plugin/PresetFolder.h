#pragma once

#include "XqBase/Util/FolderPath.h"
#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"

#include <optional>

namespace Preset {

// The folder of the factory presets: "<InstallPath>/<preset folder>" when the settings store names
// an installation folder (an absolute one: a relative text would depend on the host's working
// folder), else "<program files>/Korvane/<product folder>/<preset folder>". The preset folder
// name defaults to "Presets"; empty names add nothing. Neither created nor tested for existence.
// Any thread; reads the settings store's files.
FolderPath ResolvePresetFolder(const XqCore::Private::ConfigFileImpl& settings,
                               const XqCore::Private::String& productFolderName,
                               const std::optional<XqCore::Private::String>& presetFolderName = std::nullopt);

} // namespace Preset
