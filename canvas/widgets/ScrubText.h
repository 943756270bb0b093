#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/ParamView.h"
#include "canvas/widgets/Text.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace UI {

class DIBits;
class Font;

// Drag units that cover the whole logarithmic range of a scrub text; a start above the end means
// 0 to 100.
struct ScrubTextLogSpan {
    float start = 1.0f;
    float end = 0.0f;
};

// A numeric readout of one float parameter that is also its editor: dragging over it (right and
// up increase), the wheel, the arrow, page, Home and End keys, typed text in an inline editor
// ("k" multiplies by 1000, a "hz" suffix is ignored), Alt-click to the default, Shift-click back to
// the previous value, and copy and paste through a private clipboard format. Values that come
// from typing or the clipboard are outside input: non-finite ones are refused and all are clamped
// to the range. Each completed user change can name itself for the undo history
// ("UndoPrefix: value UndoUnits"). UI thread only.
class ScrubText : public Window, public ParamView<float> {
public:
    using String = XqCore::Private::String;
    using LogSpan = ScrubTextLogSpan;
    enum ContextMenuItem : unsigned { ITEM_COPY = 0, ITEM_PASTE = 1 };

    static const char* const kClipboardFormatName;

    ScrubText(Frame* frame, Window* parent, String name, Controller::FloatParam* param);
    ScrubText(Frame* frame, Window* parent, String name, const String& keyPath);
    ~ScrubText() override;

    void Draw(DrawContext& dc) override;
    Rect GetFocusRect() override;
    String GetAccessibleValueText() override { return GetName(); }
    bool ExposesChildrenToAccessibility() override { return false; }
    AccessibilityInterface* GetAccessibilityInterface() override;
    void OnEnabledChanged(bool) override { InvalidateRendering(); }
    void OnFocusGained() override { FocusGained.Emit(); }
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    // 120 a notch, positive away from the user.
    bool OnMouseWheelSteps(Point p, int delta, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool OnKeyUp(int key, int modifiers) override;

    virtual void UpdateText();
    virtual void BeginInlineEdit();
    virtual void ShowIdleCursor();
    virtual void ShowDragCursor();
    virtual float CombineDragDelta(float dx, float dy) { return dx + dy; }
    virtual bool AdjustValue(float delta);
    virtual void SetValueFromText(const String& text);
    virtual void ResetToDefault();

    int GetDecimalPrecision() const;
    void SetDecimalPrecision(int decimals);
    // The parameter's value; the window's named properties stay reachable beside it.
    float GetValue() const { return GetController()->GetValue(); }
    void SetValue(float value);
    using Util::PropertyHolder::GetValue;
    using Util::PropertyHolder::SetValue;
    String GetEditText() const;
    const String& GetText() const { return m_text; }
    // Replaces the formatted readout until the next format; drops the cached image.
    void SetText(const String& text);

    void SetLogarithmic(bool on, LogSpan span = {});
    void SetLogarithmicDrag(bool on, LogSpan span = {});
    void SetAdaptivePrecision(bool on);
    void SetMaxAutoDecimals(int decimals);
    void SetMinDisplayedDigits(int digits);
    int GetMinDisplayedDigits() const { return m_minDisplayedDigits; }
    void SetPreRendered(bool on);
    bool IsPreRendered() const { return m_preRendered; }
    HAlignment GetJustification() const { return m_justification; }
    void SetJustification(HAlignment justification) { m_justification = justification; }
    // A disabled readout draws no text while this is set.
    void SetHideWhenDisabled(bool on) { m_hideWhenDisabled = on; }
    bool IsHiddenWhenDisabled() const { return m_hideWhenDisabled; }
    void InvalidateCachedText() { InvalidateRendering(); }
    void SetWheelDeltaMultiplier(float multiplier);
    XqCore::Private::checked_value<float> GetKeyboardDelta() const;
    void SetKeyboardDelta(const XqCore::Private::checked_value<float>& delta);
    void SetFontId(unsigned id) { m_fontId = id; }
    unsigned GetFontId() const { return m_fontId; }
    void SetDottedUnderline(bool on) { m_dottedUnderline = on; }
    bool HasDottedUnderline() const { return m_dottedUnderline; }
    float GetDragStep() const { return m_dragStep; }
    std::uint32_t GetClipboardFormat() const { return m_clipboardFormat; }
    const std::shared_ptr<DIBits>& GetRenderedBitmap() const { return m_rendered; }

    void OnContextMenuItem(unsigned item);

    Signal<> UserChanged;
    Signal<> MouseActivity;
    Signal<> GestureEnded;
    Signal<> PressBegan;
    Signal<> WheelChanged;
    Signal<> KeyStepEnded;
    Signal<> FocusGained;

protected:
    void onRebindController() override;
    void OnParamValueChanged(float value) override;
    void RenderText();
    void InvalidateRendering();
    void PostUndoText();
    Font* GetTextFont() const;
    int GetTextX(int textWidth) const;

private:
    class AXInterface;

    void init();
    void Swap();
    bool IsLogarithmicDrag() const { return m_logarithmic || m_logarithmicDrag; }
    // The typed or pasted value clamped to the range; none when it is not a finite number.
    std::optional<float> ClampOutsideValue(double value) const;
    bool ShowsLeadingZeros() const;
    void InvalidateIfShown();

    bool m_keyStepActive = false;
    float m_previousValue = 0.0f;
    bool m_hasPreviousValue = false;
    String m_text;
    HAlignment m_justification = HAlignment::Left;
    bool m_logarithmic = false;
    bool m_logarithmicDrag = false;
    bool m_adaptiveDecimals = false;
    bool m_ratio = false;
    LogSpan m_logSpan;
    std::optional<Point> m_lastPoint;
    float m_dragStep = 0.1f;
    int m_maxAutoDecimals = 2;
    std::uint32_t m_clipboardFormat = 0;
    bool m_dottedUnderline = false;
    bool m_preRendered = false;
    bool m_hideWhenDisabled = false;
    std::shared_ptr<DIBits> m_rendered;
    unsigned m_fontId = 0;
    int m_minDisplayedDigits = 0;
    XqCore::Private::checked_value<unsigned int> m_inlineEditDecimals;
    std::unique_ptr<AXInterface> m_accessibility;
};

} // namespace UI
