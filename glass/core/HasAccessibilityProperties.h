#pragma once

#include "glass/core/HasProperties.h"
#include "glass/core/ViewProperties.h"

namespace Glass {

// "AX Should Ignore Override" and "AX Name" on view class V. Neither has a handler unless V
// declares `didSet(AccessibilityProperties::Name)` (buttons, pop-up buttons).
template <class V> class HasAccessibilityProperties : public HasProperties<V, AccessibilityProperties::List> {
protected:
    explicit HasAccessibilityProperties(V* view) : HasProperties<V, AccessibilityProperties::List>(view) {}
};

} // namespace Glass
