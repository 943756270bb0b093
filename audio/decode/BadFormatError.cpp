/*
 * Hands a fixed type name, the code and the message format to BasicError and keeps the path beside
 * them; the FilePath constructor converts its path and delegates.
 */
#include "audio/decode/BadFormatError.h"

namespace Audio::Decode {

BadFormatError::BadFormatError(const char* messageFormat, String path, int code)
    : BasicError(String("Audio::Decode::BadFormatError"), code, messageFormat), m_path(std::move(path))
{
}

BadFormatError::BadFormatError(const char* messageFormat, const FilePath& path, int code)
    : BadFormatError(messageFormat, path.ToNativeString(), code)
{
}

BadFormatError& BadFormatError::AddSignedArgument(std::int64_t value)
{
    AddTextArgument(String::NumberInt64(value));
    return *this;
}

} // namespace Audio::Decode
