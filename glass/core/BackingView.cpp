#include "glass/core/BackingView.h"

#include "glass/core/View.h"

namespace Vuzizi {

BackingView::BackingView(Glass::View& view, String name)
    : UI::Window(nullptr, nullptr, std::move(name)), m_view(view)
{
    SetDeleteWithParent(false);
    SetGlassLayoutHook([&view] { view.LayoutIfNeeded(); });
}

} // namespace Vuzizi
