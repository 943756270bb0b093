#pragma once

#include <cstdint>
#include <string>

// Shaping of raw system facts into the texts and numbers of the system-information functions.
namespace Util::detail {

// "|64" for a 64-bit x86 architecture, "|32" for a 32-bit one, "|32/64?" for anything else.
std::string BitnessSuffix(const std::string& machine);
// os-release ID and VERSION_ID, then "b" and the kernel release: "debian12b6.1.0-18-amd64".
std::string OsVersionName(const std::string& id, const std::string& versionId,
                          const std::string& kernelRelease);
// Bytes as millions of bytes, taken through single precision and rounded half away from zero.
std::int64_t RoundedMegabytes(std::uint64_t bytes);

} // namespace Util::detail
