#include "canvas/x11/HostWindowX11.h"

#include "canvas/core/Canvas.h"
#include "canvas/core/Cursor.h"
#include "canvas/core/DpiScaling.h"
#include "canvas/draw/MemoryDrawContext.h"
#include "canvas/x11/HostWindowDropTarget.h"
#include "canvas/x11/PlatformSupportX11.h"
#include "platform/events/TimerEvent.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string>
#include <cstdlib>
#include <cstring>

namespace UI::Native {

namespace {

// The top-level window that holds the window (itself when it is one). Window managers read
// WM_TRANSIENT_FOR of top levels only, so an owner inside another window (an editor embedded in
// its host's window) stands for the top level around it, as an owner does on other platforms.
std::uint32_t TopLevelOf(xcb_connection_t* c, std::uint32_t window)
{
    for (int depth = 0; depth < 64 && window; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            break;
        const bool top = tree->parent == tree->root || tree->parent == 0;
        const std::uint32_t parent = tree->parent;
        std::free(tree);
        if (top)
            break;
        window = parent;
    }
    return window;
}

constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_KEY_PRESS |
    XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
    XCB_EVENT_MASK_POINTER_MOTION | XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
    XCB_EVENT_MASK_FOCUS_CHANGE | XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_VISIBILITY_CHANGE;

// Pointer and modifier bits of an X event state as the frame counts them.
unsigned Modifiers(std::uint16_t state)
{
    unsigned m = 0;
    if (state & XCB_BUTTON_MASK_1)
        m |= LeftButtonModifier;
    if (state & XCB_BUTTON_MASK_2)
        m |= MiddleButtonModifier;
    if (state & XCB_BUTTON_MASK_3)
        m |= RightButtonModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        m |= ControlModifier;
    if (state & XCB_MOD_MASK_SHIFT)
        m |= ShiftModifier;
    if (state & XCB_MOD_MASK_1)
        m |= AltModifier;
    return m;
}

std::uint16_t ButtonMask(int button)
{
    return button == 1 ? XCB_BUTTON_MASK_1 : button == 2 ? XCB_BUTTON_MASK_2 : button == 3 ? XCB_BUTTON_MASK_3 : 0;
}

} // namespace

HostWindowX11::HostWindowX11(PlatformSupportFactoryX11& platform, Canvas* canvas, const String& name, Frame* frame,
                             XqCore::Private::ConfigFileImpl* settings)
    : HostWindow(canvas, name, frame, settings), m_platform(platform)
{
    m_platform.HostObjectMade();
    UseMemoryBackBuffer(name);
    // Limits set after the window exists reach the window manager too.
    SizeLimitsChangedSignal.Connect(*this, [this] {
        if (!GetHandle())
            return;
        SetSizeHints();
        xcb_flush(m_platform.GetConnection());
    });
}

HostWindowX11::~HostWindowX11()
{
    if (GetHandle())
        Destroy(true);
    m_platform.CancelFrame(this);
    m_platform.HostObjectGone();
}

float HostWindowX11::Scale() const
{
    if (GetHandle())
        return GetWindowScaleFactor(GetHandle());
    // Until its window is made, a window is at the scale its canvas's windows take.
    return IsDpiScalingEnabled() ? static_cast<float>(m_platform.GetDrawingDpi(GetCanvas())) / 96.0f : 1.0f;
}

void HostWindowX11::create(NativeWindow owner, NativeWindow parent, const String& title)
{
    xcb_connection_t* c = m_platform.GetConnection();
    m_parent = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(parent));
    m_parentSize.reset();
    m_ancestors.clear();
    if (m_parent) {
        // A window inside another program's fills at most what that window gives: its size is
        // followed, whatever the sizes asked of this one.
        WatchAncestors();
        if (xcb_get_geometry_reply_t* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, m_parent), nullptr)) {
            m_parentSize = std::make_pair(static_cast<int>(g->width), static_cast<int>(g->height));
            std::free(g);
        }
        const Rect fitted = FitToParent(GetWindowRect());
        if (!(fitted == GetWindowRect())) {
            m_askedRect = GetWindowRect();
            StoreWindowRect(fitted);
        }
    }
    float scale = Scale();
    Rect physical = GetWindowRect().Scale(scale);
    int dpi = 0;
    // A window keeps its owner's DPI instead of taking the one its canvas's windows draw at when
    // it is a pop-up that we place over a window of its owner (a menu, a list, an entry, a tip),
    // or when its owner keeps one (an editor inside a host's window, and its dialogs): it opens
    // where it was asked in the owner's units, at the owner's size. An owner that is not ours
    // has no DPI of ours: the canvas's stands in.
    const HostWindowX11* ownerHost =
        owner ? m_platform.FindHost(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner))) : nullptr;
    const bool ownerKeepsItsDpi = ownerHost && (ownerHost->m_parent || ownerHost->m_fixedDpi > 0);
    const int drawingDpi = m_platform.GetDrawingDpi(GetCanvas());
    m_fixedDpi = !m_parent && owner && (m_overrideRedirect || GetStyle().borderless || ownerKeepsItsDpi)
                     ? (ownerHost ? GetWindowDpi(owner) : drawingDpi)
                     : 0;
    if (IsDpiScalingEnabled()) {
        // A window takes its scale from the start and keeps it, so that its logical position
        // means the same when it is saved as when it was placed.
        dpi = m_fixedDpi > 0 ? m_fixedDpi : drawingDpi;
        scale = static_cast<float>(dpi) / 96.0f;
        physical = GetWindowRect().Scale(scale);
    }
    const std::uint32_t window = xcb_generate_id(c);
    const bool overrideRedirect = !m_parent && (m_overrideRedirect || GetStyle().borderless);
    // A window of another visual than its parent's needs its own border and colormap.
    const bool alpha = GetStyle().layered && m_platform.GetAlphaVisual() && m_platform.GetAlphaColormap();
    const std::uint32_t plain[] = {overrideRedirect ? 1u : 0u, kEventMask};
    const std::uint32_t layered[] = {0, overrideRedirect ? 1u : 0u, kEventMask, m_platform.GetAlphaColormap()};
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_create_window_checked(
               c, alpha ? 32 : XCB_COPY_FROM_PARENT, window, m_parent ? m_parent : m_platform.GetRootWindow(),
               static_cast<std::int16_t>(physical.left), static_cast<std::int16_t>(physical.top),
               static_cast<std::uint16_t>(std::max(1, physical.Width())),
               static_cast<std::uint16_t>(std::max(1, physical.Height())), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
               alpha ? m_platform.GetAlphaVisual() : XCB_COPY_FROM_PARENT,
               alpha ? XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK | XCB_CW_COLORMAP
                     : XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK,
               alpha ? layered : plain));
    if (error) {
        // A parent that is gone, for one: the host stays usable without a window.
        std::free(error);
        return;
    }
    m_overrideRedirect = overrideRedirect;
    m_alpha = alpha;
    if (alpha)
        if (auto* buffer = dynamic_cast<MemoryDrawContext*>(GetBackBuffer()))
            buffer->SetClearToAlphaOne();
    m_platform.RegisterHost(window, this);
    m_dpi = dpi;
    m_managerFrame = 0;
    m_framePlaced = false;
    m_iconic.reset();
    std::fill(std::begin(m_frameExtents), std::end(m_frameExtents), 0);
    SetNativeWindow(ToNative(window), true);
    // Windows with alpha go through image requests of their own depth.
    if (!alpha)
        UsePresentedBackBuffer();
    StoreBackingScale(scale > 1.0f ? 2.0f : 1.0f);
    FollowDrawingDpi(physical.left, physical.top);
    StoreTopmost(GetStyle().topmost, true);
    SetProperties(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(owner)), title);
    UpdateDropAwareness();
    xcb_flush(c);
}

