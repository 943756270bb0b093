#pragma once

#include "controller/Object.h"

#include <memory>
#include <string>

namespace Util::PropertySerializer_detail {

// The scratch space of a property bound with "$react(": copies share one binding object, which ends
// when the last copy goes.
struct ScratchSpaceForConnectedValueReporter {
    // Exactly as written between "$react(" and ")".
    std::string keyPath;
    std::shared_ptr<Object> connection;
};

} // namespace Util::PropertySerializer_detail
