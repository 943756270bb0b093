#pragma once

#include "canvas/core/ToolTip.h"

namespace UI {

// The framework's plain tool tip: a light-yellow box with a one-pixel black border and dark-grey
// lines in the canvas's default font, 4 pixels from the left and 2 + line height + 2 apart. UI
// thread only.
class SimpleToolTip : public ToolTip {
public:
    explicit SimpleToolTip(Frame* frame);
    ~SimpleToolTip() override;

    void Draw(DrawContext& dc) override;
    // Widest line + 8 wide, (line height + 2) a line + 2 high.
    void FitToText() override;

private:
    int LineHeight() const;
};

} // namespace UI
