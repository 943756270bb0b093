#pragma once

#include "hook/VST3Plugin.h"

#include <concurrentqueue/concurrentqueue.h>

#include <cstdint>

namespace Hook {

// MIDI-controller parameter changes on their way to the processing thread: multi-producer,
// consumed by process only.
struct VST3Plugin::ControllerEvents {
    struct ControllerEvent {
        std::uint32_t word = 0;   // packed MIDI word
        std::uint32_t offset = 0; // sample offset, always 0
    };
    moodycamel::ConcurrentQueue<ControllerEvent> queue{256};
};

} // namespace Hook
