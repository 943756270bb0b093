#pragma once

#include "glass/core/View.h"
#include "glass/draw/DrawContext.h"
#include "glass/style/Color.h"

// The progress of a task as a circular arc: nothing at 0, a full ring at 1, growing clockwise from
// 12 o'clock, centred in the view on a radius of half the shorter side less the inset. Only a new
// progress asks for a redraw; colour, width and inset show at the next one. UI thread only.
namespace Rodedo {

class ProgressArc : public Glass::View, public Glass::DrawsWithSkia {
public:
    ProgressArc(MVTag tag, const Rect& frame);
    ~ProgressArc() override;

    // Clamped to 0..1; a NaN is kept as given and draws nothing.
    void SetProgress(float progress);
    void SetColor(const Glass::Color& colour) { m_colour = colour; }
    void SetStrokeWidth(float width) { m_strokeWidth = width; }
    void SetInset(float inset) { m_inset = inset; }

    float GetProgress() const { return m_progress; }
    const Glass::Color& GetColor() const { return m_colour; }
    float GetStrokeWidth() const { return m_strokeWidth; }
    float GetInset() const { return m_inset; }

    void Draw(const Rect& rect, Glass::DrawContext& context) override;

private:
    float m_progress = 0.0f;
    Glass::Color m_colour = Glass::Color::FromRGB(0xEBEBEB, 1.0f);
    float m_strokeWidth = 2.5f;
    float m_inset = 2.0f;
};

} // namespace Rodedo
