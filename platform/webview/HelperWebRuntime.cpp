/*
 * Shows web pages through a helper process, one for each control, and places its window inside the
 * editor's X11 window. CreateController starts the helper with one end of a socket pair and a
 * thread that moves frames and X events. The helper's "ready" frame brings its window, which is
 * embedded before the creation completes. Calls on the control become frames queued for that
 * thread; frames from the helper come back as posted tasks that reach the control through a weak
 * pointer. Any failure leads to Fail, which stops the control and reports the outcome once.
 */
#include "platform/webview/HelperWebRuntime.h"

#include "platform/module/ModulePath.h"
#include "platform/shell/Process.h"
#include "platform/webview/HelperFrames.h"
#include "platform/webview/PagePolicy.h"

#include <signal.h>
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

// The C library's variable, so it is declared outside the namespaces. Start copies the helper's
// environment from it.
extern char** environ;

namespace XqPlatform::WebView {

namespace {

// XEmbed messages.
constexpr std::uint32_t kEmbeddedNotify = 0;
constexpr std::uint32_t kWindowActivate = 1;
constexpr std::uint32_t kFocusIn = 4;
constexpr std::uint32_t kFocusNext = 6;
constexpr std::uint32_t kFocusPrev = 7;
// Details that go with kFocusIn, not messages: this 1 and the 1 of kWindowActivate travel in
// different fields of the event.
constexpr std::uint32_t kFocusFirst = 1;
constexpr std::uint32_t kFocusLast = 2;

// A steady clock, so that setting the system time neither shortens nor stretches a deadline.
std::uint64_t NowMs()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}

// Waits for the server's reply and creates the atom if no client has yet. A failed request gives
// 0.
std::uint32_t InternAtom(xcb_connection_t* x, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        x, xcb_intern_atom(x, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const std::uint32_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

// Leaves the event in the connection's output buffer; the caller flushes after its last request.
void SendXEmbed(xcb_connection_t* x, std::uint32_t atom, std::uint32_t window, std::uint32_t message,
                std::uint32_t detail = 0, std::uint32_t data1 = 0, std::uint32_t data2 = 0)
{
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = message;
    event.data.data32[2] = detail;
    event.data.data32[3] = data1;
    event.data.data32[4] = data2;
    xcb_send_event(x, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
}

// Only a program file by absolute path is started.
bool IsStartableProgram(const std::string& path)
{
    // The check for a regular file is needed because X_OK also succeeds for a directory that may
    // be searched.
    struct stat info {};
    return !path.empty() && path.front() == '/' && ::stat(path.c_str(), &info) == 0 &&
           S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The first-level key symbol of each virtual key the editor is sent.
std::uint32_t KeysymForVirtualKey(std::uint32_t virtualKey)
{
    switch (virtualKey) {
    case 32:
        return 0x20; // space
    case 16:
        return 0xffe1; // Shift_L
    case 17:
        return 0xffe3; // Control_L
    case 18:
        return 0xffe9; // Alt_L
    case 91:
        return 0xffeb; // Super_L
    case 92:
        return 0xffec; // Super_R
    default:
        return 0;
    }
}

// Runs a copy of a handler, so one that replaces the handlers or drops the control is safe.
template <class F, class... A> auto CallCopy(const F& handler, A&&... args)
{
    const F copy = handler;
    return copy(std::forward<A>(args)...);
}

} // namespace

// What the runtime and its controllers share. `starting` owns the controllers whose creation is
// not finished, as nobody else holds them yet; `processes` lists the helpers not yet reaped.
// Controllers hold it weakly, so the two do not keep each other alive and a control may outlive
// the runtime.
struct HelperShared {
    std::vector<std::shared_ptr<HelperWebRuntime::Controller>> starting;
    std::vector<int> processes;
};

// One page and its helper process. Its members have no lock, so calls and posted tasks must run on
// the same thread; what the I/O thread needs is in Link. Stop is final: once m_dead is set,
// nothing starts the control again.
class HelperWebRuntime::Controller : public WebController, public std::enable_shared_from_this<Controller> {
public:
    Controller(const Config& config, std::weak_ptr<HelperShared> shared, WindowHandle parent,
               CreationCompleted completed)
        : m_post(config.post), m_exitWaitMs(config.exitWaitMs), m_shared(std::move(shared)), m_parent(parent),
          m_completed(std::move(completed))
    {
    }
    // Reports nothing to the host: outcomes are told by Fail, while this just releases what the
    // control holds.
    ~Controller() override { Stop(); }

    bool Start(const Config& config, const ControllerSettings& settings);

    void SetVisible(bool visible) override
    {
        // Kept even before there is a window, because Embed applies the last value once it has
        // made one.
        m_visible = visible;
        if (!m_socket || m_dead)
            return;
        visible ? xcb_map_window(m_x, m_socket) : xcb_unmap_window(m_x, m_socket);
        xcb_flush(m_x);
    }
    void SetBounds(const PixelRect& bounds) override
    {
        m_bounds = bounds;
        ApplyGeometry();
    }
    WindowHandle GetParentWindow() const override { return m_parent; }
    void SetParentWindow(WindowHandle window) override
    {
        if (window == m_parent)
            return;
        m_parent = window;
        if (!m_socket || m_dead)
            return;
        xcb_reparent_window(m_x, m_socket, window, static_cast<std::int16_t>(m_bounds.left),
                            static_cast<std::int16_t>(m_bounds.top));
        // Mapping a window that is already mapped has no effect, so the state needs no check
        // first.
        if (m_visible)
            xcb_map_window(m_x, m_socket);
        xcb_flush(m_x);
    }
    void MoveFocus(FocusReason reason) override
    {
        if (m_dead)
            return;
        // The X focus goes to the helper's window first, then XEmbed tells it that it is active
        // and where in the page to begin: Next enters at the first element, Previous at the last.
        // The frame sent afterwards carries the same reason in the helper's own codes, 1 and 2,
        // and 0 for any other reason.
        if (m_plug) {
            xcb_set_input_focus(m_x, XCB_INPUT_FOCUS_PARENT, m_plug, XCB_CURRENT_TIME);
            SendXEmbed(m_x, m_xembedAtom, m_plug, kWindowActivate);
            SendXEmbed(m_x, m_xembedAtom, m_plug, kFocusIn,
                       reason == FocusReason::Previous ? kFocusLast
                       : reason == FocusReason::Next   ? kFocusFirst
                                                       : 0);
            xcb_flush(m_x);
        }
        const std::uint64_t code = reason == FocusReason::Next ? 1 : reason == FocusReason::Previous ? 2 : 0;
        Send([code] { return FrameWriter("focus", 1).Unsigned("reason", code).Finish(); });
    }
    void SetDefaultBackgroundColor(std::uint32_t argb) override
    {
        Send([argb] { return FrameWriter("background", 1).Unsigned("argb", argb).Finish(); });
    }
    // The helper draws at the scale it was started with (GDK_SCALE) and follows no monitor's.
    void SetRasterizationScale(double) override {}
    void Navigate(const std::string& url) override
    {
        // The address can be captured by reference because Send runs the builder before it returns
        // and queues finished bytes.
        Send([&url] { return FrameWriter("navigate", 1).Text("url", url).Finish(); });
    }
    void ExecuteScript(const std::string& script, std::function<void(bool)> completed) override
    {
        if (m_dead) {
            // Never from inside the call.
            m_post([completed = std::move(completed)] { completed(false); });
            return;
        }
        // Ids count up from 1 and tie a later "scriptDone" frame to its completion.
        const std::uint64_t id = ++m_lastScript;
        if (!Send(
                [&] { return FrameWriter("script", 2).Unsigned("id", id).Text("code", script).Finish(); })) {
            // Nothing was queued, so no "scriptDone" will come and the completion has to be
            // answered from here.
            m_post([completed = std::move(completed)] { completed(false); });
            return;
        }
        m_scripts[id] = std::move(completed);
    }
    std::string GetDocumentTitle() const override { return m_title; }
    void OnResourceRequested(ResourceHandler handler) override { m_resourceHandler = std::move(handler); }
    void OnWebMessage(MessageHandler handler) override { m_messageHandler = std::move(handler); }
    void OnDomContentLoaded(std::function<void()> handler) override { m_domHandler = std::move(handler); }
    void OnTitleChanged(std::function<void()> handler) override { m_titleHandler = std::move(handler); }
    void OnAcceleratorKey(AcceleratorKeyHandler handler) override { m_keyHandler = std::move(handler); }
    void OnMoveFocusRequested(MoveFocusHandler handler) override { m_moveFocusHandler = std::move(handler); }
    void OnProcessFailed(std::function<void()> handler) override { m_failedHandler = std::move(handler); }

    void Handle(const Frame& frame);
    void FocusOut(FocusReason reason)
    {
        if (m_moveFocusHandler)
            CallCopy(m_moveFocusHandler, reason);
    }
    // The helper went away, answered wrongly or not in time.
    void Fail();
    int Process() const { return m_pid; }

private:
    // The state both threads use. The descriptors, the connection, the atom and the deadline are
    // set before the thread starts, so they need no lock. The atomics may change while it runs,
    // and `lock` guards `outgoing`. The loop holds its own reference, and the destructor closes
    // what Stop has not closed already.
    struct Link {
        int fd = -1;
        int wake = -1;
        xcb_connection_t* x = nullptr;
        std::uint32_t xembedAtom = 0;
        // 0 until Embed has made the window; the loop compares the target of XEmbed messages with
        // it.
        std::atomic<std::uint32_t> socket{0};
        std::atomic<bool> stop{false};
        std::atomic<bool> ready{false};
        std::uint64_t deadline = 0;
        std::mutex lock;
        std::vector<std::vector<char>> outgoing;
        ~Link()
        {
            if (fd >= 0)
                ::close(fd);
            if (wake >= 0)
                ::close(wake);
        }
    };

    static void IoLoop(std::shared_ptr<Link> link, std::weak_ptr<Controller> weak, Poster post);
    // Queues the frame `build` makes; false when it cannot be made (too long, out of memory).
    template <class Build> bool Send(Build&& build)
    {
        // True means queued, not sent or received. The frame is built outside the lock, so packing
        // a large body does not hold up the I/O thread.
        if (m_dead || !m_link)
            return false;
        std::vector<char> frame;
        try {
            frame = build();
        } catch (...) {
            return false;
        }
        {
            std::lock_guard guard(m_link->lock);
            m_link->outgoing.push_back(std::move(frame));
        }
        // Wakes the loop from its poll. Several writes add up in the counter and one read clears
        // them, which is enough because the loop takes the whole queue at once.
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(m_link->wake, &one, sizeof one);
        return true;
    }
    void Embed(std::uint32_t plug);
    void ApplyGeometry()
    {
        if (!m_socket || m_dead)
            return;
        // X refuses a window with a side of 0, so empty or inverted bounds become one pixel: left
        // 10 and right 10 give width 1.
        const std::uint32_t width = static_cast<std::uint32_t>(std::max(1, m_bounds.right - m_bounds.left));
        const std::uint32_t height = static_cast<std::uint32_t>(std::max(1, m_bounds.bottom - m_bounds.top));
        // The values must stand in the order of the mask's bits: x, y, width, height.
        const std::uint32_t socketValues[] = {static_cast<std::uint32_t>(m_bounds.left),
                                              static_cast<std::uint32_t>(m_bounds.top), width, height};
        xcb_configure_window(m_x, m_socket,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             socketValues);
        // The helper's window fills the socket window, so its position is 0, 0 whatever the bounds
        // are.
        if (m_plug) {
            const std::uint32_t plugValues[] = {0, 0, width, height};
            xcb_configure_window(m_x, m_plug,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                     XCB_CONFIG_WINDOW_HEIGHT,
                                 plugValues);
        }
        xcb_flush(m_x);
    }
    void Stop();
    void Reap();

    Poster m_post;
    std::uint64_t m_exitWaitMs;
    std::weak_ptr<HelperShared> m_shared;
    WindowHandle m_parent;
    // Set until the creation is reported. Fail uses it to tell a creation that failed from a
    // control that failed later.
    CreationCompleted m_completed;
    std::shared_ptr<Link> m_link;
    std::thread m_thread;
    // -1 when there is no process left to reap.
    int m_pid = -1;
    xcb_connection_t* m_x = nullptr;
    std::uint32_t m_xembedAtom = 0;
    // The window made here to hold the helper's; 0 before Embed and after Stop.
    std::uint32_t m_socket = 0;
    std::uint32_t m_plug = 0;
    bool m_visible = false;
    bool m_dead = false;
    PixelRect m_bounds{0, 0, 1, 1};
    std::string m_title;
    std::vector<std::string> m_allowedOrigins;
    std::uint64_t m_lastScript = 0;
    // Completions waiting for their "scriptDone"; Fail answers those left over with false.
    std::map<std::uint64_t, std::function<void(bool)>> m_scripts;
    ResourceHandler m_resourceHandler;
    MessageHandler m_messageHandler;
    std::function<void()> m_domHandler;
    std::function<void()> m_titleHandler;
    AcceleratorKeyHandler m_keyHandler;
    MoveFocusHandler m_moveFocusHandler;
    std::function<void()> m_failedHandler;
};

// Starts the helper, the link and the I/O thread. On false, whatever is already stored in the
// members is left for Stop, which Fail or the destructor runs; the socket pair is closed by hand
// until the link owns an end.
bool HelperWebRuntime::Controller::Start(const Config& config, const ControllerSettings& settings)
{
    if (!IsStartableProgram(config.helperPath) || !m_post)
        return false;
    // A null name makes xcb use the DISPLAY variable.
    m_x = xcb_connect(config.display.empty() ? nullptr : config.display.c_str(), nullptr);
    if (!m_x || xcb_connection_has_error(m_x))
        return false;
    m_xembedAtom = InternAtom(m_x, "_XEMBED");

    // The first end stays here and the second goes to the helper. Close-on-exec keeps the first
    // out of the helper and both out of other programs started meanwhile; a stray copy would hide
    // the end of the stream from the other side.
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return false;
    // The helper finds its end as descriptor 3; dup2 onto a descriptor clears its close-on-exec.
    if (pair[1] == 3) {
        // Duplicating 3 onto itself would not clear the flag, so the end first moves to 4 or
        // higher.
        const int moved = ::fcntl(pair[1], F_DUPFD_CLOEXEC, 4);
        ::close(pair[1]);
        pair[1] = moved;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals are inherited by a new program. The helper therefore starts with
    // nothing blocked and these five at their defaults, whatever the host has set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int signal : {SIGPIPE, SIGTERM, SIGINT, SIGHUP, SIGCHLD})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> environment;
    // Picks the inherited entries to leave out, so that an old value does not stand before the one
    // added below. The name keeps its "=", so that "GDK_SCALE=" does not match a longer name. An
    // inherited GDK_DPI_SCALE goes even when no new one is added.
    const auto overridden = [&](const std::string& entry) {
        const std::string name = entry.substr(0, entry.find('=') + 1);
        return name == "GDK_BACKEND=" || name == "GDK_SCALE=" || name == "GDK_DPI_SCALE=" ||
               (!config.display.empty() && name == "DISPLAY=") ||
               std::any_of(config.environment.begin(), config.environment.end(),
                           [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; });
    };
    for (char** e = environ; e && *e; ++e)
        if (!overridden(*e))
            environment.emplace_back(*e);
    // By the rules below, a deviceScale of 6 becomes GDK_SCALE=4, and a desktopDpi of 144 becomes
    // GDK_DPI_SCALE=0.666667, which is 96 / 144.
    environment.emplace_back("GDK_BACKEND=x11");
    // GTK takes whole scales only; beyond 4 nothing is sensible.
    environment.emplace_back("GDK_SCALE=" + std::to_string(std::clamp(settings.deviceScale, 1, 4)));
    // Text and pages at 96 DPI in the toolkit's pixels, which GDK_SCALE already scales.
    if (config.desktopDpi > 0 && config.desktopDpi != 96)
        environment.emplace_back("GDK_DPI_SCALE=" + std::to_string(96.0 / config.desktopDpi));
    if (!config.display.empty())
        environment.push_back("DISPLAY=" + config.display);
    environment.insert(environment.end(), config.environment.begin(), config.environment.end());
    // These pointers lead into the strings of `environment`, which must not change until the
    // process is started. The list has to end with a null pointer.
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = config.helperPath;
    std::string socketArgument = "--socket=3";
    char* argv[] = {program.data(), socketArgument.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, envp.data());
    // The helper's end is closed here whether or not the start worked. While this process held a
    // copy, the loop would not see the stream end when the helper exits.
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pair[1]);
    if (spawned != 0) {
        ::close(pair[0]);
        return false;
    }
    m_pid = pid;
    if (const auto shared = m_shared.lock())
        shared->processes.push_back(pid);

    m_link = std::make_shared<Link>();
    // From here the link owns this end. It is made non-blocking because one slow send or receive
    // would otherwise keep the loop from its other descriptors.
    m_link->fd = pair[0];
    ::fcntl(m_link->fd, F_SETFL, ::fcntl(m_link->fd, F_GETFL) | O_NONBLOCK);
    m_link->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    m_link->x = m_x;
    m_link->xembedAtom = m_xembedAtom;
    m_link->deadline = NowMs() + config.startTimeoutMs;
    m_allowedOrigins = settings.allowedOrigins;
    // Queued before the thread exists, so "init" is the first frame the helper gets.
    Send([&] {
        return FrameWriter("init", 3)
            .Text("dataFolder", settings.userDataFolder)
            .Boolean("devTools", settings.devTools)
            .Texts("allowedOrigins", settings.allowedOrigins)
            .Finish();
    });
    // The thread gets a weak pointer, as a strong one would keep the destructor from running and
    // so from ending the thread. This needs a controller already owned by a shared_ptr, which is
    // why starting is not done in the constructor.
    m_thread = std::thread(IoLoop, m_link, weak_from_this(), m_post);
    return true;
}

// Runs on the I/O thread until `stop` is set or the link fails. Each round takes queued frames,
// waits on the helper, the wake counter and the X connection, then serves whichever is ready. It
// touches the controller just through posted tasks, and after posting a failure it returns, so it
// reports one at most.
void HelperWebRuntime::Controller::IoLoop(std::shared_ptr<Link> link, std::weak_ptr<Controller> weak,
                                          Poster post)
{
    FrameAssembler assembler;
    std::vector<char> buffer(1 << 16);
    std::vector<char> writing;
    std::size_t written = 0;
    const auto fail = [&] {
        post([weak] {
            if (const auto self = weak.lock())
                self->Fail();
        });
    };
    const int xfd = xcb_get_file_descriptor(link->x);
    while (!link->stop.load()) {
        // New frames are taken when the last batch is fully sent, so `written` stays a valid
        // offset into `writing`. The batch keeps the order in which the frames were queued.
        if (writing.size() == written) {
            std::lock_guard guard(link->lock);
            writing.clear();
            written = 0;
            for (auto& frame : link->outgoing)
                writing.insert(writing.end(), frame.begin(), frame.end());
            link->outgoing.clear();
        }
        // POLLOUT is asked for when there is something to send; a socket with room is writable all
        // the time, and the loop would spin.
        pollfd fds[3] = {{link->fd, static_cast<short>(POLLIN | (writing.size() > written ? POLLOUT : 0)), 0},
                         {link->wake, POLLIN, 0},
                         {xfd, POLLIN, 0}};
        // Until the helper is ready the wait ends in time for the deadline, at most a second at
        // once: 2500 ms left make waits of 1000, 1000 and 500. Afterwards there is no limit.
        int timeout = -1;
        if (!link->ready.load()) {
            const std::uint64_t now = NowMs();
            if (now >= link->deadline) {
                fail();
                return;
            }
            timeout = static_cast<int>(std::min<std::uint64_t>(link->deadline - now, 1000));
        }
        if (::poll(fds, 3, timeout) < 0 && errno != EINTR)
            break;
        // Reading resets the counter, without which poll would return at once again. The queue is
        // taken after this, at the top of the loop, so a frame queued in between is not missed.
        if (fds[1].revents & POLLIN) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(link->wake, &count, sizeof count);
        }
        if (fds[0].revents & POLLOUT) {
            const ssize_t wrote =
                ::send(link->fd, writing.data() + written, writing.size() - written, MSG_NOSIGNAL);
            // A short send is normal on a non-blocking socket; the rest goes out in a later round.
            if (wrote > 0)
                written += static_cast<std::size_t>(wrote);
            else if (wrote < 0 && errno != EAGAIN && errno != EINTR) {
                fail();
                return;
            }
        }
        // Hang-up and error are reported without being asked for. Receiving then still gives the
        // data that remains, and after it 0 for the end.
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            const ssize_t got = ::recv(link->fd, buffer.data(), buffer.size(), 0);
            if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) {
                fail();
                return;
            }
            if (got > 0) {
                if (!assembler.Add({buffer.data(), static_cast<std::size_t>(got)})) {
                    fail();
                    return;
                }
                while (std::optional<std::vector<char>> body = assembler.Next()) {
                    std::optional<Frame> frame = Frame::Decode(std::move(*body));
                    // A body that does not decode is skipped. The stream stays in step, since the
                    // length has already marked where the next frame begins.
                    if (!frame)
                        continue;
                    // Noted on this thread, not in Handle, so that a busy editor loop does not
                    // make a helper that answered in time miss its deadline. A "ready" without a
                    // window number does not count.
                    if (frame->Kind() == "ready" && frame->Unsigned("plug"))
                        link->ready.store(true);
                    // A Frame can be moved but not copied, so a shared pointer carries it, which
                    // keeps the posted task copyable.
                    auto shared = std::make_shared<Frame>(std::move(*frame));
                    post([weak, shared] {
                        // Nothing thrown reaches the editor's loop.
                        try {
                            if (const auto self = weak.lock())
                                self->Handle(*shared);
                        } catch (...) {
                        }
                    });
                }
                // Checked after the frames before the bad one are posted, so those are handled
                // before the failure.
                if (assembler.Broken()) {
                    fail();
                    return;
                }
            }
        }
        if (fds[2].revents & POLLIN) {
            // Emptied completely, because one read of the connection can bring in several events
            // and poll reports the descriptor, not what xcb has already queued.
            while (xcb_generic_event_t* event = xcb_poll_for_event(link->x)) {
                // The top bit marks an event sent by another client, as XEmbed messages are: 33, a
                // client message, arrives as 161.
                if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                    if (message->type == link->xembedAtom && message->window == link->socket.load() &&
                        (message->data.data32[1] == kFocusNext || message->data.data32[1] == kFocusPrev)) {
                        const FocusReason reason =
                            message->data.data32[1] == kFocusNext ? FocusReason::Next : FocusReason::Previous;
                        post([weak, reason] {
                            if (const auto self = weak.lock())
                                self->FocusOut(reason);
                        });
                    }
                }
                // xcb hands each event over to the caller, who must free it; the task above has
                // copied the reason it needs.
                std::free(event);
            }
        }
    }
}

