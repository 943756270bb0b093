#pragma once

#include "XqBase/common/String.h"
#include "canvas/widgets/Button.h"
#include "controller/ParamMemory.h"
#include "controller/Signal.h"

#include <memory>

namespace UI {

class Image;

// The grip with which the user resizes the editor: drawn at its natural size as its image, or as
// its hover image while the pointer is over it, it reports while the left button is held how far
// the pointer has moved since the press. It resizes nothing itself. It never takes keyboard
// focus: traversal passes on to the next window. UI thread only; signals are emitted
// synchronously.
class ResizeButton : public Button {
public:
    ResizeButton(Frame* frame, Window* parent, const String& name, const String& imagePath,
                 const String& hoverImagePath);
    ~ResizeButton() override;

    void Draw(DrawContext& dc) override;
    bool OnLeftMouseDown(Point p, int modifiers) override;
    bool OnLeftMouseUp(Point p, int modifiers) override;
    bool OnMouseMove(Point p, int modifiers) override;
    void OnMouseEnter() override { SetHover(true); }
    void OnMouseLeave() override { SetHover(false); }
    Vuzizi::CanFocus* GetFocusTarget(unsigned direction) override;

    void SetHover(bool hover);
    bool IsHover() const { return m_hover; }
    bool IsDragging() const { return m_isDragging; }
    Point GetDragOrigin() const { return m_dragOrigin; }
    // True from an accepted press to its release.
    Controller::BoolParam& DraggingParam() { return *m_draggingParam; }

    // The pointer's offset from the press point, on every accepted move of a drag.
    Signal<const Point&> Dragged;

private:
    std::unique_ptr<Controller::BoolParamMemory> m_draggingParam;
    std::shared_ptr<Image> m_image;
    std::shared_ptr<Image> m_hoverImage;
    Point m_dragOrigin{0, 0};
    bool m_isDragging = false;
    bool m_hover = false;
};

} // namespace UI
