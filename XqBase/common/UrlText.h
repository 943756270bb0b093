#pragma once

#include "XqBase/common/String.h"

namespace Util {

// URL pieces as text, on the bytes of the text; nothing here consults the platform. Pure
// functions, any thread.

bool IsAscii(char c);

// Letters and digits stay, ASCII white space becomes spaceReplacement, every other byte
// (multi-byte characters included) becomes "%XX" in upper-case hexadecimal.
XqCore::Private::String PercentEncode(const XqCore::Private::String& text,
                                      const XqCore::Private::String& spaceReplacement);

// The length of the scheme with its "://", or 0 when the text has no "://".
unsigned int GetURLSchemePrefixLength(const XqCore::Private::String& url);
// The scheme without ':', or empty.
XqCore::Private::String GetURLScheme(const XqCore::Private::String& url);
XqCore::Private::String GetURLHost(const XqCore::Private::String& url);
// Everything after scheme and host, from its first '/'; empty when there is no path.
XqCore::Private::String GetURLPath(const XqCore::Private::String& url);

} // namespace Util
