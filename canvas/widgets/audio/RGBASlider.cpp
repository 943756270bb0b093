/*
 * Draws a slider whose track previews the colour that each column would give, and lets the readout
 * be edited by double click. ColorAt mixes the column's channel level into the base colour, and
 * Draw calls it column by column, over a checkerboard for alpha, before adding the position
 * marker. Double clicks on the readout are passed back to the slider, which places the editor at
 * the readout's centre.
 */
#include "canvas/widgets/audio/RGBASlider.h"

#include "canvas/draw/AGGInlineRenderer.h"
#include "canvas/draw/DrawContext.h"
#include "canvas/widgets/Text.h"

#include <cmath>

namespace UI {

RGBASlider::RGBASlider(Frame* frame, Window* parent, String name, int channel)
    : Slider(frame, parent, std::move(name), Orientation::Horizontal), m_channel(channel)
{
    // The track spans the full width: the range is width - 1.
    SetHandleSizeMember(1);
    Text* readout = GetReadout();
    readout->SetColor(0xFFFFFFFFu);
    // Labels start disabled; enabled, the readout takes its own double clicks.
    readout->SetEnabled(true);
    readout->DoubleClicked.Connect(*this, [this] { ForwardReadoutDoubleClick(); });
}

RGBASlider::~RGBASlider() = default;

void RGBASlider::SetBaseColor(std::uint32_t colour)
{
    m_baseColor = colour;
    Invalidate();
}

std::uint32_t RGBASlider::ColorAt(int column) const
{
    const int w = Width();
    const float level = w > 0 ? static_cast<float>(column) * 255.0f / static_cast<float>(w) : 0.0f;
    // Column 100 of 200 gives 127.5, which rounds to 128.
    const auto v = static_cast<std::uint32_t>(std::round(level));
    const std::uint32_t b = m_baseColor;
    switch (m_channel) {
    case 0:
        // The mask drops the base's alpha as well as its red: level 128 over 0x80123456 gives
        // 0xFF803456.
        return 0xFF000000u | v << 16 | (b & 0x0000FFFFu);
    case 1:
        return 0xFF000000u | (b & 0x00FF00FFu) | v << 8;
    case 2:
        return 0xFF000000u | (b & 0x00FFFF00u) | v;
    case 3:
        return v << 24 | (b & 0x00FFFFFFu);
    default:
        return b;
    }
}

Point RGBASlider::ReadoutCentre()
{
    const Rect r = IsVertical(GetOrientation()) ? GetVerticalReadoutRect() : GetHorizontalReadoutRect();
    // The edges are inclusive, hence the + 1: 10 to 59 is 50 pixels wide, with its centre at 35.
    return {r.left + (r.right - r.left + 1) / 2, r.top + (r.bottom - r.top + 1) / 2};
}

void RGBASlider::ForwardReadoutDoubleClick()
{
    // The readout consumes the click, so the slider gets one at a point inside the readout.
    OnLeftMouseDoubleClick(ReadoutCentre(), 0);
}

void RGBASlider::GetReadoutEditPlacement(int& width, Point& anchor)
{
    width = GetReadoutWidthSetting().ValueOr(IsVertical(GetOrientation()) ? 30 : 50);
    anchor = ReadoutCentre();
}

void RGBASlider::Draw(DrawContext& dc)
{
    using Mode = DrawContext::DrawMode;
    const int w = Width();
    const int h = Height();
    if (m_channel == 3 && w > 0) {
        bool dark = true;
        for (int x = 0; x < w; x += 5) {
            for (int y = 3; y < h - 3; y += 5) {
                dc.FillRect({x, x + 4, y, y + 4}, Mode::Fill, dark ? 0xFF646464u : 0xFF969696u, 255);
                dark = !dark;
            }
            // The next column starts opposite to the colour that would have come next here.
            dark = !dark;
        }
    }
    for (int i = 0; i < w; ++i) {
        const std::uint32_t colour = ColorAt(i);
        // The colour's top byte doubles as the line's opacity, which lets the checkerboard show
        // through on the alpha track.
        dc.DrawLine({i, 3}, {i, h - 3}, colour, false, static_cast<std::uint8_t>(colour >> 24), 1.0f);
    }
    const float p = static_cast<float>(GetPosition());
    AGGInlineRenderer renderer(String("RGBASlider Renderer"), &dc);
    // The marker points down and is centred on the middle of the pixel column: position 10 spans
    // 4.5 to 16.5 with its tip at 10.5.
    const float fillX[3] = {p - 5.5f, p + 0.5f, p + 6.5f};
    const float fillY[3] = {0.0f, 6.0f, 0.0f};
    renderer.FillTriangle(fillX, fillY, 0xFFFFFFFFu);
    const float outlineY[3] = {0.5f, 6.5f, 0.5f};
    renderer.DrawPolygon(fillX, outlineY, 3, 1.0f, 0xFF000000u, 1.0f);
}

} // namespace UI
