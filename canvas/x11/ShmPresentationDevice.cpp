/*
 * Puts the pixels of a back buffer on an X11 window through memory shared with the server. Reset
 * binds the window and creates its graphics context, which CreateSurface needs before it can
 * attach a segment. Upload copies changed rows into the segment and notes their rectangles in
 * m_pending; Show turns those into put requests and ends them with a fence request. Both first
 * call SettleShown, which waits for the previous fence, so the segment is not rewritten while the
 * server may still read it.
 */
#include "canvas/x11/ShmPresentationDevice.h"

#include "canvas/draw/DIBSection.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <utility>

namespace UI::Native {
namespace {

// The error of MIT-SHM's own codes that means the server no longer knows the segment.
bool IsBadSegment(xcb_connection_t* c, const xcb_generic_error_t& error)
{
    // Extension error codes have no fixed value: the server assigns the base at run time, and the
    // extension's own code is added to it.
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    return shm && shm->present && error.error_code == shm->first_error + XCB_SHM_BAD_SEG;
}

// Whether the server keeps pixels of `depth` in 32 bits, as the back buffer does.
bool HasBufferFormat(xcb_connection_t* c, std::uint8_t depth)
{
    if (depth != 24 && depth != 32)
        return false;
    const xcb_setup_t* setup = xcb_get_setup(c);
    // The first entry for the depth decides. A server may keep depth 24 in packed 24-bit pixels,
    // and with those or with another byte order the plain row copies of Upload would show wrong
    // colours.
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == depth)
            return f.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    return false;
}

} // namespace

ShmPresentationDevice::ShmPresentationDevice(xcb_connection_t* connection) : m_connection(connection) {}

ShmPresentationDevice::~ShmPresentationDevice()
{
    DropSurface();
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    // Sends the detach and the free, which would otherwise sit in the output buffer until
    // something else flushes it.
    xcb_flush(m_connection);
}

void ShmPresentationDevice::DropSurface()
{
    // xcb keeps the outcome of a checked request until someone asks for it. These will not be
    // asked for again, so xcb is told to drop them.
    for (unsigned sequence : m_puts)
        xcb_discard_reply(m_connection, sequence);
    m_puts.clear();
    if (m_fence)
        xcb_discard_reply(m_connection, *m_fence);
    m_fence.reset();
    m_earlier = ShowResult::Done;
    // The server handles a connection's requests in order, so puts sent earlier are done with the
    // segment before this detach takes effect.
    if (m_segment)
        xcb_shm_detach(m_connection, m_segment);
    m_segment = 0;
    m_memory = {};
    m_size = {};
    m_pending.clear();
}

void ShmPresentationDevice::SettleShown()
{
    if (!m_fence)
        return;
    // Usually answered long ago, a frame later; only then is no request made and nothing waited
    // for. The answer to the request sent after the puts also settles whether they failed.
    xcb_get_input_focus_cookie_t fence{*m_fence};
    // Cleared before the wait, so that a frame settles once: after Upload has waited, the call in
    // Show returns at once.
    m_fence.reset();
    std::free(xcb_get_input_focus_reply(m_connection, fence, nullptr));
    for (unsigned sequence : m_puts)
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, xcb_void_cookie_t{sequence})) {
            // Loss outranks failure whatever the order: a plain error followed by a bad segment
            // ends as Lost, and so does the reverse.
            if (IsBadSegment(m_connection, *error))
                m_earlier = ShowResult::Lost;
            else if (m_earlier == ShowResult::Done)
                m_earlier = ShowResult::Failed;
            std::free(error);
        }
    m_puts.clear();
}

// Starts over for a window. The old surface and context go first, so a null window or any failure
// leaves the device with neither, and CreateSurface then fails until a later Reset succeeds.
bool ShmPresentationDevice::Reset(WindowHandle window)
{
    DropSurface();
    if (m_gc)
        xcb_free_gc(m_connection, m_gc);
    m_gc = 0;
    m_window = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    if (!m_window || xcb_connection_has_error(m_connection))
        return false;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(m_connection, xcb_get_geometry(m_connection, m_window), nullptr);
    if (!geometry)
        return false;
    // Kept for the format check and for the puts, whose depth has to match the window's.
    m_depth = geometry->depth;
    std::free(geometry);
    m_gc = xcb_generate_id(m_connection);
    const std::uint32_t noExposures = 0;
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_create_gc_checked(m_connection, m_gc, m_window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures));
    if (error) {
        std::free(error);
        // The id names nothing on the server, so it must not be freed later or pass for a working
        // context.
        m_gc = 0;
        return false;
    }
    return true;
}

