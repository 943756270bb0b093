#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/ParamView.h"
#include "controller/SliderScale.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"

#include <cstdint>
#include <optional>

namespace UI {

class Text;

// A rotary control for one float parameter: a round body with a ring and a pointer dot whose angle
// follows the parameter, and three texts to its right (label, readout, unit). It is turned by
// vertical drags, the wheel and the arrow and paging keys; Shift-click swaps with the value before
// the last gesture, Alt-click and double-click reset to the default. The knob keeps an integer
// position in a position range mapped to values through a scale type; every gesture writes the
// parameter and the position always follows the parameter's notification. The readout takes
// typed values, and values travel through the clipboard both privately (4 bytes, float) and as
// text. UI thread only.
class Knob : public Window, public ParamView<float> {
public:
    using String = XqCore::Private::String;
    // Bound to a private parameter from 0 to 1; readout precision 0.
    Knob(Frame* frame, Window* parent, String name, String label);
    Knob(Frame* frame, Window* parent, String name, String label, Controller::FloatParam* param,
         int readoutPrecision);
    Knob(Frame* frame, Window* parent, String name, String label, const String& keyPath, int readoutPrecision);
    ~Knob() override;
    using Window::SetPosition;
    using Window::SetValue;

    void Draw(DrawContext& dc) override;
    bool QueryFlag() override { return true; }
    String GetTypeName() override { return String("Knob"); }
    bool ExposesChildrenToAccessibility() override { return false; }
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnLeftMouseDoubleClick(Point p, int modifiers) override;
    bool OnRightMouseDown(Point p, int modifiers) override;
    bool OnRightMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    bool OnMouseWheelSteps(Point p, int delta, int modifiers) override;
    bool OnKeyDown(int key, int modifiers, bool repeat) override;
    bool OnKeyUp(int key, int modifiers) override;

    virtual void SetLabelText(const String& text);
    virtual void SetPositionIfChanged(int position);
    // Knob coordinates: the edit width centred on the readout, the readout's height.
    virtual Rect GetValueEditRect();
    // Clamps the position, maps it to a value and writes the parameter.
    virtual void SetPosition(int position);
    virtual void SetValue(float value);
    // Applied to every value before it is written.
    virtual float TransformValue(float value) { return value; }
    virtual void UpdateReadout();
    // Runs the in-place editor over the readout; a confirmed number is clamped and written.
    virtual void EditValueText();
    enum ClipboardCommand { Copy = 0, Paste = 1, Edit = 2 };
    virtual void HandleClipboardCommand(int command);
    virtual String FormatValueForClipboard(float value);
    virtual XqCore::Private::checked_value<float> ParseValueText(const String& text);
    // Emits "UndoPrefix: value units" when the window has an undo prefix.
    virtual void RegisterUndo();
    virtual bool IsDragging();

    void StepPosition(float delta, int start);
    void SyncFromParam();
    void SetValueRangeOverride(std::optional<value_range<float>> range);
    void SetPositionRange(int minimum, int maximum);
    void SetAngleRange(float start, float end);
    void SetScaleType(SliderScaleType type);
    void SetUnitText(const String& text);
    void SetReadoutText(const String& text);
    void ShowUnit(bool show);
    void ShowLabel(bool show);
    void ShowReadout(bool show);
    void SetLeadingPlus(bool leadingPlus);

    float AngleForPosition(int position) const;
    float AngleForPosition() const { return AngleForPosition(m_position); }
    int PositionForAngle(float angle) const;
    float AngleForValue(float value) const;
    int PositionForValue(float value) const;
    float ValueForPosition(int position) const;

    float GetParamValue() const { return GetController()->GetValue(); }
    value_range<float> GetValueRange() const;
    float GetDefaultValue() const { return GetController()->GetDefaultValue(); }
    int GetPosition() const { return m_position; }
    value_range<int> GetPositionRange() const { return m_positions; }
    // 0 when the range is inverted.
    int PositionCount() const;
    SliderScaleType GetScaleType() const { return m_scaleType; }
    float GetPreviousValue() const { return m_previousValue; }
    int KnobRadius() const;
    int DotRadius() const;
    Text* GetReadout() const { return m_readout; }
    Text* GetLabel() const { return m_label; }
    Text* GetUnit() const { return m_unit; }
    std::uint32_t GetClipboardFormat() const { return m_clipboardFormat; }

    Signal<int> PositionChanged;
    Signal<int> PositionStepped;
    Signal<> ResetToDefault;
    Signal<> RightClicked;
    Signal<> DragStarted;
    Signal<> DragEnded;

protected:
    void OnParamValueChanged(float) override { SyncFromParam(); }
    void LayoutLabel();

private:
    void initDefaults();
    bool IsCaptured() const;
    void ReleaseCaptureIfHeld();
    void EndDrag();
    int ClampPosition(int position) const;
    // The value text without the readout's leading plus and "-0" rules.
    String FormatValue(float value) const;

    String m_labelText;
    int m_position = 0;
    value_range<int> m_positions{1, 20000};
    float m_startAngle = 3.9269909858703613f;
    float m_endAngle = -0.7853981852531433f;
    float m_previousValue = 0.0f;
    float m_ratio = 50.0f;
    std::optional<value_range<float>> m_valueRangeOverride;
    String m_readoutOverride;
    SliderScaleType m_scaleType = SliderScaleType::Linear;
    std::optional<Point> m_dragAnchor;
    std::optional<int> m_dragBase;
    int m_pressPosition = 0;
    int m_keyStartPosition = 0;
    bool m_keyGestureActive = false;
    float m_wheelFactor = 1.0f;
    float m_modifierFactor = 10.0f;
    bool m_leadingPlus = false;
    Text* m_readout = nullptr;
    Text* m_label = nullptr;
    Text* m_unit = nullptr;
    std::uint32_t m_pointerColour = 0xFFFFFFFFu;
    std::uint32_t m_ringColour = 0xFFFFFFFFu;
    std::uint32_t m_bodyColour = 0xFF212121u;
    int m_readoutPrecision = 0;
    int m_editWidth = 50;
    int m_readoutGap = 3;
    std::uint32_t m_clipboardFormat = 0;
    String m_unitText;
    float m_mouseSensitivity = 1.0f;
    float m_wheelSensitivity = 1.0f;
};

} // namespace UI
