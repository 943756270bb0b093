/*
 * Runs one shared cycle of lit, fade, dark and fade, and sends its phase and level to the
 * registered clients. The first AddClient starts it. EnterPhase hands the animator a value range
 * and a callback to EndOfPhase, which enters the next phase, so the cycle keeps itself going until
 * RemoveClient takes out the last client. Between phase changes OnAnimationStep turns the animated
 * value into the level. Both routes end in NotifyAll, which reads the shared phase and level.
 */
#include "canvas/draw/PulseOverlayTimer.h"

#include <algorithm>
#include <cmath>

namespace UI {

PulseOverlayTimer::PulseOverlayTimer(WindowAnimator& animator, String name)
    : m_animator(animator), m_name(std::move(name))
{
}

PulseOverlayTimer::~PulseOverlayTimer()
{
    // The animator keeps a plain pointer to its targets.
    m_animator.RemoveWindowAnimations(this);
    // Only watchers are told: a plain client has unregistered before it went.
    const std::vector<PulseOverlayTimerClient*> watchers = std::move(m_watchers);
    // The list was moved to a local first, so a watcher that calls RemoveWatcher from its callback
    // does not disturb the loop below.
    m_watchers.clear();
    m_clients.clear();
    for (PulseOverlayTimerClient* watcher : watchers)
        watcher->OnPulseTimerDestroyed(this);
}

void PulseOverlayTimer::AddWatcher(PulseOverlayTimerClient* client)
{
    if (client && std::find(m_watchers.begin(), m_watchers.end(), client) == m_watchers.end())
        m_watchers.push_back(client);
}

void PulseOverlayTimer::RemoveWatcher(PulseOverlayTimerClient* client)
{
    m_watchers.erase(std::remove(m_watchers.begin(), m_watchers.end(), client), m_watchers.end());
}

const PulseOverlayTimer::ClientRecord* PulseOverlayTimer::Find(const PulseOverlayTimerClient* client) const
{
    auto found = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& r) { return r.client == client; });
    return found == m_clients.end() ? nullptr : &*found;
}

void PulseOverlayTimer::AddClient(PulseOverlayTimerClient* client, bool startDark)
{
    if (Find(client))
        return;
    const bool notLit = m_phase == FadingOut || m_phase == Dark || m_phase == FadingIn;
    // The first client is never marked late: the pulse starts with it, in the phase it asked for.
    m_clients.push_back({client, !m_clients.empty() && notLit});
    if (m_clients.size() == 1)
        EnterPhase(startDark ? Dark : Lit);
}

void PulseOverlayTimer::RemoveClient(PulseOverlayTimerClient* client)
{
    auto found = std::find_if(m_clients.begin(), m_clients.end(), [&](const auto& r) { return r.client == client; });
    if (found == m_clients.end())
        return;
    m_clients.erase(found);
    if (!m_clients.empty())
        return;
    // Without this the animator would go on driving the value with nobody registered.
    m_animator.RemoveTagged(kAnimationKey);
    if (m_phase != Stopped) {
        m_phase = Stopped;
        m_level = 0;
    }
}

std::uint32_t PulseOverlayTimer::GetClientState(const PulseOverlayTimerClient* client) const
{
    if (m_phase == Stopped)
        return 0;
    // A client that is not registered gets the common phase.
    const ClientRecord* record = Find(client);
    return record && record->joinedLate ? Lit : m_phase;
}

std::uint8_t PulseOverlayTimer::GetClientLevel(const PulseOverlayTimerClient* client) const
{
    if (m_phase == Stopped)
        return 0;
    const ClientRecord* record = Find(client);
    return record && record->joinedLate ? 255 : m_level;
}

void PulseOverlayTimer::OnAnimationStep()
{
    const float value = GetAnimatedValue();
    // NaN and infinity count as 0, and the clamp keeps the value inside std::int64_t, since
    // converting a double beyond its range is undefined. 127.5 gives 128.
    const double rounded = std::isfinite(value) ? std::round(static_cast<double>(value)) : 0.0;
    m_level = static_cast<std::uint8_t>(static_cast<std::int64_t>(std::clamp(rounded, -1e15, 1e15)));
    NotifyAll();
}

void PulseOverlayTimer::EnterPhase(std::uint32_t phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    if (phase == Stopped) {
        m_level = 0;
        NotifyAll();
        return;
    }
    const bool startsLit = phase == Lit || phase == FadingOut;
    const bool endsLit = phase == Lit || phase == FadingIn;
    m_level = startsLit ? 255 : 0;
    // Lit and Dark run between equal ends, 255 to 255 and 0 to 0, so their animation is only a
    // wait.
    m_animator.AnimateValue(this, startsLit ? 255.0f : 0.0f, endsLit ? 255.0f : 0.0f, kAnimationKey, {},
                            [this] { EndOfPhase(); });
    // Cleared before NotifyAll, so late joiners already get this FadingOut together with the
    // others.
    if (phase == FadingOut)
        for (auto& record : m_clients)
            record.joinedLate = false;
    NotifyAll();
}

void PulseOverlayTimer::EndOfPhase()
{
    switch (m_phase) {
    case Lit: EnterPhase(FadingOut); break;
    case FadingOut: EnterPhase(Dark); break;
    case Dark: EnterPhase(FadingIn); break;
    case FadingIn: EnterPhase(Lit); break;
    default: break;
    }
}

void PulseOverlayTimer::NotifyAll()
{
    // By index: a client may unregister from inside its notification.
    for (std::size_t i = 0; i < m_clients.size(); ++i) {
        const ClientRecord record = m_clients[i];
        if (record.joinedLate && m_phase != Stopped)
            record.client->OnPulse(Lit, 255);
        else
            record.client->OnPulse(m_phase, m_level);
    }
}

} // namespace UI
