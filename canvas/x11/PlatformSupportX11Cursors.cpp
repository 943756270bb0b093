/*
 * Turns a Cursor into an X cursor id and sets that id on windows. Both loaders keep their results
 * in maps, so a repeated request is answered without going back to the theme or the server. An id
 * of 0 means that no theme cursor was found, and the lookup goes on to the arrow when a resource's
 * themed name gives it. Requests are only buffered by xcb, so the methods that change what the
 * user sees end with a flush.
 */
#include "canvas/x11/PlatformSupportX11.h"

#include "canvas/core/Cursor.h"
#include "canvas/x11/HostWindowX11.h"

#include <xcb/xcb.h>
#include <xcb/xcb_cursor.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The X11 services' cursors: theme cursors by name, bitmap cursors made from the canvas's own
// images, the one shown over the window with the pointer, and the pointer's position.
namespace UI::Native {

namespace {

// Cursor names of the system's shapes, as cursor themes name them.
const char* CursorName(int shape)
{
    // Shapes without a case of their own, Arrow among them, get the plain arrow name.
    switch (shape) {
    case Cursor::Hourglass: return "watch";
    case Cursor::Hand: return "pointer";
    case Cursor::ArrowAll: return "fleur";
    case Cursor::ArrowNESW: return "nesw-resize";
    case Cursor::ArrowNS: return "ns-resize";
    case Cursor::ArrowNWSE: return "nwse-resize";
    case Cursor::ArrowWE: return "ew-resize";
    case Cursor::IBeam: return "xterm";
    case Cursor::Cross: return "crosshair";
    default: return "left_ptr";
    }
}

} // namespace

std::uint32_t PlatformSupportFactoryX11::GetThemeCursor(const std::string& name)
{
    if (auto it = m_cursors.find(name); it != m_cursors.end())
        return it->second;
    const std::uint32_t cursor = m_cursorContext ? xcb_cursor_load_cursor(m_cursorContext, name.c_str()) : 0;
    // A failed lookup is stored too, as 0, so a name the theme lacks is searched for once and not
    // at each pointer move.
    m_cursors[name] = cursor;
    return cursor;
}

std::uint32_t PlatformSupportFactoryX11::GetBitmapCursor(const std::shared_ptr<const CustomCursorResource>& resource)
{
    if (auto it = m_bitmapCursors.find(resource); it != m_bitmapCursors.end())
        return it->second;
    const auto w = static_cast<std::uint16_t>(resource->width);
    const auto h = static_cast<std::uint16_t>(resource->height);
    // X cursors cannot invert the screen: inverting pixels are drawn opaque in the foreground.
    // Shown where AND is 0 or XOR is 1; foreground (black) where AND is 1 or XOR is 0.
    std::vector<xcb_point_t> source, mask;
    for (int y = 0; y < resource->height; ++y)
        for (int x = 0; x < resource->width; ++x) {
            // The planes are one run of bits, highest bit first, with no padding between rows. At
            // width 10, the pixel x=3, y=1 has index 13: byte 1, bit 0x80 >> 5 = 0x04.
            const std::size_t index = static_cast<std::size_t>(y * resource->width + x);
            const std::uint8_t bit = static_cast<std::uint8_t>(0x80u >> (index % 8));
            const bool andBit = (resource->andPlane[index / 8] & bit) != 0;
            const bool xorBit = (resource->xorPlane[index / 8] & bit) != 0;
            const xcb_point_t point{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y)};
            if (!andBit || xorBit)
                mask.push_back(point);
            if (andBit || !xorBit)
                source.push_back(point);
        }
    std::uint32_t pixmaps[2];
    for (int i = 0; i < 2; ++i) {
        // The pixmaps are one bit deep, as X wants for a cursor. A new pixmap's contents are
        // undefined, so it is filled with 0 before the collected points are set to 1.
        pixmaps[i] = xcb_generate_id(m_connection);
        xcb_create_pixmap(m_connection, 1, pixmaps[i], m_screen->root, w, h);
        const std::uint32_t gc = xcb_generate_id(m_connection);
        std::uint32_t value = 0;
        xcb_create_gc(m_connection, gc, pixmaps[i], XCB_GC_FOREGROUND, &value);
        const xcb_rectangle_t all{0, 0, w, h};
        xcb_poly_fill_rectangle(m_connection, pixmaps[i], gc, 1, &all);
        value = 1;
        xcb_change_gc(m_connection, gc, XCB_GC_FOREGROUND, &value);
        // Index 0 is the source and 1 the mask, the order xcb_create_cursor takes them in below. A
        // list of 10000 points goes out as 4096, 4096 and 1808.
        const std::vector<xcb_point_t>& points = i == 0 ? source : mask;
        // Within the request limit for any cursor size.
        for (std::size_t done = 0; done < points.size(); done += 4096)
            xcb_poly_point(m_connection, XCB_COORD_MODE_ORIGIN, pixmaps[i], gc,
                           static_cast<std::uint32_t>(std::min<std::size_t>(4096, points.size() - done)),
                           points.data() + done);
        xcb_free_gc(m_connection, gc);
    }
    const std::uint32_t cursor = xcb_generate_id(m_connection);
    // Source bits of 1 take the first colour, black, and bits of 0 the second, white. The hot spot
    // must lie inside the pixmap, or the server refuses the cursor.
    xcb_create_cursor(m_connection, cursor, pixmaps[0], pixmaps[1], 0, 0, 0, 0xFFFF, 0xFFFF, 0xFFFF,
                      static_cast<std::uint16_t>(resource->hotSpot.x), static_cast<std::uint16_t>(resource->hotSpot.y));
    // The server lets the pixmaps go as soon as the cursor exists; the cursor does not depend on
    // them.
    xcb_free_pixmap(m_connection, pixmaps[0]);
    xcb_free_pixmap(m_connection, pixmaps[1]);
    m_bitmapCursors[resource] = cursor;
    return cursor;
}

