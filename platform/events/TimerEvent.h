#pragma once

#include <cstdint>

namespace XqPlatform::Events {

// A one-shot timer that a loop waits on through its descriptor: readable once the armed time has
// passed, until drained. One thread (the loop's); nothing blocks or allocates.
class TimerEvent {
public:
    TimerEvent();
    ~TimerEvent();
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;

    bool IsValid() const { return m_descriptor >= 0; }
    // -1 when the system refused to make one.
    int Descriptor() const { return m_descriptor; }
    // Becomes readable `milliseconds` from now (0: at once); replaces an earlier arming.
    void Arm(std::uint64_t milliseconds);
    void Disarm();
    // Clears an expiry; true when there was one.
    bool Drain();

private:
    int m_descriptor = -1;
};

// Milliseconds of the monotonic clock the timers run on.
std::uint64_t MonotonicMilliseconds();

} // namespace XqPlatform::Events
