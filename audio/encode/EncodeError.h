#pragma once

#include "XqBase/Util/Error.h"
#include "XqBase/Util/ErrorVariant.h"
#include "XqBase/Util/Expected.h"
#include "XqBase/Util/FileError.h"

#include <cstdint>
#include <optional>

namespace Audio::Encode {

using XqCore::Private::String;

// A misuse of an encoder or a format it cannot write: a fixed message with its arguments, code 0,
// and an optional number that no encoder sets yet.
class EncodeError : public Util::BasicError<EncodeError> {
public:
    EncodeError() = default;
    explicit EncodeError(const char* messageFormat, std::optional<std::int32_t> number = std::nullopt);

    std::optional<std::int32_t> GetNumber() const { return m_number; }
    // "1" or "0".
    EncodeError& AddBoolArgument(bool value);
    using BasicError<EncodeError>::AddArgument;

private:
    std::optional<std::int32_t> m_number;
};

using EncodeErrorVariant = Util::ErrorVariant<EncodeError, Util::FileError>;
using EncodeResult = XqCore::expected<void, EncodeErrorVariant>;

} // namespace Audio::Encode
