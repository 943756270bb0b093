#pragma once

#include <string>

namespace XqPlatform {

// The file of the module (shared library or program) whose image holds `address`: the
// library's path as the loader recorded it, or the program's own path (/proc/self/exe) for an
// address in the main program. Empty when no module holds the address.
// Any thread; allocates.
std::string ModulePathOfAddress(const void* address);

} // namespace XqPlatform
