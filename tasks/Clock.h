#pragma once

#include <cstdint>
#include <memory>

namespace Tasks {

// Milliseconds on a 64-bit monotonic clock (arbitrary origin, never wraps). Task timing and pipe
// inactivity read it through this interface so that tests can drive time themselves.
// Any thread; NowMilliseconds never blocks or allocates.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::uint64_t NowMilliseconds() const = 0;

    // The system's monotonic clock; one shared instance for the whole process.
    static const std::shared_ptr<const Clock>& System();
};

} // namespace Tasks
