/*
 * Turns blocked signals into records read from a signalfd, and keeps the blocked set so that the
 * destructor can unblock it in the thread it runs in.
 */
#include "platform/events/SignalEvent.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstring>

namespace XqPlatform::Events {

static_assert(sizeof(sigset_t) <= sizeof(unsigned long[16]));

SignalEvent::SignalEvent(std::initializer_list<int> signals)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : signals)
        sigaddset(&set, signal);
    std::memcpy(m_mask, &set, sizeof set);
    // Blocking comes first, because an unblocked signal would be delivered in the usual way
    // instead of waiting in the descriptor.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0)
        return;
    m_descriptor = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

SignalEvent::~SignalEvent()
{
    if (m_descriptor >= 0)
        close(m_descriptor);
    sigset_t set;
    std::memcpy(&set, m_mask, sizeof set);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

int SignalEvent::Take()
{
    if (m_descriptor < 0)
        return 0;
    signalfd_siginfo info{};
    if (read(m_descriptor, &info, sizeof info) != static_cast<ssize_t>(sizeof info))
        return 0;
    return static_cast<int>(info.ssi_signo);
}

} // namespace XqPlatform::Events