// Makes the socket window, puts the helper's window inside and tells both sides. It uses the
// bounds, the parent and the visibility last set while the helper was starting.
void HelperWebRuntime::Controller::Embed(std::uint32_t plug)
{
    m_plug = plug;
    m_socket = xcb_generate_id(m_x);
    const std::uint32_t values[] = {XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY};
    xcb_create_window(m_x, XCB_COPY_FROM_PARENT, m_socket, m_parent, static_cast<std::int16_t>(m_bounds.left),
                      static_cast<std::int16_t>(m_bounds.top), 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, values);
    // Stored before the helper's window hears of its embedder, so the loop recognises whatever
    // that window sends in answer.
    m_link->socket.store(m_socket);
    xcb_reparent_window(m_x, plug, m_socket, 0, 0);
    SendXEmbed(m_x, m_xembedAtom, plug, kEmbeddedNotify, 0, m_socket, 0);
    // The window was made one pixel large; this gives it and the helper's window their real size.
    ApplyGeometry();
    if (m_visible)
        xcb_map_window(m_x, m_socket);
    xcb_flush(m_x);
    // Requests of one connection are handled in order, so the plug is inside before it shows.
    Send([] { return FrameWriter("embed", 0).Finish(); });
}

void HelperWebRuntime::Controller::Handle(const Frame& frame)
{
    // Tasks posted before Stop may still run after it.
    if (m_dead)
        return;
    const std::string_view kind = frame.Kind();
    // Handlers are called through copies: one may replace the handlers or drop the control.
    const auto keep = shared_from_this();
    if (kind == "ready") {
        const std::optional<std::uint64_t> plug = frame.Unsigned("plug");
        // X window ids have 32 bits. A second "ready" ends here too, as the completion has been
        // used up.
        if (!plug || *plug > 0xffffffffu || !m_completed)
            return;
        Embed(static_cast<std::uint32_t>(*plug));
        // Taken out and cleared before the call, so that it cannot run twice, even if the call
        // leads back into this object.
        CreationCompleted completed = std::move(m_completed);
        m_completed = nullptr;
        // From here the host's pointer keeps the control alive. If the completion does not store
        // it, the control ends when `keep` goes.
        if (const auto shared = m_shared.lock())
            std::erase(shared->starting, keep);
        completed(keep);
    } else if (kind == "resource") {
        const std::optional<std::uint64_t> id = frame.Unsigned("id");
        const std::optional<std::string_view> uri = frame.Text("uri");
        if (!id)
            return;
        ResourceReply reply;
        // Without an address or a handler the reply stays empty, and the request is answered with
        // an error below.
        if (uri && m_resourceHandler)
            reply = CallCopy(m_resourceHandler, *uri);
        const bool answered =
            reply.response && Send([&] {
                // The status is held to three digits in the HTTP range: 0 becomes 100 and 700
                // becomes 599. The count 5 stands for the id and the four fields after it.
                const ResourceResponse& r = *reply.response;
                return FrameWriter("resourceReply", 5)
                    .Unsigned("id", *id)
                    .Unsigned("status", static_cast<std::uint64_t>(std::clamp(r.status, 100, 599)))
                    .Text("reason", r.reason)
                    .Text("headers", r.headers)
                    .Bin("body", r.body)
                    .Finish();
            });
        // Without an answer (or with one too long for a frame) the request ends in an error.
        if (!answered)
            Send([&] { return FrameWriter("resourceReply", 1).Unsigned("id", *id).Finish(); });
    } else if (kind == "scriptDone") {
        const std::optional<std::uint64_t> id = frame.Unsigned("id");
        const std::optional<bool> ok = frame.Boolean("ok");
        if (!id || !ok)
            return;
        const auto found = m_scripts.find(*id);
        // An unknown id, or one answered before, is ignored.
        if (found == m_scripts.end())
            return;
        // Removed from the map before it runs, since the completion may start another script and
        // change the map.
        const auto completed = std::move(found->second);
        m_scripts.erase(found);
        completed(*ok);
    } else if (kind == "message") {
        const std::optional<std::string_view> source = frame.Text("source");
        if (!source || !m_messageHandler)
            return;
        WebMessage message;
        message.source = std::string(*source);
        message.topFrame = true;
        if (const std::optional<std::string_view> text = frame.Text("text"))
            message.text = std::string(*text);
        CallCopy(m_messageHandler, message);
    } else if (kind == "loaded") {
        if (m_domHandler)
            CallCopy(m_domHandler);
    } else if (kind == "title") {
        const std::optional<std::string_view> title = frame.Text("title");
        if (!title)
            return;
        // Stored first, so that a handler asking for the title gets the new one.
        m_title = std::string(*title);
        if (m_titleHandler)
            CallCopy(m_titleHandler);
    } else if (kind == "key") {
        const std::optional<std::uint64_t> vk = frame.Unsigned("vk");
        const std::optional<std::uint64_t> code = frame.Unsigned("code");
        const std::optional<std::uint64_t> state = frame.Unsigned("state");
        // The ranges match an X key event, which has 8 bits for the keycode and 16 for the
        // modifiers, so the values can go back out through PostKeyMessage uncut.
        if (!vk || !code || !state || *vk > 255 || *code > 255 || *state > 0xffff || !m_keyHandler)
            return;
        CallCopy(m_keyHandler,
                 KeyMessage{KeyMessage::Kind::KeyDown, static_cast<std::uint32_t>(*vk),
                            static_cast<std::uint32_t>(*code), static_cast<std::uint32_t>(*state)});
    } else if (kind == "external") {
        // An address that the page policy does not count as external is dropped without an answer.
        const std::optional<std::string_view> url = frame.Text("url");
        if (url && IsExternalWebAddress(*url))
            LaunchDetached(OpenCommand(), {std::string(*url)});
    }
}

