/*
 * Builds encoder errors on the shared base with code 0 and adds flags as text arguments, chainable
 * through the returned reference.
 */
#include "audio/encode/EncodeError.h"

namespace Audio::Encode {

EncodeError::EncodeError(const char* messageFormat, std::optional<std::int32_t> number)
    : BasicError(String("Audio::Encode::EncodeError"), 0, messageFormat), m_number(number)
{
}

EncodeError& EncodeError::AddBoolArgument(bool value)
{
    AddTextArgument(String("%1").ArgChar(value ? '1' : '0'));
    return *this;
}

} // namespace Audio::Encode
