#pragma once

#include "XqBase/Util/Error.h"

#include <optional>

class FilePath;
class FolderPath;

namespace Util {

// The error of every file and folder operation (Util::File::Error): category "File" and the codes
// below, the native text of the path concerned and errno when the operation had one.
class FileError : public BasicError<FileError> {
public:
    enum Code : int {
        Other = 0, // file time query, seek, decompression
        Unused = 1,
        Open = 2,
        Read = 3,
        Write = 4, // also creating a folder
        Close = 5,
        Remove = 6,
        CopyMove = 7 // copying or moving a file, renaming a folder
    };

    FileError() = default;
    FileError(int code, const char* messageFormat, String path, std::optional<int> osError = std::nullopt);
    FileError(int code, const char* messageFormat, const FolderPath& folder,
              std::optional<int> osError = std::nullopt);
    FileError(int code, const char* messageFormat, const FilePath& file,
              std::optional<int> osError = std::nullopt);

    const String& GetPath() const { return m_path; }
    std::optional<int> GetOSError() const { return m_osError; }

    // For errors whose text is made at run time ("remove_all() failed: <reason>").
    static FileError WithMessage(int code, String message, String path,
                                 std::optional<int> osError = std::nullopt);

private:
    String m_path;
    std::optional<int> m_osError;
};

} // namespace Util
