#include "PluginCore/Plugin/PluginDefinition.h"

#include "PluginCore/ProductConstants.h"
#include "PluginCore/Protocol/PluginInfo.h"
#include "XqBase/Util/ResourceManager.h"

#include <fmt/format.h>

#include <cmath>

namespace XqPluginCore {

PluginDefinition::PluginDefinition()
{
    // The process may already have a source (a host that loaded another build of the core, a test).
    Util::ResourceManager& resources = Util::ResourceManager::Instance();
    if (!resources.IsLoaded())
        resources.LoadModuleResources("XqResEmbed");
}

PluginDefinition::~PluginDefinition() = default;

std::uint32_t PluginDefinition::GetMakerCode() const
{
    return FourCharCode("Xqkv");
}

std::uint32_t PluginDefinition::GetAudioUnitType() const
{
    return FourCharCode("aufx");
}

std::uint32_t PluginDefinition::GetAudioUnitManufacturer() const
{
    return FourCharCode("Xqkv");
}

std::uint32_t PluginDefinition::GetManufacturerCode2() const
{
    return FourCharCode("Xqkv");
}

String PluginDefinitionImpl::GetMakerIdentifier() const
{
    return "com.korvane";
}

String PluginDefinitionImpl::GetProductCodeText() const
{
    return ::PluginCore::kPluginShortName;
}

String PluginDefinitionImpl::GetVersionedProductName() const
{
    return fmt::format("Veltrane {}", kMajorVersion);
}

String PluginDefinitionImpl::GetVersionText() const
{
    return fmt::format("{}.{}.{}", kMajorVersion, kMinorVersion, kPatchVersion);
}

std::uint32_t PluginDefinitionImpl::GetProductCode() const
{
    return FourCharCode("VLT3");
}

String PluginDefinitionImpl::GetProductNameVariants() const
{
    return fmt::format("Veltrane {0}\nVeltraneGauge{0}\nVeltrGauge{0}\nVelGau{0}", kMajorVersion);
}

void FitToAspectRatio(const PluginDefinition& definition, std::int32_t& width, std::int32_t& height)
{
    if (!definition.KeepsAspectRatio() || definition.GetDefaultWidth() <= 0 || definition.GetDefaultHeight() <= 0 ||
        height == 0)
        return;
    const float ratio =
        static_cast<float>(definition.GetDefaultWidth()) / static_cast<float>(definition.GetDefaultHeight());
    auto roundHalfAway = [](float value) {
        return static_cast<std::int32_t>(value < 0 ? value - 0.5f : value + 0.5f);
    };
    if (static_cast<float>(width) / static_cast<float>(height) >= ratio)
        height = roundHalfAway(static_cast<float>(width) / ratio);
    else
        width = roundHalfAway(static_cast<float>(height) * ratio);
}

std::array<std::uint32_t, 3> UnpackVersionNumber(std::uint32_t packed)
{
    if (packed > 9999)
        return {packed / 10000 % 100, packed / 100 % 100, packed % 100};
    return {packed / 1000 % 10, packed / 100 % 10, packed / 10 % 10};
}

} // namespace XqPluginCore
