/*
 * Answers questions about the screen's geometry, its scale and its colours. Each work area starts
 * from the monitor list, picks one monitor for a rectangle and cuts it down to the desktop's
 * published area. Scale is kept as a dpi in steps of 24, a quarter of 96: a canvas's own value
 * comes first, then the one set for the factory, then the desktop's setting. Where the server
 * offers nothing usable, geometry falls back to the whole screen and scale to 96, while a pixel
 * that cannot be read gives no value.
 */
#include "canvas/core/Canvas.h"
#include "canvas/x11/PlatformSupportX11.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Monitors and their work areas from RandR, the desktop's scale setting, and one pixel of the screen.
namespace UI::Native {

namespace {

// Rectangles that only touch give 0. Both sides are tested because two negative ones would
// multiply to a positive area.
long long OverlapArea(const DeviceRect& a, const DeviceRect& b)
{
    const long long w = std::min(a.right, b.right) - std::max(a.left, b.left);
    const long long h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Adds the edges instead of halving them, so nothing is rounded. The result is four times the true
// square and serves only for comparing: spans 0..100 and 200..300 differ by 100 - 500 = -400,
// squared 160000, for centres 200 apart.
long long CentreDistanceSquared(const DeviceRect& a, const DeviceRect& b)
{
    const long long dx = (static_cast<long long>(a.left) + a.right) - (static_cast<long long>(b.left) + b.right);
    const long long dy = (static_cast<long long>(a.top) + a.bottom) - (static_cast<long long>(b.top) + b.bottom);
    return dx * dx + dy * dy;
}

} // namespace

namespace {

// Rounds to the nearest whole number: 1920 pixels over 508 mm give 96. A size of 0 mm means the
// server does not know it, and the result is 0.
int DotsPerInch(int pixels, std::uint32_t millimetres)
{
    return millimetres ? static_cast<int>(pixels * 25.4 / millimetres + 0.5) : 0;
}

} // namespace

// The list is never empty: without RandR, without its monitor request or without a usable monitor,
// the whole screen stands in as one.
std::vector<PlatformSupportFactoryX11::Monitor> PlatformSupportFactoryX11::GetMonitorInfo()
{
    std::vector<Monitor> monitors;
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(m_connection, &xcb_randr_id);
    if (randr && randr->present) {
        // The monitor request exists from RandR 1.5 on, so the version is settled before it is
        // sent.
        xcb_randr_query_version_reply_t* version = xcb_randr_query_version_reply(
            m_connection, xcb_randr_query_version(m_connection, 1, 5), nullptr);
        const bool hasMonitors =
            version && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 5));
        std::free(version);
        if (hasMonitors) {
            xcb_randr_get_monitors_reply_t* reply = xcb_randr_get_monitors_reply(
                m_connection, xcb_randr_get_monitors(m_connection, m_screen->root, 1), nullptr);
            if (reply) {
                for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
                     xcb_randr_monitor_info_next(&it))
                    if (it.data->width > 0 && it.data->height > 0)
                        monitors.push_back({{it.data->x, it.data->y, it.data->x + it.data->width,
                                             it.data->y + it.data->height},
                                            DotsPerInch(it.data->width, it.data->width_in_millimeters)});
                std::free(reply);
            }
        }
    }
    if (monitors.empty())
        monitors.push_back({{0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels}, GetScreenDpi()});
    return monitors;
}

std::vector<DeviceRect> PlatformSupportFactoryX11::GetMonitors()
{
    std::vector<DeviceRect> rects;
    for (const Monitor& monitor : GetMonitorInfo())
        rects.push_back(monitor.rect);
    return rects;
}

std::size_t PlatformSupportFactoryX11::PickMonitor(const std::vector<DeviceRect>& monitors, const DeviceRect& rect)
{
    // Returns index 0 for an empty list too, so callers must check for that first. Starting from
    // -1 lets the first monitor win at once and set the distance to beat.
    std::size_t best = 0;
    long long bestOverlap = -1;
    long long bestDistance = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const long long overlap = OverlapArea(monitors[i], rect);
        const long long distance = CentreDistanceSquared(monitors[i], rect);
        // Distance counts only while nothing overlaps; equal overlaps above 0 keep the earlier
        // monitor. For monitors 0..1920 and 1920..3840 and a rectangle 1800..2200 that is 100
        // high, the overlaps are 12000 and 28000, so the second is picked.
        if (overlap > bestOverlap || (overlap == bestOverlap && overlap == 0 && distance < bestDistance)) {
            best = i;
            bestOverlap = overlap;
            bestDistance = distance;
        }
    }
    return best;
}

DeviceRect PlatformSupportFactoryX11::PickWorkArea(const std::vector<DeviceRect>& monitors,
                                                   const std::optional<DeviceRect>& desktop, const DeviceRect& rect)
{
    if (monitors.empty())
        return desktop.value_or(rect);
    DeviceRect monitor = monitors[PickMonitor(monitors, rect)];
    // A desktop area that misses the monitor is ignored, since cutting by it would leave an
    // inside-out rectangle. Monitor 0,0,1920,1080 with desktop 0,32,3840,1080 gives
    // 0,32,1920,1080.
    if (desktop && OverlapArea(*desktop, monitor) > 0)
        monitor = {std::max(monitor.left, desktop->left), std::max(monitor.top, desktop->top),
                   std::min(monitor.right, desktop->right), std::min(monitor.bottom, desktop->bottom)};
    return monitor;
}

