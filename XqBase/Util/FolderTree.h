#pragma once

#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"
#include "XqBase/Util/FolderPath.h"

#include <cstdint>
#include <optional>

// Operations on whole folder trees and on processes. Stateless; any thread; they block on the
// file system.
namespace Util {

// Deletes a file, or a folder with everything below it; a missing path is no error.
XqCore::expected<void, FileError> RemoveAll(const String& path);

// The first file (byte order of names) with the extension in the folder or, when recursive, below
// it; `limit` bounds the number of folders searched without a direct match.
FilePath FindFiles(const String& extension, const FolderPath& folder, bool recursive,
                   std::optional<std::uint32_t> limit = std::nullopt);

// A file of exactly this name (letter case counts) in the folder or, when recursive, below it,
// at most `depthLimit` levels down.
FilePath FindFileByName(const String& fileName, const String& folderText, bool recursive,
                        std::optional<std::uint32_t> depthLimit = std::nullopt);

// Makes a folder whose name did not exist: the wished name, then numbered (" 2", " 3", ...) or
// random hexadecimal variants; the empty folder when all `attempts` failed.
FolderPath CreateUniqueFolder(const FolderPath& wished, std::uint32_t attempts, bool randomSuffix);

// Starts a program without waiting for it. The arguments text is split at blanks into an argument
// vector (double quotes group words); it never reaches a shell.
bool LaunchProcess(const String& program, const String& arguments);

} // namespace Util
