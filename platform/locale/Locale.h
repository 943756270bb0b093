#pragma once

#include <string>

namespace Platform::Locale {

// The decimal-separator text of the user's locale as the environment names it (LC_ALL,
// LC_NUMERIC, LANG). Reads without touching the process locale; empty when the locale cannot
// be opened. Any thread; allocates.
std::string UserDecimalSeparator();

} // namespace Platform::Locale
