#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/widgets/Button.h"
#include "canvas/widgets/ParamView.h"
#include "controller/Signal.h"

#include <cstdint>
#include <memory>

namespace UI {

class Image;
class Text;

// One choice of an enumeration parameter: checked while the parameter holds the button's number,
// and a click writes that number, so radio buttons on one parameter form an exclusive set with no
// further wiring (unbound ones are kept exclusive by a button group). Drawn as a square mark in
// palette colours or, with both state images, as one of them; the caption is a text window beside
// the mark that lives in the parent's window tree and follows the button's visibility, enabled
// look and alpha. One value connection at a time: a rebind replaces it. UI thread only.
class RadioButton : public Button, public ParamView<unsigned int> {
public:
    using String = XqCore::Private::String;
    using CheckedColour = XqCore::Private::checked_value<unsigned int>;

    RadioButton(Frame* frame, Window* parent, String name, const String& keyPath, unsigned int buttonNumber);
    RadioButton(Frame* frame, Window* parent, String name, Controller::EnumParam* param, unsigned int buttonNumber);
    RadioButton(Frame* frame, Window* parent, String name, const String& text);
    ~RadioButton() override;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("RadioButton"); }
    void OnShow() override;
    void OnHide() override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnAlphaChanged() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    virtual void EmitUndoText();
    virtual void UpdateSize();

    bool IsChecked() const { return m_checked; }
    // Unbound: sets the flag. Bound: true writes the number into the parameter, false does nothing.
    void SetChecked(bool checked);
    bool IsBound() const { return m_bound; }
    unsigned int GetButtonNumber() const { return m_buttonNumber; }
    String GetButtonText() const;
    void SetButtonText(const String& text);
    void SetLabelVerticalOffset(int offset);
    void SetLabelGap(int gap);
    void ApplyColorOverlays();
    Text* GetLabel() const { return m_label; }

    Signal<> userSelected;
    Signal<> valueChanged;

protected:
    void init(const String& name);
    void onRebindController() override;
    void OnParamValueChanged(unsigned int value) override;

private:
    void OnClicked();
    void OnAltClicked();
    void OnImageProperty(const char* property, std::shared_ptr<Image> RadioButton::*slot);
    CheckedColour OverlayColour() const;
    void ReadCheckedColour(const char* property, CheckedColour RadioButton::*field);

    Text* m_label = nullptr;
    unsigned int m_buttonNumber = 0;
    int m_labelVerticalOffset = 0;
    int m_labelGap = 4;
    bool m_bound = false;
    bool m_checked = false;
    std::shared_ptr<Image> m_onImage;
    std::shared_ptr<Image> m_offImage;
    bool m_hovering = false;
    CheckedColour m_checkedOverlay;
    CheckedColour m_uncheckedOverlay;
    CheckedColour m_checkedHover;
    CheckedColour m_uncheckedHover;
    bool m_applyOverlaysToLabel = false;
    Point m_bitsOffset{0, 0};
    bool m_autoSetLabelGeometry = true;
    bool m_autoSize = true;
};

} // namespace UI
