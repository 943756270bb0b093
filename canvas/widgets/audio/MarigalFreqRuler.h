#pragma once

#include "canvas/widgets/audio/FreqRuler.h"

namespace UI {

// The frequency ruler in the Marigal style: the plain ruler's scale, ticks, labels and gestures,
// drawn in the palette's ruler colours, with one "Label and Tick Color" for every label, and in
// vertical orientation an optional piano keyboard behind the ticks, one per lane. UI thread only.
class MarigalFreqRuler : public FreqRuler {
public:
    MarigalFreqRuler(AudioCanvas* audioCanvas, Frame* frame, Window* parent, const String& name,
                     Orientation orientation, FreqScale* scale, int thickness);
    ~MarigalFreqRuler() override;

    void Draw(DrawContext& dc) override;
    void OnPaletteChanged() override;
    // Reports the press at once; the plain ruler reports the release as well.
    bool OnRightMouseDown(Point p, int modifiers) override;

    void SetDrawFrame(bool draw);
    void SetOnDialogWindow(bool onDialog) { m_onDialogWindow = onDialog; }
    void SetPianoRoll(bool pianoRoll) { m_pianoRoll = pianoRoll; }
    // Horizontal: background, edge line and ticks; vertical: ticks, lane separators and labels.
    void SetDrawTicks(bool draw) { m_drawTicks = draw; }

private:
    void DrawHorizontal(DrawContext& dc);
    void DrawVertical(DrawContext& dc);
    void DrawBackground(DrawContext& dc);
    void DrawPianoKeyboard(DrawContext& dc, float minHz, float maxHz);
    std::uint32_t TickColour() const;
    std::uint8_t TickAlpha() const;

    bool m_onDialogWindow = false;
    bool m_drawFrame = false;
    bool m_pianoRoll = false;
    bool m_drawTicks = true;
};

} // namespace UI
