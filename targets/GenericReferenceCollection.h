#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "XqBase/Util/FolderPath.h"
#include "controller/Param.h"
#include "targets/ReferenceData.h"
#include "targets/ReferenceFiles.h"

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Referencing {

// The user's stored records: one file per record in a main folder, where new records go, and in
// further folders that are read as well. The collection keeps no record in memory; it is the
// parameter of the names its last Refresh accepted (main folder first, then each further folder,
// each in file-name byte order; a name met again in a later folder is hidden), with one metadata
// parameter per name ever accepted. Names are compared byte for byte, except that a new name must
// differ from every stored one in more than ASCII letter case, so that a folder stays usable on a
// file system that ignores case.
// Threads: one thread (the UI thread) at a time for every operation, the listeners included; no
// lock. Every operation but the read-only ones blocks on the file system and allocates.
template <class Record>
class GenericReferenceCollection : public Controller::Param<std::vector<std::string>> {
public:
    using FilesystemDelegate = Referencing::FilesystemDelegate<Record>;
    using Bytes = std::span<const std::byte>;
    using MetadataParam = Controller::Param<std::optional<ReferenceMetadata>>;
    using Error = Util::FileError;

    struct Options {
        // The analyzer given to a record that has no metadata, by the folder it was read from.
        std::function<std::optional<std::string>(const FolderPath&)> analyzerForFolder;
        std::vector<FolderPath> additionalFolders;
        // The default delegate when absent.
        std::optional<FilesystemDelegate> delegate;
        // Files whose bytes it rejects are not listed (they still hold their name for Add).
        std::function<bool(Bytes)> validate;
        // Asked by Get when the bytes do not decode as a record.
        std::function<std::optional<Record>(Bytes)> fallbackDecoder;
    };

    static constexpr std::string_view DefaultProductName = "vlt";

    // Both refresh before returning. The product name marks the metadata of records added
    // without any.
    GenericReferenceCollection(FolderPath mainFolder, std::string_view productName, Options options);
    GenericReferenceCollection(FolderPath mainFolder, Options options);
    ~GenericReferenceCollection() override;

    // Reads every file of every folder again; notifies the names' listeners when the list changed
    // and each metadata parameter's listeners when its value did.
    void Refresh();

    // A fresh copy of the stored record, read from its file now; null when the last Refresh did
    // not list the name or the file no longer reads or decodes.
    std::shared_ptr<const Record> Get(std::string_view name) const;

    // Stores a copy of the record under the cleaned name (SanitizeReferenceName), made unique
    // against every listed file name of every folder by "name N"; the copy gets a new identifier
    // and metadata {product name, now} when it has none. The name is reserved with an exclusive
    // create first, so two instances adding one name at once get two names. The stored name, or
    // nothing when the record could not be stored.
    std::optional<std::string> Add(std::string_view name, const std::shared_ptr<const Record>& record);
    // The same with the reason of a failure.
    XqCore::expected<std::string, Error> AddReportingError(std::string_view name,
                                                           const std::shared_ptr<const Record>& record);

    // Deletes the file of a listed name where it lies; false when the name was not listed or the
    // file could not be deleted.
    bool Remove(std::string_view name);

    // Stores the record under the new (cleaned, unique) name, then deletes the old file. Nothing
    // when the old name does not read, the cleaned name is the old one, or storing failed; the old
    // file stays in all three cases.
    std::optional<std::string> Rename(std::string_view oldName, std::string_view newName);

    // Rewrites the listed record's file with the metadata replaced (removed when absent). The
    // metadata stored, or nothing when the update failed (so clearing answers nothing either way).
    std::optional<ReferenceMetadata> SetMetadata(std::string_view name,
                                                 std::optional<ReferenceMetadata> metadata);

    // The metadata parameter of a name, owned by the collection for as long as it lives (also
    // after the name is gone); null for a name no Refresh has accepted.
    MetadataParam* GetMetadataParam(std::string_view name) const;

    const FolderPath& GetMainFolder() const { return m_mainFolder; }
    const std::vector<FolderPath>& GetAdditionalFolders() const { return m_additionalFolders; }

private:
    std::vector<std::string> ListAllNames() const;

    std::map<std::string, std::unique_ptr<MetadataParam>, std::less<>> m_metadata;
    std::map<std::string, FolderPath, std::less<>> m_location;
    FolderPath m_mainFolder;
    std::vector<FolderPath> m_additionalFolders;
    FilesystemDelegate m_delegate;
    std::function<bool(Bytes)> m_validate;
    std::function<std::optional<Record>(Bytes)> m_fallbackDecoder;
    std::string m_productName;
    std::function<std::optional<std::string>(const FolderPath&)> m_analyzerForFolder;
};

extern template class GenericReferenceCollection<ReferenceData>;

using ReferenceCollection = GenericReferenceCollection<ReferenceData>;

// The requested name when no taken name equals it without regard to ASCII case; otherwise the
// name, a blank and the number after the highest "name K" taken (K read as a decimal integer,
// with the same regard to case), at least 2.
std::string MakeUniqueReferenceName(std::string_view requested, std::span<const std::string> taken);

// Whether bytes are a msgpack map holding "targetCurve": the check of the user's collection.
bool IsTargetRecordFile(std::span<const std::byte> bytes);

// The user's own collection: GetReferenceTargetsFolder (or the given folder), the product
// name "vlt", no analyzer for records without metadata, IsTargetRecordFile as the check, no
// further folders and the default delegate.
std::shared_ptr<ReferenceCollection>
MakeUserReferenceCollection(FolderPath folder = GetReferenceTargetsFolder());

} // namespace Referencing
