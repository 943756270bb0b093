#pragma once

#include <cstdint>
#include <string_view>

// Window messages registered by name: every module of the process that registers a name gets the
// same identifier. Messages and clipboard formats draw from one table (0xC000 and up), as the
// windowing layer will map both to atoms. Any thread (one internal lock, held briefly); allocates
// on the first registration of a name.
namespace Platform::WindowMessages {

// 0 for an empty name or when the table is full.
std::uint32_t Register(std::string_view name);

} // namespace Platform::WindowMessages
