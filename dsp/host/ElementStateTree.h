#pragma once

#include "XqBase/Util/Dictionary.h"
#include "dsp/element/Element.h"

namespace DSP {

// One element's entry of the plug-in state: "Element Name", "Param Version", the UI-side value of
// every parameter of kind Param (Float, Bool, or UInt for enumerations) and "Extra Bytes" when the
// element has any. UI thread.
Util::Dictionary WriteElementStateTree(const Element& element);
// The same with every parameter's default value and the default extra bytes.
Util::Dictionary WriteElementDefaultStateTree(const Element& element);

// The same trees, passed entry by entry to a writer.
void WriteElementStateTree(const Element& element, Util::DictionaryWriter& writer);
void WriteElementDefaultStateTree(const Element& element, Util::DictionaryWriter& writer);

} // namespace DSP
