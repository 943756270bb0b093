#pragma once

#include <string>

namespace Glass::Private {

// The UTF-8 text in Unicode normalisation form C; ill-formed bytes become U+FFFD. A text the
// normaliser refuses comes back unchanged. Any thread.
std::string NormalizeNFC(const std::string& text);

} // namespace Glass::Private