// Must not run on the I/O thread, because Stop joins it. Scripts are answered first; then either
// the creation completes with none or, for a control the host already has, the failure handler
// runs.
void HelperWebRuntime::Controller::Fail()
{
    if (m_dead)
        return;
    // Leaving `starting`, or a callback that drops the control, could otherwise destroy it in the
    // middle of this method.
    const auto keep = shared_from_this();
    Stop();
    // Moved out first, as a completion may call back into this control. It finds m_dead set by
    // then, so a new script is refused and adds nothing here.
    auto scripts = std::move(m_scripts);
    m_scripts.clear();
    for (auto& [id, completed] : scripts)
        completed(false);
    if (m_completed) {
        CreationCompleted completed = std::move(m_completed);
        m_completed = nullptr;
        if (const auto shared = m_shared.lock())
            std::erase(shared->starting, keep);
        completed(nullptr);
    } else if (m_failedHandler) {
        CallCopy(m_failedHandler);
    }
}

// The order matters: the loop is ended and joined before its descriptor and X connection go away,
// and the helper sees its stream end before Reap waits for it. It also copes with a Start that
// stopped half-way, and a second call does nothing.
void HelperWebRuntime::Controller::Stop()
{
    if (m_dead)
        return;
    m_dead = true;
    if (m_link) {
        // Set before the wake-up, so that the loop finds it when poll returns; once the helper is
        // ready, poll may otherwise sleep without limit.
        m_link->stop.store(true);
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t wrote = ::write(m_link->wake, &one, sizeof one);
    }
    if (m_thread.joinable())
        m_thread.join();
    // The end of the stream asks the helper to quit.
    if (m_link && m_link->fd >= 0) {
        ::shutdown(m_link->fd, SHUT_RDWR);
        ::close(m_link->fd);
        // Keeps the link's destructor from closing the number again, which may belong to another
        // file by then.
        m_link->fd = -1;
    }
    Reap();
    if (m_x) {
        if (m_socket)
            xcb_destroy_window(m_x, m_socket);
        xcb_flush(m_x);
        xcb_disconnect(m_x);
        m_x = nullptr;
        m_socket = 0;
    }
}

