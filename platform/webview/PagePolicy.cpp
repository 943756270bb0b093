/*
 * Translates addresses between the page-visible scheme and the one the runtime loads, and decides
 * which documents are trusted to post messages and where a navigation may go. Message and
 * navigation checks both reduce an address to a normalized origin string and compare for equality.
 * The embedded origin is spelled with the page-visible scheme, so a runtime address must go
 * through FromInternalAddress before it is judged. Nothing is kept between calls.
 */
#include "platform/webview/PagePolicy.h"

#include <algorithm>
#include <cctype>

namespace XqPlatform::WebView {

namespace {

constexpr std::string_view kPageScheme = "resource:";

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    // The length test must come first, because std::equal reads as many characters from the text
    // as the prefix has.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string Lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string ToInternalAddress(std::string_view address)
{
    if (!StartsWithNoCase(address, kPageScheme))
        return std::string(address);
    return std::string(kInternalResourceScheme) + ":" + std::string(address.substr(kPageScheme.size()));
}

std::string FromInternalAddress(std::string_view address)
{
    const std::size_t schemeLength = kInternalResourceScheme.size();
    if (address.size() <= schemeLength || address[schemeLength] != ':' ||
        !StartsWithNoCase(address, kInternalResourceScheme))
        return std::string(address);
    return std::string(kPageScheme) + std::string(address.substr(schemeLength + 1));
}

std::optional<std::string> OriginOf(std::string_view address)
{
    const std::size_t colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0 || address.substr(colon + 1, 2) != "//")
        return std::nullopt;
    const std::string scheme = Lower(address.substr(0, colon));
    if (!std::all_of(scheme.begin(), scheme.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
        }))
        return std::nullopt;
    std::string_view authority = address.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // Credentials are no part of the origin.
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority = authority.substr(at + 1);
    if (authority.empty())
        return std::nullopt;
    std::string host = Lower(authority);
    const std::size_t portColon = host.rfind(':');
    // A ']' after the last colon means that colon belongs to an IPv6 literal: "[::1]" has no port,
    // "[::1]:443" does.
    if (portColon != std::string::npos && host.find(']', portColon) == std::string::npos) {
        const std::string port = host.substr(portColon + 1);
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443") || port.empty())
            host.resize(portColon);
    }
    return scheme + "://" + host;
}

bool IsOriginAllowed(std::string_view address, std::span<const std::string> allowedOrigins)
{
    const std::optional<std::string> origin = OriginOf(address);
    if (!origin)
        return false;
    if (*origin == kEmbeddedOrigin)
        return true;
    return std::any_of(allowedOrigins.begin(), allowedOrigins.end(), [&](const std::string& allowed) {
        const std::optional<std::string> other = OriginOf(allowed);
        return other && *other == *origin;
    });
}

bool IsExternalWebAddress(std::string_view address)
{
    return StartsWithNoCase(address, "http://") || StartsWithNoCase(address, "https://");
}

NavigationDecision DecideNavigation(std::string_view address, std::string_view requested,
                                    std::span<const std::string> allowedOrigins)
{
    // The address must equal the requested one exactly, and an empty request matches nothing.
    // Allowed origins are tested before the external fallback, so an allowed https page stays in
    // the view.
    if ((!requested.empty() && address == requested) || address == "about:blank" ||
        IsOriginAllowed(address, allowedOrigins))
        return NavigationDecision::Allow;
    return IsExternalWebAddress(address) ? NavigationDecision::OpenExternally : NavigationDecision::Refuse;
}

} // namespace XqPlatform::WebView
