#pragma once

#include "XqBase/common/Base64.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <vector>

// Base64 text around the codec of the text layer, where bytes travel inside text. Any thread;
// allocates (nothing for empty input). The 64-bit view form (a span of bytes giving a character
// vector) and the optional decode are the codec's own Util::Base64Encode and Util::Base64Decode.
namespace Util {

XqCore::Private::String Base64Encode(const std::uint8_t* bytes, std::uint32_t count);
// The count passed on is the vector's size cut to 32 bits.
XqCore::Private::String Base64Encode(const std::vector<std::uint8_t>& bytes);
// Fills bytes with the decoded text, or empties it when the text is not valid base64.
void Base64Decode(const XqCore::Private::String& text, std::vector<std::uint8_t>& bytes);

} // namespace Util
