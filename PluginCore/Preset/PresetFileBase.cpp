/*
 * Keeps one preset in memory and moves it to and from disk. Loading reads the whole file under a
 * size limit, unpacks it first if it is marked compressed, checks and parses the text in ParseText
 * and passes the tree to ParseDocument; saving always writes plain XML built from presetData. The
 * path, the name and bOnDisk tie the object to its file, and saving or renaming changes them only
 * after the file operation succeeded. Parameter values without an entry in presetData are kept in
 * mapUnmatchedParams, where GetParamValue still finds them. The free functions at the end list
 * preset files, read a file's root name and test whether a path lies in a folder.
 */
#include "PluginCore/Preset/PresetFileBase.h"

#include "PluginCore/Preset/LegacyPresetFileHandlerBase.h"
#include "XqBase/Util/File.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "XqBase/Util/XmlTextCheck.h"
#include "platform/locale/LocalTime.h"

#include <zlib.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <type_traits>

namespace Preset {

using XqCore::Private::String;
using Util::FileError;

namespace {

// The file name without its last extension.
String PresetNameOf(const String& path)
{
    // Only the last dot counts: "a.b.xml" becomes "a.b", and a name without a dot is returned
    // whole.
    const String name = FilePath::GetFileName(path);
    const checked_value<unsigned int> dot = name.FindLastChar('.');
    return dot.valid ? name.Left(dot.value) : name;
}

// Also returned when the size of a file cannot be determined, hence the general wording.
PresetError TooLarge(const String& path)
{
    return FileError(FileError::Read, "Could not read file.", path);
}

} // namespace

bool IsPlainPresetFileName(const String& name, const String& extension)
{
    // These would stand for no file at all, the folder itself or its parent.
    if (name.empty() || name.View() == "." || name.View() == "..")
        return false;
    // A separator would let the name lead out of the folder it is appended to. The cast matters
    // where char is signed: bytes from 0x80 up, as in UTF-8 names, would otherwise be negative and
    // be refused as control characters.
    for (const char c : name.View())
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    // The limit covers name and extension together: with ".xml", 251 are left for the name.
    return name.size() + extension.size() <= 255;
}

PresetFileBase::PresetFileBase() = default;

PresetFileBase::~PresetFileBase()
{
    // The handler was given a pointer to this object, so it is destroyed here, while all members
    // still exist.
    pLegacyHandler.reset();
}

// The text includes the dot, because callers append it directly to the name.
String PresetFileBase::ExtensionText() const
{
    return optExtension ? *optExtension : String(".xml");
}

// Without a DSP interface nothing is set up and bInitialised is left alone, so the call can be
// repeated once there is one.
bool PresetFileBase::Initialise()
{
    if (!GetDSPInterface())
        return false;
    CreateLegacyHandler();
    ResetToDefaults();
    bInitialised = true;
    return true;
}

void PresetFileBase::CreateLegacyHandler()
{
    pLegacyHandler = std::make_unique<LegacyPresetFileHandlerBase>(this);
}

void PresetFileBase::ResetToDefaults()
{
    // Without a DSP interface the data held so far stays as it is.
    if (PresetDSPInterfaceBase* dsp = GetDSPInterface())
        presetData = dsp->CreateDefaultPreset();
}

PresetResult<> PresetFileBase::Load(const String& path)
{
    // Path and name are set before reading, so they name the requested file even when the load
    // fails; bOnDisk is set only after a successful read.
    strPath = path;
    strPresetName = PresetNameOf(path);
    auto read = bCompressed ? ReadFile(path) : ReadPlainFile(path);
    if (!read)
        return read;
    bOnDisk = true;
    return XqCore::success();
}

PresetResult<> PresetFileBase::ParseText(TiXmlDocument& document, std::string_view text, const String& path)
{
    // Plain files, unpacked files and the root name lookup all come through here, so the limits on
    // size, nesting and element count hold for each of them.
    if (text.size() > kMaxPresetTextBytes)
        return TooLarge(path);
    // Runs before the parser builds anything, so text that is nested too deeply or has too many
    // elements never becomes a tree. A returned text is the reason for the refusal; no value means
    // accepted.
    if (const std::optional<std::string> refused =
            Util::CheckXmlText(text, {kMaxPresetNesting, kMaxPresetElements}))
        return FileError::WithMessage(FileError::Other, String("Not a preset: " + *refused), path);
    // The parser reads up to the first NUL.
    const std::string terminated(text);
    document.Parse(terminated.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (document.Error())
        return FileError(FileError::Other, document.ErrorDesc(), path);
    return XqCore::success();
}

PresetResult<> PresetFileBase::ReadPlainFile(const String& path)
{
    Util::File file{FilePath(path)};
    if (!file.Open(Util::File::OpenMode::Read))
        return FileError(FileError::Other, "Failed to open file", path);
    // Asked before reading, so that an oversized file is not pulled into memory. ParseText checks
    // the bytes actually read once more, which covers a file that grew in between.
    const std::optional<std::uint64_t> size = file.GetSize();
    if (!size || *size > kMaxPresetTextBytes)
        return TooLarge(path);
    auto bytes = file.ReadRemaining();
    (void)file.Close();
    if (!bytes)
        return FileError(FileError::Read, "Could not read file.", path);
    TiXmlDocument document;
    const std::vector<std::uint8_t>& data = bytes.value();
    if (auto parsed = ParseText(document, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), path);
        !parsed)
        return parsed;
    return ParseDocument(document);
}

PresetResult<> PresetFileBase::ReadFile(const String& path)
{
    Util::File file{FilePath(path)};
    if (!file.Open(Util::File::OpenMode::Read))
        return FileError(FileError::Open, "Could not open file.", path);
    const std::optional<std::uint64_t> size = file.GetSize();
    // The 4 additional bytes allow for the length in front of the compressed data.
    if (!size || *size > kMaxPresetTextBytes + 4)
        return TooLarge(path);
    auto bytes = file.ReadRemaining();
    (void)file.Close();
    if (!bytes)
        return FileError(FileError::Read, "Could not read file.", path);
    const std::vector<std::uint8_t>& data = bytes.value();
    if (data.size() < 4)
        return FileError(FileError::Other, "Could not decompress file.", path);
    // The length is stored with its lowest byte first: the bytes 0x10 0x27 0x00 0x00 give 0x2710,
    // which is 10000. Each byte is widened to unsigned before shifting, because a promoted int
    // shifted by 24 could reach the sign bit.
    const std::uint32_t length = static_cast<std::uint32_t>(data[0]) | static_cast<std::uint32_t>(data[1]) << 8 |
                                 static_cast<std::uint32_t>(data[2]) << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    // The number comes from the file and decides the size of the allocation below, so it is
    // limited first.
    if (length > kMaxPresetTextBytes)
        return FileError(FileError::Other, "Could not decompress file.", path);
    std::vector<char> text(length, '\0');
    // Goes in as the capacity of the buffer and comes out as the number of bytes written;
    // uncompress fails when the data needs more room than the file announced.
    uLongf produced = length;
    if (uncompress(reinterpret_cast<Bytef*>(text.data()), &produced, data.data() + 4,
                   static_cast<uLong>(data.size() - 4)) != Z_OK)
        return FileError(FileError::Other, "Could not decompress file.", path);
    TiXmlDocument document;
    if (auto parsed = ParseText(document, std::string_view(text.data(), text.size()), path); !parsed)
        return parsed;
    return ParseDocument(document);
}

// Overwrites a file that already has this path; SaveInFolder is the call that can refuse a taken
// name.
PresetResult<> PresetFileBase::SaveToFile(const String& path, const Preset& record, bool touchLastModified)
{
    return WriteToFile(path, record, touchLastModified, true);
}

PresetResult<> PresetFileBase::WriteToFile(const String& path, const Preset& record, bool touchLastModified,
                                           bool replace)
{
    // Save passes presetData itself, which needs no copy. Any other record becomes the held data
    // before writing and stays so even if the write fails.
    if (&record != &presetData)
        presetData = record;
    // Has to come before WriteXml, so that the new time is in the attribute map when the document
    // is built.
    if (touchLastModified)
        TouchLastModified();
    TiXmlDocument document;
    WriteXml(document, presetData);
    const FilePath file(path);
    if (auto made = file.GetFolder().Create(true); !made)
        return made.error();
    TiXmlPrinter printer;
    printer.SetLineBreak("\r\n");
    document.Accept(&printer);
    // Without replace, the file operation itself refuses a name that is taken. A separate look
    // beforehand would leave a gap in which another program could create the file.
    const auto written = replace ? Util::File::ReplaceWholeFile(file, printer.CStr(), printer.Size())
                                 : Util::File::CreateWholeFile(file, printer.CStr(), printer.Size());
    if (!written) {
        // Only the final rename onto the name says that another preset has it.
        if (!replace && written.error().GetCode() == FileError::CopyMove && written.error().GetOSError() == EEXIST)
            return FileError(FileError::Write, "A preset named %1 already exists.", path)
                .AddTextArgument(PresetNameOf(path));
        return written.error();
    }
    // Reached only after a successful write; on failure the object still refers to its former
    // file.
    strPath = path;
    strPresetName = PresetNameOf(path);
    bOnDisk = true;
    return XqCore::success();
}

PresetResult<> PresetFileBase::Save(bool touchLastModified)
{
    // A converted preset reports success without writing. SetCompressed sets this flag too, so a
    // compressed file is not overwritten with plain XML from here. SaveInFolder does not look at
    // the flag.
    if (bConverted)
        return XqCore::success();
    return SaveToFile(strPath, presetData, touchLastModified);
}

PresetResult<> PresetFileBase::SaveInFolder(const String& folder, bool touchLastModified, bool replaceExisting)
{
    const String extension = ExtensionText();
    // Checked before the name is appended, so that the result lies directly in the given folder.
    if (!IsPlainPresetFileName(strPresetName, extension))
        return FileError(FileError::Write, "Invalid preset name.", strPresetName);
    const FilePath path = FolderPath(folder).Append(strPresetName + extension);
    // Its own file is saved again; another preset of that name is the user's and stays unless the
    // user chose to replace it.
    const bool ownFile = bOnDisk && path.GetRawString() == strPath;
    // A preset loaded from folder A as "Lead.xml" may be written there again, while saving it to
    // folder B fails if a "Lead.xml" is there and replaceExisting is not set. The paths are
    // compared as text, so a different spelling of the same path counts as another file.
    return WriteToFile(path.GetRawString(), presetData, touchLastModified, replaceExisting || ownFile);
}

PresetResult<> PresetFileBase::Rename(const String& newName)
{
    // A preset without a file has nothing to move: the call succeeds, but the name stays as it
    // was.
    if (!bOnDisk || newName == strPresetName)
        return XqCore::success();
    const String extension = ExtensionText();
    if (!IsPlainPresetFileName(newName, extension))
        return FileError(FileError::CopyMove, "Invalid preset name.", newName);
    const FolderPath folder = strPath.empty() ? FolderPath() : FolderPath(FilePath::GetFolderString(strPath));
    // When the old path has no folder part, the new one is the bare file name as well, so the file
    // stays where it was.
    const String newPath = folder.IsEmpty() ? newName + extension : folder.Append(newName + extension).GetRawString();
    // The other preset is the user's: a name taken is refused, never replaced.
    if (auto moved = Util::File::MoveNoReplace(FilePath(strPath), FilePath(newPath)); !moved) {
        if (moved.error().GetOSError() == EEXIST)
            return FileError(FileError::CopyMove, "A preset named %1 already exists.", newPath)
                .AddTextArgument(newName);
        return moved.error();
    }
    // Changed only once the move succeeded, so after a refusal both still describe the existing
    // file.
    strPresetName = newName;
    strPath = newPath;
    return XqCore::success();
}

PresetResult<> PresetFileBase::Remove()
{
    const int result = std::remove(strPath.c_str());
    if (result != 0)
        return FileError(FileError::Other, "Error removing preset %1: %2", strPath)
            .AddTextArgument(strPath)
            .AddTextArgument(String::NumberInt(result));
    // The values stay in memory; just the tie to the path is cut.
    bRemoved = true;
    strPath = String();
    return XqCore::success();
}

bool PresetFileBase::IsReadOnly()
{
    // A missing attribute counts as not read-only. The lookup with [] adds an empty entry for it,
    // so the method cannot be const.
    return mapAttributes[String("ReadOnly")] == "1";
}

// Stored as decimal text in the seconds std::time returns; GetLastModified parses it back.
void PresetFileBase::TouchLastModified()
{
    mapAttributes[String("LastModified")] =
        String::NumberUInt(static_cast<std::uint32_t>(static_cast<std::uint64_t>(std::time(nullptr))));
}

std::uint64_t PresetFileBase::GetLastModified() const
{
    const auto it = mapAttributes.find(String("LastModified"));
    // 0 stands for a preset that carries no time.
    return it == mapAttributes.end() ? 0 : it->second.ToUInt64().value;
}

String PresetFileBase::GetLastModifiedText() const
{
    const std::uint64_t seconds = GetLastModified();
    Platform::Locale::LocalTimeParts parts;
    // The comparison comes before the cast, since a larger number would turn negative as a signed
    // one. A time that cannot be converted gives an empty text.
    if (seconds > static_cast<std::uint64_t>(INT64_MAX) ||
        !Platform::Locale::ToLocalTime(static_cast<std::int64_t>(seconds), parts))
        return {};
    // The month is counted from 0, hence the addition; the order is month, day, year.
    return String("%1/%2/%3")
        .Arg(String::NumberInt(parts.month + 1))
        .Arg(String::NumberInt(parts.dayOfMonth))
        .Arg(String::NumberInt(parts.year));
}

void PresetFileBase::SetCompressed(bool compressed)
{
    bCompressed = compressed;
    // Compressed implies converted, which keeps Save from writing over the source file. Switching
    // compression off leaves bConverted set.
    if (compressed)
        bConverted = true;
}

void PresetFileBase::SetConverted(bool converted)
{
    // Keeps the same rule from the other side: while the preset is compressed, the flag cannot be
    // cleared. Call SetCompressed(false) first.
    if (!converted && bCompressed)
        return;
    bConverted = converted;
}

// The handler's main root name is tried first, then any further names it accepts.
bool PresetFileBase::IsLegacyLayout(const String& rootName) const
{
    if (rootName == GetLegacyRootName())
        return true;
    return pLegacyHandler && pLegacyHandler->AcceptsLegacyRootName(rootName);
}

bool PresetFileBase::IsCategoryActive(const String& category) const
{
    const auto it = presetData.bActivePresetCategories.find(category);
    return it != presetData.bActivePresetCategories.end() && it->second;
}

// An unknown category is ignored rather than added, so the set of categories stays the one the
// data came with.
void PresetFileBase::SetCategoryActive(const String& category, bool active)
{
    const auto it = presetData.bActivePresetCategories.find(category);
    if (it != presetData.bActivePresetCategories.end())
        it->second = active;
}

bool PresetFileBase::IsCategoryRequired(const String&) const
{
    return true;
}

bool PresetFileBase::IsLegacyCategoryRequired(const String& category) const
{
    // Without a handler every legacy category counts as required.
    return !pLegacyHandler || pLegacyHandler->IsLegacyCategoryRequired(category);
}

void PresetFileBase::AddRootAttributes(XqTiXmlElement&) {}

// Passes the record through unchanged. takeDataFrom calls this only when the file's parameter
// version is known and differs from the current one; the second argument is the version to upgrade
// from.
SerializedPreset PresetFileBase::UpgradeData(SerializedPreset record, std::uint32_t)
{
    return record;
}

void PresetFileBase::SetExtraBytes(const String& element, std::vector<std::uint8_t> bytes)
{
    // A block that is not there yet is created without a category, and ApplyPreset skips it as
    // long as that is so.
    auto [it, added] = presetData.extraBytes.try_emplace(element);
    it->second.bytes = std::move(bytes);
}

String PresetFileBase::GetLegacyRootName() const
{
    return pLegacyHandler ? pLegacyHandler->GetLegacyRootName() : String();
}

bool PresetFileBase::IsLegacyParamsVersionSupported(std::uint32_t version) const
{
    return pLegacyHandler && pLegacyHandler->IsLegacyParamsVersionSupported(version);
}

std::int32_t PresetFileBase::GetLegacyMajorVersion() const
{
    return pLegacyHandler ? pLegacyHandler->GetLegacyMajorVersion() : 0;
}

bool PresetFileBase::IsLegacyPluginVersionSupported(std::uint32_t version) const
{
    // The major version is the thousands part: 2034 gives 2. Both sides are widened to 64 bits, so
    // a negative major version cannot match a large unsigned one.
    return static_cast<std::int64_t>(GetLegacyMajorVersion()) == static_cast<std::int64_t>(version / 1000);
}

const ElementMap* PresetFileBase::GetElementMap()
{
    PresetDSPInterfaceBase* dsp = GetDSPInterface();
    return dsp ? &dsp->GetElementMap() : nullptr;
}

namespace {

// Serves all GetParamValue overloads. Enum values are held as unsigned int, so a signed request is
// looked up under that type and converted. The output is left untouched when nothing fits, which
// lets a caller put a fallback in it beforehand.
template <class T> void ReadParamValue(const PresetFileBase& file, const ParamKey& key, T& value)
{
    using Held = std::conditional_t<std::is_same_v<T, std::int32_t>, unsigned int, T>;
    // An entry in the preset settles the search: if it is of another kind, the output stays as it
    // was and the unmatched values are not consulted.
    if (const auto it = file.presetData.params.find(key); it != file.presetData.params.end()) {
        if (const auto* param = std::get_if<PresetParam<Held>>(&it->second))
            value = static_cast<T>(param->tValue.value);
        return;
    }
    // Values without an entry have no fixed kind, so they are converted to the one requested.
    if (const auto it = file.mapUnmatchedParams.find(key); it != file.mapUnmatchedParams.end())
        value = static_cast<T>(ConvertSerializedValue<Held>(it->second));
}

// Assigns a value of the parameter's own kind and marks it as loaded.
void AssignLoaded(PresetParamVariant& param, const SerializedParamValue& value)
{
    if (AssignPlainValue(param, value))
        std::visit([](auto& p) { p.bAssigned = true; }, param);
}

} // namespace

void PresetFileBase::GetParamValue(const ParamKey& key, float& value) const
{
    ReadParamValue(*this, key, value);
}
void PresetFileBase::GetParamValue(const ParamKey& key, bool& value) const
{
    ReadParamValue(*this, key, value);
}
void PresetFileBase::GetParamValue(const ParamKey& key, std::int32_t& value) const
{
    ReadParamValue(*this, key, value);
}
void PresetFileBase::GetParamValue(const String& element, const String& param, float& value) const
{
    ReadParamValue(*this, ParamKey{element, param}, value);
}
void PresetFileBase::GetParamValue(const String& element, const String& param, bool& value) const
{
    ReadParamValue(*this, ParamKey{element, param}, value);
}
void PresetFileBase::GetParamValue(const String& element, const String& param, std::int32_t& value) const
{
    ReadParamValue(*this, ParamKey{element, param}, value);
}

void PresetFileBase::SetParamValue(const String& element, const String& param, const String& text)
{
    ParamKey key{element, param};
    const auto it = presetData.params.find(key);
    if (it == presetData.params.end()) {
        // With no entry to give the kind, the text alone decides it; text that yields no value is
        // dropped.
        if (std::optional<SerializedParamValue> value = ParamValueFromText(text))
            mapUnmatchedParams.insert_or_assign(std::move(key), *value);
        return;
    }
    std::optional<SerializedParamValue> value;
    // The kind of the entry decides how the text is read: "1" becomes 1.0 for a float and an
    // unsigned 1 for a bool or enum. A float must be finite, and a bool accepts exactly "0" or
    // "1", so "true" is ignored. After a refusal the parameter keeps its value and is not marked
    // as loaded.
    if (std::holds_alternative<PresetParam<float>>(it->second)) {
        if (const checked_value<float> v = text.ToFloat(); v.valid && std::isfinite(v.value))
            value = SerializedParamValue(v.value);
    } else if (std::holds_alternative<PresetParam<bool>>(it->second)) {
        if (text == "0" || text == "1")
            value = SerializedParamValue(text == "1" ? 1u : 0u);
    } else if (const checked_value<unsigned int> v = text.ToUInt(10); v.valid) {
        value = SerializedParamValue(v.value);
    }
    if (value)
        AssignLoaded(it->second, *value);
}

// Typed values are not converted: a float meant for an entry of another kind is ignored. Only a
// key without any entry goes to the unmatched values, replacing an earlier one. The two overloads
// below work the same way for their types.
void PresetFileBase::SetParamValue(const String& element, const String& param, float value)
{
    ParamKey key{element, param};
    const auto it = presetData.params.find(key);
    if (it == presetData.params.end())
        mapUnmatchedParams.insert_or_assign(std::move(key), SerializedParamValue(value));
    else if (std::holds_alternative<PresetParam<float>>(it->second))
        AssignLoaded(it->second, SerializedParamValue(value));
}

void PresetFileBase::SetParamValue(const String& element, const String& param, bool value)
{
    ParamKey key{element, param};
    const auto it = presetData.params.find(key);
    // A bool travels as an unsigned 1 or 0, the same form the text overload produces.
    if (it == presetData.params.end())
        mapUnmatchedParams.insert_or_assign(std::move(key), SerializedParamValue(value ? 1u : 0u));
    else if (std::holds_alternative<PresetParam<bool>>(it->second))
        AssignLoaded(it->second, SerializedParamValue(value ? 1u : 0u));
}

void PresetFileBase::SetParamValue(const String& element, const String& param, std::uint32_t value)
{
    ParamKey key{element, param};
    const auto it = presetData.params.find(key);
    if (it == presetData.params.end())
        mapUnmatchedParams.insert_or_assign(std::move(key), SerializedParamValue(static_cast<unsigned int>(value)));
    else if (std::holds_alternative<PresetParam<unsigned int>>(it->second))
        AssignLoaded(it->second, SerializedParamValue(static_cast<unsigned int>(value)));
}

Preset PresetFileBase::MergeInto(const Preset& target, std::uint32_t mode) const
{
    // Works on a copy, so neither the argument nor this preset changes. This preset is the source:
    // mode 1 goes by its active categories, mode 2 by those of the target.
    Preset merged = target;
    MergePresetValues(presetData, merged, mode);
    return merged;
}

void PresetFileBase::takeDataFrom(const SerializedPreset& record)
{
    // The file's macros replace the ones held (appending would repeat them on every reload).
    presetData.sliders.clear();
    presetData.checkBoxes.clear();
    // Leaves the choice of block to GetExtraBytesTarget, so that blocks can be redirected or, with
    // null, skipped.
    ExtraBytesFinder finder = [this](ExtraBytesMap& blocks, const String& category, const String& name) {
        return GetExtraBytesTarget(blocks, category, name);
    };
    // Data without a version is applied as it stands, like data of the current version.
    if (optParamsVersion && *optParamsVersion != GetParamsVersion()) {
        // Version 0 is passed on as 1, so UpgradeData never has to deal with 0.
        const std::uint32_t from = *optParamsVersion == 0 ? 1 : *optParamsVersion;
        const SerializedPreset upgraded = UpgradeData(record, from);
        upgraded.applyTo(presetData, std::move(finder));
        // Records that the held data is now in the current layout; otherwise a later call would
        // run the upgrade on it again.
        optParamsVersion = GetParamsVersion();
        return;
    }
    record.applyTo(presetData, std::move(finder));
}

PresetResult<std::vector<FilePath>> ListPresetFiles(const String& folder)
{
    const FolderPath path(folder);
    std::vector<String> names;
    path.ListFiles(names, String("*.xml"));
    std::vector<FilePath> files;
    files.reserve(names.size());
    for (const String& name : names)
        files.push_back(path.Append(name));
    return files;
}

PresetResult<std::vector<FilePath>> ListPresetFiles(const std::vector<String>& folders)
{
    std::vector<FilePath> files;
    for (const String& folder : folders) {
        // Taking the value unchecked relies on the overload above, which returns a list on every
        // path; if it ever returns an error, this line has to handle it. A folder named twice
        // contributes its files twice.
        std::vector<FilePath> listed = ListPresetFiles(folder).value();
        files.insert(files.end(), listed.begin(), listed.end());
    }
    return files;
}

namespace {

// Opens nothing beyond reading; gives up on the same limits as a load.
class RootNameReader : public PresetFileBase {
public:
    // Static, so no preset object is needed; the base class gives access to ParseText and the size
    // limit. Every failure ends as no value, without a reason.
    static std::optional<String> Read(const String& path)
    {
        Util::File file{FilePath(path)};
        if (!file.Open(Util::File::OpenMode::Read))
            return std::nullopt;
        const std::optional<std::uint64_t> size = file.GetSize();
        if (!size || *size > kMaxPresetTextBytes)
            return std::nullopt;
        auto bytes = file.ReadRemaining();
        if (!bytes)
            return std::nullopt;
        // The bytes are parsed as they are; the compressed form is not unpacked here.
        TiXmlDocument document;
        const std::vector<std::uint8_t>& data = bytes.value();
        if (!ParseText(document, std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), path))
            return std::nullopt;
        const TiXmlElement* root = document.FirstChildElement();
        if (!root)
            return std::nullopt;
        return String(root->Value());
    }
};

} // namespace

std::optional<String> GetRootElementNameOfFile(const String& path)
{
    return RootNameReader::Read(path);
}

bool IsInFolder(const std::optional<FilePath>& path, const String& folder)
{
    if (!path)
        return false;
    // Brings both sides to the same absolute form first, as the test below compares plain text. A
    // relative text is taken to start at the current folder.
    auto absolute = [](const String& text) {
        return FilePath::Normalized(FilePath::IsRelative(text) ? FilePath::GetCurrentFolderText() + text : text);
    };
    const String pathFolder = FilePath::GetFolderString(path->GetRawString());
    if (pathFolder.empty() || folder.empty())
        return false;
    // Subfolders count as inside: a file in "/p/Bass/" is in "/p/", but one in "/p/" is not in
    // "/p/Bass/".
    const String inner = absolute(pathFolder);
    const String outer = absolute(folder);
    // Both end with '/', so a prefix covers whole components only.
    return inner.View().starts_with(outer.View());
}

} // namespace Preset
