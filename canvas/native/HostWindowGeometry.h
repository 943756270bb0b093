#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"
#include "canvas/native/PlatformSupport.h"

#include <functional>
#include <optional>

namespace XqCore::Private {
class ConfigFileImpl;
}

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

    // What a host window is decorated with, for the conversions between its outer and client
    // rectangles.
    struct Decoration {
        bool hasMenu = false;
        HostWindowStyle style;
    };

    struct Loaded {
        Rect window;
        bool maximized = false;
    };
    // The outer rectangle a host window opens with: the saved one when it parses (only its position
    // with `positionOnly`), passed through `fit` (the monitor's work area), then with its client
    // area brought within the limits. UI thread.
    static Loaded Load(const XqCore::Private::ConfigFileImpl& settings, const XqCore::Private::String& host,
                       const Rect& defaultRect, bool positionOnly, const SizeLimits& limits,
                       const Decoration& decoration, const std::function<Rect(const Rect&)>& fit);

    struct Closing {
        // The restored outer rectangle, also while maximized.
        Rect normal;
        // The logical client size and the window's DPI.
        Size client;
        int dpi = 96;
        bool maximized = false;
        bool fullScreen = false;
    };
    // Writes what `Load` reads back. Sizes are saved as at 96 DPI, so that a window keeps its
    // logical size across screens. Only a managed window that is not full screen saves its
    // rectangle. UI thread.
    static void Save(const XqCore::Private::ConfigFileImpl& settings, const XqCore::Private::String& host,
                     bool managed, const Closing& closing, const Decoration& decoration);
};

} // namespace UI::Native
