#pragma once

#include "canvas/core/Window.h"
#include "canvas/meters/MeterUI.h"
#include "controller/SliderScale.h"
#include "controller/ValueRange.h"
#include "dsp/meters/ResultBase.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace UI {

class Box;
class MagTicksView;
class Text;

// The pixel of a value between the first and the last pixel under a slider scale; centrePercent
// places ratio 1 for the ratio scales. Linear clamps the value and rounds half away from zero.
int ScaleValueToPixel(SliderScaleType type, float value, float centrePercent, int firstPixel, int lastPixel,
                      value_range<float> range);

// One meter value as a bar or a tick along a track, with a line at value 0, a text readout below
// and optional level ticks. A composite: its children draw, it colours, shows and places them.
// Values come from the bound single-value provider (the "Single Value Result Delegate" key path)
// or from the owner. UI thread only.
class SingleValueMeter : public Window, public MeterUI<DSP::Meter::SingleValueResult> {
public:
    using String = XqCore::Private::String;
    using Formatter = std::function<String(float)>;

    SingleValueMeter(Frame* frame, String name, Formatter formatter = {});
    ~SingleValueMeter() override;

    void SetValue(float value);
    float GetValue() const { return m_value; }
    void SetMeterEnabled(bool enabled);
    bool IsMeterEnabled() const { return m_meterEnabled; }
    void UpdateValueFill();
    void UpdateCenterLine();
    void UpdateReadoutText();
    void PositionReadout();
    void ResetToStartValue();
    void AddMagTicks(std::vector<float> ticks);

    void SetMeterScale(SliderScaleType type) { m_meterScale = type; }
    void SetReadoutColor(std::uint32_t colour);
    void SetReadoutText(String text);
    void ShowReadout(bool show);
    Text* GetReadoutText() const { return m_readout; }
    void SetReadoutXOffset(int x) { PropertyHolder::SetValue<int>(String("Readout X Offset"), x); }
    void SetReadoutYOffset(int y) { PropertyHolder::SetValue<int>(String("Readout Y Offset"), y); }
    void SetVerticalOrientation(bool v) { PropertyHolder::SetValue<bool>(String("Vertical Orientation"), v); }
    void SetIsBarNotTick(bool bar) { PropertyHolder::SetValue<bool>(String("Is Bar not Tick"), bar); }
    void SetRange(value_range<float> range) { PropertyHolder::SetValue(String("Range"), range); }

    Box* GetTrack() const { return m_track; }
    Box* GetValueFill() const { return m_valueFill; }
    Box* GetCenterLine() const { return m_centerLine; }
    MagTicksView* GetMagTicks() const { return m_magTicks; }

    void OnResized() override;
    String GetTypeName() override { return String("SingleValueMeter"); }

protected:
    void onResults(const Batch& batch, Channel channel) override;

private:
    void RegisterProperties();
    void ApplyTrackAlpha();

    float m_value = 0.0f;
    float m_startValue = 0.0f;
    Text* m_readout = nullptr;
    int m_readoutX = 0;
    int m_readoutY = 0;
    bool m_vertical = true;
    bool m_isBar = true;
    value_range<float> m_range{0.0f, 1.0f};
    std::uint32_t m_trackColor = 0xFFFFAA00u;
    std::uint32_t m_tickColor = 0xFFFFAA00u;
    std::uint32_t m_centerLineColor = 0xFFFFFFFFu;
    std::uint32_t m_trackAlpha = 255;
    std::uint32_t m_trackAlphaDisabled = 255;
    std::uint32_t m_centerLineAlpha = 255;
    std::uint32_t m_trackBorderThickness = 1;
    std::optional<std::uint32_t> m_tickAlphaDisabled;
    bool m_drawTrack = true;
    bool m_meterEnabled = true;
    Formatter m_formatter;
    SliderScaleType m_meterScale = SliderScaleType::Linear;
    Box* m_track = nullptr;
    Box* m_valueFill = nullptr;
    Box* m_centerLine = nullptr;
    MagTicksView* m_magTicks = nullptr;
};

} // namespace UI
