#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace XqCore::Private {

// UTF-8 pieces shared by the text type and the stored text forms. Stateless; any thread.

// Appends the UTF-8 form of a code point (a surrogate as its three bytes).
void AppendUtf8(std::string& out, char32_t code);
// Length of the well-formed UTF-8 sequence that starts `bytes` (no overlong form, no surrogate,
// nothing above U+10FFFF), or 0 when none does.
std::size_t WellFormedUtf8Length(std::string_view bytes);

} // namespace XqCore::Private
