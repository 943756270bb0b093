#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace XqPlatform {

// Named blobs linked into a module (shared library or program). The build embeds each blob with
// start and end symbols and a small registration object (cmake/XqResources.cmake); the registry is
// per module because this library is linked statically into every module.
//
// A module is identified by its base address (the load address of its ELF image, as dladdr reports
// it); nullptr stands for the process's main program.

// Called by the generated registration object at load time, before main or during dlopen.
// Any thread; does not block beyond a short internal lock; allocates.
void RegisterEmbeddedBlob(const char* name, const unsigned char* begin, const unsigned char* end) noexcept;

// The base address of the module whose image holds `address`, or nullptr when none does.
const void* ModuleBaseOfAddress(const void* address) noexcept;

// The base address of the main program.
const void* MainProgramBase() noexcept;

// The blob registered under `name` (ASCII case ignored) whose bytes lie inside the module with
// base `moduleBase` (nullptr: the main program). Empty span with null data when there is none.
// Any thread; takes a short internal lock; does not allocate.
std::span<const std::byte> FindEmbeddedBlob(const void* moduleBase, std::string_view name) noexcept;

} // namespace XqPlatform
