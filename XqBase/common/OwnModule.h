#pragma once

#include "XqBase/common/String.h"

namespace Util {

// The file of the module (shared library or program) that contains this code, as opposed to
// the process's main program; the empty text when it cannot be determined. Computed once
// (thread-safe) and kept until the process ends; any thread.
XqCore::Private::String GetOwnModulePath();

// The named text resource of this module: the embedded blob of that name, up to its first NUL
// byte; empty when there is none. Blobs have no type here, so `type` does not take part.
XqCore::Private::String GetOwnModuleResourceText(const XqCore::Private::String& name,
                                                 const XqCore::Private::String& type);
// The text found by the first call, returned by every later call whatever it is asked.
XqCore::Private::String GetOwnModuleResourceTextOnce(const XqCore::Private::String& name,
                                                     const XqCore::Private::String& type);

} // namespace Util
