#pragma once

#include "canvas/native/PlatformSupport.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace UI::Native {

// A fake native window of the headless services, owned by the thread that made it.
struct HeadlessWindow {
    Point clientOrigin;  // physical screen pixels
    Size clientSize;     // physical pixels
    int dpi = 96;
    bool enabled = true;
    void* parent = nullptr;
    std::thread::id thread = std::this_thread::get_id();
    // What was copied to the client area, row by row; sized to the client at the first copy.
    std::vector<std::uint32_t> pixels;
    std::function<std::intptr_t(unsigned message, std::uint32_t wParam, std::intptr_t lParam)> handler;
};

// Platform services without a display: fake native windows, a scripted pointer and key state and a
// log of the queries made. Tests drive it; it is also the process default until a windowing
// system is connected. Any thread may call it (one lock guards the fake windows); nothing here is
// for the audio thread.
class PlatformSupportFactoryHeadless : public PlatformSupportFactoryImpl {
public:
    using MessageHandler = std::function<std::intptr_t(unsigned message, std::uint32_t wParam, std::intptr_t lParam)>;

    using FakeWindow = HeadlessWindow;

    struct Keys {
        bool control = false, shift = false, alt = false, leftSuper = false, rightSuper = false;
        bool capsLock = false, scrollLock = false;
        bool numLockOn = false, scrollLockOn = false; // toggles; scrollLock is the key held
    };

    // Decorations in pixels at 96 DPI, scaled with the window's DPI.
    struct Decorations {
        int caption = 23;
        int toolCaption = 17;
        int menu = 20;
        int border = 3;
        int resizeBorder = 8;
    };

    PlatformSupportFactoryHeadless();
    ~PlatformSupportFactoryHeadless() override;

    // The fake windows. Handles count up from 1 and are never reused.
    NativeWindow CreateNativeWindow(FakeWindow window);
    NativeWindow CreateNativeWindow() { return CreateNativeWindow(FakeWindow{}); }
    void DestroyNativeWindow(NativeWindow window);
    // Edits a live window under the lock; false when it is gone.
    bool ModifyWindow(NativeWindow window, const std::function<void(FakeWindow&)>& change);
    void SetActiveWindow(NativeWindow window);

    // The DPI of the windows host windows make from now on.
    void SetNewWindowDpi(int dpi);
    int GetNewWindowDpi() const;
    // A copy of a live window; empty when it is gone.
    std::optional<FakeWindow> GetWindow(NativeWindow window) const;
    // Monitor work areas in physical pixels; none makes the monitor query fail.
    void SetMonitors(std::vector<DeviceRect> workAreas);
    // A fixed clock; empty runs the real monotonic one.
    void SetTickCount(std::optional<std::uint64_t> milliseconds);
    struct AccessibleEventRecord {
        std::uint32_t event;
        NativeWindow window;
        std::int32_t object, child;
        friend bool operator==(const AccessibleEventRecord&, const AccessibleEventRecord&) = default;
    };
    std::vector<AccessibleEventRecord> TakeAccessibleEvents();
    // The code of the last quit request, if any.
    std::optional<int> GetQuitCode() const;

    // The message loop delivers posted messages in order until a quit request; when none is waiting
    // it calls the idle handler, and without one it ends with -1 (nothing could ever arrive).
    void SetIdleHandler(std::function<void()> idle);

    // A message box shown: its owner, texts and style. The answerer plays the user (called while
    // the box is up, on the showing thread); without one every box fails to show (0).
    struct MessageBoxRecord {
        NativeWindow owner;
        std::string text, caption;
        std::uint32_t style;
    };
    void SetMessageBoxAnswerer(std::function<int(const MessageBoxRecord&)> answerer);
    std::vector<MessageBoxRecord> TakeMessageBoxes();

    // Plays the user of a pop-up menu: given the numbered menu and the physical point, answers
    // the command identifier chosen or none. Without one every menu closes unchosen.
    using PopupMenuAnswerer = std::function<std::optional<std::uint32_t>(const PopupMenu& menu, Point point)>;
    void SetPopupMenuAnswerer(PopupMenuAnswerer answerer);

    // Null makes the pointer query fail.
    void SetCursorPosition(std::optional<Point> screen);
    // Plays the screen for pixel reads: the colour at a physical point, or none. Without one
    // every read fails.
    using ScreenPixels = std::function<std::optional<std::uint32_t>(Point screen)>;
    void SetScreenPixels(ScreenPixels pixels);
    void SetKeys(const Keys& keys);
    void SetDecorations(const Decorations& decorations);
    // False makes every rectangle conversion fail.
    void SetDecorationsAvailable(bool available);

