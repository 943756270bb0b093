#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

// Which pages may talk to the editor and where a page may go. Shared by the editor's side and the
// web helper program. Stateless; any thread.
namespace XqPlatform::WebView {

// The scheme the runtime serves the page-visible "resource" scheme under (the runtime keeps
// "resource:" for its own use), rewritten both ways at the runtime's edge.
inline constexpr std::string_view kInternalResourceScheme = "xq-resource";
inline constexpr std::string_view kEmbeddedOrigin = "resource://embedded";

// "resource:..." as the runtime loads it, and back; other addresses unchanged.
std::string ToInternalAddress(std::string_view address);
std::string FromInternalAddress(std::string_view address);

// "scheme://host[:port]" with scheme and host in lower case and the default port of http and
// https left out; none for an address without an authority.
std::optional<std::string> OriginOf(std::string_view address);

// Whether a document at `address` may post messages to the editor: its origin is the embedded
// resources' or one of `allowedOrigins` (each compared by its own origin).
bool IsOriginAllowed(std::string_view address, std::span<const std::string> allowedOrigins);

enum class NavigationDecision { Allow, Refuse, OpenExternally };

// A navigation the page starts: allowed to the address the editor asked for last, to an allowed
// origin and to about:blank; http and https addresses elsewhere open in the system browser;
// anything else is refused.
NavigationDecision DecideNavigation(std::string_view address, std::string_view requested,
                                    std::span<const std::string> allowedOrigins);

// Whether a content-driven open may start the system's opener for this address (http, https).
bool IsExternalWebAddress(std::string_view address);

} // namespace XqPlatform::WebView
