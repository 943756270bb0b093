#pragma once

#include "XqBase/common/String.h"

// The actions that travel through the instance's action store (XqBase::Store): the product's own,
// and those of usage analytics that the context and the editor dispatch. Plain values.
namespace Plumbline::Actions {

using XqCore::Private::String;

struct TargetCurveSelected {
    String targetName;
};

struct CustomTargetSaved {
    String targetName;
    String detectedGenre;
    String detectedInstrument;
};

struct CustomTargetCreationStarted {
    String sourceType;
};

struct ExtraMetersTrayToggled {
    bool visible = false;
};

struct ChatInterfaceToggled {
    bool visible = false;
};

struct BuiltInEQNodeAdded {
};

} // namespace Plumbline::Actions

namespace Analytics {

struct EnableAnalytics {
};
struct DisableAnalytics {
};
struct NotifyOptInDialogSeen {
};

} // namespace Analytics
