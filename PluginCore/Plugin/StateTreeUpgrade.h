#pragma once

#include "XqBase/Util/Dictionary.h"

namespace PluginCore {

// Older states keep the spectrum's averaging window size only with the "Spectrum" element's DSP
// values; the editor reads it from its UI state. Copies "DSP State"/"DSP Elements"/"Spectrum"/
// "Spectrum Average Window Size" (an unsigned value only) into "Context State"/"Plumb Line UI",
// creating "Plumb Line UI" (or replacing a value that is no tree) but never "Context State".
// The DSP entry stays. Any other tree comes back unchanged. Runs on the restoring thread.
Util::Dictionary UpgradeStateTree(Util::Dictionary tree);

} // namespace PluginCore
