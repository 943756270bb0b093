#include "XqBase/common/UrlText.h"

using XqCore::Private::String;

namespace Util {

bool IsAscii(char c)
{
    return static_cast<unsigned char>(c) < 0x80;
}

String PercentEncode(const String& text, const String& spaceReplacement)
{
    String result;
    result.reserve(text.size());
    for (char c : text) {
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letterOrDigit) {
            result += c;
        } else if (String::IsWhiteSpace(c)) {
            result += spaceReplacement;
        } else {
            result += '%';
            result += String::NumberUInt(static_cast<unsigned char>(c), 16, 2u);
        }
    }
    return result;
}

unsigned int GetURLSchemePrefixLength(const String& url)
{
    const auto marker = url.Find("://");
    if (!marker.valid || marker.value >= url.size())
        return 0;
    // The first ':' is at or before the marker.
    return url.FindChar(':').value + 3;
}

String GetURLScheme(const String& url)
{
    if (!url.Find("://").valid)
        return String();
    return url.Mid(0, url.FindChar(':').value);
}

String GetURLHost(const String& url)
{
    const unsigned int a = GetURLSchemePrefixLength(url);
    const unsigned int n = url.size();
    if (a >= n)
        return String();
    const auto slash = url.FindChar('/', a);
    if (slash.valid)
        return url.Mid(a, slash.value - a);
    return url.Right(n - a);
}

String GetURLPath(const String& url)
{
    const unsigned int a = GetURLSchemePrefixLength(url);
    const unsigned int h = GetURLHost(url).size();
    const unsigned int n = url.size();
    return url.Right(n - a - h);
}

} // namespace Util