void HostWindowX11::SetStringProperty(const char* property, const char* type, const std::string& value)
{
    xcb_change_property(m_platform.GetConnection(), XCB_PROP_MODE_REPLACE, GetWindowId(), m_platform.InternAtom(property),
                        m_platform.InternAtom(type), 8, static_cast<std::uint32_t>(value.size()), value.data());
}

void HostWindowX11::SetProperties(std::uint32_t owner, const String& title)
{
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t window = GetWindowId();
    SetStringProperty("WM_NAME", "STRING", title.StdString());
    SetStringProperty("_NET_WM_NAME", "UTF8_STRING", title.StdString());
    // Instance and class, each ended by a zero byte. A program that names its class is known by it
    // (its desktop entry matches it); an unnamed window takes the class as its instance.
    const std::string& programClass = PlatformSupportFactoryX11::GetProgramClass();
    const std::string className = !programClass.empty() ? programClass
                                  : GetCanvas() && !GetCanvas()->GetName().StdString().empty()
                                      ? GetCanvas()->GetName().StdString()
                                      : GetName().StdString();
    std::string wmClass = GetName().StdString().empty() && !programClass.empty() ? className : GetName().StdString();
    wmClass.push_back('\0');
    wmClass += className;
    wmClass.push_back('\0');
    SetStringProperty("WM_CLASS", "STRING", wmClass);
    if (const std::vector<std::uint32_t>& icon = PlatformSupportFactoryX11::GetProgramIcon();
        !icon.empty() && !m_overrideRedirect)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_platform.InternAtom("_NET_WM_ICON"), XCB_ATOM_CARDINAL,
                            32, static_cast<std::uint32_t>(icon.size()), icon.data());
    const std::uint32_t protocols[] = {m_platform.InternAtom("WM_DELETE_WINDOW")};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_platform.InternAtom("WM_PROTOCOLS"), XCB_ATOM_ATOM, 32, 1,
                        protocols);
    if (owner)
        owner = TopLevelOf(c, owner);
    if (owner)
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    const HostWindowStyle& style = GetStyle();
    const char* type = m_overrideRedirect ? "_NET_WM_WINDOW_TYPE_POPUP_MENU"
                       : style.toolWindow ? "_NET_WM_WINDOW_TYPE_UTILITY"
                                          : "_NET_WM_WINDOW_TYPE_NORMAL";
    const std::uint32_t typeAtom = m_platform.InternAtom(type);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, m_platform.InternAtom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                        32, 1, &typeAtom);
    if (style.borderless) {
        // Flags: decorations given; decorations: none.
        const std::uint32_t hints[5] = {2, 0, 0, 0, 0};
        const std::uint32_t atom = m_platform.InternAtom("_MOTIF_WM_HINTS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom, atom, 32, 5, hints);
    }
    if (IsTopmost())
        SetWindowState("_NET_WM_STATE_ABOVE", true);
    SetSizeHints();
}

