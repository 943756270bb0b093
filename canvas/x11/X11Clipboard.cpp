/*
 * Exchanges clipboard data with other X clients in both directions, using one hidden window as
 * owner and as requestor. Replace claims the clipboard and keeps a copy of the items, which
 * HandleEvent then hands out piece by piece as requests for that window arrive. The flag m_owner
 * decides where reads go: to the kept items while it is set, otherwise through Convert to the
 * current owner. Losing the selection clears both the flag and the items.
 */
#include "canvas/x11/X11Clipboard.h"

#include "XqBase/common/String.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "platform/events/WakeEvent.h"

#include <xcb/xcb.h>


#include <chrono>
#include <cstdlib>
#include <string>

namespace UI::Native {


X11Clipboard::X11Clipboard(PlatformSupportFactoryX11& platform) : m_platform(platform)
{
    xcb_connection_t* c = platform.GetConnection();
    m_window = xcb_generate_id(c);
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    // Never mapped, so it does not appear on screen. An input-only window must have zero depth and
    // border, which the first and last zero-valued arguments supply.
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, platform.GetRootWindow(), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
}

X11Clipboard::~X11Clipboard() { xcb_destroy_window(m_platform.GetConnection(), m_window); }

// Maps a clipboard format to the atom that names it between clients: text has a fixed one, other
// formats use their registered name. Zero means that the format has no name, and callers then skip
// it.
std::uint32_t X11Clipboard::TargetFor(std::uint32_t format)
{
    if (format == Platform::Clipboard::kTextFormat)
        return m_platform.InternAtom("UTF8_STRING");
    const std::string name = XqCore::Private::String::FromWide(Platform::Clipboard::GetFormatName(format), 1).StdString();
    return name.empty() ? 0 : m_platform.InternAtom(name.c_str());
}

bool X11Clipboard::Replace(const std::map<std::uint32_t, std::vector<std::uint8_t>>& items)
{
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t clipboard = m_platform.InternAtom("CLIPBOARD");
    xcb_set_selection_owner(c, m_window, clipboard, XCB_CURRENT_TIME);
    // Claiming a selection gives no reply, so the server is asked who owns it now. If that is not
    // this window, the items and the flag stay untouched.
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard), nullptr);
    const bool owner = reply && reply->owner == m_window;
    std::free(reply);
    if (!owner)
        return false;
    m_owner = true;
    m_items = items;
    return true;
}

bool X11Clipboard::IsFormatAvailable(std::uint32_t format)
{
    // While this window is the owner, asking through X would fail: ReadSelection would defer the
    // very request that HandleEvent has to answer, and time out.
    if (m_owner)
        return m_items.count(format) != 0;
    const std::uint32_t target = TargetFor(format);
    // The owner's list of targets is enough to answer, so the data itself is not transferred.
    const auto targets = target ? Convert(m_platform.InternAtom("TARGETS")) : std::nullopt;
    if (!targets)
        return false;
    const auto* atoms = reinterpret_cast<const std::uint32_t*>(targets->data());
    // Each atom takes four bytes and an incomplete last one is ignored: 22 bytes hold 5 atoms.
    for (std::size_t i = 0; i < targets->size() / 4; ++i)
        if (atoms[i] == target)
            return true;
    return false;
}

std::optional<std::vector<std::uint8_t>> X11Clipboard::GetData(std::uint32_t format)
{
    if (m_owner) {
        auto it = m_items.find(format);
        // Own items come back as they were stored; the zero added further down is only for text
        // from another client.
        return it == m_items.end() ? std::nullopt : std::optional(it->second);
    }
    const std::uint32_t target = TargetFor(format);
    auto bytes = target ? Convert(target) : std::nullopt;
    // Text is kept with its terminating zero.
    if (bytes && format == Platform::Clipboard::kTextFormat)
        bytes->push_back(0);
    return bytes;
}

std::optional<std::vector<std::uint8_t>> X11Clipboard::Convert(std::uint32_t target)
{
    // The limit is 0x1000000 times 4, or 67,108,864 bytes; a larger value comes back as nullopt.
    return m_platform.ReadSelection(m_window, m_platform.InternAtom("CLIPBOARD"), target, XCB_CURRENT_TIME,
                                    std::size_t{0x1000000} * 4);
}

void X11Clipboard::HandleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint8_t type = event->response_type & 0x7F;
    if (type == XCB_SELECTION_CLEAR) {
        // Another client has taken the clipboard, so later reads must go to it instead of the old
        // items.
        m_owner = false;
        m_items.clear();
        return;
    }
    if (type != XCB_SELECTION_REQUEST)
        return;
    const auto* request = reinterpret_cast<const xcb_selection_request_event_t*>(event);
    // Old clients name no property: the target stands for it.
    const std::uint32_t property = request->property ? request->property : request->target;
    const std::uint32_t utf8 = m_platform.InternAtom("UTF8_STRING");
    bool answered = false;
    if (m_owner && request->target == m_platform.InternAtom("TARGETS")) {
        // Text is listed under two targets, so text plus one other named format gives four atoms:
        // TARGETS, UTF8_STRING, STRING and the format's own.
        std::vector<std::uint32_t> targets{m_platform.InternAtom("TARGETS")};
        for (const auto& [format, bytes] : m_items) {
            if (const std::uint32_t t = TargetFor(format))
                targets.push_back(t);
            if (format == Platform::Clipboard::kTextFormat)
                targets.push_back(XCB_ATOM_STRING);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(targets.size()), targets.data());
        answered = true;
    } else if (m_owner) {
        for (const auto& [format, bytes] : m_items) {
            const bool text = format == Platform::Clipboard::kTextFormat;
            // Text answers to both of its targets, other items just to their own. If nothing
            // matches, answered stays false and the request is refused below.
            if (request->target != TargetFor(format) && !(text && request->target == XCB_ATOM_STRING))
                continue;
            std::size_t size = bytes.size();
            // Text goes without its terminating zero.
            if (text)
                while (size && bytes[size - 1] == 0)
                    --size;
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, request->requestor, property,
                                text && request->target != XCB_ATOM_STRING ? utf8 : std::uint32_t{request->target}, 8,
                                static_cast<std::uint32_t>(size), bytes.data());
            answered = true;
            break;
        }
    }
    // Sent for refused requests too, with no property, so that the requestor learns of it instead
    // of waiting for its timeout. It must follow the property change, because the requestor may
    // read the property as soon as this arrives.
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = request->time;
    notify.requestor = request->requestor;
    notify.selection = request->selection;
    notify.target = request->target;
    notify.property = answered ? property : std::uint32_t{XCB_ATOM_NONE};
    // With an empty event mask the server delivers the event to the client that created the
    // requestor window.
    xcb_send_event(c, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&notify));
    xcb_flush(c);
}

} // namespace UI::Native
