/*
 * Maps target names to files in a folder and moves encoded records in and out of them. Saving,
 * loading, removing and reserving build their path through MakeReferenceFilePath, which cleans the
 * name first, so the same name reaches the same file in each of them. Listing works the other way,
 * from file names back to names, and keeps only those that the cleaning leaves unchanged. Saving
 * encodes the record, while loading returns the raw bytes.
 */
#include "targets/ReferenceFiles.h"

#include "XqBase/Util/File.h"
#include "platform/shell/KnownFolders.h"
#include "targets/TargetCurveEncoding.h"

namespace Referencing {

FolderPath GetReferenceTargetsFolder()
{
    FolderPath documents = FolderPath::GetDocumentsFolder();
    if (documents.IsEmpty()) {
        const std::optional<std::string> home = XqPlatform::HomeFolder();
        if (!home) {
            return {};
        }
        documents = FolderPath(XqCore::Private::String(*home + "/Documents/"));
    }
    return documents.AppendFolder(XqCore::Private::String("Korvane/Reference Targets"));
}

std::string MakeReferenceFileName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        // Compared as unsigned, since the bytes of multi-byte UTF-8 characters are 0x80 and up; in
        // a signed char they would be negative and count as below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            c = '-';
        }
    }
    return CutReferenceName(out, MaxReferenceNameBytes);
}

std::string CutReferenceName(std::string_view name, std::size_t maxBytes)
{
    if (name.size() <= maxBytes) {
        return std::string(name);
    }
    // name[cut] is the first byte left out, and it exists because the name is longer than
    // maxBytes. While it is a continuation byte (10xxxxxx), the cut would split a character: with
    // a limit of 248 and a two-byte character at 247 and 248, the cut moves back to 247.
    std::size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    return std::string(name.substr(0, cut));
}

std::string SanitizeReferenceName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        switch (c) {
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            c = '-';
            break;
        default:
            break;
        }
    }
    return MakeReferenceFileName(out);
}

bool IsReferenceFile(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    // The npos test matters: npos + 1 is 0, so a file named just "xqoref", without a dot, would
    // otherwise be accepted.
    return dot != std::string_view::npos && fileName.substr(dot + 1) == ReferenceFileExtension;
}

std::vector<std::string> ListFolderFiles(const FolderPath& folder)
{
    std::vector<XqCore::Private::String> entries;
    folder.ListFiles(entries, XqCore::Private::String("*"));
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const XqCore::Private::String& entry : entries) {
        names.emplace_back(entry.View());
    }
    return names;
}

FilePath MakeFilePathInFolder(const FolderPath& folder, std::string_view name)
{
    // No separator is inserted, so the folder's text has to end with one.
    return FilePath(XqCore::Private::String(folder.GetString().StdString() + std::string(name)));
}

FilePath MakeReferenceFilePath(std::string_view name, const FolderPath& folder)
{
    std::string text = folder.GetRawString().StdString();
    text += MakeReferenceFileName(name);
    text += '.';
    text += ReferenceFileExtension;
    return FilePath(XqCore::Private::String(text));
}

XqCore::expected<bool, Util::FileError> ReserveReferenceFile(std::string_view name, const FolderPath& folder)
{
    return Util::File::CreateNew(MakeReferenceFilePath(name, folder));
}

XqCore::expected<void, Util::FileError> SaveReferenceFile(const ReferenceData& record, std::string_view name,
                                                          const FolderPath& folder)
{
    const FilePath path = MakeReferenceFilePath(name, folder);
    const std::vector<std::uint8_t> bytes = Plumbline::EncodeTargetCurve(record);
    return Util::File::ReplaceWholeFile(path, bytes.data(), bytes.size());
}

XqCore::expected<std::vector<std::uint8_t>, Util::FileError> LoadReferenceFile(std::string_view name,
                                                                               const FolderPath& folder)
{
    const FilePath path = MakeReferenceFilePath(name, folder);
    Util::File file(path);
    if (auto opened = file.Open(Util::File::OpenMode::Read); !opened) {
        return opened.error();
    }
    // Checked before reading, so that an oversized file is not loaded into memory. A size that
    // cannot be determined is refused with the same error.
    if (const std::optional<std::uint64_t> size = file.GetSize(); !size || *size > MaxReferenceFileBytes) {
        return Util::FileError(Util::FileError::Read, "File too large", path);
    }
    auto bytes = file.ReadRemaining();
    if (!bytes) {
        return bytes.error();
    }
    // A failed close fails the whole load, and the bytes already read are dropped.
    if (auto closed = file.Close(); !closed) {
        return closed.error();
    }
    return bytes;
}

XqCore::expected<void, Util::FileError> RemoveReferenceFile(std::string_view name, const FolderPath& folder)
{
    Util::File file(MakeReferenceFilePath(name, folder));
    return file.Remove();
}

std::vector<std::string> ListReferenceFiles(const FolderPath& folder)
{
    std::vector<std::string> names;
    for (const std::string& fileName : ListFolderFiles(folder)) {
        if (!IsReferenceFile(fileName)) {
            continue;
        }
        std::string name = fileName.substr(0, fileName.rfind('.'));
        if (MakeReferenceFileName(name) == name) {
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace Referencing
