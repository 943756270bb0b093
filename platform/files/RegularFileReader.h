#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace XqPlatform {

// The bytes of the regular file at `path`, when it has at most `limit` bytes. The file is opened
// once, without following a symbolic link and without blocking, and what was opened is checked:
// a link, a FIFO, a device or a folder put there by someone else is refused, never waited on, and
// nothing can be swapped in between a check and the read. Nothing for a missing, unreadable or
// larger file. Any thread; blocks only on the file system.
std::optional<std::string> ReadRegularFile(const std::string& path, std::size_t limit);

} // namespace XqPlatform
