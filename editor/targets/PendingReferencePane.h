#pragma once

#include "PluginCore/Context/PendingReference.h"
#include "controller/Param.h"
#include "controller/ValueReporter.h"

#include <functional>
#include <memory>
#include <string>

namespace Glass {
class View;
}

// The strip in which a custom target being created is named, kept or thrown away: a container that
// is empty while nothing is pending and holds the pane ("PendingReferencePane": a name box, a
// discard and a save button) while something is. UI thread only.
namespace Plumbline {

// The reporter and the name parameter must outlive the container; the actions must not be empty.
// A value already pending shows its pane before this returns. A new pending value replaces the
// shown pane; the same value announced again keeps it (and what is typed in it).
std::shared_ptr<Glass::View> CreatePendingReferencePane(Controller::ValueReporter<PendingReference>* pending,
                                                        Controller::Param<std::string>* pendingName,
                                                        std::function<void()> cancel, std::function<void()> save);

} // namespace Plumbline
