#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/CanFocus.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <cstdint>

namespace UI {

// The mouse and keyboard behaviour shared by every push-like control: press, release, cancel by
// leaving, latching and toggling modes, double, right and Alt clicks, keyboard activation with the
// keypad Enter key (4096, and Return when "Execute on Enter/Return Keypress" is on), the optional
// "CommandID" command, and the dimmed look while disabled. Concrete buttons draw the state kept
// here. UI thread only.
class Button : public Window, public Vuzizi::CanFocus {
public:
    enum Mode : std::int32_t {
        MODE_DEFAULT = 0,
        MODE_STICKY = 1,
        MODE_EMITONMOUSEPRESS = 2,
        MODE_TOGGLEONMOUSEPRESS = 3,
        MODE_TOGGLEONMOUSERELEASE = 4,
    };
    // The names of the modes in value order, for subclasses that register "Button Mode".
    static const std::vector<String>& ModeNames();

    static constexpr int kKeypadEnter = 4096;
    static constexpr int kReturn = 13;

    Button(Frame* frame, Window* parent, String name);
    ~Button() override;

    void Draw(DrawContext& dc) override = 0;
    String GetTypeName() override { return String("Button"); }
    String GetAccessibleValueText() override { return String(); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnEnabledChanged(bool enabled) override;
    void OnFocusGained() override;
    void OnFocusLost() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnRightMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool OnKeyUp(int key, int modifiers) override;

    virtual void Click();
    // Concrete buttons store the caption in their own property; nothing here.
    virtual void SetCaption(const String&) {}
    virtual std::uint8_t GetDisabledAlpha() { return 135; }
    virtual void OnPressedChanged() {}
    virtual bool HitTest(Point p);
    // Runs the "CommandID" command, if one is named.
    virtual void ExecuteCommand();
    using Window::ExecuteCommand;

    Mode GetMode() const { return m_mode; }
    void SetMode(Mode mode) { m_mode = mode; }
    bool IsPressed() const { return m_pressed; }
    void SetPressed(bool pressed);
    bool IsKeyHighlighted() const { return m_keyHighlight; }
    void SetKeyHighlight(bool highlight);
    bool IsRightPressed() const { return m_rightPressed; }
    Rect GetHitRect() const;
    void SetHitRect(const Rect& rect) { m_hitRect = rect; }
    bool IsRightButtonEnabled() const { return m_rightButtonEnabled; }
    void SetRightButtonEnabled(bool enabled) { m_rightButtonEnabled = enabled; }
    bool GetTakesFocusOnClick() const { return m_takesFocusOnClick; }
    void SetTakesFocusOnClick(bool takes) { m_takesFocusOnClick = takes; }
    bool GetEmitsPressAndRelease() const { return m_pressReleaseSignals; }
    void SetEmitsPressAndRelease(bool emits) { m_pressReleaseSignals = emits; }
    bool GetExecuteOnEnter() const { return m_executeOnEnter; }
    void SetExecuteOnEnter(bool execute) { m_executeOnEnter = execute; }
    bool GetHandlesDoubleClick() const { return m_handlesDoubleClick; }
    void SetHandlesDoubleClick(bool handles) { m_handlesDoubleClick = handles; }

    Signal<> Clicked;
    Signal<> DoubleClicked;
    Signal<> SecondaryClicked;
    Signal<> AltClicked;
    Signal<> LeftButtonDown;
    Signal<> LeftButtonUp;
    Signal<> FocusGained;
    Signal<> FocusLost;

protected:
    bool IsCaptured() const;
    void RequestFocusOnClick();

private:
    bool m_pressed = false;
    bool m_keyHighlight = false;
    bool m_rightPressed = false;
    Mode m_mode = MODE_DEFAULT;
    Rect m_hitRect{0, -1, 0, -1};
    bool m_rightButtonEnabled = false;
    bool m_takesFocusOnClick = true;
    bool m_pressReleaseSignals = false;
    bool m_executeOnEnter = false;
    bool m_handlesDoubleClick = false;
    bool m_keyActivationPending = false;
};

} // namespace UI
