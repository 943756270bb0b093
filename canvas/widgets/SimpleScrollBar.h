#pragma once

#include "canvas/widgets/ScrollBar.h"

namespace UI {

// The framework's plain scroll bar: 12 pixels thick, no arrows, a rounded track and thumb in the
// palette's "SliderColor" and "SliderHandleColor". UI thread only.
class SimpleScrollBar : public ScrollBar {
public:
    SimpleScrollBar(Frame* frame, Window* parent, String name, bool vertical);
    ~SimpleScrollBar() override;

    void Draw(DrawContext& dc) override;
    Rect GetDecrementArrowRect() override { return {0, -1, 0, -1}; }
    Rect GetIncrementArrowRect() override { return {0, -1, 0, -1}; }
    Rect GetTrackRect() override;
    int GetMinimumThumbLength() override { return 12; }
};

} // namespace UI
