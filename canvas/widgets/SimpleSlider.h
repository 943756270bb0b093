#pragma once

#include "XqBase/common/CheckedValue.h"
#include "canvas/widgets/Slider.h"
#include "controller/Signal.h"
#include "controller/ValueRange.h"

#include <memory>

namespace UI {

class DIBits;
class Text;

// The ready-skinned horizontal slider: a float value in a range mapped linearly onto the base
// slider's positions, drawn from fixed images (a centre-anchored fill by default, or a three-part
// track), with a label left of it and a numeric readout right of it, both siblings in its parent
// that it owns. User moves, text typed into the readout editor and Alt-click to the default value
// report ValueChanged; the setters move it silently. UI thread only.
class SimpleSlider : public Slider {
public:
    SimpleSlider(Frame* frame, Window* parent, String name, String label);
    ~SimpleSlider() override;

    void Draw(DrawContext& dc) override;
    void OnEnabledChanged(bool enabled) override;
    void OnResized() override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    Rect GetTrackRect() override { return GetLocalRect(); }
    Rect GetHorizontalReadoutRect() override { return Rect{0, -1, 0, -1}; }
    Rect GetVerticalReadoutRect() override { return Rect{0, -1, 0, -1}; }

    void SetRange(const value_range<float>& range);
    const value_range<float>& GetValueRange() const { return m_range; }
    void SetValue(float value);
    float GetValue() const { return m_value; }
    using Util::PropertyHolder::GetValue;
    using Util::PropertyHolder::SetValue;
    void SetDefaultValue(const checked_value<float>& value) { m_defaultValue = value; }
    // The text of the slider's own readout window (the base slider's readout stays as it is).
    String GetReadoutText() const;
    // Fixes the readout's text: value changes no longer rewrite it.
    void SetReadoutText(const String& text);
    void SetReadoutUnits(const String& units);
    void SetReadoutPrecision(const checked_value<int>& precision);
    void SetReadoutScale(float scale);
    void SetShowPlusSign(bool show);

    Text* GetLabelWindow() const { return m_label; }
    Text* GetReadoutWindow() const { return m_readoutText; }

    Signal<float> ValueChanged;

protected:
    // Fixed at construction for the simple slider itself; subclasses may pick the other looks.
    void SetUseCenterImages(bool use) { m_useCenterImages = use; }
    void SetFillFromCenter(bool fromCenter) { m_fillFromCenter = fromCenter ? 1 : 0; }
    void SetShowMinusInfAtMinimum(bool show) { m_showMinusInfAtMinimum = show; }
    void UpdatePositionFromValue();
    void UpdateReadout();
    void DrawCenterImages(DrawContext& dc);
    void DrawTrackImages(DrawContext& dc);

private:
    void OnUserPositionChanged(unsigned int position);
    void OnReadoutTextEntered(const String& text);

    int m_fillFromCenter = 1;
    bool m_useCenterImages = true;
    value_range<float> m_range{-1.0f, 1.0f};
    float m_value = 0.0f;
    checked_value<float> m_defaultValue;
    std::shared_ptr<DIBits> m_centerBackgroundImage;
    std::shared_ptr<DIBits> m_centerOverlayImage;
    std::shared_ptr<DIBits> m_trackLeftImage;
    std::shared_ptr<DIBits> m_trackRightImage;
    std::shared_ptr<DIBits> m_trackFillImage;
    std::shared_ptr<DIBits> m_thumbLeftImage;
    std::shared_ptr<DIBits> m_thumbRightImage;
    std::shared_ptr<DIBits> m_thumbFillImage;
    Text* m_label = nullptr;
    Text* m_readoutText = nullptr;
    bool m_autoReadout = true;
    String m_units;
    checked_value<int> m_precision;
    float m_displayScale = 1.0f;
    bool m_showPlusSign = false;
    bool m_showMinusInfAtMinimum = false;
};

} // namespace UI
