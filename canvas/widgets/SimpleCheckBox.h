#pragma once

#include "canvas/widgets/CheckBox.h"

namespace UI {

// The framework's plain check box: an outlined square as high as the window at its left edge,
// filled inside while checked, drawn more opaque while disabled. It shows no focus rectangle and
// leaves keys to others. UI thread only.
class SimpleCheckBox : public CheckBox {
public:
    SimpleCheckBox(Frame* frame, Window* parent, String name, String text);
    ~SimpleCheckBox() override;

    void Draw(DrawContext& dc) override;
    Rect GetFocusRect() override { return {0, -1, 0, -1}; }
    void OnEnabledChanged(bool enabled) override { CheckBox::OnEnabledChanged(enabled); }
    bool OnKeyDown(int, int, bool) override { return false; }
    bool OnKeyUp(int, int) override { return false; }
};

} // namespace UI
