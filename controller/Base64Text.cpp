/*
 * Bridges byte arrays and base64 text: encoding sizes a buffer, lets the codec fill it and trims
 * it, while decoding replaces or empties the caller's vector.
 */
#include "controller/Base64Text.h"

#include <string>
#include <string_view>

namespace Util {

XqCore::Private::String Base64Encode(const std::uint8_t* bytes, std::uint32_t count)
{
    if (!bytes || count == 0)
        return {};
    std::string text(Base64EncodedSize(count), '\0');
    std::size_t written = 0;
    Base64EncodeToBuffer(bytes, count, text.data(), written);
    // The codec reports how many characters it wrote, so surplus zero characters never reach the
    // result.
    text.resize(written);
    return XqCore::Private::String(std::move(text));
}

XqCore::Private::String Base64Encode(const std::vector<std::uint8_t>& bytes)
{
    return Base64Encode(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

void Base64Decode(const XqCore::Private::String& text, std::vector<std::uint8_t>& bytes)
{
    std::optional<std::vector<std::uint8_t>> decoded =
        Base64Decode(std::string_view(text.data(), text.size()));
    if (decoded)
        bytes = std::move(*decoded);
    else
        bytes.clear();
}

} // namespace Util
