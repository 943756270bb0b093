#pragma once

#include "canvas/core/ToolTip.h"

namespace UI {

// The tool tip of the Marigal style: a light-yellow box with a one-pixel black border and
// dark-grey lines in the canvas's default font, 4 pixels from the left and 2 + line height + 2
// apart. UI thread only.
class MarigalToolTip : public ToolTip {
public:
    explicit MarigalToolTip(Frame* frame);
    ~MarigalToolTip() override;

    void Draw(DrawContext& dc) override;
    // Widest line + 8 wide, (line height + 2) a line + 2 high.
    void FitToText() override;

private:
    int LineHeight() const;
};

} // namespace UI
