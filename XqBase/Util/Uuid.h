#pragma once

#include "XqBase/common/String.h"

#include <boost/uuid/uuid.hpp>

#include <string_view>

namespace Util {

using Uuid = boost::uuids::uuid;

// A new version-4 UUID from a generator of its own, seeded from the system's random source; any
// thread, no lock.
Uuid MakeRandomUuid();
// 36 characters, upper-case hexadecimal, '-' after bytes 3, 5, 7 and 9, no braces.
XqCore::Private::String UuidToString(const Uuid& uuid);
// The nil UUID unless the text is exactly in the form above (either letter case).
Uuid ParseUuid(std::string_view text);

} // namespace Util
