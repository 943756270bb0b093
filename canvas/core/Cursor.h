#pragma once

#include "XqBase/common/String.h"
#include "controller/ArrayRef.h"

#include <cstdint>
#include <memory>

namespace UI {

// The description of a mouse cursor: a shape, the name of a custom cursor and its resource, an id
// and the system handle the host resolved it to. UI thread only.
class Cursor {
public:
    enum CursorShape : std::int32_t {
        Arrow = 0,
        Hourglass,
        Hand,
        ArrowAll,
        ArrowNESW,
        ArrowNS,
        ArrowNWSE,
        ArrowWE,
        Blank,
        IBeam,
        HBeam,
        Cross,
        ZoomIn,
        ZoomOut,
        CustomIBeam,
        CustomHBeam,
        CustomCross,
        HandGrabOpen,
        HandGrabClosed,
        Lasso,
        MagicWand,
        Custom,
    };
    static constexpr int kShapeCount = 21 + 1;

    Cursor() = default;
    explicit Cursor(CursorShape shape) : m_shape(shape) {}
    Cursor(CursorShape shape, XqCore::Private::String name, int id = 0)
        : m_shape(shape), m_name(std::move(name)), m_id(id)
    {
    }

    CursorShape GetShape() const { return m_shape; }
    const XqCore::Private::String& GetName() const { return m_name; }
    int GetId() const { return m_id; }
    const std::shared_ptr<void>& GetResource() const { return m_resource; }
    void SetResource(std::shared_ptr<void> resource) { m_resource = std::move(resource); }
    void* GetHandle() const { return m_handle; }
    void SetHandle(void* handle) { m_handle = handle; }

    // Same shape and id, and for Custom the same name.
    bool SameAs(const Cursor& other) const
    {
        return m_shape == other.m_shape && m_id == other.m_id &&
               (m_shape != Custom || m_name == other.m_name);
    }

    // The text names of the shapes, in their numbering.
    static array_ref<const char*> ShapeNames();

private:
    CursorShape m_shape = Arrow;
    XqCore::Private::String m_name;
    std::shared_ptr<void> m_resource;
    int m_id = 0;
    void* m_handle = nullptr;
};

} // namespace UI
