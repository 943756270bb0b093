#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/Slider.h"

#include <cstdint>

namespace UI {

// The horizontal slider of one colour channel (0 red, 1 green, 2 blue, 3 alpha) of a colour
// picker: its track shows the colour at every column, the other channels taken from a base colour
// the owner keeps up to date, over a grey checkerboard for alpha; a white triangle marks the
// position. The position is a pixel column, 0 .. width - 1. A double click on the readout edits
// the value. UI thread only.
class RGBASlider : public Slider {
public:
    RGBASlider(Frame* frame, Window* parent, String name, int channel);
    ~RGBASlider() override;

    void Draw(DrawContext& dc) override;
    int GetHandleSize() override { return 1; }
    void GetReadoutEditPlacement(int& width, Point& anchor) override;

    void SetBaseColor(std::uint32_t colour);
    std::uint32_t GetBaseColor() const { return m_baseColor; }
    int GetChannel() const { return m_channel; }
    // The track colour of a column: the channel at round(column x 255 / width), the rest from the
    // base colour; opaque except for the alpha channel.
    std::uint32_t ColorAt(int column) const;
    void ForwardReadoutDoubleClick();

private:
    Point ReadoutCentre();

    int m_channel;
    std::uint32_t m_baseColor = 0xFF000000u;
};

} // namespace UI
