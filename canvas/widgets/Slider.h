#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/Orientation.h"
#include "controller/Signal.h"

#include <cstdint>
#include <vector>

namespace UI {

class Text;

// The base of the canvas sliders: an unsigned handle position between 0 and a range that follows
// the track length in pixels. Presses, drags, step buttons, page presses with auto-repeat and keys
// become position changes and gesture signals; the slider knows no parameter, its listeners turn
// the signals into values. A readout text window sits beside it (or below it) in its parent, owned
// by the slider. Subclasses supply geometry and drawing through the virtual operations. UI thread
// only; every signal is emitted synchronously.
class Slider : public Window {
public:
    using String = XqCore::Private::String;
    template <class T> using checked_value = XqCore::Private::checked_value<T>;

    enum PressState : int {
        Idle = 0,
        Dragging = 1,
        PageWaiting = 2,
        PageRepeating = 3,
        ButtonWaiting = 4,
        ButtonRepeating = 5,
    };

    Slider(Frame* frame, Window* parent, String name, Orientation orientation);
    ~Slider() override;

    Signal<unsigned int> PositionChanged;
    Signal<unsigned int> UserPositionChanged;
    // The drag start position and the pointer's travel along the track since then, in pixels
    // (scaled by the sensitivity when one is set); up counts as positive on a vertical slider.
    Signal<unsigned int, int> DragDelta;
    Signal<> GestureEnded;
    Signal<> ReadoutEditRequested;
    Signal<const String&> ReadoutTextEntered;
    Signal<> PressBegan;
    Signal<> Released;
    Signal<> RightPressed;
    // Increase, the pointer's position (unclamped except for a step button's first step), repeat.
    Signal<bool, int, bool> ButtonStep;
    Signal<bool, int, bool> PageStep;
    // Increase, the number of steps (unset for Home and End), the key-repeat flag.
    Signal<bool, const checked_value<unsigned int>&, bool> KeyStep;
    Signal<> KeyStepEnded;
    Signal<> DoubleClicked;
    Signal<> AltClicked;
    Signal<> FocusRequested;
    Signal<> FocusGained;
    Signal<> FocusLost;
    Signal<> Pressed;
    Signal<> MouseActivity;

    // The slider's own virtual operations; points are in slider coordinates.
    virtual void SetPosition(unsigned int position);
    virtual void SetReadoutWidth(const checked_value<int>& width);
    virtual bool IgnoresShiftClicks() { return m_ignoreShiftClicks; }
    virtual void SetIgnoreShiftClicks(bool ignore) { m_ignoreShiftClicks = ignore; }
    virtual void BeginReadoutEdit();
    virtual void UpdateRange();
    virtual bool HandleLeftMouseDown(const Point& point);
    virtual void OnOrientationChanged() {}
    virtual Rect GetTrackRect() { return GetLocalRect(); }
    virtual Rect GetHitRect() { return GetTrackRect(); }
    virtual void GetHandleExtents(int& before, int& after);
    virtual bool IsPointOnHandle(const Point& point);
    virtual bool HitTestHandleShape(const Point&) { return true; }
    virtual Rect GetDecrementButtonRect() { return Rect{0, -1, 0, -1}; }
    virtual Rect GetIncrementButtonRect() { return Rect{0, -1, 0, -1}; }
    virtual Rect GetHorizontalReadoutRect();
    virtual Rect GetVerticalReadoutRect();
    virtual void GetReadoutEditPlacement(int& width, Point& anchor);
    virtual int GetHandleSize() { return m_handleSize; }
    virtual int PositionFromPoint(const Point& point, bool clamp);
    virtual void LayoutReadoutVertical();
    virtual void LayoutReadoutHorizontal();
    virtual void LayoutReadout();
    virtual std::uint8_t GetDisabledAlpha() { return 120; }
    virtual std::vector<char> GetReadoutEditCharacters();

