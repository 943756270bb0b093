#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "controller/Signal.h"

#include <array>
#include <cstdint>

namespace UI {

// HSV components in 0..1 (a hue of 1.0 is 360 degrees and the same colour as 0.0); RGB channels
// in 0..255. HSVToRGB clamps but does not round.
std::array<double, 3> HSVToRGB(double h, double s, double v);
std::array<double, 3> RGBToHSV(double red, double green, double blue);

// The colour picker's vertical strip of the active HSV component (mode 0 hue, 1 saturation,
// 2 value), bottom row 0. The marker is a whole row; valueChanged reports it as a fraction.
// UI thread only.
class ColorPickerGradient1D : public Window {
public:
    ColorPickerGradient1D(Frame* frame, Window* parent, String name);
    ~ColorPickerGradient1D() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnLeftMouseUp(Point point, int modifiers) override;
    bool OnMouseMove(Point point, int modifiers) override;

    void SetMode(std::uint32_t mode);
    std::uint32_t GetMode() const { return m_mode; }
    // The two components the strip does not show: hue and value (mode 1) or hue and saturation
    // (mode 2); unused in hue mode.
    void SetOtherComponents(double first, double second);
    // The marker row; the window's own placement keeps its (x, y) forms.
    void SetPosition(int row, bool byUser);
    using Window::SetPosition;
    int GetPosition() const { return m_position; }
    // Truncates to a row, so a value can move down by up to one row.
    void SetValue(double value);
    // 0 for a strip one row high.
    double PositionToValue(int row) const;
    double ValueToPosition(double value) const;
    // The strip's colour at a fraction of its height.
    std::uint32_t ColorAt(double fraction) const;

    Signal<double, bool> valueChanged;

private:
    std::uint32_t m_mode = 0;
    int m_position = 0;
    double m_first = 0.0;
    double m_second = 0.0;
};

// The colour picker's field of the two HSV components the strip does not show (hue mode:
// saturation across, value up; saturation mode: hue, value; value mode: hue, saturation) at the
// strip's value. The point counts y from the bottom edge. The field is written straight into
// the memory context's pixels, one conversion per device pixel. UI thread only.
class ColorPickerGradient2D : public Window {
public:
    ColorPickerGradient2D(Frame* frame, Window* parent, String name);
    ~ColorPickerGradient2D() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point point, int modifiers) override;
    bool OnLeftMouseUp(Point point, int modifiers) override;
    bool OnMouseMove(Point point, int modifiers) override;

    void SetModeAndFixedComponent(std::uint32_t mode, double fixed);
    void SetFixedComponent(double fixed);
    std::uint32_t GetMode() const { return m_mode; }
    double GetFixedComponent() const { return m_fixed; }
    void SetPoint(Point point, bool byUser);
    const Point& GetPoint() const { return m_point; }
    void SetValues(double x, double y);
    // Each fraction is 0 on an axis one pixel long.
    std::array<double, 2> PointToValues(Point point) const;
    Point ValuesToPoint(double x, double y) const;
    // The field's colour at fractions across and up.
    std::uint32_t ColorAt(double x, double y) const;

    Signal<double, double, bool> valueChanged;

private:
    std::uint32_t m_mode = 0;
    Point m_point{0, 0};
    double m_fixed = 0.0;
};

} // namespace UI
