#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/widgets/Orientation.h"
#include "canvas/widgets/SliderGroupBase.h"
#include "canvas/widgets/SliderPropertyTypes.h"
#include "controller/Signal.h"
#include "controller/SliderScale.h"

#include <cstdint>
#include <functional>
#include <utility>

namespace Controller {
class EnumParam;
}

namespace UI {

class Slider;
class Text;

// The composite control for one float parameter: a slider with its readout, a label, an optional
// second label and a unit label. It maps slider positions to values through a scale type (or a
// custom map), writes them into the parameter, keeps the slider, marker and readout in step with
// the parameter and reads typed text back into values. It turns the slider's drags, fine drags,
// keys and resets, the wheel, Shift-clicks and its context menu (Copy, Paste, Edit) into values
// and undo descriptions. Subclasses create the label windows (as children of the group's parent)
// and the slider (a child of the group), store them in the child slots and call ConnectSlider.
// UI thread only; signals are emitted synchronously.
class SliderGroup : public SliderGroupBase {
public:
    template <class T> using checked_value = XqCore::Private::checked_value<T>;

    SliderGroup(Frame* frame, Window* parent, String name, const String& unused, Orientation orientation,
                Controller::FloatParam* controller);
    SliderGroup(Frame* frame, Window* parent, String name, const String& unused, Orientation orientation,
                const String& keyPath);
    ~SliderGroup() override;

    Window* GetFocusDelegate() override;
    String GetTypeName() override { return String("SliderGroup"); }
    void OnShow() override;
    void OnHide() override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    void OnColorChanged() override;
    void OnAlphaChanged() override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnRightMouseDown(Point point, int modifiers) override;
    bool OnMouseWheelSteps(Point point, int delta, int modifiers) override;
    Window* GetControlWindow() override;

    virtual Text* GetLabel() { return label; }
    virtual float PositionToValue(unsigned int position);
    virtual unsigned int ValueToPosition(float value);
    virtual void SetReadoutVisible(bool visible);
    virtual void RememberValue();
    virtual void OnSliderPositionChanged(unsigned int position);
    virtual void NudgeFromPosition(unsigned int position, int steps);
    virtual void OnSliderDragPosition(unsigned int) {}
    virtual void CommitIfChanged();
    virtual void SetValueFromText(const String& text);
    virtual void OnMenuItem(unsigned int item);
    virtual void UpdateLabelVisibility();
    virtual void RecordUndoPoint();
    virtual void SyncSliderPosition();
    virtual void UpdateReadout();
    virtual void UpdateMarker();
    virtual void OnScaleTypeChanged() {}
    virtual void ResetToDefault();
    virtual void BeginGesture();
    virtual void EndGesture();
    virtual void AdjustByKey(bool increase, const checked_value<unsigned int>& decade, bool repeat);
    virtual void EndKeyAdjust();
    virtual void FocusSlider();
    virtual value_range<float> GetRange();
    virtual void ConnectSlider();
    virtual void ApplyValue(float value);
    virtual void OnLabelColorChanged();

    void SetOrientation(Orientation orientation);
    Orientation GetOrientation() const;
    void SetScaleType(SliderScaleType type);
    SliderScaleType GetScaleType() const;
    void SetInverseRatioPercent(float percent);
    float GetInverseRatioPercent() const;
    String GetUndoPrefix() const;
    String GetUndoUnits() const;
    void SetLabelOffset(int x, int y);
    void SetLabelYOffset(int y);
    void SetReadoutXOffset(int x);
    void SetReadoutYOffset(int y);
    void SetUnitLabelXOffset(int x);
    void SetUnitLabelText(const String& text);
    void SetLabelColor(std::uint32_t colour);
    void SetLabelFont(DefaultFont font);
    void SetUnitLabelFont(DefaultFont font);
    void SetReadoutColor(std::uint32_t colour);
    void SetNumReadoutDecimals(int decimals);
    void ClearMaxAutoDecimals();
    void SetMaxTotalDigits(const checked_value<int>& digits);
    void SetDecimalsCutoffDigits(const checked_value<int>& digits);
    int GetReadoutAlignMode() const;
    void SetReadoutAlignMode(int mode);
    void SetInverted(bool inverted);
    void SetBottomValue(const checked_value<float>& value, const String& text);
    void SetTopValue(const checked_value<float>& value, const String& text);
    void SetMarkerValue(const checked_value<float>& value);
    void SetCustomMapping(std::function<float(float)> valueMap, std::function<float(float)> positionMap);
    void SyncSizeToSlider();
    // Readout settings that no property reaches.
    void SetShowPlusSign(bool show) { showPlusSign = show; }
    void SetQuantum(const checked_value<double>& step) { quantum = step; }
    void SetQuantiseInput(bool quantise) { quantiseInput = quantise; }
    void SetStepSize(const checked_value<float>& step) { stepSize = step; }
    void SetStepDigitOffset(const checked_value<float>& offset) { stepDigitOffset = offset; }
    void SetWheelByPosition(bool byPosition) { wheelByPosition = byPosition; }
    void SetCopyPasteEnabled(bool enabled) { copyPasteEnabled = enabled; }
    void SetEditEnabled(bool enabled) { editEnabled = enabled; }
    // Whether the clipboard holds the group's format or a text that reads whole as a number.
    bool CanPaste() const;

