#pragma once

#include <initializer_list>

namespace XqPlatform::Events {

// Termination requests (SIGINT, SIGTERM, ...) as an event a loop waits on through its descriptor
// instead of an asynchronous handler. The constructor blocks the signals in the calling thread:
// make it before any other thread starts, so that every thread inherits the mask and the signals
// wait for the loop. The destructor unblocks them again. One thread (the loop's).
class SignalEvent {
public:
    explicit SignalEvent(std::initializer_list<int> signals);
    ~SignalEvent();
    SignalEvent(const SignalEvent&) = delete;
    SignalEvent& operator=(const SignalEvent&) = delete;

    bool IsValid() const { return m_descriptor >= 0; }
    // Readable while a signal waits; -1 when the system refused to make one.
    int Descriptor() const { return m_descriptor; }
    // The number of a waiting signal, taken; 0 when none waits. Never blocks.
    int Take();

private:
    int m_descriptor = -1;
    unsigned long m_mask[16] = {};
};

} // namespace XqPlatform::Events
