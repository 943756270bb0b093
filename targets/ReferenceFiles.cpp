#include "targets/ReferenceFiles.h"

#include "XqBase/Util/File.h"
#include "targets/TargetCurveEncoding.h"

namespace Referencing {

namespace {

constexpr std::size_t kMaxFileNameBytes = 255;

} // namespace

std::string MakeReferenceFileName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7f) {
            c = '-';
        }
    }
    const std::size_t limit = kMaxFileNameBytes - ReferenceFileExtension.size() - 1;
    if (out.size() > limit) {
        std::size_t cut = limit;
        // Back to the first byte of the character that would be split.
        while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xc0) == 0x80) {
            --cut;
        }
        out.resize(cut);
    }
    return out;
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
    return Util::File::ReadWholeFile(MakeReferenceFilePath(name, folder));
}

XqCore::expected<void, Util::FileError> RemoveReferenceFile(std::string_view name, const FolderPath& folder)
{
    Util::File file(MakeReferenceFilePath(name, folder));
    return file.Remove();
}

std::vector<std::string> ListReferenceFiles(const FolderPath& folder)
{
    std::vector<XqCore::Private::String> entries;
    folder.ListFiles(entries, XqCore::Private::String("*"));
    std::vector<std::string> names;
    for (const XqCore::Private::String& entry : entries) {
        const std::string_view fileName = entry.View();
        const std::size_t dot = fileName.rfind('.');
        if (dot != std::string_view::npos && fileName.substr(dot + 1) == ReferenceFileExtension) {
            names.emplace_back(fileName.substr(0, dot));
        }
    }
    return names;
}

} // namespace Referencing