// Blocks the caller while the helper quits, looking every 5 ms for up to m_exitWaitMs, and then
// kills it. Waiting for the process is needed in either case, as an ended child stays a zombie
// until it is collected.
void HelperWebRuntime::Controller::Reap()
{
    if (m_pid <= 0)
        return;
    const std::uint64_t until = NowMs() + m_exitWaitMs;
    bool ended = false;
    while (!ended) {
        const pid_t got = ::waitpid(m_pid, nullptr, WNOHANG);
        // An error other than an interruption means there is no such child to wait for, so it
        // counts as ended.
        if (got == m_pid || (got < 0 && errno != EINTR)) {
            ended = true;
            break;
        }
        if (NowMs() >= until)
            break;
        ::usleep(5000);
    }
    if (!ended) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (const auto shared = m_shared.lock())
        std::erase(shared->processes, m_pid);
    m_pid = -1;
}

// The address of a static variable lies in the module holding this code, so the helper is looked
// for beside that module and not beside the host program: /usr/lib/a.so gives
// /usr/lib/VeltraneWebHelper. Without a slash the path is empty, which Start refuses.
std::string HelperWebRuntime::DefaultHelperPath()
{
    static int marker;
    std::string module = ModulePathOfAddress(&marker);
    const std::size_t slash = module.rfind('/');
    if (slash == std::string::npos)
        return {};
    return module.substr(0, slash + 1) + "VeltraneWebHelper";
}

