/*
 * Fetches the contents of a selection from whichever client owns it and makes that asynchronous X
 * exchange look like one blocking call. The owner is asked to write the value to a property of the
 * requestor window, its notification is awaited, and the property is then read and removed. Events
 * that arrive meanwhile and belong to others go to DeferEvent.
 */
#include "canvas/x11/PlatformSupportX11.h"

#include "platform/events/WakeEvent.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <vector>

// Reading a selection from its owner, for the clipboard and for drops.
namespace UI::Native {

std::optional<std::vector<std::uint8_t>> PlatformSupportFactoryX11::ReadSelection(std::uint32_t requestor,
                                                                                 std::uint32_t selection,
                                                                                 std::uint32_t target,
                                                                                 std::uint32_t time, std::size_t limit)
{
    xcb_connection_t* c = m_connection;
    const std::uint32_t property = InternAtom("XQ_SELECTION");
    xcb_convert_selection(c, requestor, selection, target, property, time);
    xcb_flush(c);
    // One deadline covers the whole wait, so deferred events do not start it afresh.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    for (;;) {
        xcb_generic_event_t* event = xcb_poll_for_event(c);
        if (!event) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0 || xcb_connection_has_error(c))
                return std::nullopt;
            XqPlatform::Events::WaitForReadable({xcb_get_file_descriptor(c)}, static_cast<int>(left));
            continue;
        }
        const auto* notify = reinterpret_cast<const xcb_selection_notify_event_t*>(event);
        // The mask removes the bit that marks events sent by another client, which is how an owner
        // answers: 0x9F becomes 0x1F, a selection notify.
        if ((event->response_type & 0x7F) != XCB_SELECTION_NOTIFY || notify->requestor != requestor ||
            notify->selection != selection) {
            DeferEvent(event);
            continue;
        }
        // Read before the free, since notify points into the same event. No property means that
        // the conversion was refused or nobody owns the selection.
        const bool converted = notify->property != XCB_ATOM_NONE;
        std::free(event);
        if (!converted)
            return std::nullopt;
        // The length counts four-byte units.
        const std::uint32_t units = static_cast<std::uint32_t>(std::min<std::size_t>(limit / 4 + 1, 0xFFFFFFFFu));
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 1, requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, units), nullptr);
        if (!reply)
            return std::nullopt;
        // An empty value still yields an engaged, empty vector; nullopt is kept for failure.
        std::optional<std::vector<std::uint8_t>> bytes;
        const std::size_t length = static_cast<std::size_t>(xcb_get_property_value_length(reply));
        if (reply->type != InternAtom("INCR") && reply->bytes_after == 0 && length <= limit) {
            const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(reply));
            bytes.emplace(data, data + length);
        } else {
            xcb_delete_property(c, requestor, property);
        }
        std::free(reply);
        return bytes;
    }
}

} // namespace UI::Native
