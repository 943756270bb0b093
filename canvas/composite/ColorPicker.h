#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace UI {

class Box;
class ButtonGroup;
class Canvas;
class ColorPickerGradient1D;
class ColorPickerGradient2D;
class ComboBox;
class Edit;
class MultiText;
class PushButton;
class RadioButton;
class RGBASliderGroup;
class Text;
namespace Native {
class HostWindow;
}

// A composite window for choosing one colour 0xAARRGGBB: an HSV strip and field or four RGBA
// slider groups (switched by "Control Mode ComboBox"), a swatch over a checkerboard, hexadecimal
// fields for the colour and its alpha, radio buttons for the strip's component, preset swatches
// and Accept and Cancel. The four channel parameters are the truth; the HSV state follows them but
// keeps what the gradients' whole-pixel markers hold, such as the hue of a grey.
// Every change of the colour or the HSV state emits colorChanged once, with the final colour;
// colorEdited follows only for changes made with the picker's own controls. The picker keeps no
// copy of the colour it started with: on rejected the caller restores its own.
// UI thread only.
class ColorPicker : public Window {
public:
    ColorPicker(Frame* frame, Window* parent, String name);
    // Parentless, the root window of its own frame.
    ColorPicker(Frame* frame, String name, const std::vector<std::uint32_t>& swatches);
    ~ColorPicker() override;

    void OnResized() override;
    virtual std::uint32_t GetPickedColor();
    virtual void SetPickedColor(std::uint32_t colour);

    // 0 hue, 1 saturation, 2 value; also selects the matching radio button (none for other ids).
    void SelectActiveComponent(std::uint32_t component);
    std::uint32_t GetActiveComponent() const { return m_active; }
    const std::array<double, 3>& GetHSV() const { return m_hsv; }
    const std::vector<std::uint32_t>& GetSwatches() const { return m_swatches; }

    // A frame of its own in a resizable tool window titled "Choose Color", owned by the canvas's
    // host window, its geometry kept under "Color Picker". Accept, Cancel and the close box hide
    // the window; the caller shows it and keeps both.
    static void OpenInHostWindow(Canvas* canvas, const std::vector<std::uint32_t>& swatches,
                                 std::unique_ptr<Native::HostWindow>& hostWindow, ColorPicker*& picker);

    Signal<> accepted;
    Signal<> rejected;
    Signal<std::uint32_t> colorChanged;
    Signal<std::uint32_t> colorEdited;

    ColorPickerGradient1D* GetGradient1D() const { return m_gradient1D; }
    ColorPickerGradient2D* GetGradient2D() const { return m_gradient2D; }
    RGBASliderGroup* GetSliderGroup(std::size_t channel) const { return m_sliderGroups.at(channel); }
    Controller::FloatParamMemory& GetChannelParam(std::size_t channel) const { return *m_channels.at(channel); }
    Box* GetSwatch() const { return m_swatch; }
    Edit* GetColorEdit() const { return m_colorEdit; }
    Edit* GetAlphaEdit() const { return m_alphaEdit; }
    RadioButton* GetRadioButton(std::size_t component) const { return m_radioButtons.at(component); }
    ButtonGroup* GetComponentGroup() const { return m_componentGroup; }
    MultiText* GetInaccuracyNote() const { return m_note; }
    ComboBox* GetSwatchesComboBox() const { return m_swatchesCombo; }
    ComboBox* GetControlModeComboBox() const { return m_controlModeCombo; }
    PushButton* GetAcceptButton() const { return m_acceptButton; }
    PushButton* GetRejectButton() const { return m_rejectButton; }

private:
    void BuildChildren(const std::vector<std::uint32_t>& swatches);
    std::uint32_t ComputeColor() const;
    void ApplyColor(std::uint32_t colour, bool byUser);
    void UpdateFromHSV(bool recomputeRGB);
    void SetActiveComponent(std::uint32_t component);
    void UpdateGradientMarkers();
    void LayoutTextColumn();
    void ApplyControlMode();
    void WriteChannels(const std::array<double, 4>& values);
    // Emits colorChanged (and colorEdited when byUser) when the colour or the HSV state moved
    // since `colour` and `hsv` were taken.
    void Announce(std::uint32_t colour, const std::array<double, 3>& hsv, bool byUser);

    void OnGradient1DChanged(double value, bool byUser);
    void OnGradient2DChanged(double x, double y, bool byUser);
    void OnChannelChanged(int channel);
    void OnColorTextCommitted();
    void OnComponentSelected(std::uint32_t id);
    void OnSwatchSelected();
    void OnAccept() { accepted.Emit(); }
    void OnReject() { rejected.Emit(); }

    ColorPickerGradient1D* m_gradient1D = nullptr;
    ColorPickerGradient2D* m_gradient2D = nullptr;
    std::vector<RGBASliderGroup*> m_sliderGroups;
    Box* m_swatch = nullptr;
    std::vector<Box*> m_checkers;
    Edit* m_colorEdit = nullptr;
    Edit* m_alphaEdit = nullptr;
    Text* m_alphaLabel = nullptr;
    ButtonGroup* m_componentGroup = nullptr;
    std::vector<RadioButton*> m_radioButtons;
    MultiText* m_note = nullptr;
    ComboBox* m_swatchesCombo = nullptr;
    ComboBox* m_controlModeCombo = nullptr;
    PushButton* m_acceptButton = nullptr;
    PushButton* m_rejectButton = nullptr;
    std::uint32_t m_active = 0;
    std::array<double, 3> m_hsv{0.0, 0.0, 0.0};
    std::vector<std::shared_ptr<Controller::FloatParamMemory>> m_channels;
    std::vector<std::uint32_t> m_swatches;
    // Set while the picker writes the channels itself, which it then follows in one step.
    bool m_writingChannels = false;
    // Set while the picker moves the markers itself: their reports refresh without announcing.
    int m_quiet = 0;
};

} // namespace UI
