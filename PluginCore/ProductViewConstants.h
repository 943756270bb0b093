#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

// Values of the product's own views: the equalizer view, the main window's UI state, the band
// heads-up display and the filter-shape menu. Built at load and read-only afterwards, except the
// shape set (below).
namespace PluginCore {

using XqCore::Private::String;

extern const std::vector<float>& kEQViewGridMagnitudeTicks;
extern const std::vector<String>& kPlumbLineModeNames; // value 0 is "Curve Mode"
extern const std::vector<String>& kBandColourNames;
// The colour name of band `band` (counted from 0): entry band modulo 5.
const String& BandColourName(std::uint32_t band) noexcept;

// Band-shape number translations of the built-in equalizer's shape checks: the Surgical shapes
// (18..22) and all others. Nothing for a shape the table does not hold.
extern const std::map<int, int>& kSurgicalShapeTable;
extern const std::map<int, int>& kStandardShapeTable;
std::optional<int> TranslateSurgicalShape(int shape) noexcept;
std::optional<int> TranslateStandardShape(int shape) noexcept;

// The shapes the filter-shape menu offers, empty at load (then every shape). Any thread: one
// lock held briefly; both operations allocate.
void SetOfferedBandShapes(const std::set<int>& shapes);
std::set<int> OfferedBandShapes();

} // namespace PluginCore
