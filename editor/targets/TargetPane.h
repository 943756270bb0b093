#pragma once

#include <memory>

namespace UI {
class Frame;
}
namespace Glass {
class Pane;
class View;
} // namespace Glass
namespace Controller {
class PlumblineViewController;
}
namespace Context {
class PlumblineContextBase;
}

// The target pane: the list of factory and custom targets over the target list model, with the
// category, favourites and search filters, the blender and its toggle, the add menu and the trash
// button, the loading indicator, renaming in place, and a re-read of the custom-target folder every
// two seconds while the pane is in a window. UI thread only.
namespace Plumbline {

// Never empty. The pointer keeps alive the pane, its refresh timer and what its handlers share;
// the frame, the model and the context must outlive it. The pending container may be empty.
std::shared_ptr<Glass::Pane> MakeTargetListForPlumbline(UI::Frame* frame,
                                                        Controller::PlumblineViewController* viewController,
                                                        Context::PlumblineContextBase* context,
                                                        std::shared_ptr<Glass::View> pendingReferenceContainer);

// The target menu tray's set-up over an instance's context: the pending reference pane's container
// over its reference controller (cancel discards, save stores under the typed name), then the
// target pane with it. Null when the context has no reference controller or target list model.
std::shared_ptr<Glass::Pane> MakeTargetPaneForContext(UI::Frame* frame, Context::PlumblineContextBase* context);

} // namespace Plumbline
