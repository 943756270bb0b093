#pragma once

#include "PluginCore/Preset/Preset.h"
#include "PluginCore/Preset/PresetDSPInterfaceBase.h"
#include "PluginCore/Preset/PresetErrors.h"

#include <tinyxml.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

class FilePath;

namespace Preset {

using XqTiXmlElement = TiXmlElement;
class LegacyPresetFileHandlerBase;

// Limits on preset files, which are outside input: the text of a document (plain, or inflated from
// the compressed container), the element nesting (the reader recurses once per level) and the
// number of elements.
inline constexpr std::size_t kMaxPresetTextBytes = 64u << 20;
inline constexpr unsigned kMaxPresetNesting = 64;
inline constexpr std::size_t kMaxPresetElements = 1u << 18;

// One preset file: its values, path, name and root bookkeeping texts. Reads and writes the
// versioned XML layout, hands older layouts to its legacy handler, reads the compressed container.
// A product derives from it and supplies the versions, the root name and the acceptance tests.
// Threads: one thread at a time, in practice the UI thread under the plug-in lock; every operation
// may block on the file system and allocate. No lock of its own.
class PresetFileBase {
public:
    using String = XqCore::Private::String;
    using Parameters = std::map<ParamKey, SerializedParamValue>;

    PresetFileBase();
    PresetFileBase(const PresetFileBase&) = delete;
    PresetFileBase& operator=(const PresetFileBase&) = delete;
    virtual ~PresetFileBase();

    virtual PresetDSPInterfaceBase* GetDSPInterface() = 0;
    virtual PresetResult<> Load(const String& path);
    virtual PresetResult<> Reload() { return Load(strPath); }
    // Writes through a temporary file in the same folder that replaces the old file by rename.
    virtual PresetResult<> SaveToFile(const String& path, const Preset& record, bool touchLastModified);
    // Success without writing while bConverted is set.
    virtual PresetResult<> Save(bool touchLastModified);
    virtual void ResetToDefaults();

    virtual String GetRootElementName() const = 0;
    virtual std::uint32_t GetPluginVersion() const = 0;
    virtual std::uint32_t GetPluginBuild() const = 0;
    // The current params version, written as "PresetVer".
    virtual std::uint32_t GetParamsVersion() const = 0;

    virtual bool IsCategoryRequired(const String& category) const;
    virtual bool IsLegacyCategoryRequired(const String& category) const;
    virtual bool AcceptsFile(const XqTiXmlElement& root);
    virtual void WriteXml(TiXmlDocument& document, const Preset& preset);
    virtual void AddRootAttributes(XqTiXmlElement& root);
    virtual PresetResult<> ReadCurrentXml(const XqTiXmlElement& root, SerializedPreset& record);
    virtual PresetResult<> ReadXml(std::uint32_t paramsVersion, std::uint32_t pluginVersion,
                                   const XqTiXmlElement& root);
    virtual SerializedPreset UpgradeData(SerializedPreset record, std::uint32_t fromVersion);
    virtual PresetResult<> ReadParams(const XqTiXmlElement& category, Parameters& parameters);
    virtual PresetResult<> ReadLegacyParams(const XqTiXmlElement& category);
    // The block to fill for an "ExtraBytes" of a category; null skips it.
    virtual ExtraBytes* GetExtraBytesTarget(ExtraBytesMap& blocks, const String& category, const String& element);
    virtual const TiXmlElement* NextExtraBytes(const TiXmlNode& node);
    virtual PresetResult<> ReadLegacyExtraBytes(const XqTiXmlElement& category);
    virtual void SetExtraBytes(const String& element, std::vector<std::uint8_t> bytes);
    virtual PresetResult<> PrepareLegacyRead(const XqTiXmlElement& root, std::uint32_t pluginVersion);
    virtual PresetResult<> FinishLegacyRead(std::uint32_t pluginVersion);
    virtual bool IsParamsVersionSupported(std::optional<std::uint32_t> version) const = 0;
    virtual bool IsPluginVersionSupported(std::optional<std::uint32_t> version) const = 0;
    virtual bool IsFileTypeSupported(const String& name) const { return name == strFileType; }
    virtual String GetLegacyRootName() const;
    virtual bool IsLegacyParamsVersionSupported(std::uint32_t version) const;
    virtual std::int32_t GetLegacyMajorVersion() const;
    virtual bool IsLegacyPluginVersionSupported(std::uint32_t version) const;
    virtual String DescribeParamsVersionError(const String& text) const { return text; }
    // Null without a DSP interface.
    virtual const ElementMap* GetElementMap();
    virtual PresetResult<> ReadFile(const String& path);
    virtual PresetResult<> ReadPlainFile(const String& path);
    virtual void CreateLegacyHandler();

