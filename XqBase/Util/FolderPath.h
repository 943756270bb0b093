#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "XqBase/Util/FilePath.h"

#include <cstdint>
#include <vector>

// A folder's name; like FilePath, but a non-empty stored text always ends with '/'. The folder
// operations here are stateless and may run on any thread; they block on the file system.
class FolderPath {
public:
    using String = XqCore::Private::String;
    // A loaded module, named by its base address (nullptr: the main program).
    using ModuleHandle = const void*;

    struct FreeSpace {
        std::uint64_t availableBytes = 0;
        std::uint64_t totalBytes = 0;
    };

    FolderPath() = default;
    FolderPath(const String& text);
    FolderPath(const char* text) : FolderPath(String(text)) {}

    bool IsEmpty() const { return m_text.empty(); }
    const String& GetRawString() const { return m_text; }
    bool IsRelative() const { return FilePath::IsRelative(m_text); }
    // Cleaned and normalised, ending with '/'.
    String GetString() const;
    // The same without the trailing '/' (the root stays "/").
    String GetStringWithSlash() const;
    String ToNativeString() const;
    bool IsRoot() const;
    FolderPath GetParent() const;
    String GetName() const;
    String GetBaseName() const;
    FilePath Append(const String& name) const;
    FolderPath AppendFolder(const String& name) const;

    bool operator==(const FolderPath& other) const;
    bool operator!=(const FolderPath& other) const { return !(*this == other); }
    bool operator<(const FolderPath& other) const;
    bool operator<=(const FolderPath& other) const;

    // Folder operations.
    bool Exists() const;
    // Value: whether the (deepest) folder was newly made.
    XqCore::expected<bool, Util::FileError> Create(bool recursive) const;
    XqCore::expected<void, Util::FileError> Remove() const;
    XqCore::expected<void, Util::FileError> Rename(const FolderPath& newFolder);
    void ListFiles(std::vector<String>& out, const String& pattern) const;
    void ListFolders(std::vector<String>& out, const String& pattern, bool append) const;
    bool GetFreeSpace(FreeSpace& out) const;
    // Folder icons do not exist on Linux: both do nothing.
    void SetIcon(const FilePath& iconFile) const;
    void RemoveIcon() const;

    // Known folders (XDG). None caches its answer.
    // Empty when no home folder is known (never a folder that others can write).
    static FolderPath GetAppDataFolder(int local);
    static FolderPath GetCommonAppDataFolder();
    static FolderPath GetProgramFilesFolder();
    static FolderPath GetDocumentsFolder();
    static FolderPath GetDesktopFolder();
    // The folder shared with other users (XDG "PUBLICSHARE", else ~/Public when it exists); empty
    // when there is none. Others may write there: what is read from it is outside input.
    static FolderPath GetPublicDocumentsFolder();
    static std::vector<FolderPath> GetFontFolders();
    // The user's private temporary folder (XqPlatform::TemporaryFolder), created when missing; empty
    // when none can be had.
    static FolderPath GetTempFolder();
    static String GetSystemFolderText();
    static String GetWindowsFolderText();
    static FolderPath GetSystemDriveRoot();
    static String GetModuleFolderText(ModuleHandle module);
    static String GetLibraryFolderText();

private:
    String m_text;
};

namespace Util {
using XqCore::Private::String;
// Listing of a folder given as text (not cleaned, not tested for existence).
void ListFiles(const String& folderText, std::vector<String>& out, const String& pattern,
               bool includeFolders);
void ListFolders(const String& folderText, std::vector<String>& out, const String& pattern);
} // namespace Util
