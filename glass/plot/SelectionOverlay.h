#pragma once

#include "glass/core/View.h"

#include <optional>

// The rubber band of a node view's drag selection: at most one rectangle, drawn as a faint white
// area with a white outline. It takes no input. UI thread only.
namespace Glass {

class SelectionOverlay : public View {
public:
    SelectionOverlay(MVTag tag, const Rect& frame);
    ~SelectionOverlay() override;

    void Draw(const Rect& rect, DrawContext& context) override;

    // In the overlay's coordinates, origin where the drag started: the size is negative when the
    // pointer went left of or above it. Repaints the old area and the new one.
    void SetSelectionRect(std::optional<Rect> rect);
    std::optional<Rect> GetSelectionRect() const { return m_selectionRect; }

private:
    std::optional<Rect> m_selectionRect;
};

} // namespace Glass
