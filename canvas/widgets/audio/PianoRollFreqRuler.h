#pragma once

#include "canvas/widgets/audio/FreqRuler.h"

#include <cstdint>

namespace UI {

// A frequency ruler drawn as a piano keyboard: every semitone of the visible range becomes a white
// or black key whose edges sit at the key's frequency bounds, with optional octave dividers and a
// label at every C. Zoom, scroll and rebuilding are the plain ruler's; only the painting differs.
// UI thread only.
class PianoRollFreqRuler : public FreqRuler {
public:
    PianoRollFreqRuler(Frame* frame, Window* parent, String name, AudioCanvas* audioCanvas, FreqScale* scale,
                       Orientation orientation, int size);
    ~PianoRollFreqRuler() override;

    void Draw(DrawContext& dc) override;

    // "C4" for the C of note 60; empty outside 15-20000 Hz and from octave 9 up.
    static String OctaveLabel(int note);

private:
    struct Key {
        int a = 0, b = 0; // edges along the axis
        bool black = false;
    };
    void DrawKey(DrawContext& dc, const Key& key, const Rect& lane) const;
    Rect Oriented(int acrossLo, int acrossHi, int alongLo, int alongHi) const;

    std::uint32_t m_whiteKeyColour = 0xff787878u;
    std::uint32_t m_blackKeyColour = 0xff404040u;
    std::uint32_t m_dividerColour = 0xff000000u;
    unsigned m_blackKeyOffset = 0;
    bool m_drawKeyFrames = true;
    bool m_drawWhiteKeys = true;
    bool m_drawDividers = false;
    bool m_drawOctaveText = true;
    bool m_roundOnKeyWidths = false;
    Point m_octaveTextOffset{0, 0};
    float m_whiteKeySize = 0.9f;
    float m_blackKeySize = 0.6f;
    int m_whiteLength = 0;
    int m_blackLength = 0;
};

} // namespace UI
