/*
 * Builds file errors: the folder and file constructors turn their path into native text and
 * delegate to the first, which stores it with the optional errno under the category "File".
 */
#include "XqBase/Util/FileError.h"

#include "XqBase/Util/FolderPath.h"

namespace Util {

FileError::FileError(int code, const char* messageFormat, String path, std::optional<int> osError)
    : BasicError(String("File"), code, messageFormat), m_path(std::move(path)), m_osError(osError)
{
}

FileError::FileError(int code, const char* messageFormat, const FolderPath& folder,
                     std::optional<int> osError)
    : FileError(code, messageFormat, folder.ToNativeString(), osError)
{
}

FileError::FileError(int code, const char* messageFormat, const FilePath& file, std::optional<int> osError)
    : FileError(code, messageFormat, file.ToNativeString(), osError)
{
}

FileError FileError::WithMessage(int code, String message, String path, std::optional<int> osError)
{
    FileError error(code, "", std::move(path), osError);
    // The run-time text is set afterwards, since the constructor takes its format as a C string.
    error.SetMessageFormat(std::move(message));
    return error;
}

} // namespace Util
