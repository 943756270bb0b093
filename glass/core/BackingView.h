#pragma once

#include "canvas/core/Window.h"

namespace Glass {
class View;
}

// The canvas window that mirrors one Glass view: named with the view's uuid text, owned by the
// view (never by a canvas parent) and laid out through the view's LayoutIfNeeded. UI thread.
namespace Vuzizi {

class BackingView : public UI::Window {
public:
    BackingView(Glass::View& view, String name);

    Glass::View& GetView() const { return m_view; }

private:
    Glass::View& m_view;
};

} // namespace Vuzizi
