#include "XqBase/Util/FolderTree.h"

#include "platform/shell/Process.h"

#include <fmt/format.h>

#include <ctime>
#include <filesystem>
#include <vector>

namespace Util {
namespace {

FilePath FindFilesIn(const FolderPath& folder, const std::string& wildcard, bool recursive,
                     std::uint32_t limit, std::uint32_t& fruitless)
{
    std::vector<String> names;
    ListFiles(folder.ToNativeString(), names, String(wildcard), false);
    if (!names.empty())
        return folder.Append(names.front());
    ++fruitless;
    if (!recursive)
        return {};
    std::vector<String> folders;
    ListFolders(folder.ToNativeString(), folders, String());
    FilePath result;
    for (const auto& name : folders) {
        result = FindFilesIn(folder.AppendFolder(name), wildcard, true, limit, fruitless);
        if (!result.IsEmpty() || fruitless > limit)
            break;
    }
    return result;
}

FilePath FindByNameIn(const std::string& name, const std::string& folder, const std::string& wildcard,
                      bool includeFolders, bool recursive, std::uint32_t limit, std::uint32_t depth)
{
    std::vector<String> names;
    ListFiles(String(folder), names, String(wildcard), includeFolders);
    for (const auto& listed : names)
        if (FilePath::GetFileName(listed).StdString() == name)
            return FilePath(String(folder + "/" + listed.StdString()));
    if (!recursive || depth + 1 > limit)
        return {};
    std::vector<String> folders;
    ListFolders(String(folder), folders, String());
    for (const auto& sub : folders) {
        FilePath found = FindByNameIn(name, folder + "/" + sub.StdString(), wildcard, includeFolders, true,
                                      limit, depth + 1);
        if (!found.IsEmpty())
            return found;
    }
    return {};
}

std::vector<std::string> SplitArguments(const std::string& text)
{
    std::vector<std::string> out;
    std::string current;
    bool inQuotes = false, has = false;
    for (char c : text) {
        if (c == '"') {
            inQuotes = !inQuotes;
            has = true;
        } else if ((c == ' ' || c == '\t') && !inQuotes) {
            if (has)
                out.push_back(current);
            current.clear();
            has = false;
        } else {
            current += c;
            has = true;
        }
    }
    if (has)
        out.push_back(current);
    return out;
}

} // namespace

XqCore::expected<void, FileError> RemoveAll(const String& path)
{
    std::error_code ec;
    std::filesystem::remove_all(std::filesystem::path(path.StdString()), ec);
    if (ec)
        return FileError::WithMessage(FileError::Remove,
                                      String(fmt::format("remove_all() failed: {}", ec.message())), path);
    return XqCore::success();
}

FilePath FindFiles(const String& extension, const FolderPath& folder, bool recursive,
                   std::optional<std::uint32_t> limit)
{
    const std::string& ext = extension.StdString();
    const std::string wildcard = (!ext.empty() && ext.front() == '.') ? "*" + ext : "*." + ext;
    std::uint32_t fruitless = 0;
    FolderPath start(FilePath::Normalized(FilePath::CleanText(folder.GetRawString())));
    return FindFilesIn(start, wildcard, recursive, limit.value_or(5000), fruitless);
}

FilePath FindFileByName(const String& fileName, const String& folderText, bool recursive,
                        std::optional<std::uint32_t> depthLimit)
{
    const String extension = FilePath(fileName).GetExtension();
    const std::string wildcard = "*." + extension.StdString();
    std::string folder = folderText.StdString();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return FindByNameIn(fileName.StdString(), folder, wildcard, extension.StdString() == "app", recursive,
                        depthLimit.value_or(5000), 0);
}

FolderPath CreateUniqueFolder(const FolderPath& wished, std::uint32_t attempts, bool randomSuffix)
{
    std::uint32_t state = static_cast<std::uint32_t>(std::time(nullptr));
    FolderPath parent;
    if (!wished.IsEmpty() && !wished.IsRoot())
        parent = FilePath(wished.GetRawString()).GetFolder();
    const String native = wished.ToNativeString();
    const String lastName = FilePath::GetFileName(native);
    const String base = FilePath::RemoveExtension(lastName);
    const String extension = FilePath::ExtensionOf(lastName);
    for (std::uint32_t k = 1;; ++k) {
        String suffix;
        if (k > 1) {
            if (randomSuffix) {
                state = state * 214013u + 2531011u;
                suffix = String(fmt::format("{:X}", (state >> 16) & 0x7FFF));
            } else {
                suffix = String(" %1").Arg(k);
            }
        }
        String name = String("%1%2%3").Arg(base).Arg(suffix).Arg(extension.empty() ? String() : String(".")) +
                      extension;
        FolderPath candidate = parent.AppendFolder(name);
        auto made = candidate.Create(false);
        if (made && made.value())
            return candidate;
        if (k >= attempts)
            return {};
    }
}

bool LaunchProcess(const String& program, const String& arguments)
{
    return XqPlatform::LaunchDetached(program.StdString(), SplitArguments(arguments.StdString()));
}

} // namespace Util
