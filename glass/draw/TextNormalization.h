#pragma once

#include <string>

namespace Glass::Private {

// The UTF-8 text in Unicode normalisation form C; ill-formed bytes become U+FFFD. A text the
// normaliser refuses comes back unchanged. Any thread.
std::string NormalizeNFC(const std::string& text);
inline std::string NormalizeToNFC(const std::string& text)
{
    return NormalizeNFC(text);
}

} // namespace Glass::Private
