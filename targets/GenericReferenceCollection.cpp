/*
 * Keeps a collection of reference records stored as files in one main folder and optional further
 * folders. Refresh rebuilds the name-to-folder map, the metadata parameters and the published name
 * list from disk; Get, Remove and SetMetadata look names up in that map. Each successful change is
 * written through the delegate first and followed by a Refresh, so the state in memory comes from
 * the files. Records themselves are not cached: Get loads and decodes the file on each call.
 */
#include "targets/GenericReferenceCollection.h"

#include "XqBase/Util/MsgpackRecord.h"
#include "XqBase/Util/UniqueName.h"
#include "XqBase/common/String.h"
#include "controller/ParamMemoryStorage.h"
#include "platform/sysinfo/SystemInfo.h"
#include "targets/TargetCurveEncoding.h"

#include <cerrno>
#include <chrono>
#include <utility>

namespace Referencing {

namespace {

using XqCore::Private::String;

// A name that another instance keeps taking between our listing and our reservation moves on
// this many times before the add gives up.
constexpr int kMaxReservationAttempts = 100;

// Only A to Z change. Other bytes, such as those of accented letters in UTF-8, are copied as they
// are, so the length stays the same and such letters still differ by case.
std::string LowerAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The unique name. Where the number would push it past the file name limit, the name is cut to
// leave room for a blank and any number, and numbered from there, so that all the numbered
// forms of one long name share one stem.
std::string UniqueStoredName(const std::string& cleaned, std::span<const std::string> taken)
{
    std::string unique = MakeUniqueReferenceName(cleaned, taken);
    if (unique.size() <= MaxReferenceNameBytes) {
        return unique;
    }
    // One byte for the blank and 20 for the digits, which is as many as the largest unsigned
    // 64-bit number has.
    constexpr std::size_t kRoomForNumber = 1 + 20;
    const std::string stem = CutReferenceName(cleaned, MaxReferenceNameBytes - kRoomForNumber);
    std::vector<std::string> withStem(taken.begin(), taken.end());
    // Counting the bare stem as taken forces a number onto it even when no file has that name.
    // Without this the first cut name would be stored without a number and look like a name the
    // user chose.
    withStem.push_back(stem);
    return MakeUniqueReferenceName(stem, withStem);
}

std::span<const std::byte> AsBytes(const std::vector<std::uint8_t>& bytes)
{
    return std::as_bytes(std::span(bytes));
}

// What the collection needs to know of its record type.
std::optional<ReferenceData> DecodeRecord(const std::vector<std::uint8_t>& bytes)
{
    return Plumbline::DecodeTargetCurve(bytes);
}

std::optional<std::optional<ReferenceMetadata>> DecodeMetadata(const std::vector<std::uint8_t>& bytes)
{
    return Plumbline::DecodeReferenceMetadata(bytes);
}

// Fills in only what is absent. A record that already has a uuid and metadata keeps both, which is
// how Rename, which stores through Add, preserves them.
void CompleteNewRecord(ReferenceData& record, const std::string& productName)
{
    if (!record.uuid) {
        record.uuid = Plumbline::TargetUuid{XqPlatform::SysInfo::CreateSequentialUuid()};
    }
    if (!record.metadata) {
        record.metadata = ReferenceMetadata{
            productName, std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now()), std::nullopt};
    }
}

} // namespace

std::string MakeUniqueReferenceName(std::string_view requested, std::span<const std::string> taken)
{
    // Folded names keep their length, so the number found for the folded name suits the original.
    std::vector<String> folded;
    folded.reserve(taken.size());
    for (const std::string& name : taken) {
        folded.emplace_back(LowerAscii(name));
    }
    const std::string base = LowerAscii(requested);
    const String unique = Util::MakeUniqueName(String(base), folded);
    // Only the part after the folded base is taken from the helper's answer, so the requested
    // spelling survives. If "Mix" is requested and the helper answers "mix 2" for "mix", the tail
    // " 2" is appended and the result is "Mix 2".
    return std::string(requested) + std::string(unique.View().substr(base.size()));
}

