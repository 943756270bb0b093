#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/draw/PulseOverlayTimer.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/ParamView.h"

#include <cstdint>

namespace UI {

class Text;

// A two-state button bound to a bool parameter: a square box, filled while on, with a text label
// beside it (or above it) that is a sibling window the check box owns. A click on the box or the
// label toggles the parameter, Alt-click resets it to its default, and each user change can name
// itself for the undo history ("UndoPrefix: On"/"Off"). While on, the label can show an on colour
// and pulse with a pulse timer. UI thread only.
class CheckBox : public Button, public ParamView<bool>, public PulseOverlayTimerClient {
public:
    using String = XqCore::Private::String;
    struct Options {
        Options(bool noAlt = false, int placement = 0) : noAltClickReset(noAlt), labelPlacement(placement) {}
        bool noAltClickReset;
        // 0: the label right of the box; any other value: the label above it.
        int labelPlacement;
    };

    CheckBox(Frame* frame, Window* parent, String name, String label, Controller::BoolParam* param,
             Options options = Options());
    CheckBox(Frame* frame, Window* parent, String name, String label, const String& keyPath,
             Options options = Options());
    ~CheckBox() override;

    void Draw(DrawContext& dc) override;
    Rect GetFocusRect() override;
    String GetTypeName() override { return String("CheckBox"); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnShow() override;
    void OnHide() override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnColorChanged() override { UpdateLabelColor(); }
    void OnAlphaChanged() override;
    void OnScaleFactorChanged() override { UpdateLayout(); }

    virtual void UpdateLabelText();
    virtual void OnUserChanged();
    virtual void OnHighlightChanged() {}
    virtual void UpdateLayout();

    // The parameter's value; the window's named properties stay reachable beside it.
    bool GetValue() const { return GetController()->GetValue(); }
    void SetValue(bool value);
    using Util::PropertyHolder::GetValue;
    using Util::PropertyHolder::SetValue;
    void Toggle();
    void ResetToDefault();

    String GetLabel() const;
    void SetLabel(const String& label);
    Text* GetLabelWindow() const { return m_label; }
    void SetLabelOverBox(bool over);
    void SetLabelOffsetX(int x);
    void SetLabelOffsetY(int y);
    void SetHorizontalGap(int gap);
    void SetVerticalGap(int gap);
    void SetOnColor(const XqCore::Private::checked_value<std::uint32_t>& colour);
    void SetPulseTimer(PulseOverlayTimer* timer);
    bool IsPulseRegistered() const { return m_pulseRegistered; }

    void OnPulse(std::uint32_t state, std::uint8_t level) override;
    void OnPulseTimerDestroyed(PulseOverlayTimer* timer) override;

    Signal<> UserChanged;
    Signal<> ValueSet;

protected:
    void OnParamValueChanged(bool value) override;
    int GetLabelPlacement() const { return m_labelPlacement; }

private:
    void Init(const String& label, Options options);
    void OnLabelClicked();
    void PostUndoText();
    void UpdateLabelColor();
    void UpdatePulse();
    void InvalidateIfShown();

    bool m_labelOverBox = false;
    int m_labelPlacement = 0;
    Text* m_label = nullptr;
    bool m_labelFollowsColor = true;
    XqCore::Private::checked_value<std::uint32_t> m_onColor;
    XqCore::Private::checked_value<std::uint32_t> m_pulseColor;
    PulseOverlayTimer* m_pulseTimer = nullptr;
    bool m_pulsePhase = false;
    bool m_pulseRegistered = false;
    int m_labelOffsetX = 0;
    int m_labelOffsetY = 0;
    int m_horizontalGap = 4;
    int m_verticalGap = 4;
};

} // namespace UI
