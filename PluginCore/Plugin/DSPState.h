#pragma once

#include "XqBase/Util/Dictionary.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/host/ElementParamData.h"

#include <vector>

// The DSP part of the plug-in state: one element record per module under "DSP Elements" (keyed by
// the module's name in the set) and, when the set has some, its own bytes as "DSPSet Extra Bytes".
// Restore and compare find a module by the record's "Element Name", not by the key.
// UI thread: values are read and set for the UI side; the elements carry them to the audio thread.
namespace DSP {

inline constexpr const char* kDSPElementsKey = "DSP Elements";
inline constexpr const char* kDSPSetExtraBytesKey = "DSPSet Extra Bytes";

Util::Dictionary GetDSPState(const DSPSetBase& set);
// The same keys, every parameter at its default value.
Util::Dictionary GetDefaultDSPState(const DSPSetBase& set);
void SetDSPState(DSPSetBase& set, const Util::Dictionary& state);

// The records of "DSP Elements" in key order; entries that are no tree are skipped.
std::vector<ElementParamData> ReadElementParamData(const Util::Dictionary& state);
// Each record into the first module of that element name; records without a version skipped.
void ApplyElementParamData(DSPSetBase& set, std::vector<ElementParamData>& records);
// Whether every record that names a module and has a version matches it (floats within the
// tolerance); "DSPSet Extra Bytes" is not compared.
bool CompareDSPState(const DSPSetBase& set, const Util::Dictionary& state, float tolerance);

} // namespace DSP
