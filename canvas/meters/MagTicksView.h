#pragma once

#include "canvas/core/Window.h"

#include <vector>

namespace UI {

class MagScale;

// Tick marks at fixed level values across the window: a one-pixel line per value, placed by the
// magnitude scale when one is given, else spread linearly between the smallest and the largest
// tick (the largest at the top). Drawn in the window's colour. UI thread only.
class MagTicksView : public Window {
public:
    MagTicksView(Frame* frame, Window* parent, String name, std::vector<float> ticks, MagScale* scale);
    ~MagTicksView() override;

    const std::vector<float>& GetTicks() const { return m_ticks; }
    // The row of a tick value in the window; the window's height is the scale's extent.
    int RowOf(float value) const;

    void Draw(DrawContext& dc) override;
    String GetTypeName() override { return String("MagTicksView"); }

private:
    std::vector<float> m_ticks;
    MagScale* m_scale;
};

} // namespace UI