bool IsTargetRecordFile(std::span<const std::byte> bytes)
{
    // This looks for the key alone and does not decode the record, so a file can pass here and
    // still give null from Get.
    static constexpr std::string_view kRequired[] = {"targetCurve"};
    return Util::Msgpack::HasKeys(kRequired,
                                  std::span(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::shared_ptr<ReferenceCollection> MakeUserReferenceCollection(FolderPath folder)
{
    ReferenceCollection::Options options;
    // Answers no analyzer for any folder, so Get leaves a user record without metadata as it is.
    options.analyzerForFolder = [](const FolderPath&) { return std::optional<std::string>(); };
    options.validate = &IsTargetRecordFile;
    return std::make_shared<ReferenceCollection>(std::move(folder), ReferenceCollection::DefaultProductName,
                                                 std::move(options));
}

template <class Record>
GenericReferenceCollection<Record>::GenericReferenceCollection(FolderPath mainFolder,
                                                               std::string_view productName, Options options)
    : Controller::Param<std::vector<std::string>>(
          Controller::MakeParamMemoryStorage(std::vector<std::string>{})),
      m_mainFolder(std::move(mainFolder)), m_additionalFolders(std::move(options.additionalFolders)),
      m_delegate(options.delegate ? std::move(*options.delegate) : detail::getDefaultDelegate<Record>()),
      m_validate(std::move(options.validate)), m_fallbackDecoder(std::move(options.fallbackDecoder)),
      m_productName(productName), m_analyzerForFolder(std::move(options.analyzerForFolder))
{
    // The folders are read during construction, so the names are available as soon as the object
    // exists.
    Refresh();
}

template <class Record>
GenericReferenceCollection<Record>::GenericReferenceCollection(FolderPath mainFolder, Options options)
    : GenericReferenceCollection(std::move(mainFolder), DefaultProductName, std::move(options))
{
}

template <class Record> GenericReferenceCollection<Record>::~GenericReferenceCollection() = default;

// Lists and loads every candidate file, then publishes the result. The new map and list are built
// in locals first, so the old state stays in use while the folders are read.
template <class Record> void GenericReferenceCollection<Record>::Refresh()
{
    struct Accepted {
        std::string name;
        // The outer optional says whether the metadata could be decoded, the inner one whether the
        // record has any. When the outer one is empty, the parameter for that name keeps its
        // earlier value.
        std::optional<std::optional<ReferenceMetadata>> metadata;
    };
    std::map<std::string, FolderPath, std::less<>> location;
    std::vector<Accepted> accepted;
    const auto readFolder = [&](const FolderPath& folder) {
        for (std::string& name : m_delegate.list(folder)) {
            // The first accepted file of a name wins, and the main folder is read first, so its
            // record hides one of the same name in a further folder. A file that fails to load or
            // validate is not entered in the map, so a later folder can still supply that name.
            if (location.contains(name)) {
                continue;
            }
            const auto bytes = m_delegate.load(name, folder);
            if (!bytes || (m_validate && !m_validate(AsBytes(bytes.value())))) {
                continue;
            }
            // The name is copied into the map before the next line moves it away; swapping the two
            // would enter a moved-from string.
            location.emplace(name, folder);
            accepted.push_back({std::move(name), DecodeMetadata(bytes.value())});
        }
    };
    readFolder(m_mainFolder);
    for (const FolderPath& folder : m_additionalFolders) {
        readFolder(folder);
    }

    // Listeners see the new state whole: the map first, then the metadata, then the names.
    m_location = std::move(location);
    std::vector<std::string> names;
    names.reserve(accepted.size());
    for (Accepted& entry : accepted) {
        if (entry.metadata) {
            // Entries for names that have vanished stay in this map with their last value. That
            // keeps pointers given out by GetMetadataParam valid for as long as the collection
            // lives.
            auto found = m_metadata.find(entry.name);
            if (found == m_metadata.end()) {
                m_metadata.emplace(entry.name, std::make_unique<MetadataParam>(
                                                   Controller::MakeParamMemoryStorage(*entry.metadata)));
            } else {
                // Held by pointer: a listener may refresh again, which never removes an entry.
                MetadataParam* param = found->second.get();
                param->SetValue(*entry.metadata);
            }
        }
        names.push_back(std::move(entry.name));
    }
    // This stays the last step: a listener that calls Get from here already finds the new folder
    // map.
    SetValue(names);
}

template <class Record>
std::shared_ptr<const Record> GenericReferenceCollection<Record>::Get(std::string_view name) const
{
    const auto found = m_location.find(name);
    if (found == m_location.end()) {
        return nullptr;
    }
    // A copy, so that the folder does not depend on a map entry that a Refresh would replace.
    const FolderPath folder = found->second;
    const auto bytes = m_delegate.load(name, folder);
    if (!bytes) {
        return nullptr;
    }
    std::optional<Record> record = DecodeRecord(bytes.value());
    // The fallback is tried only when the normal decoder refuses the bytes. If both refuse, the
    // name stays listed but Get answers null.
    if (!record && m_fallbackDecoder) {
        record = m_fallbackDecoder(AsBytes(bytes.value()));
    }
    if (!record) {
        return nullptr;
    }
    // The analyzer name stands in for missing metadata in the returned record only; the file is
    // not written here. Rename and SetMetadata start from this record, so a rename does store the
    // label.
    if (!record->metadata && m_analyzerForFolder) {
        if (std::optional<std::string> analyzer = m_analyzerForFolder(folder)) {
            record->metadata = ReferenceMetadata{std::move(*analyzer), std::nullopt, std::nullopt};
        }
    }
    return std::make_shared<const Record>(std::move(*record));
}

// Reads the folders afresh and without validation, so it also holds names that Refresh skipped.
// Add needs those too, since a rejected file still occupies its name. A name present in several
// folders appears more than once.
template <class Record> std::vector<std::string> GenericReferenceCollection<Record>::ListAllNames() const
{
    std::vector<std::string> names = m_delegate.list(m_mainFolder);
    for (const FolderPath& folder : m_additionalFolders) {
        std::vector<std::string> more = m_delegate.list(folder);
        names.insert(names.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return names;
}

template <class Record>
std::optional<std::string>
GenericReferenceCollection<Record>::Add(std::string_view name, const std::shared_ptr<const Record>& record)
{
    auto added = AddReportingError(name, record);
    if (!added) {
        return std::nullopt;
    }
    return std::move(added).value();
}

template <class Record>
XqCore::expected<std::string, Util::FileError>
GenericReferenceCollection<Record>::AddReportingError(std::string_view name,
                                                      const std::shared_ptr<const Record>& record)
{
    // Without a main folder a relative file name would land in the current folder.
    if (m_mainFolder.IsEmpty() || !record) {
        return Error(Error::Open, "Error opening file", m_mainFolder, ENOENT);
    }
    // Names in the further folders count as taken as well; otherwise a new record in the main
    // folder could hide one of theirs.
    std::vector<std::string> taken = ListAllNames();
    const std::string cleaned = SanitizeReferenceName(name);
    // The caller's record is shared and const, so the uuid and metadata are completed on a copy.
    // It is made once, before the loop, so all attempts use the same uuid.
    Record copy = *record;
    CompleteNewRecord(copy, m_productName);

    for (int attempt = 0; attempt < kMaxReservationAttempts; ++attempt) {
        std::string storedName = UniqueStoredName(cleaned, taken);
        // With a reservation there are three outcomes: an error ends the add, false means the name
        // is occupied and the next one is tried, and true goes on to the save. Without a reserve
        // function the first attempt ends the loop either way.
        if (m_delegate.reserve) {
            const auto reserved = m_delegate.reserve(storedName, m_mainFolder);
            if (!reserved) {
                return reserved.error();
            }
            if (!reserved.value()) {
                // Taken since the listing (another instance), or by a file of another case.
                taken.push_back(std::move(storedName));
                continue;
            }
        }
        if (auto saved = m_delegate.save(copy, storedName, m_mainFolder); !saved) {
            // The empty file of the reservation is ours alone; nothing else is touched.
            if (m_delegate.reserve) {
                (void)m_delegate.remove(storedName, m_mainFolder);
            }
            return saved.error();
        }
        // Runs before the name is returned, so listeners hear of the new record before the caller
        // does.
        Refresh();
        return storedName;
    }
    // Reached only when each of the 100 attempts found its name occupied.
    return Error(Error::Open, "Error opening file", m_mainFolder, EEXIST);
}

template <class Record> bool GenericReferenceCollection<Record>::Remove(std::string_view name)
{
    // Only names accepted by the last Refresh can be removed, and the file goes from the folder
    // that supplied it. If a further folder holds the same name, the Refresh below brings that
    // record into view.
    const auto found = m_location.find(name);
    if (found == m_location.end()) {
        return false;
    }
    if (!m_delegate.remove(name, found->second)) {
        return false;
    }
    Refresh();
    return true;
}

template <class Record>
std::optional<std::string> GenericReferenceCollection<Record>::Rename(std::string_view oldName,
                                                                      std::string_view newName)
{
    const std::shared_ptr<const Record> record = Get(oldName);
    if (!record) {
        return std::nullopt;
    }
    const std::string cleaned = SanitizeReferenceName(newName);
    // The comparison uses the cleaned name, so a new name that differs only in what the cleaning
    // changes counts as no rename and answers empty.
    if (cleaned == oldName) {
        return std::nullopt;
    }
    // The old name is still taken while its file exists, so the record never overwrites itself;
    // a change of letter case alone therefore gets a number.
    std::optional<std::string> added = Add(cleaned, record);
    // The old file is touched only after the new one has been saved, so a failed add leaves the
    // record under its old name.
    if (!added) {
        return std::nullopt;
    }
    (void)Remove(oldName);
    // This is the name actually stored, which can carry a number the caller did not ask for. The
    // new file goes to the main folder even when the old one was in a further folder.
    return added;
}

template <class Record>
std::optional<ReferenceMetadata>
GenericReferenceCollection<Record>::SetMetadata(std::string_view name,
                                                std::optional<ReferenceMetadata> metadata)
{
    const std::shared_ptr<const Record> record = Get(name);
    if (!record) {
        return std::nullopt;
    }
    const auto found = m_location.find(name);
    if (found == m_location.end()) {
        return std::nullopt;
    }
    Record copy = *record;
    copy.metadata = metadata;
    // Saves over the existing file in the folder it came from, with no reservation and no new
    // name.
    if (!m_delegate.save(copy, name, found->second)) {
        return std::nullopt;
    }
    // The metadata parameter is not set directly; Refresh reads the saved file back and updates
    // it, which also informs its listeners.
    Refresh();
    return metadata;
}

template <class Record>
typename GenericReferenceCollection<Record>::MetadataParam*
GenericReferenceCollection<Record>::GetMetadataParam(std::string_view name) const
{
    const auto found = m_metadata.find(name);
    // Null for a name whose metadata has never been decoded. A name that has since been removed
    // still answers its parameter.
    return found == m_metadata.end() ? nullptr : found->second.get();
}

// The member definitions are in this source file, so another record type needs its own
// instantiation here, along with a DecodeRecord, which now yields only ReferenceData.
template class GenericReferenceCollection<ReferenceData>;

} // namespace Referencing
