#pragma once

#include "canvas/widgets/audio/Knob.h"

#include <memory>

namespace UI {

class Image;

// The knob that layout files make: it behaves as Knob in every respect but draws one frame of a
// film strip, frames stacked top to bottom from the minimum position to the maximum, at the
// strip's natural size. Configured through "Filmstrip Image" and "Filmstrip Frame Size". UI thread
// only.
class PixmapKnob : public Knob {
public:
    PixmapKnob(Frame* frame, Window* parent, String name);
    ~PixmapKnob() override;

    void Draw(DrawContext& dc) override;

    // Unset (0 frames) until both the strip and a positive frame height are known.
    int GetFrameCount() const { return m_frameCount; }
    Size GetFrameSize() const { return m_frameSize; }
    // The strip frame shown for the current position.
    int GetFrameIndex() const;

private:
    void UpdateFrameCount();

    std::shared_ptr<Image> m_filmStrip;
    Size m_frameSize{-1, -1};
    int m_frameCount = 0;
};

} // namespace UI