void HostWindowX11::SetSizeHints()
{
    if (!GetHandle())
        return;
    enum : std::uint32_t { USPosition = 1, PPosition = 4, PSize = 8, PMinSize = 16, PMaxSize = 32, PWinGravity = 512 };
    constexpr std::uint32_t kStaticGravity = 10;
    const float scale = Scale();
    const Rect physical = GetWindowRect().Scale(scale);
    std::uint32_t hints[18] = {};
    hints[0] = PPosition | PSize;
    if (!m_parent && !m_overrideRedirect) {
        // The position is where the user left the window, and it is the client area's: a window
        // manager puts its frame around the client instead of the client inside a frame placed
        // there, so that what is saved and what is placed are the same coordinates.
        hints[0] |= USPosition | PWinGravity;
        hints[17] = kStaticGravity;
    }
    hints[1] = static_cast<std::uint32_t>(physical.left);
    hints[2] = static_cast<std::uint32_t>(physical.top);
    hints[3] = static_cast<std::uint32_t>(physical.Width());
    hints[4] = static_cast<std::uint32_t>(physical.Height());
    const SizeLimits& limits = GetSizeLimits();
    auto scaled = [scale](int v) { return static_cast<std::uint32_t>(static_cast<float>(v) * scale + 0.5f); };
    if (!GetStyle().resizable) {
        hints[0] |= PMinSize | PMaxSize;
        hints[5] = hints[7] = hints[3];
        hints[6] = hints[8] = hints[4];
    } else {
        if (limits.minWidth || limits.minHeight) {
            hints[0] |= PMinSize;
            hints[5] = limits.minWidth ? scaled(*limits.minWidth) : 1;
            hints[6] = limits.minHeight ? scaled(*limits.minHeight) : 1;
        }
        if (limits.maxWidth || limits.maxHeight) {
            hints[0] |= PMaxSize;
            hints[7] = limits.maxWidth ? scaled(*limits.maxWidth) : 32767;
            hints[8] = limits.maxHeight ? scaled(*limits.maxHeight) : 32767;
        }
    }
    xcb_change_property(m_platform.GetConnection(), XCB_PROP_MODE_REPLACE, GetWindowId(), XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

void HostWindowX11::SetWindowState(const char* state, bool on)
{
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t atom = m_platform.InternAtom(state);
    const std::uint32_t property = m_platform.InternAtom("_NET_WM_STATE");
    if (!m_mapped) {
        // Before mapping the window manager reads the property itself.
        xcb_get_property_reply_t* reply = xcb_get_property_reply(
            c, xcb_get_property(c, 0, GetWindowId(), property, XCB_ATOM_ATOM, 0, 64), nullptr);
        std::vector<std::uint32_t> states;
        if (reply && reply->format == 32) {
            const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
            states.assign(v, v + xcb_get_property_value_length(reply) / 4);
        }
        std::free(reply);
        std::erase(states, atom);
        if (on)
            states.push_back(atom);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, GetWindowId(), property, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
        return;
    }
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = GetWindowId();
    event.type = property;
    event.data.data32[0] = on ? 1 : 0;
    event.data.data32[1] = atom;
    event.data.data32[3] = 1;
    xcb_send_event(c, 0, m_platform.GetRootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

std::intptr_t HostWindowX11::HandleMessage(unsigned message, std::uint32_t wParam, std::intptr_t lParam)
{
    if (const auto handled = RunMessageHandler(message, wParam, lParam))
        return *handled;
    switch (message) {
    case UpdateMessage:
        UpdateMessageHandled();
        if (Frame* frame = GetFrame(); frame && GetHandle())
            frame->ProcessUpdate(true);
        xcb_flush(m_platform.GetConnection());
        return 0;
    case CloseHostWindowMessage:
        RequestClose();
        return 0;
    case AccessibilityNodeAddedMessage:
        ProcessAddedAccessibilityNodes();
        return 0;
    default:
        return 0;
    }
}

void HostWindowX11::HandleEvent(const void* raw)
{
    const auto* event = static_cast<const xcb_generic_event_t*>(raw);
    Frame* frame = GetFrame();
    switch (event->response_type & 0x7F) {
    case XCB_EXPOSE: {
        const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        Reveal();
        if (frame) {
            // The back buffer is presented at the window's scale (resampled when its own scale was
            // rounded), so that scale maps the window's pixels back.
            const Rect physical{e->x, e->x + e->width - 1, e->y, e->y + e->height - 1};
            frame->InvalidateRect(nullptr, physical.Scale(1.0f / Scale()), true);
        }
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
        // A window manager's own notice (sent, not generated) carries the root position; the
        // server's is relative to the parent, which is the manager's frame once reparented.
        const bool sent = (event->response_type & 0x80) != 0;
        const Point at = sent ? Point{e->x, e->y} : RootPosition(e->x, e->y);
        HandleResize(at.x, at.y, e->width, e->height);
        break;
    }
    case XCB_REPARENT_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_reparent_notify_event_t*>(event);
        if (e->window == GetWindowId() && !m_parent)
            m_managerFrame = e->parent == m_platform.GetRootWindow() ? 0 : e->parent;
        break;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
        if (!m_parent && e->atom == m_platform.InternAtom("_NET_FRAME_EXTENTS"))
            UpdateFrameExtents();
        if (e->atom == m_platform.InternAtom("WM_STATE"))
            m_iconic.reset();
        break;
    }
    case XCB_MAP_NOTIFY:
        m_mapped = true;
        if (!m_parent)
            PlaceFrame();
        Reveal();
        break;
    case XCB_UNMAP_NOTIFY:
        m_mapped = false;
        m_framePlaced = false;
        m_hidden = true;
        ReportShowing();
        break;
    case XCB_VISIBILITY_NOTIFY: {
        // Sent when the window becomes viewable or its covering changes, never when it stops being
        // viewable: that is seen at the next frame.
        const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
        m_covered = e->state == XCB_VISIBILITY_FULLY_OBSCURED;
        Reveal();
        break;
    }
    case XCB_DESTROY_NOTIFY:
        // Destroyed from outside (with a foreign parent): the host lets go.
        if (GetHandle()) {
            m_platform.CancelFrame(this);
            m_platform.UnregisterHost(GetWindowId());
            NativeWindowDestroyed();
        }
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (e->type == m_platform.InternAtom("WM_PROTOCOLS") &&
            e->data.data32[0] == m_platform.InternAtom("WM_DELETE_WINDOW"))
            RequestClose();
        else if (m_dropTarget)
            m_dropTarget->HandleMessage(e->type, e->data.data32);
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Focus moving between the pointer's windows and grab changes are not focus changes.
        if (e->detail == XCB_NOTIFY_DETAIL_POINTER || e->mode == XCB_NOTIFY_MODE_GRAB ||
            e->mode == XCB_NOTIFY_MODE_UNGRAB)
            break;
        const bool in = (event->response_type & 0x7F) == XCB_FOCUS_IN;
        if (in == m_focused)
            break;
        m_focused = in;
        if (in) {
            ActivatedSignal.Emit();
            if (frame && frame->GetHostWindowHandle())
                frame->RestoreFocus();
        } else {
            if (frame)
                frame->SuspendFocus();
            DeactivatedSignal.Emit();
        }
        if (frame)
            frame->InvalidateRect(nullptr, frame->GetFrameRect(), true);
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
        // The pointer moving into or out of a window inside ours stays with us.
        if (e->detail == XCB_NOTIFY_DETAIL_INFERIOR || !frame || !m_inputEnabled)
            break;
        m_platform.SetLastEventState(e->state);
        if ((event->response_type & 0x7F) == XCB_ENTER_NOTIFY) {
            m_pointerInside = true;
            frame->MouseEnteredHost();
            HandlePointer(MouseMove, {e->event_x, e->event_y}, e->state, 0, 0);
        } else {
            m_pointerInside = false;
            frame->MouseLeftHost();
        }
        break;
    }
    case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        HandlePointer(MouseMove, {e->event_x, e->event_y}, e->state, 0, 0);
        break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        const bool press = (event->response_type & 0x7F) == XCB_BUTTON_PRESS;
        const Point at{e->event_x, e->event_y};
        const int button = e->detail;
        if (button >= 4 && button <= 7) {
            // One wheel step is 120 either way; buttons 6 and 7 are the horizontal wheel.
            if (press)
                HandlePointer(MouseWheel, at, e->state, button == 6 ? -120.0f : button == 7 ? 120.0f : 0.0f,
                              button == 4 ? 120.0f : button == 5 ? -120.0f : 0.0f);
            break;
        }
        if (button < 1 || button > 3)
            break;
        // The state is the one before the event: a press adds its button, a release takes it away.
        const std::uint16_t state = press ? (e->state | ButtonMask(button)) : (e->state & ~ButtonMask(button));
        int kind = 0;
        if (press) {
            const bool twice = button == m_lastButton && e->time - m_lastPressTime <= static_cast<std::uint32_t>(m_platform.GetDoubleClickTime()) &&
                               std::abs(at.x - m_lastPressPoint.x) <= 4 && std::abs(at.y - m_lastPressPoint.y) <= 4;
            kind = button == 1 ? (twice ? LeftMouseDoubleClick : LeftMouseDown)
                   : button == 2 ? (twice ? MiddleMouseDoubleClick : MiddleMouseDown)
                                 : (twice ? RightMouseDoubleClick : RightMouseDown);
            // A third press starts over.
            m_lastButton = twice ? 0 : button;
            m_lastPressTime = e->time;
            m_lastPressPoint = at;
        } else {
            kind = button == 1 ? LeftMouseUp : button == 2 ? MiddleMouseUp : RightMouseUp;
        }
        HandlePointer(kind, at, state, 0, 0);
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        HandleKey((event->response_type & 0x7F) == XCB_KEY_PRESS, e->detail, e->state, e);
        break;
    }
    default: break;
    }
}

void HostWindowX11::HandlePointer(int kind, Point physical, std::uint16_t state, float wheelX, float wheelY)
{
    Frame* frame = GetFrame();
    if (!frame || !m_inputEnabled)
        return;
    m_platform.SetLastEventState(state);
    frame->HandleMouseMessage(static_cast<MouseMessage>(kind), physical.Scale(1.0f / Scale()), Modifiers(state), wheelX,
                              wheelY);
}

void HostWindowX11::HandleKey(bool down, std::uint8_t keycode, std::uint16_t state, const void* event)
{
    Frame* frame = GetFrame();
    if (!frame || !m_inputEnabled)
        return;
    m_platform.SetLastEventState(state);
    xkb_state* keys = m_platform.GetKeyState();
    xkb_keymap* keymap = m_platform.GetKeymap();
    std::uint32_t key = 0;
    std::string text;
    if (keys && keymap) {
        constexpr std::uint16_t locks = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2;
        xkb_state_update_mask(keys, state & 0xFF & ~locks, 0, state & locks, 0, 0, (state >> 13) & 3);
        const xkb_keysym_t effective = xkb_state_key_get_one_sym(keys, keycode);
        // Keypad keys follow Num Lock; every other key is named by its unshifted symbol.
        xkb_keysym_t sym = effective;
        if (effective < XKB_KEY_KP_Space || effective > XKB_KEY_KP_9) {
            const xkb_keysym_t* syms = nullptr;
            if (xkb_keymap_key_get_syms_by_level(keymap, keycode, xkb_state_key_get_layout(keys, keycode), 0, &syms) > 0)
                sym = syms[0];
        }
        key = VirtualKeyForKeySym(sym);
        if (down) {
            char buffer[64];
            const int size = xkb_state_key_get_utf8(keys, keycode, buffer, sizeof buffer);
            if (size > 0 && static_cast<std::size_t>(size) < sizeof buffer)
                text.assign(buffer, static_cast<std::size_t>(size));
        }
    }
    std::uint32_t& word = m_keysDown[keycode / 32];
    const std::uint32_t bit = 1u << (keycode % 32);
    const bool repeat = down && (word & bit);
    word = down ? (word | bit) : (word & ~bit);
    unsigned modifiers = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        modifiers |= ShiftModifier;
    if (state & XCB_MOD_MASK_CONTROL)
        modifiers |= ControlModifier;
    if (state & XCB_MOD_MASK_1)
        modifiers |= AltModifier;
    // Control characters (Return, Escape, Ctrl+letters) type nothing.
    if (!text.empty() && (static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7F))
        text.clear();
    const bool handled = frame->handleKeyboardMessage(down ? KeyDown : KeyUp, key, text, modifiers, repeat);
    if (!handled && !SendKeyToOwnWindow(down ? KeyDown : KeyUp, key, text, modifiers, repeat))
        ForwardKey(event);
    // Typed text goes on to text entry, also when the key itself was not taken.
    if (!text.empty())
        TextInputSignal.Emit(String(text));
}

bool HostWindowX11::SendKeyToOwnWindow(KeyboardMessage message, unsigned key, const std::string& text,
                                       unsigned modifiers, bool repeat)
{
    // A sent key is handled at once by the target's frame, before this window's handler returns;
    // a posted one goes through the event queue like any other window's.
    if (PostsForwardedKeys() || !GetKeyForwardingTarget())
        return false;
    const auto target = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetKeyForwardingTarget()));
    HostWindowX11* host = target == GetWindowId() ? nullptr : m_platform.FindHost(target);
    Frame* frame = host ? host->GetFrame() : nullptr;
    if (!frame)
        return false;
    (void)frame->handleKeyboardMessage(message, key, text, modifiers, repeat);
    return true;
}

