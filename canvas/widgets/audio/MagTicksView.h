#pragma once

#include "XqBase/common/String.h"
#include "canvas/core/Window.h"
#include "canvas/widgets/Orientation.h"

#include <memory>
#include <vector>

namespace UI {

class MagScale;

// Thin lines straight across the window at the positions where a magnitude scale of its own puts
// a fixed, ascending set of values (a meter's graduation): rows when vertical, columns when
// horizontal, the top value at the top (or left) edge. No text, background, children or input.
// "Orientation", "Tick Scale Type" ("Decibel", "90 dB + Inf.", "120 dB + Inf.", "Linear",
// "Mirror Log"), "Range" and "Disabled Alpha" are ordinary window properties. UI thread only.
class MagTicksView : public Window {
public:
    using String = XqCore::Private::String;

    // At least one tick value: the first and the last make the initial range.
    MagTicksView(Frame* frame, Window* parent, const String& name, std::vector<float> tickValues);
    ~MagTicksView() override;

    void Draw(DrawContext& dc) override;
    void OnResized() override;

    const std::vector<int>& GetTickOffsets() const { return m_tickOffsets; }
    const MagScale& GetScale() const { return *m_scale; }
    Orientation GetOrientation() const { return m_orientation; }

private:
    void UpdateTickPositions();

    std::shared_ptr<MagScale> m_scale;
    std::vector<float> m_tickValues;
    std::vector<int> m_tickOffsets;
    Orientation m_orientation = Vertical;
    unsigned int m_disabledAlpha = 100;
};

} // namespace UI
