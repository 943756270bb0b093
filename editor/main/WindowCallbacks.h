#pragma once

#include "controller/ValueRange.h"

#include <functional>
#include <memory>
#include <optional>

namespace Context {
class PlumblineContextBase;
}
namespace Glass {
class View;
}

// Small function objects that the shared main window hands to the views it builds. Each follows
// what it captured at the time of the call and keeps no state of its own. UI thread only.
namespace UI {

enum class ExtraMeter { VocalBalance, Loudness, Width };

using TargetRangeFunction = std::function<std::optional<value_range<float>>()>;

// The current target's band for that meter, read from the context's target list at each call;
// nothing without a context, a target list or a target (the meter then shows its default band).
TargetRangeFunction MakeTargetRangeFunction(Context::PlumblineContextBase* context, ExtraMeter meter);

// Hides the overlay's canvas window; nothing once the overlay has gone.
std::function<void()> MakeErrorDismissFunction(std::weak_ptr<Glass::View> overlay);

} // namespace UI
