#pragma once

#include <chrono>
#include <initializer_list>

namespace XqPlatform::Events {

// A counter that any thread may signal and one loop waits on through its descriptor. Signal and
// Drain never block and allocate nothing.
class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool IsValid() const { return m_descriptor >= 0; }
    // Readable while signalled; -1 when the system refused to make one.
    int Descriptor() const { return m_descriptor; }
    void Signal();
    // Clears every signal so far; true when there was at least one.
    bool Drain();

private:
    int m_descriptor = -1;
};

// Waits until one of the descriptors is readable or the timeout passes (negative waits without
// limit); descriptors below zero are left out. True when one is readable. An interrupted wait
// returns early with false, which callers treat like a timeout.
bool WaitForReadable(std::initializer_list<int> descriptors, int timeoutMs);

} // namespace XqPlatform::Events
