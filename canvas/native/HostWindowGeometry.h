#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"

#include <optional>

namespace UI::Native {

// The logical client size limits of a host window; each may be unset.
struct SizeLimits {
    std::optional<int> minWidth, minHeight, maxWidth, maxHeight;
};

// How a host window's rectangle is kept in the settings store. Pure functions; any thread.
struct HostWindowGeometry {
    // The settings value of a host named `host`: "HostWindowGeometry/<host>.<value>".
    static XqCore::Private::String ValueName(const XqCore::Private::String& host, const char* value);
    // "[(left,top)-(right,bottom) widthxheight]".
    static XqCore::Private::String Format(const Rect& rect);
    // The saved rectangle, or empty when the text does not parse or its six fields disagree.
    static std::optional<Rect> Parse(const XqCore::Private::String& text);
    // Raises the client size to the minimums, then lowers it to the maximums; left and top stay.
    static Rect ClampClientRect(const Rect& client, const SizeLimits& limits);
};

} // namespace UI::Native