    void Draw(DrawContext& dc) override;
    Rect GetFocusRect() override;
    String GetTypeName() override { return String("Slider"); }
    String GetAccessibleValueText() override { return String(); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnAlphaChanged() override;
    void OnFocusGained() override { FocusGained.Emit(); }
    void OnFocusLost() override { FocusLost.Emit(); }
    void OnTimer(unsigned id) override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnLeftMouseUp(Point point, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point point, int modifiers) override;
    bool OnRightMouseDown(Point point, int modifiers) override;
    bool OnMouseMove(Point point, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool OnKeyUp(int key, int modifiers) override;

    void SetOrientation(Orientation orientation);
    Orientation GetOrientation() const { return m_orientation; }
    void SetPositionFromPoint(const Point& point);
    int OffsetFromDragStart(const Point& point, unsigned int dragStart);
    checked_value<float> GetSensitivity() const;
    void SetReadoutText(const String& text);
    String GetReadoutText() const;
    void SetReadoutVisible(bool visible);
    bool IsReadoutVisible() const;
    void SetReadoutColor(std::uint32_t colour);
    void SetReadoutFont(unsigned int font);
    void SetReadoutEditText(const String& text) { m_readoutEditText = text; }
    const checked_value<String>& GetReadoutEditText() const { return m_readoutEditText; }
    void SetReadoutOffsetX(int x);
    void SetReadoutOffsetY(int y);
    void SetVerticalReadoutBias(bool bias);
    int GetReadoutWidth() const;
    // Unset while the readout keeps the orientation's default width.
    const checked_value<int>& GetReadoutWidthSetting() const { return m_readoutWidth; }
    void ShowDetentLabel();
    bool HitTest(const Point& point);
    void SwitchRepeatToDrag();
    std::size_t AddIgnoredKey(unsigned int key);

    // Settings that only the gesture logic reads; they keep their initial values unless set here.
    void SetTakesFocusOnPress(bool takes) { m_takesFocusOnPress = takes; }
    void SetReadoutEditable(bool editable) { m_readoutEditable = editable; }
    void SetReadoutEditAlignment(const checked_value<int>& alignment) { m_readoutEditAlignment = alignment; }
    void SetPageOnTrackPress(bool page) { m_pageOnTrackPress = page; }
    void SetDoubleClickHandling(bool handle) { m_doubleClickHandling = handle; }
    void SetRightPressJumps(bool jumps) { m_rightPressJumps = jumps; }
    void SetClaimOutsidePresses(bool claim) { m_claimOutsidePresses = claim; }
    void SetDetents(std::vector<int> detents) { m_detents = std::move(detents); }
    const std::vector<int>& GetDetents() const { return m_detents; }
    void SetDetentLabels(std::vector<String> labels) { m_detentLabels = std::move(labels); }
    // A set 0 for the horizontal height hides the readout at every layout.
    void SetHorizontalReadoutHeight(const checked_value<int>& height) { m_horizontalReadoutHeight = height; }
    void SetVerticalReadoutHeight(const checked_value<int>& height) { m_verticalReadoutHeight = height; }

    unsigned int GetPosition() const { return m_position; }
    unsigned int GetRange() const { return m_range; }
    PressState GetPressState() const { return m_pressState; }
    bool IsKeyStepActive() const { return m_keyStepActive; }
    bool IsHomeMaximum() const { return m_homeIsMaximum; }
    Text* GetReadout() const { return m_readout; }
    Size GetReadoutSize() const { return m_readoutSize; }
    const checked_value<unsigned int>& GetDragStart() const { return m_dragStart; }

    int GetReadoutOffsetX() const { return m_readoutOffset.x; }
    int GetReadoutOffsetY() const { return m_readoutOffset.y; }
    bool GetVerticalReadoutBias() const { return m_verticalReadoutBias; }
    // A position that subclasses mark on the track (the base draws no marker); unset for none.
    void SetMarkerPosition(const checked_value<unsigned int>& position);
    const checked_value<unsigned int>& GetMarkerPosition() const { return m_markerPosition; }

protected:
    // The handle length along the track that the range is computed from.
    void SetHandleSizeMember(int size) { m_handleSize = size; }
    int GetHandleSizeMember() const { return m_handleSize; }
    // From slider coordinates into the readout's parent's (frame coordinates without a parent).
    Point ToReadoutParent(Point local) const;

private:
    void GiveFocus();
    void BeginCapture();
    void StartRepeatTimer(unsigned int interval, bool oneShot);
    void KillRepeatTimer();
    // The readout rectangle of the current orientation.
    Rect CurrentReadoutRect();
    void MoveReadoutToGrandparent();
    // The pointer's travel along the track from the drag reference, up positive when vertical.
    int TravelFromReference(const Point& point) const;

    Orientation m_orientation;
    bool m_verticalReadoutBias = true;
    bool m_takesFocusOnPress = true;
    Text* m_readout = nullptr;
    checked_value<int> m_readoutEditAlignment;
    bool m_readoutEditable = true;
    bool m_homeIsMaximum;
    bool m_pageOnTrackPress = false;
    bool m_doubleClickHandling = true;
    bool m_rightPressJumps = false;
    bool m_claimOutsidePresses = true;
    bool m_ignoreShiftClicks = false;
    bool m_keyStepActive = false;
    Size m_readoutSize{1, 1};
    checked_value<int> m_readoutWidth;
    checked_value<int> m_horizontalReadoutHeight;
    checked_value<int> m_verticalReadoutHeight;
    Point m_readoutOffset{5, 0};
    PressState m_pressState = Idle;
    unsigned int m_repeatTimerId = 0;
    bool m_repeatTimerActive = false;
    checked_value<int> m_grabOffset;
    unsigned int m_position = 0;
    unsigned int m_range = 1;
    checked_value<unsigned int> m_dragStart;
    // Where the pointer was when the drag start was last taken; relative drags measure from it.
    Point m_dragReference;
    int m_handleSize = 15;
    std::vector<int> m_detents;
    std::vector<String> m_detentLabels;
    std::vector<unsigned int> m_ignoredKeys;
    checked_value<String> m_readoutEditText;
    checked_value<unsigned int> m_markerPosition;
};

} // namespace UI