PresentationDevice::SurfaceResult ShmPresentationDevice::CreateSurface(Size pixels)
{
    DropSurface();
    if (!m_gc)
        return SurfaceResult::Failed;
    // Told apart from Failed because no size and no retry changes it for this window.
    if (!HasBufferFormat(m_connection, m_depth))
        return SurfaceResult::Unsupported;
    // Image requests address 16-bit coordinates.
    constexpr int limit = std::numeric_limits<std::uint16_t>::max();
    if (pixels.width < 1 || pixels.height < 1 || pixels.width > limit || pixels.height > limit)
        return SurfaceResult::Failed;
    // Widened before multiplying: 65535 by 65535 pixels alone exceeds a 32-bit int, even before
    // the four bytes per pixel.
    m_memory = XqPlatform::Memory::SharedSegment::Create(static_cast<std::size_t>(pixels.width) *
                                                         static_cast<std::size_t>(pixels.height) * 4u);
    if (!m_memory)
        return SurfaceResult::Failed;
    const std::uint32_t segment = xcb_generate_id(m_connection);
    // The checked attach waits for the server's verdict, so Ready means that the server really has
    // the segment. The final 1 attaches it read-only, which is enough because the server only
    // reads from it.
    xcb_generic_error_t* error = xcb_request_check(
        m_connection, xcb_shm_attach_checked(m_connection, segment, static_cast<std::uint32_t>(m_memory.Id()), 1));
    if (error) {
        // A server on another machine cannot map the segment.
        std::free(error);
        m_memory = {};
        return SurfaceResult::Failed;
    }
    // Set only after the attach succeeded: a non-zero m_segment is what HasSurface, Upload and
    // Show take as proof of a usable surface.
    m_segment = segment;
    m_size = pixels;
    return SurfaceResult::Ready;
}

bool ShmPresentationDevice::Upload(const DIBSection& buffer, const Rect& rect)
{
    if (!m_segment || !buffer.bits)
        return false;
    // The server may still be reading the segment for the last show.
    SettleShown();
    // Edges are inclusive, hence the minus ones. An 800-pixel surface and an 820-pixel buffer
    // limit the right edge to 799, which keeps the copy inside both.
    const Rect r = rect.Intersect({0, std::min(m_size.width, buffer.size.width) - 1, 0,
                                   std::min(m_size.height, buffer.size.height) - 1});
    // Nothing to copy counts as success and adds no put.
    if (r.IsEmpty())
        return true;
    auto* surface = static_cast<std::uint32_t*>(m_memory.Data());
    const std::size_t bytes = static_cast<std::size_t>(r.Width()) * 4u;
    // Surface rows are packed at m_size.width pixels while the buffer has its own stride, so rows
    // are copied one by one. In an 800-wide surface, row 2 from column 10 starts at pixel 1610.
    for (int y = r.top; y <= r.bottom; ++y)
        std::memcpy(surface + static_cast<std::size_t>(y) * m_size.width + r.left,
                    buffer.bits + static_cast<std::size_t>(y) * buffer.stride + r.left, bytes);
    m_pending.push_back(r);
    return true;
}

PresentationDevice::ShowResult ShmPresentationDevice::Show(Point origin)
{
    if (!m_segment)
        return ShowResult::Failed;
    SettleShown();
    // Taking the result also resets it, so a failure is reported by one show only.
    const ShowResult earlier = std::exchange(m_earlier, ShowResult::Done);
    if (earlier == ShowResult::Lost) {
        m_segment = 0; // the server has none to detach
        DropSurface();
        return earlier;
    }
    m_puts.reserve(m_pending.size());
    // The source is the rectangle within the segment, the target is the same one moved by origin:
    // a left of 5 with an origin x of 10 lands at 15. No completion event is requested, as the
    // fence below does that job.
    for (const Rect& r : m_pending)
        m_puts.push_back(xcb_shm_put_image_checked(
            m_connection, m_window, m_gc, static_cast<std::uint16_t>(m_size.width),
            static_cast<std::uint16_t>(m_size.height), static_cast<std::uint16_t>(r.left),
            static_cast<std::uint16_t>(r.top), static_cast<std::uint16_t>(r.Width()),
            static_cast<std::uint16_t>(r.Height()), static_cast<std::int16_t>(origin.x + r.left),
            static_cast<std::int16_t>(origin.y + r.top), m_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0, m_segment, 0).sequence);
    m_pending.clear();
    // Without puts there is no fence, and the next SettleShown has nothing to wait for.
    if (!m_puts.empty())
        m_fence = xcb_get_input_focus(m_connection).sequence;
    xcb_flush(m_connection);
    return earlier;
}

std::optional<unsigned> ShmPresentationDevice::GetRefreshRate() const
{
    if (!m_window)
        return std::nullopt;
    xcb_randr_get_screen_info_reply_t* info =
        xcb_randr_get_screen_info_reply(m_connection, xcb_randr_get_screen_info(m_connection, m_window), nullptr);
    if (!info)
        return std::nullopt;
    // A rate of zero is treated as unknown and becomes nullopt below.
    const unsigned rate = info->rate;
    std::free(info);
    return rate ? std::optional<unsigned>(rate) : std::nullopt;
}

} // namespace UI::Native
