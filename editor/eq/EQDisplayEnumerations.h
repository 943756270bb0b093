#pragma once

#include "PluginCore/ViewEnumerations.h"
#include "editor/rodedo/EQNode.h"

// The enumerations the EQ display's module names for the EQ widgets. The node's arrow state is the
// widgets' own; the node action and the show/hide state are the start-up tables the canvas
// framework already prepares, under the widgets' names.
namespace Rodedo {

using EQNodeAction = ::EQNodeClickAction;
using ShowHideState = ::EQViewVisibility;

} // namespace Rodedo
