#pragma once

#include "glass/core/Event.h"
#include "glass/style/Geometry.h"

#include <cstdint>
#include <memory>

// The listener interfaces a view opts into by deriving from them; senders find them with a
// dynamic cast from Glass::View, so there is no registration. Every operation does nothing by
// default. UI thread only.
namespace Glass {

class View;
class Window;

class EventListener {
public:
    virtual ~EventListener() = default;
};

// Mouse listeners decline an event by setting its `ignored` flag.
class MouseListener : public EventListener {
public:
    // The point is in the view's own coordinates; the default takes the bounds, edges included.
    virtual bool HitTest(const Geometry::PointType<float>& point);
    virtual void MouseDown(Event&) {}
    virtual void MouseUp(Event&) {}
    // Every pointer move, drags included.
    virtual void MouseMoved(Event&) {}
    virtual void MouseEntered(Event&) {}
    virtual void MouseExited(Event&) {}
    virtual void RightMouseDown(Event&) {}
    virtual void RightMouseUp(Event&) {}
    virtual void OtherMouseDown(Event&) {}
    virtual void OtherMouseUp(Event&) {}
};

class ScrollListener : public EventListener {
public:
    virtual void ScrollWheel(Event&) {}
};

class ModifierListener : public EventListener {
public:
    virtual void ModifierFlagsChanged(Event&) {}
};

// Key handlers return 1 for handled; any other value passes the key on.
class KeyboardListener : public ModifierListener {
public:
    virtual std::int32_t KeyDown(Event&) { return 0; }
    virtual std::int32_t KeyUp(Event&) { return 0; }
};

// News of a view's place in the tree, in the order the view tree documents.
class ViewHierarchyListener {
public:
    virtual ~ViewHierarchyListener() = default;
    // Null when the view leaves its window.
    virtual void ViewWillMoveToWindow(std::shared_ptr<Window>) {}
    virtual void ViewDidMoveToWindow() {}
    virtual void DidAddSubview(const std::shared_ptr<View>&) {}
    virtual void WillRemoveSubview(std::shared_ptr<View>) {}
    // Null when the view is removed.
    virtual void ViewWillMoveToSuperview(std::shared_ptr<View>) {}
    virtual void ViewDidMoveToSuperview() {}
};

// Told, on the ancestors, when a view's canvas window gains or loses keyboard focus.
class FocusListener {
public:
    virtual ~FocusListener() = default;
    virtual void DescendantGainedFocus(View*) {}
    virtual void DescendantLostFocus(View*) {}
};

} // namespace Glass
