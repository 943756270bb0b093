/*
 * Builds errors from a numeric code: the constructors look up the code's message format and pass
 * it to the base class with the category and the arguments. The setters return the object so that
 * calls can be chained.
 */
#include "targets/ReferenceError.h"

#include <array>
#include <utility>

namespace Referencing {

namespace {
constexpr const char* kCategory = "Reference File Error";
} // namespace

const char* ReferenceError::MessageFormatOf(int code)
{
    // The position in the table is the code, so 6 picks the delete message, while 7 or -1 gives an
    // empty string. A new entry in the middle would shift the messages of the codes after it.
    static constexpr std::array<const char*, 7> formats{
        "Invalid filepath: %1",
        "Invalid channel count: %1 Only mono and stereo target files are supported.",
        "Failed to load file: %1",
        "Failed to open temp file during decoding: %1",
        "Failed to decode audio file: %1",
        "Failed to save target: %1",
        "Failed to delete target from disk: %1",
    };
    return code >= 0 && code < static_cast<int>(formats.size()) ? formats[static_cast<std::size_t>(code)] : "";
}

ReferenceError::ReferenceError(int code, Util::String argument)
    : BasicError(kCategory, code, MessageFormatOf(code), std::vector<Util::String>{std::move(argument)})
{
}

ReferenceError::ReferenceError(int code, std::vector<Util::String> arguments)
    : BasicError(kCategory, code, MessageFormatOf(code), std::move(arguments))
{
}

ReferenceError& ReferenceError::SetFile(Util::String file)
{
    m_file = std::move(file);
    return *this;
}

ReferenceError& ReferenceError::SetReason(Util::String reason)
{
    m_reason = std::move(reason);
    return *this;
}

} // namespace Referencing
