#pragma once

#include "glass/style/Color.h"

#include <memory>
#include <optional>

namespace Glass {
class View;
class Window;
} // namespace Glass

// Modal overlays whose content shows in a borderless translucent popup over the editor's client
// area, following the editor's moves and size; the overlay itself stays on the modal layer,
// invisible, keeping input from the views below. Used by Glass::Window. UI thread only.
namespace Glass::Private {

// A popup shows what lies behind it only under a compositing manager.
bool NativeOverlaysAvailable();

// The overlay, made and initialised; the content and a backdrop pane join the modal layer.
std::shared_ptr<View> MakeNativeWindowOverlay(bool escapable, std::shared_ptr<View> content, Window& window,
                                              View& modalLayer, std::optional<Color> backdrop);

} // namespace Glass::Private
