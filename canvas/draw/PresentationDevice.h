#pragma once

#include "canvas/draw/DrawContext.h"
#include "canvas/draw/Geometry.h"

#include <optional>

namespace UI::Native {

class DIBSection;

// A window's presentation surface, kept by the display: the back buffer's changed rows are
// uploaded into it and the uploaded areas then shown on the window without passing through the
// drawing code again. The windowing layer makes one per host window (PlatformSupportFactoryImpl).
// UI thread; every operation may block on the display briefly, none throws.
class PresentationDevice {
public:
    enum class SurfaceResult { Failed, Unsupported, Ready };
    enum class ShowResult { Done, Failed, Lost };

    virtual ~PresentationDevice() = default;

    // Binds the device to the window again, dropping any surface; false when the window cannot be
    // presented this way.
    virtual bool Reset(WindowHandle window) = 0;
    // A surface of `pixels` for the bound window. Unsupported: the window's pixel format is not
    // the buffer's 32-bit one, so this device never serves it.
    virtual SurfaceResult CreateSurface(Size pixels) = 0;
    virtual bool HasSurface() const = 0;
    // Lets go of the surface and its memory while nothing is shown; CreateSurface makes another.
    virtual void DropSurface() = 0;
    // Copies `rect` (pixels, inside both) of the buffer into the surface and marks it to show;
    // false when the surface could not be written.
    virtual bool Upload(const DIBSection& buffer, const Rect& rect) = 0;
    // Shows what was uploaded since the last show at `origin` + its place. Lost: the display
    // dropped the surface, which a new one replaces. A device that does not wait for the display
    // reports the failure or loss of a show at the next one.
    virtual ShowResult Show(Point origin) = 0;
    // The display's refresh rate in hertz; none when unknown.
    virtual std::optional<unsigned> GetRefreshRate() const = 0;
};

} // namespace UI::Native
