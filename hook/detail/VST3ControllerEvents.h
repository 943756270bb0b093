#pragma once

#include "hook/VST3Plugin.h"
#include "hook/detail/BoundedQueue.h"

#include <cstdint>

namespace Hook {

struct VST3ControllerEvent {
    std::uint32_t word = 0;   // packed MIDI word
    std::uint32_t offset = 0; // sample offset, always 0
};

// MIDI-controller parameter changes on their way to the processing thread; consumed by process
// only. A full queue drops the change.
struct VST3Plugin::ControllerEvents : BoundedQueue<VST3ControllerEvent, 4096> {
    using ControllerEvent = VST3ControllerEvent;
};

} // namespace Hook
