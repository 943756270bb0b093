#pragma once

#include <string>
#include <string_view>

namespace Platform::Locale {

// Converts bytes of the named character set (an iconv name such as "CP932") to UTF-16.
// Bytes that are not valid in the set each become U+FFFD; an unknown set gives an empty
// text and false. Any thread; allocates.
bool ConvertToUtf16(std::string_view bytes, const char* charset, std::u16string& out);

} // namespace Platform::Locale
