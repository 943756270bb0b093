#pragma once

#include "controller/ArrayRef.h"

#include <boost/function.hpp>

#include <utility>

namespace Util {

// Maps one numbering of an enumeration onto another; the first pair for a key wins, every other
// value gives the fallback. The function copies its map; any thread once built.
boost::function<unsigned int(unsigned int)>
MakeEnumTranslator(array_ref<std::pair<unsigned int, unsigned int>> pairs, unsigned int fallback);

} // namespace Util
