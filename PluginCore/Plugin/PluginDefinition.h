#pragma once

#include "PluginCore/Plugin/PluginAraExtension.h"
#include "XqBase/common/String.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace PluginCore {
class ParamTextTranslation;
}

namespace XqPluginCore {

using XqCore::Private::String;

// Everything particular to the product and fixed at build time. Every accessor is a constant
// query without side effects; the definition is immutable after construction, so any thread may
// read it. Accessors without a product meaning in the core keep their place and values for the
// modules that read them.
class PluginDefinition {
public:
    // Channel layouts of SupportsChannelLayout, 1-based in this order.
    enum ChannelLayout : std::uint32_t {
        kLayoutMono = 1,
        kLayoutMonoToStereo,
        kLayoutStereo,
        kLayoutLRC,
        kLayoutLRS,
        kLayoutLRCS,
        kLayoutQuad,
        kLayout50,
        kLayout51,
        kLayout70,
        kLayout70SDDS,
        kLayout71,
        kLayout712,
        kLayout702,
        kLayout71SDDS,
        kLayout704,
        kLayout714,
        kLayout906,
        kLayout916,
        kLayoutFurther1,
        kLayoutFurther2,
    };
    static constexpr std::uint32_t kChannelLayoutCount = 21;

    // One entry of the extra table of DefinitionQuery.
    struct ExtraEntry {
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        String text;
        std::vector<std::uint8_t> bytes;
    };

    // Makes sure the embedded resource archive of this library is registered with the process's
    // resource manager (once: a registered source is left alone).
    PluginDefinition();
    virtual ~PluginDefinition();
    PluginDefinition(const PluginDefinition&) = delete;
    PluginDefinition& operator=(const PluginDefinition&) = delete;