int PlatformSupportFactoryX11::QuarterStepDpi(double dpi)
{
    // Zero, negative and non-finite values count as 96.
    if (!std::isfinite(dpi) || dpi <= 0.0)
        return 96;
    const double quarters = std::round(dpi / 24.0);
    // Clamped while still a double, because converting a huge value to int is undefined. 110 / 24
    // rounds to 5 quarters, or 120, where the limits allow it.
    return static_cast<int>(std::clamp(quarters, double{kMinQuarterSteps}, double{kMaxQuarterSteps})) * 24;
}

// `width` and `height` are sizes at 96 dpi. For 1000 by 600 in an area of 1300 by 900, starting at
// 144: 6 quarters need 1500 and are too wide, 5 need 1250 by 750 and fit, so the result is 120. At
// the lowest step the loop stops, whether the size fits or not.
int PlatformSupportFactoryX11::FittingDpi(int dpi, int width, int height, const DeviceRect& area)
{
    // The largest quarter step not above `dpi` at which the size fits, and never below scale 1.
    int steps = std::max(QuarterStepDpi(dpi) / 24, kMinQuarterSteps);
    // An inside-out area counts as empty, which leads to the lowest step.
    const long long areaWidth = std::max(0, area.right - area.left);
    const long long areaHeight = std::max(0, area.bottom - area.top);
    while (steps > kMinQuarterSteps && (std::ceil(width * steps / 4.0) > static_cast<double>(areaWidth) ||
                                        std::ceil(height * steps / 4.0) > static_cast<double>(areaHeight)))
        --steps;
    return steps * 24;
}

namespace {

// Xft.dpi of a root window's resource database (text of "name:\tvalue" lines, of which at most
// 64 KiB is read); 0 when it names none that is a positive number.
int ReadResourceDpi(xcb_connection_t* connection, std::uint32_t root)
{
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 16384),
        nullptr);
    double dpi = 0.0;
    // A property that is not set comes back with format 0. The value has no closing zero byte, so
    // the string is built from its length.
    if (reply && reply->format == 8) {
        const std::string text(static_cast<const char*>(xcb_get_property_value(reply)),
                               static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::size_t at = 0;
        while (at < text.size() && dpi == 0.0) {
            std::size_t end = text.find('\n', at);
            if (end == std::string::npos)
                end = text.size();
            const std::string line = text.substr(at, end - at);
            at = end + 1;
            constexpr std::string_view key = "Xft.dpi:";
            // The name must start the line. strtod skips the tab after the colon, and a value
            // outside 1 to 10000 lets the search go on to later lines.
            if (line.compare(0, key.size(), key) != 0)
                continue;
            const double value = std::strtod(line.c_str() + key.size(), nullptr);
            if (std::isfinite(value) && value >= 1.0 && value <= 10000.0)
                dpi = value;
        }
    }
    std::free(reply);
    return dpi > 0.0 ? PlatformSupportFactoryX11::QuarterStepDpi(dpi) : 0;
}

} // namespace

int PlatformSupportFactoryX11::GetDesktopDpi()
{
    // Read once: windows that asked at different times must not disagree.
    if (m_desktopDpi == 0) {
        // A missing setting is stored as 96, so 0 keeps meaning that nothing has been read yet.
        const int dpi = ReadResourceDpi(m_connection, m_screen->root);
        m_desktopDpi = dpi > 0 ? dpi : 96;
    }
    return m_desktopDpi;
}

// Opens a connection of its own to ask another display. The result is 0 if the display cannot be
// opened or lacks the screen it names, and 96 if the screen is there but has no setting.
int PlatformSupportFactoryX11::GetDesktopDpiOf(const char* display)
{
    int number = 0;
    xcb_connection_t* connection = xcb_connect(display, &number);
    int dpi = 0;
    if (connection && !xcb_connection_has_error(connection)) {
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
        // Screens can only be reached by stepping; `rem` falls to 0 when the number is past the
        // last one.
        for (int i = 0; i < number && it.rem; ++i)
            xcb_screen_next(&it);
        if (it.rem) {
            dpi = ReadResourceDpi(connection, it.data->root);
            if (dpi == 0)
                dpi = 96;
        }
    }
    // xcb hands out a connection object even when connecting failed, and that one has to be
    // released too.
    if (connection)
        xcb_disconnect(connection);
    return dpi;
}

int PlatformSupportFactoryX11::GetDrawingDpi()
{
    return m_drawingDpi > 0 ? m_drawingDpi : GetDesktopDpi();
}

void PlatformSupportFactoryX11::SetDrawingDpi(int dpi)
{
    // Zero or less removes the override, and GetDrawingDpi goes back to the desktop's value.
    m_drawingDpi = dpi > 0 ? QuarterStepDpi(dpi) : 0;
}

