#pragma once

#include <cstdint>
#include <vector>

namespace UI {

// One keyboard accelerator of a menu bar: a virtual key with Control and Shift, and the command
// it chooses.
struct Accelerator {
    enum Flag : std::uint8_t { VirtualKey = 1, Shift = 4, Control = 8 };
    std::uint8_t flags = VirtualKey;
    std::uint16_t key = 0;
    std::uint16_t command = 0;
    friend bool operator==(const Accelerator&, const Accelerator&) = default;
};
using AcceleratorTable = std::vector<Accelerator>;

} // namespace UI
