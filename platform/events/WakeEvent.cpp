/*
 * Keeps wake-ups in an eventfd counter that signals add to and a drain empties, and polls small
 * sets of descriptors for input.
 */
#include "platform/events/WakeEvent.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace XqPlatform::Events {

WakeEvent::WakeEvent() : m_descriptor(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeEvent::~WakeEvent()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
}

void WakeEvent::Signal()
{
    if (m_descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // Fails only when the counter is full, and a full counter is still signalled.
    [[maybe_unused]] const auto ignored = write(m_descriptor, &one, sizeof one);
}

bool WakeEvent::Drain()
{
    if (m_descriptor < 0)
        return false;
    std::uint64_t count = 0;
    // One read returns the whole count and sets it back to zero, so three signals need only one
    // drain.
    return read(m_descriptor, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

bool WaitForReadable(std::initializer_list<int> descriptors, int timeoutMs)
{
    pollfd fds[8];
    nfds_t used = 0;
    for (int descriptor : descriptors)
        if (descriptor >= 0 && used < 8)
            fds[used++] = {descriptor, POLLIN, 0};
    // Every negative timeout becomes -1, which poll takes as no limit.
    const int ready = poll(fds, used, timeoutMs < 0 ? -1 : timeoutMs);
    return ready > 0;
}

} // namespace XqPlatform::Events