int PlatformSupportFactoryX11::GetDrawingDpi(const Canvas* canvas)
{
    // A null canvas, or one without a value of its own, takes the factory's.
    return canvas && canvas->GetDrawingDpi() > 0 ? canvas->GetDrawingDpi() : GetDrawingDpi();
}

void PlatformSupportFactoryX11::SetDrawingDpi(Canvas& canvas, int dpi)
{
    canvas.SetDrawingDpi(dpi > 0 ? QuarterStepDpi(dpi) : 0);
}

int PlatformSupportFactoryX11::GetScreenDpi() const
{
    // Measured across the width only; 0 when the server reports no physical width.
    return DotsPerInch(m_screen->width_in_pixels, m_screen->width_in_millimeters);
}

DeviceRect PlatformSupportFactoryX11::GetScreenRect() const
{
    return {0, 0, m_screen->width_in_pixels, m_screen->height_in_pixels};
}

std::optional<DeviceRect> PlatformSupportFactoryX11::GetMonitorWorkArea(const DeviceRect& rect)
{
    // The monitor that shows most of the rectangle (the nearest one when it shows none of it),
    // within the desktop's work area when a window manager publishes one.
    std::optional<DeviceRect> desktop;
    const std::uint32_t workArea = InternAtom("_NET_WORKAREA");
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, m_screen->root, workArea, XCB_ATOM_CARDINAL, 0, 4), nullptr);
    // The property lists x, y, width and height for each virtual desktop, and only the first four
    // numbers are asked for. Sixteen bytes are those four in full; anything shorter counts as no
    // work area.
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        // The sizes become edges: 0, 32, 1920, 1048 turn into a bottom of 1080.
        desktop = DeviceRect{static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[0] + v[2]),
                             static_cast<int>(v[1] + v[3])};
    }
    std::free(reply);
    return PickWorkArea(GetMonitors(), desktop, rect);
}

namespace {

// The channel of `mask` in a pixel value as 8 bits.
std::uint32_t MaskedChannel(std::uint32_t pixel, std::uint32_t mask)
{
    // Without this the search for the lowest set bit would never end.
    if (!mask)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1u))
        ++shift;
    const std::uint32_t max = mask >> shift;
    // Scales the channel's full range to 0..255, rounding to nearest. With mask 0xF800 and pixel
    // 0x8000 the channel is 16 of 31: (4080 + 15) / 31 = 132. The product is 64 bits wide because
    // a wide mask would overflow 32.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>((pixel & mask) >> shift) * 255u + max / 2) / max);
}

} // namespace

// The result is 0xRRGGBB. Points off the screen are turned away first, since the server answers
// them with an error.
std::optional<std::uint32_t> PlatformSupportFactoryX11::GetScreenPixel(Point screen)
{
    if (screen.x < 0 || screen.y < 0 || screen.x >= m_screen->width_in_pixels || screen.y >= m_screen->height_in_pixels)
        return std::nullopt;
    // The root's visual holds the colour masks needed for decoding. The break leaves the inner
    // loop, and the `!visual` test then ends the outer one.
    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(m_screen); depths.rem && !visual; xcb_depth_next(&depths))
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == m_screen->root_visual) {
                visual = v.data;
                break;
            }
    // Storage size can differ from depth: a pixel of depth 24 often takes 32 bits.
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    unsigned bitsPerPixel = 0;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == m_screen->root_depth)
            bitsPerPixel = f.data->bits_per_pixel;
    // Colour-mapped and odd-sized pixels are not decoded.
    if (!visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR || bitsPerPixel % 8 || bitsPerPixel == 0 ||
        bitsPerPixel > 32)
        return std::nullopt;

    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        m_connection,
        xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_screen->root, static_cast<std::int16_t>(screen.x),
                      static_cast<std::int16_t>(screen.y), 1, 1, ~0u),
        nullptr);
    if (!reply)
        return std::nullopt;
    // `data` points into the reply, so the reply is freed only after decoding.
    const std::uint8_t* data = xcb_get_image_data(reply);
    const unsigned bytes = bitsPerPixel / 8;
    std::optional<std::uint32_t> colour;
    if (data && static_cast<unsigned>(xcb_get_image_data_length(reply)) >= bytes) {
        std::uint32_t pixel = 0;
        for (unsigned i = 0; i < bytes; ++i) {
            // Puts the bytes together in the server's image order, whatever this machine's own is.
            // Bytes 11 22 33 give 0x332211 with the low byte first and 0x112233 otherwise.
            const unsigned at = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST ? i : bytes - 1 - i;
            pixel |= static_cast<std::uint32_t>(data[at]) << (8 * i);
        }
        colour = MaskedChannel(pixel, visual->red_mask) << 16 | MaskedChannel(pixel, visual->green_mask) << 8 |
                 MaskedChannel(pixel, visual->blue_mask);
    }
    std::free(reply);
    return colour;
}

} // namespace UI::Native
