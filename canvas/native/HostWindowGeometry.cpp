/*
 * Turns a host window's outer rectangle into one line of settings text and back, and works out the
 * rectangle a window opens with. Save writes under the names ValueName builds, in the text Format
 * makes; Load reads the same names through Parse and falls back to the default rectangle. Right
 * and bottom edges are inclusive throughout, so a width is right - left + 1. Nothing is kept here
 * between calls.
 */
#include "canvas/native/HostWindowGeometry.h"

#include "XqBase/common/ConfigFileImpl.h"

#include <cctype>
#include <charconv>
#include <string_view>

namespace UI::Native {

namespace {

// Reads the text against a pattern whose '#' stands for a decimal int and whose space matches any
// run of white space. Overlong numbers fail instead of wrapping.
bool Scan(std::string_view text, std::string_view pattern, int (&fields)[6])
{
    // The pattern may hold at most six '#', since each one writes the next slot of the six-element
    // array.
    std::size_t at = 0;
    int field = 0;
    for (char p : pattern) {
        if (p == '#') {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
            // from_chars skips no white space itself, hence the loop before it; it takes a minus
            // sign, so windows left of or above the origin parse.
            const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), fields[field]);
            if (error != std::errc())
                return false;
            at = static_cast<std::size_t>(end - text.data());
            ++field;
        } else if (p == ' ') {
            while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
                ++at;
        } else {
            // Other characters must match exactly where they stand: "(1 ,2)" fails at the blank
            // before the comma.
            if (at >= text.size() || text[at] != p)
                return false;
            ++at;
        }
    }
    // Text left over after the pattern is ignored, which is what lets the closing bracket through.
    return field == 6;
}

} // namespace

XqCore::Private::String HostWindowGeometry::ValueName(const XqCore::Private::String& host, const char* value)
{
    return XqCore::Private::String("HostWindowGeometry/" + host.StdString() + "." + value);
}

XqCore::Private::String HostWindowGeometry::Format(const Rect& rect)
{
    // Left 10, top 20, right 109, bottom 69 gives "[(10,20)-(109,69) 100x50]".
    return XqCore::Private::String("[(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
                                   std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ") " +
                                   std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) + "]");
}

std::optional<Rect> HostWindowGeometry::Parse(const XqCore::Private::String& text)
{
    int f[6] = {};
    // Texts without the closing bracket are accepted too.
    if (!Scan(text.StdString(), "[(#,#)-(#,#) #x#", f))
        return std::nullopt;
    // The size must agree with the corners: 10 + 100 - 1 = 109 passes. A width of 0 would agree
    // with right = left - 1, so reversed edges are refused separately.
    const auto [left, top, right, bottom, width, height] = f;
    // In 64 bits so that extreme saved values cannot overflow the check.
    if (static_cast<long long>(left) + width - 1 != right || static_cast<long long>(top) + height - 1 != bottom ||
        right < left || bottom < top)
        return std::nullopt;
    // Rect takes left, right, top, bottom, unlike the order in the text.
    return Rect{left, right, top, bottom};
}

Rect HostWindowGeometry::ClampClientRect(const Rect& client, const SizeLimits& limits)
{
    // The maximum is applied last and wins a conflict: width 100 with minimum 300 and maximum 200
    // ends at 200.
    int width = client.Width();
    int height = client.Height();
    if (limits.minWidth && width < *limits.minWidth)
        width = *limits.minWidth;
    if (limits.minHeight && height < *limits.minHeight)
        height = *limits.minHeight;
    if (limits.maxWidth && width > *limits.maxWidth)
        width = *limits.maxWidth;
    if (limits.maxHeight && height > *limits.maxHeight)
        height = *limits.maxHeight;
    return {client.left, client.left + width - 1, client.top, client.top + height - 1};
}

HostWindowGeometry::Loaded HostWindowGeometry::Load(const XqCore::Private::ConfigFileImpl& settings,
                                                    const XqCore::Private::String& host, const Rect& defaultRect,
                                                    bool positionOnly, const SizeLimits& limits,
                                                    const Decoration& decoration,
                                                    const std::function<Rect(const Rect&)>& fit)
{
    using XqCore::Private::String;
    Rect window = defaultRect;
    if (const auto saved = Parse(settings.GetString(ValueName(host, "Geometry"), String()))) {
        // Moves the default rectangle by the difference of the corners, keeping its size: default
        // 100..499 with a saved left of 40 shifts by -60 to 40..439.
        window = positionOnly ? defaultRect.Offset({saved->left - defaultRect.left, saved->top - defaultRect.top})
                              : *saved;
    }
    if (fit)
        window = fit(window);
    // The limits come after the fit and so win over it. They speak of the client area, so the
    // outer rectangle is converted there and back.
    if (limits.minWidth || limits.minHeight || limits.maxWidth || limits.maxHeight) {
        const Rect client = PlatformSupport::GetClientRectForWindowRect(window, decoration.hasMenu, decoration.style,
                                                                        nullptr);
        const Rect clamped = ClampClientRect(client, limits);
        // Converting back only after a change keeps a rectangle already within the limits exactly
        // as it was.
        if (clamped != client)
            window = PlatformSupport::GetWindowRectForClientRect(clamped, decoration.hasMenu, decoration.style, nullptr);
    }
    const bool maximized = !positionOnly && settings.GetBool(ValueName(host, "Maximized"), false);
    return {window, maximized};
}

void HostWindowGeometry::Save(const XqCore::Private::ConfigFileImpl& settings, const XqCore::Private::String& host,
                              bool managed, const Closing& closing, const Decoration& decoration)
{
    // A full-screen window leaves the rectangle and maximized state of an earlier save in place.
    if (managed && !closing.fullScreen) {
        Rect rect = closing.normal;
        // An outer size equal to the client size means no decorations to recompute, so the
        // rectangle stays as it is.
        if (closing.dpi != 96 &&
            (rect.Width() != closing.client.width || rect.Height() != closing.client.height)) {
            const Rect outer = PlatformSupport::GetWindowRectForClientRect(
                {0, closing.client.width - 1, 0, closing.client.height - 1}, decoration.hasMenu, decoration.style,
                nullptr);
            // The client was placed at 0,0, so the outer corner may be negative: with outer left
            // -8 and normal left 100 the shift is 108, which lands on 100.
            rect = outer.Offset({closing.normal.left - outer.left, closing.normal.top - outer.top});
        }
        settings.SetString(ValueName(host, "Geometry"), Format(rect));
        settings.SetBool(ValueName(host, "Maximized"), closing.maximized);
    }
    settings.SetBool(ValueName(host, "FullScreen"), closing.fullScreen);
}

} // namespace UI::Native
