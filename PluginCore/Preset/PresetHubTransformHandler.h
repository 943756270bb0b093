#pragma once

#include "PluginCore/Preset/PresetHubBase.h"
#include "XqBase/Util/FolderPath.h"
#include "dsp/chain/TransformBase.h"

#include <functional>
#include <memory>

namespace Preset {

// Answers a transform's LoadPresetData requests and idle steps with a product's hub: the request's
// bytes name a preset file, which becomes current as a preset of the preset folder or as an
// external one and is applied at once or deferred. Owns the hub.
// Threads: the thread of the core callback under the plug-in lock (LoadPreset) and the plug-in's
// idle step (OnIdle), as the hub; both may block on files and allocate.
class PresetHubTransformHandler : public DSP::TransformPresetHandler {
public:
    // presetFolder gives the folder of the factory presets for each request.
    PresetHubTransformHandler(std::unique_ptr<PresetHubBase> hub, std::function<FolderPath()> presetFolder);

    bool LoadPreset(std::span<const std::uint8_t> data, std::uint32_t mode) override;
    void OnIdle() override { m_hub->ProcessPendingPreset(); }

    PresetHubBase& GetHub() const { return *m_hub; }

private:
    std::unique_ptr<PresetHubBase> m_hub;
    std::function<FolderPath()> m_presetFolder;
};

} // namespace Preset
