#pragma once

#include <boost/any.hpp>

namespace Util {

// What reading a text of a registered property type yields: state kept beside the value (empty for
// a plain value; a live binding for "$react(" texts) and the value itself.
struct PropertyDeserializationResult {
    boost::any scratchSpace;
    boost::any value;
};

} // namespace Util