    // Delivers the posted messages in order, also those posted meanwhile; returns how many.
    int DispatchPostedMessages();
    std::size_t PostedMessageCount() const;
    // How many of the waiting messages have this number.
    std::size_t PostedMessageCount(unsigned message) const;

    // The platform queries in the order they were made, by operation name.
    std::vector<std::string> TakeCallLog();

    std::unique_ptr<HostWindow> CreateHostWindow(Canvas* canvas, XqCore::Private::String name, Frame* frame,
                                                 XqCore::Private::ConfigFileImpl* settings) override;
    void PreparePopupHostWindow(HostWindow* host) override;
    std::unique_ptr<Menu> CreateMenu() override;
    std::unique_ptr<PopupMenu> CreatePopupMenu() override;
    std::optional<std::uint32_t> TrackPopupMenu(PopupMenu& menu, NativeWindow owner, Point point) override;
    int BlitBitmapToDevice(const DIBSection& bitmap, NativeWindow window, DeviceContext target, Point base,
                           const Rect& source, Point destination) override;
    DeviceContext GetWindowDeviceContext(NativeWindow window) override;
    void ReleaseWindowDeviceContext(NativeWindow window, DeviceContext dc) override;
    std::optional<DeviceRect> GetMonitorWorkArea(const DeviceRect& rect) override;
    void PostQuitMessage(int code) override;
    int RunMessageLoop() override;
    int RunMessageBox(NativeWindow owner, const XqCore::Private::String& text, const XqCore::Private::String& caption,
                      std::uint32_t style) override;
    std::uint64_t GetTickCount() override;
    void NotifyAccessibleEvent(std::uint32_t event, NativeWindow window, std::int32_t object,
                               std::int32_t child) override;
    std::optional<Point> GetCursorScreenPosition() override;
    std::optional<std::uint32_t> GetScreenPixel(Point screen) override;
    Rect GetWindowRectForClientRect(const Rect& client, bool hasMenu, const HostWindowStyle& style,
                                    NativeWindow window) override;
    Rect GetClientRectForWindowRect(const Rect& outer, bool hasMenu, const HostWindowStyle& style,
                                    NativeWindow window) override;
    Point GetMousePositionInFrame(const Frame& frame) override;
    Point GetFrameScreenOrigin(const Frame& frame) override;
    bool PostWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam, std::intptr_t lParam) override;
    std::intptr_t SendWindowMessage(NativeWindow window, unsigned message, std::uint32_t wParam,
                                    std::intptr_t lParam) override;
    NativeWindow GetNativeWindowAtPoint(Point screen) override;
    NativeWindow GetActiveNativeWindow() override;
    NativeWindow GetParentWindow(NativeWindow window) override;
    int GetDpiForWindow(NativeWindow window) override;
    std::vector<NativeWindow> GetThreadWindows() override;
    bool IsWindow(NativeWindow window) override;
    bool IsWindowEnabled(NativeWindow window) override;
    void EnableWindow(NativeWindow window, bool enabled) override;
    bool IsControlKeyDown() override;
    bool IsShiftKeyDown() override;
    bool IsAltKeyDown() override;
    bool IsWindowsKeyDown() override;
    bool IsCapsLockOn() override;
    bool IsScrollLockKeyDown() override;
    bool IsNumLockOn() override;
    bool IsScrollLockOn() override;

private:
    class HeadlessDecorations;
    struct Posted {
        NativeWindow window;
        unsigned message;
        std::uint32_t wParam;
        std::intptr_t lParam;
    };

    void Log(const char* operation);
    // A copy, so that the conversion runs outside the lock (it asks for the window's DPI).
    HeadlessDecorations CurrentDecorations();
    // The window's client origin and DPI; empty when it is gone.
    std::optional<std::pair<Point, float>> ClientOriginAndScale(NativeWindow window);

    mutable std::mutex m_mutex;
    std::map<std::uintptr_t, FakeWindow> m_windows;
    std::uintptr_t m_nextId = 1;
    NativeWindow m_active = nullptr;
    std::optional<Point> m_cursor;
    ScreenPixels m_screenPixels;
    Keys m_keys;
    std::unique_ptr<HeadlessDecorations> m_decorations;
    std::deque<Posted> m_posted;
    int m_newWindowDpi = 96;
    std::vector<DeviceRect> m_monitors;
    std::optional<int> m_quitCode;
    bool m_quitPending = false;
    std::function<void()> m_idle;
    std::function<int(const MessageBoxRecord&)> m_answerer;
    PopupMenuAnswerer m_popupAnswerer;
    std::vector<MessageBoxRecord> m_messageBoxes;
    std::optional<std::uint64_t> m_clock;
    std::vector<AccessibleEventRecord> m_events;
    std::uintptr_t m_nextMenu = 1;
    std::vector<std::string> m_log;
};

} // namespace UI::Native