    virtual String GetMakerName() const = 0;
    virtual String GetMakerFullName() const = 0;
    virtual String GetMakerIdentifier() const = 0;
    virtual std::optional<std::array<std::uint8_t, 128>> GetAraBlock() const { return std::nullopt; }
    virtual std::optional<std::array<std::uint8_t, 16>> GetExtensionId16() const { return std::nullopt; }
    virtual String GetProductCodeText() const = 0;
    virtual String GetProductName() const = 0;
    virtual String GetVersionedProductName() const = 0;
    virtual std::vector<String> GetReservedList() const { return {}; }
    virtual String GetReservedTextA1() const { return {}; }
    virtual String GetReservedTextA2() const { return {}; }
    virtual String GetReservedTextA3() const { return {}; }
    virtual String GetPresetsFolderName() const { return "Presets"; }
    // Where an instance keeps its settings and finds its help. Empty texts (the default, and this
    // product's answers) mean the usual places: the settings key "SOFTWARE/<maker>/<product code>",
    // no secondary settings store, and no help file.
    virtual String GetSettingsPath() const { return {}; }
    // A key under the maker's for settings that outlive one product version (the analytics decision).
    virtual String GetSecondarySettingsKey() const { return {}; }
    // An explicit help file, or else a file name in the install folder ("%LANGUAGE" becomes the
    // interface language's code).
    virtual String GetHelpFilePath() const { return {}; }
    virtual String GetHelpFileName() const { return {}; }
    virtual String GetTextT3() const { return {}; }
    virtual String GetVersionText() const = 0;
    virtual std::uint32_t GetVersionNumber() const = 0;
    virtual std::uint32_t GetBuildNumber() const = 0;
    virtual std::uint32_t GetPluginId() const = 0;
    virtual std::uint32_t GetStateFormatVersion() const = 0;
    // Saved states of a format version below this one are handed to the transform's older-state
    // loader.
    virtual std::uint32_t GetFirstCurrentStateVersion() const { return 0; }
    // 2: the session identifier is saved in and restored from the state tree; 0: it is not.
    virtual std::uint32_t GetSessionIdentifierMode() const { return 0; }
    // The interface-language table that translates parameter names and value names for the host;
    // none until the editor layer provides one.
    virtual const ::PluginCore::ParamTextTranslation* GetParamTextTranslation() const { return nullptr; }
    // The ARA extension for a host's document controller; none when the product has no ARA side.
    virtual std::unique_ptr<PluginAraExtension> CreateAraExtension(void* /*documentController*/,
                                                                   std::uint32_t /*knownRoles*/,
                                                                   std::uint32_t /*assignedRoles*/) const
    {
        return nullptr;
    }
    virtual std::uint32_t GetReservedValueB() const = 0;
    virtual String GetReservedTextB1() const { return {}; }
    virtual String GetReservedTextB2() const { return {}; }
    virtual bool HasSeparateController() const { return true; }
    virtual bool GetCapabilityA2() const { return false; }
    virtual bool IsInstrument() const { return false; }
    virtual bool WantsMidiInput() const { return false; }
    virtual std::uint32_t GetQmsMode() const { return 0; }
    virtual std::uint32_t GetAuxInputBusCount() const { return 0; }
    virtual std::uint32_t GetSideChainMode() const { return 0; }
    virtual std::uint32_t GetAuxOutputBusCount() const { return 0; }
    virtual String GetTextT1() const { return {}; }
    // The longest sub-block the plug-in processes at once.
    virtual std::uint32_t GetMaximumBlockSize() const { return 8192; }
    // 1-based (ChannelLayout); mono, mono in / stereo out and stereo by default.
    virtual bool SupportsChannelLayout(std::uint32_t layout) const { return layout >= 1 && layout <= 3; }
    virtual bool GetCapabilityC1() const { return false; }
    virtual bool IsEditorResizable() const { return false; }
    virtual bool KeepsAspectRatio() const { return false; }
    virtual bool GetCapabilityC3() const { return true; }
    virtual std::optional<std::int32_t> GetMaximumWidth() const { return GetDefaultWidth(); }
    virtual std::optional<std::int32_t> GetMaximumHeight() const { return GetDefaultHeight(); }
    virtual std::optional<std::int32_t> GetMinimumWidth() const { return GetDefaultWidth(); }
    virtual std::optional<std::int32_t> GetMinimumHeight() const { return GetDefaultHeight(); }
    virtual bool GetReservedFlagC() const { return true; }
    virtual std::uint32_t GetDefaultChannelConfig() const { return 1; }
    virtual bool HasNoAuxInputBuses() const { return GetAuxInputBusCount() == 0; }
    virtual bool GetFlagD11() const { return true; }
    virtual std::uint32_t GetReservedValueC() const { return 100; }
    virtual std::int32_t GetDefaultWidth() const { return 0; }
    virtual std::int32_t GetDefaultHeight() const { return 0; }
    virtual std::int32_t GetAlternateWidth() const { return GetDefaultWidth(); }
    virtual std::int32_t GetAlternateHeight() const { return GetDefaultHeight(); }
    virtual String GetTextT2() const { return {}; }
    virtual String GetReservedTextD1() const { return {}; }
    virtual std::int32_t GetValueV3() const { return -1; }
    virtual String GetReservedTextD2() const { return {}; }
    virtual std::uint32_t GetReservedValueD() const { return 0; }
    virtual std::uint32_t GetValueV4() const { return 1; }
    virtual bool GetReservedFlagD() const { return false; }
    virtual String GetReservedTextE1() const { return {}; }
    virtual String GetReservedTextE2() const { return {}; }
    virtual String GetReservedTextE3() const { return {}; }
    virtual std::optional<String> GetOptionalTextT4() const { return std::nullopt; }
    virtual std::optional<String> GetReservedOptionalText() const { return std::nullopt; }
    virtual std::uint32_t GetExtraEntryCount() const { return 0; }
    virtual std::uint32_t GetExtraEntryFirstValue(std::uint32_t) const { return 0; }
    virtual std::uint32_t GetExtraEntrySecondValue(std::uint32_t) const { return 0; }
    // Empty when the index is not below GetExtraEntryCount.
    virtual std::optional<ExtraEntry> GetExtraEntry(std::uint32_t) const { return std::nullopt; }
    virtual std::uint32_t GetExtraValue() const { return 0; }
    virtual String GetExtraText() const { return {}; }
    virtual std::uint32_t GetProductCode() const = 0;
    virtual std::uint32_t GetSubCategoryBits() const { return 0; }
    virtual String GetVersionedProductName2() const { return GetVersionedProductName(); }
    virtual String GetMakerNameVariants() const { return "Korvane\nXqkv\nXq"; }
    virtual std::uint32_t GetMakerCode() const;
    virtual String GetProductNameVariants() const = 0;
    virtual String GetTextT5() const { return {}; }
    virtual std::uint32_t GetProductCode2() const = 0;
    virtual bool GetFlagD5() const { return false; }
    virtual std::uint32_t GetValueV6() const { return 0; }
    virtual bool GetFlagD1() const { return true; }
    virtual bool GetFlagD2() const { return false; }
    virtual bool GetFlagD3() const { return false; }
    virtual bool GetFlagD4() const { return false; }
    virtual String GetTextT6() const { return {}; }
    virtual String GetVersionedProductNameText() const { return {}; }
    virtual bool GetFlagD6() const { return false; }
    virtual bool GetFlagD7() const { return false; }
    virtual bool GetFlagD10() const { return false; }
    virtual bool GetFlagD9() const { return false; }
    // 1..19; 0 for any other index.
    virtual std::uint32_t GetValueW(std::uint32_t) const { return 0; }
    virtual std::vector<std::pair<std::uint32_t, std::uint32_t>> GetPairList() const { return {}; }
    virtual bool UsesLogParameterMapping() const { return true; }
    virtual bool GetFlagD2Again() const { return GetFlagD2(); }
    virtual bool GetFlagD8() const { return false; }
    virtual std::uint32_t GetAudioUnitType() const;
    virtual std::uint32_t GetAudioUnitManufacturer() const;
    virtual std::uint32_t GetAudioUnitSubtype() const = 0;
    virtual String GetAudioUnitName() const { return {}; }
    virtual std::uint32_t GetManufacturerCode2() const;
    virtual std::uint32_t GetProductCode3() const = 0;
    virtual std::uint32_t GetValueV7() const { return 0; }
    virtual String GetTextT7() const { return {}; }
    virtual String GetReservedTextF1() const { return {}; }
    virtual String GetReservedTextF2() const { return {}; }
    virtual std::uint32_t GetReservedValueF() const { return 0; }
    virtual String GetReservedTextG() const { return {}; }
    virtual bool GetReservedFlagG1() const { return false; }
    virtual bool GetReservedFlagG2() const { return false; }
    virtual std::uint32_t GetReservedValueG() const { return 2; }
};

// This product's answers.
class PluginDefinitionImpl : public PluginDefinition {
public:
    static constexpr std::uint32_t kMajorVersion = 3;
    static constexpr std::uint32_t kMinorVersion = 0;
    static constexpr std::uint32_t kPatchVersion = 0;