    // False without a DSP interface; otherwise makes the legacy handler and the default values.
    bool Initialise();
    // Writes <folder>/<strPresetName><extension>; a name that is no plain file name is refused, and
    // so is a name another preset has, unless the caller asks to replace it.
    PresetResult<> SaveInFolder(const String& folder, bool touchLastModified, bool replaceExisting = false);
    // Moves the file within its folder; a name that is no plain file name is refused.
    PresetResult<> Rename(const String& newName);
    PresetResult<> Remove();
    bool IsReadOnly();
    void SetComments(const String& text) { mapAttributes[String("Comments")] = text; }
    bool IsRemoved() const { return bRemoved; }
    void TouchLastModified();
    std::uint64_t GetLastModified() const;
    // month/day/year of the local time; empty when there is none.
    String GetLastModifiedText() const;
    void SetCompressed(bool compressed);
    bool IsCompressed() const { return bCompressed; }
    void SetConverted(bool converted);
    bool IsConverted() const { return bConverted; }
    bool IsOnDisk() const { return bOnDisk; }
    void SetFileParamsVersion(std::uint32_t version) { optParamsVersion = version; }
    std::optional<std::uint32_t> GetFileParamsVersion() const { return optParamsVersion; }
    bool IsLegacyLayout(const String& rootName) const;
    bool IsCategoryActive(const String& category) const;
    void SetCategoryActive(const String& category, bool active);
    bool IsReadingLegacy() const { return bReadingLegacy; }
    bool IsAnalyticsEnabled() const { return bEnableAnalytics; }
    LegacyPresetFileHandlerBase* GetLegacyHandler() const { return pLegacyHandler.get(); }

    // The value of a parameter of the same kind, else of an unmatched value converted; otherwise
    // the reference keeps its value.
    void GetParamValue(const ParamKey& key, float& value) const;
    void GetParamValue(const ParamKey& key, bool& value) const;
    void GetParamValue(const ParamKey& key, std::int32_t& value) const;
    void GetParamValue(const String& element, const String& param, float& value) const;
    void GetParamValue(const String& element, const String& param, bool& value) const;
    void GetParamValue(const String& element, const String& param, std::int32_t& value) const;
    // Assigns a value that fits the parameter's kind (a text is converted to it); a key the
    // preset lacks keeps the value in mapUnmatchedParams.
    void SetParamValue(const String& element, const String& param, const String& text);
    void SetParamValue(const String& element, const String& param, float value);
    void SetParamValue(const String& element, const String& param, bool value);
    void SetParamValue(const String& element, const String& param, std::uint32_t value);

    Preset MergeInto(const Preset& target, std::uint32_t mode) const;
    void takeDataFrom(const SerializedPreset& record);

    String strFileType;
    String strPath;
    String strPresetName;
    std::optional<String> optExtension;
    Preset presetData;
    std::map<ParamKey, SerializedParamValue> mapUnmatchedParams;
    std::map<String, String> mapAttributes;
    bool bRemoved = false;
    bool bOnDisk = false;
    bool bConverted = false;
    bool bInitialised = false;
    bool bSkipDisabledCategories = true;

protected:
    // Checks a parsed document and reads it (current or older layout).
    PresetResult<> ParseDocument(const TiXmlDocument& document);
    // Parses text within the limits above; errors carry the path.
    static PresetResult<> ParseText(TiXmlDocument& document, std::string_view text, const String& path);

    PresetResult<> ReadSliders(const XqTiXmlElement& root, std::vector<HyperSlider>& sliders);
    PresetResult<> ReadCheckBoxes(const XqTiXmlElement& root, std::vector<MacroCheckBox>& checkBoxes);
    PresetResult<> ReadCategories(const XqTiXmlElement& root, Parameters& parameters, ExtraBytesMap& blocks);
    PresetResult<> ReadExtraBytes(const XqTiXmlElement& category, ExtraBytesMap& blocks);
    void ReadBookkeeping(const XqTiXmlElement& root);

    std::unique_ptr<LegacyPresetFileHandlerBase> pLegacyHandler;
    std::optional<std::uint32_t> optParamsVersion;
    bool bCompressed = false;
    bool bEnableAnalytics = false;
    bool bReadingLegacy = false;

private:
    String ExtensionText() const;
    // Writes through a temporary file; without replace only onto a free name.
    PresetResult<> WriteToFile(const String& path, const Preset& record, bool touchLastModified, bool replace);
};

// An attribute's text; empty when the attribute is missing.
XqCore::Private::String AttributeText(const TiXmlElement& element, const char* name);
// A "Param" value text: unsigned when it reads as one, else a finite float, else nothing.
std::optional<SerializedParamValue> ParamValueFromText(const XqCore::Private::String& text);

// The name a file name may carry: not empty, not "." or "..", no '/', '\\', NUL or control
// character, and at most 255 bytes with the extension.
bool IsPlainPresetFileName(const XqCore::Private::String& name, const XqCore::Private::String& extension);

// The "*.xml" files of a folder as paths; a folder that cannot be listed gives none.
PresetResult<std::vector<FilePath>> ListPresetFiles(const XqCore::Private::String& folder);
PresetResult<std::vector<FilePath>> ListPresetFiles(const std::vector<XqCore::Private::String>& folders);
// The name of the first element of a plain preset document; absent when it cannot be read.
std::optional<XqCore::Private::String> GetRootElementNameOfFile(const XqCore::Private::String& path);
// Whether the path's folder is the folder or lies below it, compared by whole components after
// both were made absolute and normalised.
bool IsInFolder(const std::optional<FilePath>& path, const XqCore::Private::String& folder);

} // namespace Preset
