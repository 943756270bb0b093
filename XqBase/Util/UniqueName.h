#pragma once

#include "XqBase/common/String.h"

#include <span>

namespace Util {

// The proposed name when no name in use equals it exactly; otherwise the name, a blank and the
// number after the highest "name N" in use (at least 2). Bytes are compared exactly. Any thread.
XqCore::Private::String MakeUniqueName(XqCore::Private::String proposed,
                                       std::span<const XqCore::Private::String> inUse);

} // namespace Util