void HostWindowX11::ForwardKey(const void* event)
{
    // Keys nobody took go to the window the host named, or that many parents up (a plug-in's
    // host application gets its shortcuts).
    std::uint32_t target = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(GetKeyForwardingTarget()));
    if (!target && GetKeyForwardingDepth() > 0) {
        NativeWindow window = GetHandle();
        for (unsigned i = 0; i < GetKeyForwardingDepth() && window; ++i)
            window = m_platform.GetParentWindow(window);
        target = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    }
    if (!target || target == GetWindowId())
        return;
    xcb_key_press_event_t copy;
    std::memcpy(&copy, event, sizeof copy);
    copy.event = target;
    const std::uint32_t mask = (copy.response_type & 0x7F) == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS
                                                                            : XCB_EVENT_MASK_KEY_RELEASE;
    xcb_send_event(m_platform.GetConnection(), 0, target, mask, reinterpret_cast<const char*>(&copy));
}

Rect HostWindowX11::PhysicalToLogical(int x, int y, int width, int height) const
{
    // Position and extent each rounded, so that the logical size stays what it was asked to be.
    const float scale = Scale();
    const Point origin = Point{x, y}.Scale(1.0f / scale);
    const Point size = Point{width, height}.Scale(1.0f / scale);
    return {origin.x, origin.x + size.x - 1, origin.y, origin.y + size.y - 1};
}

