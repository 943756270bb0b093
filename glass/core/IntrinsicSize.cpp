#include "glass/core/IntrinsicSize.h"

#include "glass/core/View.h"

namespace Glass {

void HasYogaIntrinsicSizeFn::AttachToNode(XqPlatform::FlexLayout::Node& node)
{
    node.SetMeasureFunction(m_measure);
    m_node = &node;
}

void HasYogaIntrinsicSizeFn::MarkIntrinsicSizeDirty()
{
    // Only a node with a measure function may be marked by hand; attaching installs one.
    if (m_node && (*m_node)->HasMeasureFunction())
        (*m_node)->MarkDirty();
    const View* view = dynamic_cast<const View*>(this);
    if (!view)
        return;
    if (const std::shared_ptr<View> parent = view->GetParent().lock())
        parent->SetNeedsLayout();
}

void HasYogaBaselineFn::AttachToNode(XqPlatform::FlexLayout::Node& node)
{
    node.SetBaselineFunction(m_baseline);
    m_node = &node;
}

} // namespace Glass
