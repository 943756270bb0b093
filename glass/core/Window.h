#pragma once

#include "XqBase/common/String.h"
#include "canvas/native/HostWindow.h"
#include "canvas/native/PlatformSupport.h"
#include "glass/style/Color.h"
#include "glass/style/Geometry.h"

#include <boost/variant.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace UI {
class Canvas;
class Frame;
} // namespace UI

namespace Util {
class StyleSheet;
}

namespace XqCore::Private {
class ConfigFileImpl;
}

// The top of a Glass view tree over one native host window: its root view, the content size that
// follows the host's frame within optional limits, the style sheet of the tree, the host's native
// services and the stack of modal overlays. Views refer to it weakly; it is always owned by a
// shared pointer. UI thread only.
namespace Glass {

class View;
class Window;

// Where a presented modal overlay is found again; copies name the same presentation. Letting go of
// every copy dismisses nothing.
class ModalToken {
public:
    struct TokenImpl {};
    bool operator==(const ModalToken& other) const { return identity == other.identity; }

    std::weak_ptr<View> overlay;
    std::shared_ptr<TokenImpl> identity;
};

// 0 places a new native window at the given rectangle, 1 restores its geometry from the settings
// store, any other value leaves placement to the host window.
enum class WindowSerializationMode : std::int32_t { Place = 0, Restore = 1 };

class Window : public std::enable_shared_from_this<Window> {
public:
    using Rect = Geometry::RectType<float>;
    using Size = Geometry::SizeType<float>;
    using Point = Geometry::PointType<float>;
    using String = XqCore::Private::String;
    using NativeWindow = void*;

    struct Options;
    // The arguments of RunTextEdit after the text.
    struct TextEditOptions {
        std::string font;
        std::int32_t alignment = 0;
        std::optional<std::int32_t> width;
        std::optional<Color> textColor;
        std::optional<Color> backgroundColor;
    };

    // A window with a top-level native window of its own. Made with std::make_shared.
    Window(const Rect& contentRect, std::shared_ptr<UI::Canvas> canvas,
           std::shared_ptr<XqCore::Private::ConfigFileImpl> settings, const Options& options);
    // Wraps a host window; one that already has a native window is neither made nor moved.
    Window(const Rect& contentRect, std::shared_ptr<UI::Canvas> canvas,
           std::shared_ptr<UI::Native::HostWindow> host);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    UI::Frame* GetFrame() const;
    UI::Native::HostWindow* GetHostWindow() const;
    const std::shared_ptr<UI::Canvas>& GetCanvas() const;

    // The host's client area: screen position and size.
    Rect GetContentRect() const;
    Rect GetContentBounds() const;
    // Moves and sizes the native window so that its client area is the rectangle, within the limits.
    void SetContentRect(const Rect& rect);
    // Made on first use, over the content size at (0, 0). Throws std::bad_weak_ptr when the window
    // is not owned by a shared pointer.
    std::shared_ptr<View> GetRootView();
    Rect& GetRootFrame();
    // The old root leaves the window and the frame; the new one joins both.
    void SetRootView(std::shared_ptr<View> view);
    // The root view, the modal layer and every overlay take the size, clamped to the limits (an
    // upper limit wins over a lower one). Runs on every resize of the frame.
    void SetContentSize(Size size);
    // Explicit limits also become the host window's, rounded half away from zero.
    void SetMinimumContentSize(std::optional<Size> size);
    std::optional<Size> GetMinimumContentSize() const;
    void SetMaximumContentSize(std::optional<Size> size);
    std::optional<Size> GetMaximumContentSize() const;
    // Used only while the explicit limit of the same side is empty.
    void SetMinimumContentSizeHint(std::optional<Size> size);
    std::optional<Size> GetMinimumContentSizeHint() const;
    void SetMaximumContentSizeHint(std::optional<Size> size);
    std::optional<Size> GetMaximumContentSizeHint() const;

    // Only the first non-empty sheet is taken; it is applied to the whole tree.
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet);
    const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const;

    void SetTitle(const String& title);
    const String& GetTitle() const;
    void Show();
    bool IsShown() const;
    void SetResizable(bool resizable);
    bool IsResizable() const;
    bool IsMinimized() const;
    bool IsOccluded() const;
    // Host windows here have no full-screen state: false, and setting it changes nothing.
    bool IsFullScreen() const;
    void SetFullScreen(bool fullScreen);
    // The application's main window and the canvas's active and keyboard-fallback frame.
    void MakeMainWindow();
    // The platform's modal one-line editor over the frame at the position (frame coordinates,
    // rounded): empty when cancelled, false when committed with Enter, true when committed
    // otherwise. The text receives the edit. Alignment 0, 1 or 2 (anything else is 0).
    std::optional<bool> RunTextEdit(Point position, std::string& text, const std::string& font,
                                    std::int32_t alignment, std::optional<std::int32_t> width,
                                    std::optional<Color> textColor, std::optional<Color> backgroundColor);
    std::optional<bool> RunTextEdit(Point position, std::string& text, const TextEditOptions& options);

    // Modal overlays: the content fills a pane over the whole window, above the root view, until
    // the token's dismissal. Escapable ones also close on Escape and on a release outside the
    // content while they are the top live modal. The native-window forms show the content in a
    // popup over the window's client area when a compositing manager runs, else in the window.
    // Throw std::bad_weak_ptr when the window is not owned by a shared pointer.
    ModalToken PresentModal(std::shared_ptr<View> content, std::optional<Color> backdrop);
    ModalToken PresentEscapableModal(std::shared_ptr<View> content, std::optional<Color> backdrop);
    ModalToken PresentModalInNativeWindow(std::shared_ptr<View> content, std::optional<Color> backdrop);
    ModalToken PresentEscapableModalInNativeWindow(std::shared_ptr<View> content,
                                                   std::optional<Color> backdrop);
    // Nothing when the token's entry is gone.
    void DismissModal(ModalToken token);
    void DismissTopModal();
    // The overlay on top of the stack that still exists; null when none.
    std::shared_ptr<View> GetTopModal() const;
    // The layer that carries the overlays while any is shown.
    std::shared_ptr<View> GetModalLayer() const;

    struct Impl;
    // A popup that goes while its own frame may still be handling input: hidden now, let go of
    // at the next presentation, resize or the window's end.
    void RetirePopup(std::shared_ptr<UI::Native::HostWindow> popup);

private:
    friend class View;
    void DismissOverlay(const std::shared_ptr<View>& overlay);
    ModalToken PushModal(const std::shared_ptr<View>& overlay);
    ModalToken PresentInWindow(std::shared_ptr<View> overlay, std::shared_ptr<View> content,
                               std::optional<Color> backdrop);
    ModalToken PresentInNativeWindow(bool escapable, std::shared_ptr<View> content,
                                     std::optional<Color> backdrop);
    std::shared_ptr<View> getModalLayer();
    void attachRoot(View& view);
    void makeContentWindow(View& view);

    std::unique_ptr<Impl> m_impl;
    std::shared_ptr<View> m_rootView;
};

// How a window with its own native window is made.
struct Window::Options {
    UI::Native::HostWindowStyle style;
    boost::variant<NativeWindow, std::shared_ptr<Window>> parent = NativeWindow(nullptr);
    UI::Native::SmoothAnimationMode smoothAnimationMode = UI::Native::SmoothAnimationMode::None;
    WindowSerializationMode serializationMode = WindowSerializationMode::Place;
};

} // namespace Glass
