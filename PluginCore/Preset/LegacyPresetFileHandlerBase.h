#pragma once

#include "PluginCore/Preset/PresetFileBase.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace Preset {

// Decides whether a preset file is of an older layout and reads its categories, parameters and
// extra bytes into its file object. The base answers are neutral: no file is taken for an older
// layout. Owned by its file object and called only inside that object's operations (same thread).
class LegacyPresetFileHandlerBase {
public:
    using String = XqCore::Private::String;

    explicit LegacyPresetFileHandlerBase(PresetFileBase* file) : pFile(file) {}
    LegacyPresetFileHandlerBase(const LegacyPresetFileHandlerBase&) = delete;
    LegacyPresetFileHandlerBase& operator=(const LegacyPresetFileHandlerBase&) = delete;
    virtual ~LegacyPresetFileHandlerBase() = default;

    virtual String GetLegacyRootName() const { return {}; }
    virtual bool IsLegacyParamsVersionSupported(std::uint32_t /*paramsVersion*/) const { return false; }
    virtual std::int32_t GetLegacyMajorVersion() const { return 0; }
    virtual bool AcceptsLegacyRootName(const String& /*name*/) const { return false; }
    virtual bool IsLegacyCategoryRequired(const String& /*category*/) const { return true; }
    virtual PresetResult<> PrepareLegacyRead(const XqTiXmlElement& root, std::uint32_t pluginVersion);
    virtual PresetResult<> FinishLegacyRead(std::uint32_t pluginVersion);
    virtual PresetResult<> ReadLegacyCategories(const XqTiXmlElement& root, std::uint32_t pluginVersion);
    virtual void BeginLegacyCategory(const String& /*category*/) {}
    virtual PresetResult<String> ReadLegacyParamQualifier(const XqTiXmlElement& param);
    virtual void ApplyLegacyValue(std::int32_t /*targetID*/, float /*value*/, bool /*flag*/, std::int32_t /*number*/) {}
    virtual std::optional<std::int32_t> FindLegacyParam(const String& /*qualifier*/, const String& /*elementID*/,
                                                        const String& /*paramID*/)
    {
        return std::nullopt;
    }
    virtual void OnUnmappedLegacyParam(std::int32_t /*legacyID*/) {}
    virtual String GetTargetElementName(std::int32_t /*targetID*/) const { return {}; }
    virtual String GetTargetParamName(std::int32_t /*targetID*/) const { return {}; }
    virtual std::optional<std::int32_t> MapLegacyParam(std::int32_t /*legacyID*/) const { return std::nullopt; }
    virtual std::optional<String> GetLegacyExtraBytesName(const String& /*elementID*/) const { return std::nullopt; }
    // True: the product has taken the bytes.
    virtual bool ApplyLegacyExtraBytes(const String& /*name*/, const std::vector<std::uint8_t>& /*bytes*/)
    {
        return false;
    }
    virtual bool IsDirectLegacyParam(std::optional<std::int32_t> /*legacyID*/) const { return false; }

    // The "Param" and "ExtraBytes" children of one category element.
    PresetResult<> ReadLegacyParams(const XqTiXmlElement& category);
    PresetResult<> ReadLegacyExtraBytes(const XqTiXmlElement& category);

    static PresetResult<const XqTiXmlElement*> RequireElement(const TiXmlNode* node, const String& expectedName);
    static PresetResult<String> ReadElementID(const XqTiXmlElement& element);
    static PresetResult<String> ReadParamID(const XqTiXmlElement& element);

    // Support for a product's handler; each acts on the file object.
    void GetParamValue(const String& element, const String& param, float& value) const;
    void GetParamValue(const String& element, const String& param, bool& value) const;
    void GetParamValue(const String& element, const String& param, std::int32_t& value) const;
    void SetParamValue(const String& element, const String& param, float value);
    void SetParamValue(const String& element, const String& param, bool value);
    void SetParamValue(const String& element, const String& param, std::uint32_t value);
    void SetExtraBytes(const String& element, std::vector<std::uint8_t> bytes);
    void SetTargetParamValue(std::int32_t target, const String& text);
    void SetTargetParamValue(std::int32_t target, float value);
    void SetTargetParamValue(std::int32_t target, bool value);
    void SetTargetParamValue(std::int32_t target, std::uint32_t value);
    ExtraBytes* FindExtraBytes(const String& element);
    // An existing entry of that name stays unchanged.
    void AddExtraBytes(const String& element, ExtraBytes block);
    // Value name -> enumeration value of the target's enumeration controller; names without a
    // match, and a target whose element or controller does not exist, give no entry.
    std::map<String, std::uint32_t> GetEnumValueIndices(PresetDSPInterfaceBase& provider, std::int32_t target,
                                                         const std::vector<std::optional<String>>& names) const;
    // The current value of a legacy enumeration value, by its name; 0 when it has none.
    std::uint32_t ConvertLegacyEnumValue(std::uint32_t legacyValue, PresetDSPInterfaceBase& provider,
                                         std::int32_t target, const std::map<std::uint32_t, std::uint32_t>& positions,
                                         const std::vector<std::optional<String>>& names) const;

protected:
    PresetFileBase* pFile;
};

} // namespace Preset
