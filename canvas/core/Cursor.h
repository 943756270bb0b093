#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/Geometry.h"
#include "controller/ArrayRef.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UI {

// The image of a cursor that is not one of the system's shapes: monochrome AND and XOR planes
// (rows of `width` bits, most significant bit first; AND 1 XOR 0 transparent, AND 1 XOR 1 inverts),
// or a named image of the system's cursor theme. A resource that is not owned has no image of its
// own and shows the arrow. The platform makes a native cursor of it per display connection.
// Shared and never changed once made; UI thread.
struct CustomCursorResource {
    bool owned = false;
    int width = 0;
    int height = 0;
    Point hotSpot;
    std::vector<std::uint8_t> andPlane;
    std::vector<std::uint8_t> xorPlane;
    std::string themeName;

    bool HasBitmaps() const { return owned && !andPlane.empty(); }
};

class Cursor;

// How cursors reach the screen; the platform layer installs one. UI thread.
class CursorServices {
public:
    virtual ~CursorServices() = default;
    // Shows the cursor where the pointer is, over the program's windows.
    virtual void Show(const Cursor& cursor) = 0;
    // The pointer in screen pixels; empty when it cannot be read.
    virtual std::optional<Point> GetPosition() = 0;
    virtual void SetPosition(Point screen) = 0;
};
void SetCursorServices(CursorServices* services);
CursorServices* GetCursorServices();

// Which mouse pointer to show: one of a fixed set of shapes, or a named custom cursor with its
// image. Values are copied freely and share their resource; the resources of the shapes and of
// named cursors are cached for the life of the process. Every failure ends in the arrow. UI thread.
class Cursor {
public:
    enum CursorShape : std::int32_t {
        Arrow = 0,
        Hourglass,
        Hand,
        ArrowAll,
        ArrowNESW,
        ArrowNS,
        ArrowNWSE,
        ArrowWE,
        Blank,
        IBeam,
        HBeam,
        Cross,
        ZoomIn,
        ZoomOut,
        CustomIBeam,
        CustomHBeam,
        CustomCross,
        HandGrabOpen,
        HandGrabClosed,
        Lasso,
        MagicWand,
        Custom,
    };
    static constexpr int kShapeCount = 21 + 1;

    // A mark drawn into a custom cursor's planes so that it inverts the screen.
    enum MarkKind : int { NoMark = 0, PlusMark = 1, MinusMark = 2 };

    // The arrow.
    Cursor() = default;
    explicit Cursor(CursorShape shape);
    // A custom cursor from monochrome planes of width x height / 8 bytes each, cached under the
    // name: a name already cached keeps its first image.
    Cursor(const XqCore::Private::String& name, Size size, Point hotSpot, std::span<const std::uint8_t> andPlane,
           std::span<const std::uint8_t> xorPlane, MarkKind mark, Point markPosition);
    // A custom cursor cached under the name; an unknown name gives the arrow.
    explicit Cursor(const XqCore::Private::String& name);

    CursorShape GetShape() const { return m_shape; }
    const XqCore::Private::String& GetName() const { return m_name; }
    MarkKind GetMark() const { return m_mark; }
    const std::shared_ptr<const CustomCursorResource>& GetResource() const { return m_resource; }

    // Same shape and mark, and for Custom the same name.
    bool operator==(const Cursor& other) const;
    bool SameAs(const Cursor& other) const { return *this == other; }

    // The cached resource of a shape drawn from a resource (Blank, H-Beam, Zoom In ... Magic
    // Wand), made on first use; null for the others.
    static std::shared_ptr<const CustomCursorResource> GetSharedResource(CursorShape shape);

    // Through the installed cursor services; without them nothing is shown and the position is
    // (0, 0).
    void Set() const;
    static void SetArrow();
    static Point GetPosition();
    static void SetPosition(Point screen);

    // The text names of the shapes, in their numbering.
    static array_ref<const char*> ShapeNames();

private:
    CursorShape m_shape = Arrow;
    XqCore::Private::String m_name;
    std::shared_ptr<const CustomCursorResource> m_resource;
    MarkKind m_mark = NoMark;
};

// Shows a cursor for the duration of one operation and another one when it ends.
class ScopedCursor {
public:
    ScopedCursor(const Cursor& show, const Cursor& restore);
    ~ScopedCursor();
    ScopedCursor(const ScopedCursor&) = delete;
    ScopedCursor& operator=(const ScopedCursor&) = delete;

private:
    bool m_active = false;
    Cursor m_restore;
};

} // namespace UI
