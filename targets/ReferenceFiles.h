#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "XqBase/Util/FilePath.h"
#include "XqBase/Util/FolderPath.h"
#include "targets/ReferenceData.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// Custom targets on disk: one "<name>.xqoref" file per record in a folder, holding exactly the
// record's encoding. Every function is stateless, may run on any thread, blocks on the file system
// and allocates.
namespace Referencing {

inline constexpr std::string_view ReferenceFileExtension = "xqoref";

// Far beyond any real record (a curve of a few thousand bins); a larger file in the folder is
// not read at all.
inline constexpr std::uint64_t MaxReferenceFileBytes = std::uint64_t{64} << 20;

// The longest name whose file name (with ".xqoref") fits 255 bytes.
inline constexpr std::size_t MaxReferenceNameBytes = 255 - 1 - ReferenceFileExtension.size();

// "Korvane/Reference Targets" in the user's documents folder ($HOME/Documents when the user has
// none); empty when not even a home folder is known. Creates nothing.
FolderPath GetReferenceTargetsFolder();

// The name part of a record's file: '/', '\\', NUL and the other control characters become '-',
// and the name is cut (on a UTF-8 character boundary) so that it fits 255 bytes with ".xqoref".
// With the extension always appended, the file name is never "." or "..".
std::string MakeReferenceFileName(std::string_view name);

// The name cut to at most `maxBytes`, back to the start of a UTF-8 character that would be split.
std::string CutReferenceName(std::string_view name, std::size_t maxBytes);

// A name the user asked for, as a stored name: the characters that portable file names may not
// hold (':', '*', '?', '"', '<', '>', '|' besides those above) become '-', then as
// MakeReferenceFileName. The result is its own file name part.
std::string SanitizeReferenceName(std::string_view name);

// Whether the file name's extension (after its last '.') is exactly "xqoref".
bool IsReferenceFile(std::string_view fileName);

// The names of the folder's own regular files, in byte order; nothing for a missing folder.
std::vector<std::string> ListFolderFiles(const FolderPath& folder);

// A listed entry of the folder as a path; the name is taken as it stands.
FilePath MakeFilePathInFolder(const FolderPath& folder, std::string_view name);

// The folder's text followed by the file name of the (cleaned) name.
FilePath MakeReferenceFilePath(std::string_view name, const FolderPath& folder);

// Reserves the file of a new name: false when a file of that name exists already.
XqCore::expected<bool, Util::FileError> ReserveReferenceFile(std::string_view name, const FolderPath& folder);

// How a reference collection reaches its folders. `reserve` is optional: without it a new name is
// not reserved before it is saved.
template <class Record> struct FilesystemDelegate {
    std::function<XqCore::expected<void, Util::FileError>(const Record&, std::string_view, const FolderPath&)> save;
    std::function<XqCore::expected<std::vector<std::uint8_t>, Util::FileError>(std::string_view, const FolderPath&)>
        load;
    std::function<XqCore::expected<void, Util::FileError>(std::string_view, const FolderPath&)> remove;
    std::function<std::vector<std::string>(const FolderPath&)> list;
    std::function<XqCore::expected<bool, Util::FileError>(std::string_view, const FolderPath&)> reserve;
};

// save: encodes the record and replaces the name's file through a temporary file (the folder and
// its parents are made when missing); an encoder failure is thrown before any file is touched.
// load: the file's bytes, undecoded; "File too large" beyond MaxReferenceFileBytes.
// remove: deletes the file ("Remove failed" when missing).
// list: the names of the folder's own regular files whose extension is exactly "xqoref", in the
// byte order of their file names; nothing for a missing folder. A name that would not come back
// from MakeReferenceFileName unchanged (a file made elsewhere, with a control character) is left
// out, since the other operations would reach another file under it.
XqCore::expected<void, Util::FileError> SaveReferenceFile(const ReferenceData& record, std::string_view name,
                                                          const FolderPath& folder);
XqCore::expected<std::vector<std::uint8_t>, Util::FileError> LoadReferenceFile(std::string_view name,
                                                                               const FolderPath& folder);
XqCore::expected<void, Util::FileError> RemoveReferenceFile(std::string_view name, const FolderPath& folder);
std::vector<std::string> ListReferenceFiles(const FolderPath& folder);

namespace detail {
template <class Record> FilesystemDelegate<Record> getDefaultDelegate();

template <> inline FilesystemDelegate<ReferenceData> getDefaultDelegate<ReferenceData>()
{
    return {&SaveReferenceFile, &LoadReferenceFile, &RemoveReferenceFile, &ListReferenceFiles,
            &ReserveReferenceFile};
}
} // namespace detail

} // namespace Referencing