bool HostWindowX11::FollowDrawingDpi(int x, int y)
{
    if (m_parent || !GetHandle() || m_fixedDpi > 0)
        return false;
    const int dpi = IsDpiScalingEnabled() ? m_platform.GetDrawingDpi(GetCanvas()) : 0;
    if (dpi == m_dpi)
        return false;
    m_dpi = dpi;
    const float scale = Scale();
    StoreBackingScale(scale > 1.0f ? 2.0f : 1.0f);
    const Rect old = GetWindowRect();
    const Point origin = Point{x, y}.Scale(1.0f / scale);
    const Rect logical{origin.x, origin.x + old.Width() - 1, origin.y, origin.y + old.Height() - 1};
    StoreWindowRect(logical);
    const Rect physical = logical.Scale(scale);
    const std::uint32_t size[] = {static_cast<std::uint32_t>(std::max(1, physical.Width())),
                                  static_cast<std::uint32_t>(std::max(1, physical.Height()))};
    xcb_configure_window(m_platform.GetConnection(), GetWindowId(), XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size);
    SetSizeHints();
    xcb_flush(m_platform.GetConnection());
    UpdateClientRect();
    // The frame sees the new scale at its next update, which repaints it whole.
    if (Frame* frame = GetFrame()) {
        const Rect& r = frame->GetFrameRect();
        frame->InvalidateRect(nullptr, Rect{0, r.Width() - 1, 0, r.Height() - 1}, true);
    }
    return true;
}

void HostWindowX11::HandleResize(int x, int y, int width, int height)
{
    if (FollowDrawingDpi(x, y))
        return;
    const Rect logical = PhysicalToLogical(x, y, width, height);
    if (logical == GetWindowRect())
        return;
    StoreWindowRect(logical);
    UpdateClientRect();
}

void HostWindowX11::UpdateWindowRect()
{
    if (!GetHandle())
        return;
    xcb_connection_t* c = m_platform.GetConnection();
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, GetWindowId()), nullptr);
    if (!reply)
        return;
    const Point at = RootPosition(reply->x, reply->y);
    HandleResize(at.x, at.y, reply->width, reply->height);
    std::free(reply);
}

Point HostWindowX11::RootPosition(int x, int y)
{
    if (m_parent || !m_managerFrame)
        return {x, y};
    return m_platform.GetClientScreenOrigin(GetHandle()).value_or(Point{x, y});
}

void HostWindowX11::UpdateFrameExtents()
{
    xcb_connection_t* c = m_platform.GetConnection();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, GetWindowId(), m_platform.InternAtom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    int extents[4] = {};
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        for (int i = 0; i < 4; ++i)
            extents[i] = static_cast<int>(std::min<std::uint32_t>(v[i], 4096));
    }
    std::free(reply);
    std::copy(std::begin(extents), std::end(extents), std::begin(m_frameExtents));
    PlaceFrame();
}

void HostWindowX11::PlaceFrame()
{
    // Once per mapping, when the manager has framed the window it has just placed.
    if (m_framePlaced || !m_mapped || std::all_of(std::begin(m_frameExtents), std::end(m_frameExtents),
                                                  [](int extent) { return extent == 0; }))
        return;
    m_framePlaced = true;
    KeepFrameOnMonitor();
}

