#pragma once

#include "glass/style/Geometry.h"
#include "platform/flexlayout/FlexLayout.h"

#include <optional>

// Mixins through which a leaf view tells the flex layout its content size and its text baseline.
// The view tree installs the functions on the view's node when the view is added as a child; the
// node's context is the view, so each function reaches its view from the node. A view with a
// measure function is a leaf of the layout. UI thread only.
namespace Glass {

using MeasureMode = XqPlatform::FlexLayout::MeasureMode;

class HasYogaIntrinsicSizeFn {
public:
    using MeasureFunction = XqPlatform::FlexLayout::MeasureFunction;

    explicit HasYogaIntrinsicSizeFn(MeasureFunction measure) : m_measure(measure) {}
    virtual ~HasYogaIntrinsicSizeFn() = default;

    MeasureFunction GetMeasureFunction() const { return m_measure; }
    bool IsAttached() const { return m_node.has_value(); }
    // Records the node and installs the measure function (a null one removes it); the engine
    // throws std::logic_error for a node with children.
    void AttachToNode(XqPlatform::FlexLayout::Node& node);

    // The content size changed: the node is measured again at the next layout and the parent is
    // laid out again before the next paint. The view itself is not marked.
    void MarkIntrinsicSizeDirty();
    void InvalidateIntrinsicSize() { MarkIntrinsicSizeDirty(); }

private:
    MeasureFunction m_measure;
    std::optional<XqPlatform::FlexLayout::Node*> m_node;
};

class HasYogaBaselineFn {
public:
    using BaselineFunction = XqPlatform::FlexLayout::BaselineFunction;

    explicit HasYogaBaselineFn(BaselineFunction baseline = nullptr) : m_baseline(baseline) {}
    virtual ~HasYogaBaselineFn() = default;

    BaselineFunction GetBaselineFunction() const { return m_baseline; }
    bool IsAttached() const { return m_node.has_value(); }
    void AttachToNode(XqPlatform::FlexLayout::Node& node);

private:
    BaselineFunction m_baseline;
    std::optional<XqPlatform::FlexLayout::Node*> m_node;
};

namespace Private {
// The view of a node, as T; null when the context is not a T.
template <class T> T* NodeView(XqPlatform::FlexLayout::Node* node);
} // namespace Private

// The size depends on the space offered: T::GetIntrinsicSize(width, widthMode, height, heightMode).
template <class T> class HasParameterizedIntrinsicSize : public HasYogaIntrinsicSizeFn {
public:
    HasParameterizedIntrinsicSize() : HasYogaIntrinsicSizeFn(&Measure) {}

private:
    static XqPlatform::FlexLayout::Size Measure(XqPlatform::FlexLayout::Node* node, float width,
                                                MeasureMode widthMode, float height, MeasureMode heightMode)
    {
        T* view = Private::NodeView<T>(node);
        if (!view)
            return {0.0f, 0.0f};
        const Geometry::SizeType<float> size = view->GetIntrinsicSize(width, widthMode, height, heightMode);
        return {size.width, size.height};
    }
};

// A stored size, returned whatever space the layout offers.
template <class T> class HasIntrinsicSize : public HasParameterizedIntrinsicSize<T> {
public:
    explicit HasIntrinsicSize(Geometry::SizeType<float> size) : m_intrinsicSize(size) {}

    Geometry::SizeType<float> GetIntrinsicSize() const { return m_intrinsicSize; }
    Geometry::SizeType<float> GetIntrinsicSize(float, MeasureMode, float, MeasureMode) const
    {
        return m_intrinsicSize;
    }
    // Not compared with the stored size: the node is dirtied either way.
    void SetIntrinsicSize(Geometry::SizeType<float> size)
    {
        m_intrinsicSize = size;
        this->MarkIntrinsicSizeDirty();
    }

private:
    Geometry::SizeType<float> m_intrinsicSize;
};

// T::GetBaseline(width, height): the first baseline's distance from the top.
template <class T> class HasBaseline : public HasYogaBaselineFn {
public:
    HasBaseline() : HasYogaBaselineFn(&Baseline) {}

private:
    static float Baseline(XqPlatform::FlexLayout::Node* node, float width, float height)
    {
        T* view = Private::NodeView<T>(node);
        return view ? view->GetBaseline(width, height) : 0.0f;
    }
};

} // namespace Glass

#include "glass/core/View.h"

template <class T> T* Glass::Private::NodeView(XqPlatform::FlexLayout::Node* node)
{
    return node ? dynamic_cast<T*>(static_cast<Glass::View*>(node->GetContext())) : nullptr;
}
