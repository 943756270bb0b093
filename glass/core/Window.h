#pragma once

#include <memory>

namespace UI {
class Frame;
}

namespace Util {
class StyleSheet;
}

// The top of a Glass view tree over one canvas frame: its root view and the style sheet of the
// tree. Views refer to it weakly; it is always owned by a shared pointer. This is the part the view
// tree needs; host windows, content sizes and modal overlays build on it. UI thread only.
namespace Glass {

class View;

class Window : public std::enable_shared_from_this<Window> {
public:
    // The frame outlives the window.
    explicit Window(UI::Frame& frame);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    UI::Frame& GetFrame() const { return m_frame; }
    // Made on first use: a plain view over the frame's area. Throws std::bad_weak_ptr when the
    // window is not owned by a shared pointer.
    std::shared_ptr<View> GetRootView();
    // The old root leaves the window and the frame; the new one joins both.
    void SetRootView(std::shared_ptr<View> view);

    // Only the first non-empty sheet is taken; it is applied to the whole tree.
    void SetStyleSheet(std::shared_ptr<Util::StyleSheet> sheet);
    const std::shared_ptr<Util::StyleSheet>& GetStyleSheet() const { return m_styleSheet; }

private:
    void attachRoot();

    UI::Frame& m_frame;
    std::shared_ptr<View> m_rootView;
    std::shared_ptr<Util::StyleSheet> m_styleSheet;
};

} // namespace Glass