void HostWindowX11::KeepFrameOnMonitor()
{
    const Rect client = GetWindowRect().Scale(Scale());
    const int left = client.left - m_frameExtents[0];
    const int top = client.top - m_frameExtents[2];
    const int right = client.left + client.Width() + m_frameExtents[1];
    const int bottom = client.top + client.Height() + m_frameExtents[3];
    const std::optional<DeviceRect> area = m_platform.GetMonitorWorkArea({left, top, right, bottom});
    if (!area)
        return;
    // The title bar stays reachable: the top-left corner wins when the frame is larger than the area.
    int dx = 0, dy = 0;
    if (right > area->right)
        dx = area->right - right;
    if (left + dx < area->left)
        dx = area->left - left;
    if (bottom > area->bottom)
        dy = area->bottom - bottom;
    if (top + dy < area->top)
        dy = area->top - top;
    if (dx == 0 && dy == 0)
        return;
    const Rect logical = PhysicalToLogical(client.left + dx, client.top + dy, client.Width(), client.Height());
    SetWindowRect(logical.left, logical.top, logical.Width(), logical.Height());
}

HostWindow::FrameExtents HostWindowX11::GetFrameExtents()
{
    const float scale = Scale();
    auto logical = [scale](int pixels) { return static_cast<int>(std::ceil(static_cast<float>(pixels) / scale)); };
    return {logical(m_frameExtents[0]), logical(m_frameExtents[1]), logical(m_frameExtents[2]),
            logical(m_frameExtents[3])};
}

void HostWindowX11::UpdateClientRect()
{
    const Rect& window = GetWindowRect();
    const Rect client{0, window.Width() - 1, 0, window.Height() - 1};
    StoreClientRect(client);
    if (Frame* frame = GetFrame(); frame && frame->GetFrameRect() != client)
        frame->SetFrameRect(client);
}

void HostWindowX11::RequestUpdate()
{
    if (!GetHandle())
        return;
    m_framePending = true;
    if (IsShowing())
        m_platform.ScheduleFrame(this);
}

void HostWindowX11::PostFrameFallback() { PostUpdateMessage(m_platform); }

void HostWindowX11::WatchAncestors()
{
    xcb_connection_t* c = m_platform.GetConnection();
    m_ancestors.clear();
    const std::uint32_t structure = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    std::uint32_t window = m_parent;
    for (int depth = 0; depth < 64 && window; ++depth) {
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
        if (!tree)
            break;
        const std::uint32_t above = tree->parent, root = tree->root;
        std::free(tree);
        if (window == root)
            break;
        // Each client has its own event mask on a window: asking for these changes nothing the
        // window's owner receives.
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &structure);
        m_ancestors.push_back(window);
        window = above;
    }
}

bool HostWindowX11::WatchesAncestor(std::uint32_t window) const
{
    return std::find(m_ancestors.begin(), m_ancestors.end(), window) != m_ancestors.end();
}

void HostWindowX11::AncestorChanged(std::uint8_t type)
{
    if (!GetHandle())
        return;
    if (type == XCB_REPARENT_NOTIFY)
        WatchAncestors();
    if (type == XCB_UNMAP_NOTIFY) {
        // Hidden at once, rather than at the next paint's check: a hidden editor keeps no pixels.
        m_hidden = true;
        ReportShowing();
        return;
    }
    // Mapped or moved to another parent: viewable only if every window above it is mapped.
    if (IsViewableOnServer()) {
        m_hidden = false;
        Reveal();
    } else {
        m_hidden = true;
        ReportShowing();
    }
}

bool HostWindowX11::IsInMinimizedWindow()
{
    if (!GetHandle())
        return false;
    // Asked only after a long hiding: a round trip for each window above this one is cheap then.
    if (IsIconicOnServer(GetWindowId()))
        return true;
    return std::any_of(m_ancestors.begin(), m_ancestors.end(),
                       [this](std::uint32_t window) { return IsIconicOnServer(window); });
}

bool HostWindowX11::IsIconicOnServer(std::uint32_t window) const
{
    // The window manager's WM_STATE, IconicState.
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t atom = m_platform.InternAtom("WM_STATE");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom, atom, 0, 1), nullptr);
    const bool iconic = reply && reply->format == 32 && xcb_get_property_value_length(reply) >= 4 &&
                        *static_cast<const std::uint32_t*>(xcb_get_property_value(reply)) == 3;
    std::free(reply);
    return iconic;
}

bool HostWindowX11::IsViewableOnServer() const
{
    xcb_connection_t* c = m_platform.GetConnection();
    xcb_get_window_attributes_reply_t* reply =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, GetWindowId()), nullptr);
    const bool viewable = reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(reply);
    return viewable;
}

void HostWindowX11::Reveal()
{
    // Whatever made the window show again, it is viewable now, unless the event is older than a
    // hiding seen since (an expose queued before a window above was unmapped): the server says.
    if (m_hidden && !IsViewableOnServer())
        return;
    m_hidden = false;
    m_viewableCheckedAt = XqPlatform::Events::MonotonicMilliseconds();
    ReportShowing();
    if (m_framePending && IsShowing())
        m_platform.ScheduleFrame(this);
}

void HostWindowX11::ReportShowing()
{
    ReportViewable(!m_hidden);
    if (IsShowing() == m_reportedShowing)
        return;
    m_reportedShowing = IsShowing();
    if (Frame* frame = GetFrame())
        frame->ShownByHostSignal().Emit(m_reportedShowing);
}

void HostWindowX11::PaintFrame()
{
    Frame* frame = GetFrame();
    if (!frame || !GetHandle())
        return;
    const std::uint64_t now = XqPlatform::Events::MonotonicMilliseconds();
    if (!m_hidden && now - m_viewableCheckedAt >= kViewableCheckMs) {
        // An ancestor unmapped (the host hid its editor window) tells this window nothing.
        m_hidden = !IsViewableOnServer();
        m_viewableCheckedAt = now;
        ReportShowing();
    }
    if (!IsShowing())
        return;
    m_framePending = false;
    UpdateMessageHandled();
    frame->ProcessUpdate(true);
}