HelperWebRuntime::HelperWebRuntime(Config config) : m_config(std::move(config)) {}

// Controllers still starting are stopped here without a report. They are cleared while m_shared is
// alive, so that each can still take its process off the list. Controls already handed out live
// on.
HelperWebRuntime::~HelperWebRuntime()
{
    if (m_shared)
        m_shared->starting.clear();
    if (m_connection)
        xcb_disconnect(m_connection);
}

void HelperWebRuntime::CreateController(const ControllerSettings& settings, WindowHandle parent,
                                        CreationCompleted completed)
{
    if (!m_shared)
        m_shared = std::make_shared<HelperShared>();
    auto controller = std::make_shared<Controller>(m_config, m_shared, parent, std::move(completed));
    // The controller is not in `starting` here, so the posted task holds it until Fail has
    // reported.
    if (!controller->Start(m_config, settings)) {
        // Failure is reported later, as every completion is.
        auto failed = std::move(controller);
        m_config.post([failed] { failed->Fail(); });
        return;
    }
    // Holds the controller until "ready" or a failure; the I/O thread has a weak pointer and the
    // host none yet.
    m_shared->starting.push_back(std::move(controller));
}

// The runtime's own connection for window queries and key events, apart from those of the
// controls. It is opened at first use and kept; after a failure the next call tries again.
xcb_connection_t* HelperWebRuntime::Connection()
{
    if (!m_connection) {
        m_connection = xcb_connect(m_config.display.empty() ? nullptr : m_config.display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection)) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
        }
    }
    return m_connection;
}