    String GetMakerName() const override { return "Korvane"; }
    String GetMakerFullName() const override { return "Korvane, Inc."; }
    String GetMakerIdentifier() const override;
    String GetProductCodeText() const override;
    String GetProductName() const override { return "Veltrane"; }
    String GetVersionedProductName() const override;
    String GetVersionText() const override;
    std::uint32_t GetVersionNumber() const override { return 30000; }
    std::uint32_t GetBuildNumber() const override { return 886; }
    std::uint32_t GetPluginId() const override { return 7411393; }
    std::uint32_t GetStateFormatVersion() const override { return 0; }
    std::uint32_t GetReservedValueB() const override { return 0; }
    bool GetCapabilityC1() const override { return true; }
    bool IsEditorResizable() const override { return true; }
    std::optional<std::int32_t> GetMaximumWidth() const override { return 1920; }
    std::optional<std::int32_t> GetMaximumHeight() const override { return 1080; }
    std::optional<std::int32_t> GetMinimumWidth() const override { return 800; }
    std::optional<std::int32_t> GetMinimumHeight() const override { return 600; }
    std::int32_t GetDefaultWidth() const override { return 800; }
    std::int32_t GetDefaultHeight() const override { return 600; }
    std::uint32_t GetProductCode() const override;
    std::uint32_t GetSubCategoryBits() const override { return 16; }
    String GetProductNameVariants() const override;
    std::uint32_t GetProductCode2() const override { return GetProductCode(); }
    std::uint32_t GetValueV6() const override { return 1; }
    String GetVersionedProductNameText() const override { return GetVersionedProductName(); }
    std::uint32_t GetAudioUnitSubtype() const override { return GetProductCode(); }
    String GetAudioUnitName() const override { return GetVersionedProductName(); }
    std::uint32_t GetProductCode3() const override { return GetProductCode(); }
    std::uint32_t GetProductOnlyValue1() const { return 0; }
    std::uint32_t GetProductOnlyValue2() const { return 0; }
};

// Fits a size to the definition's default aspect ratio when the definition keeps it (rounding half
// away from zero); otherwise leaves it.
void FitToAspectRatio(const PluginDefinition& definition, std::int32_t& width, std::int32_t& height);

// "MMmmpp" above 9999, else "Mmp0": {major, minor, patch}.
std::array<std::uint32_t, 3> UnpackVersionNumber(std::uint32_t packed);

} // namespace XqPluginCore
