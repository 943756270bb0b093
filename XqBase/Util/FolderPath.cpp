#include "XqBase/Util/FolderPath.h"

#include "platform/shell/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <string>

using Util::FileError;
using XqCore::Private::String;

namespace {

std::string Lower(std::string text)
{
    return FilePath::ToLower(String(std::move(text))).StdString();
}

// The file system's own pattern match: '*' any run, '?' one byte, letters without regard to case.
bool GlobMatches(const std::string& pattern, const std::string& name)
{
    std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            mark = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

enum class Select { Files, Folders, Both };

// Lists `folder` for `pattern`; returns false when the listing could not start.
bool ListMatching(const std::string& folder, const String& patternText, Select select,
                  std::vector<String>& out)
{
    std::string pattern = patternText.empty() ? std::string("*") : patternText.StdString();
    auto star = pattern.find('*');
    const std::string prefix = Lower(pattern.substr(0, star));
    const std::string suffix = star == std::string::npos ? std::string() : Lower(pattern.substr(star + 1));
    const std::string lowPattern = Lower(pattern);
    std::vector<XqPlatform::FolderEntry> entries;
    if (!XqPlatform::ListFolder(folder.empty() ? std::string("/") : folder, entries))
        return false;
    for (const auto& entry : entries) {
        if (entry.name.empty() || entry.name == "." || entry.name == "..")
            continue;
        if ((select == Select::Files && entry.isFolder) || (select == Select::Folders && !entry.isFolder))
            continue;
        const std::string low = Lower(entry.name);
        if (!GlobMatches(lowPattern, low))
            continue;
        if (low.size() < prefix.size() || low.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (low.size() < suffix.size() || low.compare(low.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        out.push_back(String(entry.name));
    }
    return true;
}

void SortBytes(std::vector<String>& out)
{
    std::sort(out.begin(), out.end());
}

std::string StripForSystem(std::string text)
{
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

} // namespace

bool FolderPath::Exists() const
{
    if (m_text.empty())
        return false;
    const std::string text = StripForSystem(ToNativeString().StdString());
    if (XqPlatform::AccessPath(text, XqPlatform::AccessMode::Exists) != 0)
        return false;
    auto status = XqPlatform::StatPath(text);
    return status && status->isFolder;
}

XqCore::expected<bool, FileError> FolderPath::Create(bool recursive) const
{
    if (!recursive) {
        int error = XqPlatform::MakeFolder(StripForSystem(ToNativeString().StdString()));
        if (error == 0)
            return true;
        if (error == EEXIST)
            return false;
        return FileError(FileError::Write, "_wmkdir() failed", *this, error);
    }
    if (m_text.empty())
        return FileError(FileError::Write, "path parsing failed", *this);
    // The cleaned text, so that "a/../b" never makes "a" (the system resolves ".." only through
    // folders that exist).
    const std::string text = ToNativeString().StdString();
    std::size_t separator = text.find('/');
    if (separator == std::string::npos)
        return FileError(FileError::Write, "path parsing failed", *this);
    bool made = true;
    for (;;) {
        std::size_t next = text.find('/', separator + 1);
        if (next == std::string::npos)
            break;
        separator = next;
        int error = XqPlatform::MakeFolder(text.substr(0, next));
        if (error == 0)
            made = true;
        else if (error == EEXIST)
            made = false;
        else
            return FileError(FileError::Write, "_wmkdir() failed", *this, error);
    }
    return made;
}

XqCore::expected<void, FileError> FolderPath::Remove() const
{
    if (!Exists())
        return XqCore::success();
    int error = XqPlatform::RemoveFolder(StripForSystem(ToNativeString().StdString()));
    if (error != 0)
        return FileError(FileError::Remove, "_wrmdir() failed", *this, error);
    return XqCore::success();
}

XqCore::expected<void, FileError> FolderPath::Rename(const FolderPath& newFolder)
{
    int error = XqPlatform::RenamePath(StripForSystem(ToNativeString().StdString()),
                                       StripForSystem(newFolder.ToNativeString().StdString()));
    if (error != 0)
        return FileError(FileError::CopyMove, "Rename failed", *this, error);
    *this = newFolder;
    return XqCore::success();
}

void FolderPath::ListFiles(std::vector<String>& out, const String& pattern) const
{
    out.clear();
    if (!Exists())
        return;
    if (ListMatching(ToNativeString().StdString(), pattern, Select::Files, out))
        SortBytes(out);
}

void FolderPath::ListFolders(std::vector<String>& out, const String& pattern, bool append) const
{
    if (!append)
        out.clear();
    if (!Exists())
        return;
    if (ListMatching(ToNativeString().StdString(), pattern, Select::Folders, out))
        SortBytes(out);
}

bool FolderPath::GetFreeSpace(FreeSpace& out) const
{
    std::uint64_t available = 0, total = 0;
    if (!XqPlatform::GetFreeSpace(StripForSystem(ToNativeString().StdString()), available, total))
        return false;
    out.availableBytes = available;
    out.totalBytes = total;
    return true;
}

void FolderPath::SetIcon(const FilePath&) const {}
void FolderPath::RemoveIcon() const {}

namespace Util {

void ListFiles(const String& folderText, std::vector<String>& out, const String& pattern, bool includeFolders)
{
    out.clear();
    if (ListMatching(folderText.StdString(), pattern, includeFolders ? Select::Both : Select::Files, out))
        SortBytes(out);
}

void ListFolders(const String& folderText, std::vector<String>& out, const String& pattern)
{
    out.clear();
    if (ListMatching(folderText.StdString(), pattern, Select::Folders, out))
        SortBytes(out);
}

} // namespace Util