std::uint32_t PlatformSupportFactoryX11::GetCursor(const Cursor& cursor)
{
    // Without a resource the shape decides. With one, its bitmaps win over its theme name.
    const auto& resource = cursor.GetResource();
    if (!resource)
        return GetThemeCursor(CursorName(cursor.GetShape()));
    if (resource->HasBitmaps())
        return GetBitmapCursor(resource);
    // A themed image the theme lacks, or a resource that holds no image, shows the arrow.
    if (resource->owned && !resource->themeName.empty())
        if (const std::uint32_t themed = GetThemeCursor(resource->themeName))
            return themed;
    return GetThemeCursor(CursorName(Cursor::Arrow));
}

void PlatformSupportFactoryX11::ShowCursor(const Cursor& cursor)
{
    const std::uint32_t id = GetCursor(cursor);
    // If even the arrow could not be loaded, the id is 0, which X reads as None: the window then
    // shows its parent's cursor.
    for (const auto& [window, host] : m_hosts)
        if (host->IsPointerOverWindow())
            xcb_change_window_attributes(m_connection, window, XCB_CW_CURSOR, &id);
    xcb_flush(m_connection);
}

void PlatformSupportFactoryX11::SetCursorScreenPosition(Point screen)
{
    // With no source window the move is unconditional, and with the root as destination the
    // coordinates count from the screen's corner.
    xcb_warp_pointer(m_connection, XCB_NONE, m_screen->root, 0, 0, 0, 0, static_cast<std::int16_t>(screen.x),
                     static_cast<std::int16_t>(screen.y));
    xcb_flush(m_connection);
}

std::optional<Point> PlatformSupportFactoryX11::GetCursorScreenPosition()
{
    // Waits for the server's answer. The reply is allocated by xcb and freed here; a failed
    // request yields no position.
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(m_connection, xcb_query_pointer(m_connection, m_screen->root), nullptr);
    if (!reply)
        return std::nullopt;
    const Point p{reply->root_x, reply->root_y};
    std::free(reply);
    return p;
}

} // namespace UI::Native
