#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Frame.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>
#include <vector>

namespace UI::Dialog {

// The base of the framework's drawn dialogs: a top-level window with a framed panel and a caption
// that opens and closes as a unit, becomes its frame's current dialog while open, installs its own
// tab order, closes on Escape and keeps the pointer events that reach it. Dialogs open and close
// at once; the transition hooks only receive what a transition would use. UI thread only.
class Base : public Window, public FrameDialog {
public:
    using AnimationTag = XqCore::Private::checked_value<int>;
    enum DialogState : std::int32_t { StateClosed = 0, StateOpening = 1, StateOpen = 2 };

    static constexpr std::uint32_t DefaultForegroundColor = 0xFF919191u;
    static constexpr std::uint32_t DefaultBackgroundColor = 0xE1505050u;
    static constexpr unsigned CloseDuration = 155;

    // The window is named "Dialog <suffix>", is a top-level window of the frame and starts closed
    // and hidden at (50, 50), 300 x 100.
    Base(Frame* frame, const String& nameSuffix, const String& caption);
    ~Base() override;

    void Open();
    // Closes at once whether or not a transition is asked for; an asked-for one still reaches
    // OnCloseTransition first.
    void Close(bool animated);
    void SetInteriorAlpha(unsigned alpha);

    DialogState GetState() const { return m_state; }
    bool IsOpen() const { return m_state == StateOpen; }
    const String& GetCaption() const { return m_caption; }
    Window* GetBorderBox() const { return m_borderBox; }
    Window* GetTopBox() const { return m_topBox; }
    Window* GetInteriorBox() const { return m_interiorBox; }
    Window* GetCaptionText() const { return m_captionText; }
    Window* GetCaptionLine() const { return m_captionLine; }

    Signal<>& OpenedSignal() { return m_opened; }
    Signal<>& ClosedSignal() { return m_closed; }
    // For derived dialogs to report a choice; the base never emits it.
    Signal<unsigned int>& ValueSignal() { return m_value; }
    // A help topic asked for; the base never emits it.
    Signal<std::uint32_t>& HelpSignal() { return m_help; }

    // The windows a transition fades with the dialog, and those it leaves out; dialogs open and
    // close at once here, so both lists are only kept for the hooks that extend them.
    void AddContentWindow(Window* window) { m_contentWindows.push_back(window); }
    const std::vector<Window*>& GetContentWindows() const { return m_contentWindows; }
    std::vector<Window*>& GetNoFadeWindows() { return m_noFadeWindows; }

    void Draw(DrawContext& dc) override;
    void OnResized() override;
    void OnPaletteChanged() override;
    bool OnLeftMouseDown(Point, int) override { return true; }
    bool OnLeftMouseUp(Point, int) override { return true; }
    bool OnLeftMouseDoubleClick(Point, int) override { return true; }
    bool OnRightMouseDown(Point, int) override { return true; }
    bool OnRightMouseUp(Point, int) override { return true; }
    bool OnRightMouseDoubleClick(Point, int) override { return true; }
    bool OnMouseMove(Point, int) override { return true; }
    bool OnMouseWheelSteps(Point, int, int) override { return true; }

    // Hooks of derived dialogs, in their fixed order.
    virtual void OnWillOpen() {}
    // The windows of the dialog's tab order, first to last.
    virtual void GetFocusWindows(std::vector<Window*>& windows) = 0;
    // Offered the keys the frame's root window leaves, before the focused window, while the
    // dialog is the frame's visible current dialog; Tab never comes here.
    virtual bool OnDialogKeyDown(unsigned key, unsigned modifiers, bool repeat) override;
    virtual bool OnDialogKeyUp(unsigned, unsigned) override { return false; }
    virtual void Accept() { Close(true); }
    virtual void Cancel() { Close(true); }
    virtual void OnOpened() {}
    virtual void OnClosed() {}
    // True leaves keyboard focus where it is when the dialog opens.
    virtual bool KeepsFocus() { return false; }
    virtual void OnOpenTransition(const AnimationTag&, std::uint32_t, const AnimationTag&) {}
    virtual void OnCloseTransition(const AnimationTag&, std::uint32_t, const AnimationTag&) {}
    virtual void OnCloseFinished(const AnimationTag&, std::uint32_t, const AnimationTag&) {}

    // What the frame asks of its current dialog.
    Window* GetDialogWindow() override { return this; }
    State GetDialogState() const override { return static_cast<State>(m_state); }
    void DismissWithoutAnimation() override { Close(false); }

private:
    void FinishOpen();
    void FinishClose();

    Signal<> m_opened;
    Signal<> m_closed;
    Signal<unsigned int> m_value;
    Signal<std::uint32_t> m_help;
    std::vector<Window*> m_contentWindows;
    std::vector<Window*> m_noFadeWindows;
    Window* m_borderBox = nullptr;
    Window* m_topBox = nullptr;
    Window* m_interiorBox = nullptr;
    Window* m_captionText = nullptr;
    Window* m_captionLine = nullptr;
    String m_caption;
    DialogState m_state = StateClosed;
};

} // namespace UI::Dialog