WindowHandle HelperWebRuntime::GetParentOf(WindowHandle window)
{
    xcb_connection_t* x = Connection();
    if (!x || !window)
        return 0;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(x, xcb_query_tree(x, window), nullptr);
    if (!tree)
        return 0;
    // A child of the root window is a top-level window and reports no parent, which ends a walk up
    // the tree.
    const WindowHandle parent = tree->parent == tree->root ? 0 : tree->parent;
    std::free(tree);
    return parent;
}

int HelperWebRuntime::GetWindowDpi(WindowHandle window)
{
    if (m_config.windowDpi)
        return m_config.windowDpi(window);
    xcb_connection_t* x = Connection();
    if (!x)
        return 0;
    // The fallback takes the first screen's width whatever the window is: 1920 pixels on 508 mm
    // give 1920 * 25.4 / 508 = 96. Zero stands for unknown, as when the screen reports no size.
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    if (!screen || screen->width_in_millimeters == 0)
        return 0;
    return static_cast<int>(std::lround(screen->width_in_pixels * 25.4 / screen->width_in_millimeters));
}

std::uint32_t HelperWebRuntime::KeycodeFor(std::uint32_t virtualKey)
{
    xcb_connection_t* x = Connection();
    const std::uint32_t keysym = KeysymForVirtualKey(virtualKey);
    if (!x || !keysym)
        return 0;
    // The keyboard map is fetched once and kept. If the request fails it stays empty, so the next
    // call asks again.
    if (m_keysyms.empty()) {
        const xcb_setup_t* setup = xcb_get_setup(x);
        m_minKeycode = setup->min_keycode;
        const std::uint8_t count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
        xcb_get_keyboard_mapping_reply_t* reply =
            xcb_get_keyboard_mapping_reply(x, xcb_get_keyboard_mapping(x, m_minKeycode, count), nullptr);
        if (!reply)
            return 0;
        m_keysymsPerCode = reply->keysyms_per_keycode;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply);
        m_keysyms.assign(syms, syms + length);
        std::free(reply);
    }
    // Each keycode has a run of m_keysymsPerCode symbols, of which the first is compared. With 7
    // per code and a lowest code of 8, a match at index 294 is keycode 8 + 42 = 50. The test for 0
    // prevents a loop that would not advance.
    for (std::size_t i = 0; m_keysymsPerCode && i < m_keysyms.size(); i += m_keysymsPerCode)
        if (m_keysyms[i] == keysym)
            return static_cast<std::uint32_t>(m_minKeycode + i / m_keysymsPerCode);
    return 0;
}

void HelperWebRuntime::PostKeyMessage(WindowHandle window, const KeyMessage& message)
{
    xcb_connection_t* x = Connection();
    if (!x || !window)
        return;
    // The key's own code wins when the message has one, since the lookup covers just the few
    // virtual keys listed above.
    const std::uint32_t keycode =
        message.nativeKeycode ? message.nativeKeycode : KeycodeFor(message.virtualKey);
    if (!keycode || keycode > 255)
        return;
    const bool press =
        message.kind == KeyMessage::Kind::KeyDown || message.kind == KeyMessage::Kind::SystemKeyDown;
    xcb_key_press_event_t event{};
    event.response_type = press ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    event.detail = static_cast<std::uint8_t>(keycode);
    event.time = XCB_CURRENT_TIME;
    event.root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    event.event = window;
    event.state = static_cast<std::uint16_t>(message.modifierState);
    event.same_screen = 1;
    // Goes to the clients that chose this kind of key event on the window, and does not pass up to
    // its parents.
    xcb_send_event(x, 0, window, press ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(x);
}

std::vector<int> HelperWebRuntime::GetHelperProcesses() const
{
    return m_shared ? m_shared->processes : std::vector<int>{};
}

} // namespace XqPlatform::WebView