bool HostWindowX11::IsActive() const { return GetHandle() && m_focused; }


PlatformSupportFactoryImpl& HostWindowX11::GetPlatform() const { return m_platform; }


void HostWindowX11::SetSystemCursor(const Cursor* cursor)
{
    if (!GetHandle())
        return;
    const std::uint32_t id = m_platform.GetCursor(cursor ? *cursor : Cursor());
    xcb_change_window_attributes(m_platform.GetConnection(), GetWindowId(), XCB_CW_CURSOR, &id);
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::TakeCapture()
{
    if (!GetHandle())
        return;
    // Events of the grab arrive relative to this window wherever the pointer goes.
    xcb_grab_pointer_reply_t* reply = xcb_grab_pointer_reply(
        m_platform.GetConnection(),
        xcb_grab_pointer(m_platform.GetConnection(), 0, GetWindowId(),
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                             XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr);
    std::free(reply);
}

void HostWindowX11::ReleaseCapture()
{
    xcb_ungrab_pointer(m_platform.GetConnection(), XCB_CURRENT_TIME);
    xcb_flush(m_platform.GetConnection());
}

unsigned HostWindowX11::GetHeldModifiers() const
{
    unsigned m = 0;
    if (m_platform.IsControlKeyDown())
        m |= ControlModifier;
    if (m_platform.IsShiftKeyDown())
        m |= ShiftModifier;
    if (m_platform.IsAltKeyDown())
        m |= AltModifier;
    return m;
}

Point HostWindowX11::GetScreenOrigin() const
{
    const auto origin = m_platform.GetClientScreenOrigin(GetHandle());
    return origin ? origin->Scale(1.0f / Scale()) : Point{};
}

void HostWindowX11::Close() { Destroy(true); }


void HostWindowX11::SetTitle(const String& title, bool modified)
{
    StoreTitle(title);
    if (!GetHandle())
        return;
    const std::string text = title.StdString() + (modified ? "*" : "");
    SetStringProperty("WM_NAME", "STRING", text);
    SetStringProperty("_NET_WM_NAME", "UTF8_STRING", text);
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::SetResizable(bool resizable, bool force)
{
    HostWindowStyle style = GetStyle();
    if (style.resizable == resizable && !force)
        return;
    style.resizable = resizable;
    StoreStyle(style);
    SetSizeHints();
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::SetTopmost(bool topmost, bool force)
{
    if (!StoreTopmost(topmost, force))
        return;
    if (GetHandle()) {
        SetWindowState("_NET_WM_STATE_ABOVE", topmost);
        xcb_flush(m_platform.GetConnection());
    }
}

Rect HostWindowX11::FitToParent(const Rect& logical) const
{
    if (!m_parentSize)
        return logical;
    // Physical pixels of the parent in the window's units, rounded down so that the window never
    // reaches past it.
    const float scale = Scale();
    const int width = std::max(1, static_cast<int>(static_cast<float>(m_parentSize->first) / scale));
    const int height = std::max(1, static_cast<int>(static_cast<float>(m_parentSize->second) / scale));
    return {logical.left, logical.left + std::min(logical.Width(), width) - 1, logical.top,
            logical.top + std::min(logical.Height(), height) - 1};
}

void HostWindowX11::ParentResized(int width, int height)
{
    if (m_parentSize && m_parentSize->first == width && m_parentSize->second == height)
        return;
    m_parentSize = std::make_pair(width, height);
    if (m_askedRect)
        ApplyWindowRect(FitToParent(*m_askedRect));
}

void HostWindowX11::SetWindowRect(int x, int y, int width, int height)
{
    if (width < 1 || height < 1)
        return;
    const Rect asked{x, x + width - 1, y, y + height - 1};
    m_askedRect = asked;
    ApplyWindowRect(FitToParent(asked));
}

void HostWindowX11::ApplyWindowRect(const Rect& logical)
{
    if (logical == GetWindowRect())
        return;
    StoreWindowRect(logical);
    if (GetHandle()) {
        const Rect physical = logical.Scale(Scale());
        const std::uint32_t values[] = {static_cast<std::uint32_t>(physical.left),
                                        static_cast<std::uint32_t>(physical.top),
                                        static_cast<std::uint32_t>(physical.Width()),
                                        static_cast<std::uint32_t>(physical.Height())};
        xcb_configure_window(m_platform.GetConnection(), GetWindowId(),
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             values);
        SetSizeHints();
        xcb_flush(m_platform.GetConnection());
    }
    UpdateClientRect();
}

Rect HostWindowX11::GetContainerRect()
{
    if (!GetHandle())
        return {0, -1, 0, -1};
    // The outermost window below the root that holds this one: the host's or the manager's frame.
    NativeWindow window = GetHandle();
    while (NativeWindow parent = m_platform.GetParentWindow(window))
        window = parent;
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window));
    xcb_get_geometry_reply_t* reply = xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr);
    const auto origin = m_platform.GetClientScreenOrigin(window);
    if (!reply || !origin) {
        std::free(reply);
        return GetWindowRect();
    }
    const Rect physical{origin->x, origin->x + reply->width - 1, origin->y, origin->y + reply->height - 1};
    std::free(reply);
    return physical.Scale(1.0f / Scale());
}

Point HostWindowX11::GetClientOrigin() { return GetScreenOrigin(); }

void HostWindowX11::SetMaximized(bool maximized)
{
    if (maximized == IsMaximized())
        return;
    StoreMaximized(maximized);
    if (!GetHandle())
        return;
    SetWindowState("_NET_WM_STATE_MAXIMIZED_VERT", maximized);
    SetWindowState("_NET_WM_STATE_MAXIMIZED_HORZ", maximized);
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::Minimize()
{
    if (!GetHandle() || m_parent)
        return;
    // The manager iconifies on request; the state is IconicState.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = GetWindowId();
    event.type = m_platform.InternAtom("WM_CHANGE_STATE");
    event.data.data32[0] = 3;
    xcb_send_event(m_platform.GetConnection(), 0, m_platform.GetRootWindow(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_platform.GetConnection());
}

bool HostWindowX11::IsMinimized()
{
    if (!GetHandle())
        return false;
    // Asked at every idle round: a round trip each time would keep the server and the host's loop
    // busy for an answer that changes only with the property.
    if (m_iconic && m_iconicWindow == GetWindowId())
        return *m_iconic;
    const bool iconic = IsIconicOnServer(GetWindowId());
    m_iconic = iconic;
    m_iconicWindow = GetWindowId();
    return iconic;
}

void HostWindowX11::Restore()
{
    if (!GetHandle())
        return;
    xcb_map_window(m_platform.GetConnection(), GetWindowId());
    SetMaximized(false);
    SetFocus();
}

void HostWindowX11::Show(bool activate)
{
    if (!GetHandle() || IsVisible())
        return;
    StoreVisible(true);
    xcb_map_window(m_platform.GetConnection(), GetWindowId());
    xcb_flush(m_platform.GetConnection());
    if (activate)
        SetFocus();
}

void HostWindowX11::Hide()
{
    if (!GetHandle() || !IsVisible())
        return;
    StoreVisible(false);
    xcb_unmap_window(m_platform.GetConnection(), GetWindowId());
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::BringToTop(bool showFirst, bool activate)
{
    if (showFirst)
        Show(activate);
    if (!GetHandle())
        return;
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(m_platform.GetConnection(), GetWindowId(), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    if (activate)
        SetFocus();
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::SendToBottom(bool showFirst, bool activate)
{
    if (showFirst)
        Show(activate);
    if (!GetHandle())
        return;
    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(m_platform.GetConnection(), GetWindowId(), XCB_CONFIG_WINDOW_STACK_MODE, &below);
    xcb_flush(m_platform.GetConnection());
}

HostWindowDropTarget& HostWindowX11::DropTarget()
{
    if (!m_dropTarget)
        m_dropTarget = std::make_unique<HostWindowDropTarget>(*this, m_platform);
    return *m_dropTarget;
}

void HostWindowX11::EnableFileDrop()
{
    m_fileDrop = true;
    DropTarget().SetAcceptsFileDrops(true);
    DropTarget().AddAcceptedFormat(String("FilePaths"));
    UpdateDropAwareness();
}

void HostWindowX11::SetDropFormats(std::set<String> formats)
{
    HostWindowDropTarget& target = DropTarget();
    target.ClearAcceptedFormats();
    for (const String& name : formats)
        target.AddAcceptedFormat(name);
    if (m_fileDrop)
        target.AddAcceptedFormat(String("FilePaths"));
    UpdateDropAwareness();
}

void HostWindowX11::UpdateDropAwareness()
{
    if (!GetHandle())
        return;
    xcb_connection_t* c = m_platform.GetConnection();
    const std::uint32_t aware = m_platform.InternAtom("XdndAware");
    if (m_dropTarget && !m_dropTarget->GetAcceptedFormats().empty()) {
        const std::uint32_t version = 5;
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, GetWindowId(), aware, XCB_ATOM_ATOM, 32, 1, &version);
    } else {
        xcb_delete_property(c, GetWindowId(), aware);
    }
    xcb_flush(c);
}

void HostWindowX11::RevokeDropTarget()
{
    m_fileDrop = false;
    m_dropTarget.reset();
    UpdateDropAwareness();
}

std::optional<Point> HostWindowX11::RootToFrame(Point root)
{
    const auto origin = m_platform.GetClientScreenOrigin(GetHandle());
    if (!origin)
        return std::nullopt;
    return Point{root.x - origin->x, root.y - origin->y}.Scale(1.0f / Scale());
}

void HostWindowX11::SetFocus()
{
    if (!GetHandle() || !TakesFocus() || !IsVisible())
        return;
    // The window must be viewable; a refusal arrives as an error event nobody waits for.
    xcb_set_input_focus(m_platform.GetConnection(), XCB_INPUT_FOCUS_PARENT, GetWindowId(), XCB_CURRENT_TIME);
    xcb_flush(m_platform.GetConnection());
}

void HostWindowX11::ReleaseKeyboardFocus()
{
    if (!GetHandle() || !m_parent)
        return;
    // As the server has it now: the focus event of the press may still be on its way.
    xcb_connection_t* c = m_platform.GetConnection();
    xcb_get_input_focus_reply_t* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool mine = focus && focus->focus == GetWindowId();
    std::free(focus);
    if (!mine)
        return;
    // The top level around the parent: hosts take the keyboard there.
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, TopLevelOf(c, m_parent), XCB_CURRENT_TIME);
    xcb_flush(c);
}

void HostWindowX11::Destroy(bool destroyNative)
{
    if (!GetHandle())
        return;
    if (!destroyNative) {
        SaveGeometryAndDetach();
        return;
    }
    const std::uint32_t window = GetWindowId();
    if (!OwnsNativeWindow()) {
        SaveGeometryAndDetach();
        SetNativeWindow(nullptr, false);
        return;
    }
    UpdateMessageHandled();
    m_platform.CancelFrame(this);
    m_platform.UnregisterHost(window);
    NativeWindowDestroyed();
    m_focused = false;
    m_pointerInside = false;
    xcb_destroy_window(m_platform.GetConnection(), window);
    xcb_flush(m_platform.GetConnection());
}

} // namespace UI::Native