    int ComputeDisplayDecimals(float value);
    void UpdateEditText(float value);
    float Quantize(float value);

    Slider* GetSlider() const { return slider; }
    Controller::EnumParam* GetReadoutEnumController() const { return readoutEnumController; }

    Signal<> valueEdited;
    Signal<> focusGained;
    Signal<> focusLost;
    Signal<> editRequested;
    Signal<> adjustActivity;
    Signal<SliderGroup*> resetToDefault;

    static constexpr unsigned int ITEM_COPY = 0;
    static constexpr unsigned int ITEM_PASTE = 1;
    static constexpr unsigned int ITEM_EDIT = 2;

protected:
    void OnParamValueChanged(float value) override;
    // Puts a caption window (a child of the group's parent) into one of the label slots, deleting
    // the previous occupant; the group owns it from then on.
    static void StoreCaption(Text*& slot, Text* window);
    // Moves a caption, keeping its size.
    static void PlaceCaption(Text* text, int x, int y);
    // Covers the group with the slider and has the slider place its readout; false without one.
    bool FitSliderToGroup();
    // A vertical group's captions centred across it: the label on its top edge, a second label
    // `secondRaise` pixels into the label's bottom row, the unit label under the group.
    void LayoutVerticalCaptions(int secondRaise);
    const Point& GetLabelOffset() const { return labelOffset; }
    const Point& GetUnitLabelOffset() const { return unitLabelOffset; }
    Text* GetSecondLabel() const { return secondLabel; }
    Text* GetUnitLabel() const { return unitLabel; }
    bool IsRatioScale() const;

    Connection sliderPositionConnection;
    std::uint32_t clipboardFormat = 0;
    float valueAtGestureStart = 0.0f;
    // The subclass's windows: the labels beside the group (owned by it, any may be null), the
    // slider inside it.
    Text* label = nullptr;
    Text* secondLabel = nullptr;
    Text* unitLabel = nullptr;
    Slider* slider = nullptr;

private:
    void init(const String& unused, Orientation orientation);
    void BindReadoutEnumController();
    void ApplyLabelFont(Text* text, const char* property);
    void Copy();
    void Paste();
    // The value a clipboard text stands for: the whole text read as a number that is not NaN.
    static checked_value<double> ParseClipboardText(const String& text);
    unsigned int PositionCount() const;

    std::uint32_t labelColor = 0xFFFFFFFFu;
    bool inverted = false;
    Point labelOffset{0, 0};
    Point unitLabelOffset{0, 0};
    checked_value<float> bottomValue;
    checked_value<float> topValue;
    String bottomText;
    String topText;
    bool autoReadoutDecimals = false;
    int readoutDecimals = 1;
    int maxAutoDecimals = 2;
    checked_value<int> maxTotalDigits;
    checked_value<int> decimalsCutoffDigits;
    bool showPlusSign = false;
    checked_value<float> markerValue;
    bool copyPasteEnabled = true;
    bool editEnabled = true;
    bool keyAdjustActive = false;
    checked_value<float> stepSize;
    checked_value<float> stepDigitOffset;
    bool wheelByPosition = false;
    // The exact value and slider position at the last press: a fine drag that starts there
    // measures from the value, not from what the position maps to.
    checked_value<float> pressValue;
    unsigned int pressPosition = 0;
    bool snapToInteger = false;
    bool quantiseInput = false;
    checked_value<double> quantum;
    checked_value<unsigned int> inlineEditPrecision;
    std::function<float(float)> customValueMap;
    std::function<float(float)> customPositionMap;
    Controller::EnumParam* readoutEnumController = nullptr;
    // Ends with the enumeration parameter, which clears the pointer first.
    Connection readoutEnumDestroyed;
    float readoutScale = 1.0f;
};

} // namespace UI
