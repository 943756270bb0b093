#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/FilePath.h"

#include <cstdint>

namespace Audio::Decode {

using XqCore::Private::String;

// A defect of a file's content: a fixed message, the file's native path and a code (0 unless a
// decoder gives its codes a meaning).
class BadFormatError : public Util::BasicError<BadFormatError> {
public:
    BadFormatError() = default;
    BadFormatError(const char* messageFormat, String path, int code = 0);
    BadFormatError(const char* messageFormat, const FilePath& path, int code = 0);

    String GetPath() const { return m_path; }
    // Signed numbers as signed decimal text ("-32767").
    BadFormatError& AddSignedArgument(std::int64_t value);
    using BasicError<BadFormatError>::AddArgument;

private:
    String m_path;
};

} // namespace Audio::Decode
