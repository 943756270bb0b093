#pragma once

#include "XqBase/common/String.h"
#include "canvas/draw/WindowAnimator.h"

#include <cstdint>
#include <vector>

namespace UI {

class PulseOverlayTimer;

// Told of every step of the common pulse. UI thread.
class PulseOverlayTimerClient {
public:
    virtual ~PulseOverlayTimerClient() = default;
    virtual void OnPulse(std::uint32_t state, std::uint8_t level) = 0;
    // The timer is going; a client that keeps a pointer to it drops it here.
    virtual void OnPulseTimerDestroyed(PulseOverlayTimer*) {}
};

// The common rhythm of pulsing highlights: lit, fading out, dark, fading in, 500 ms each, driven by
// the frame's window animator through the timer's animated value. Each step is sent to every client
// as a phase and an 8-bit level. A client registered while the pulse is not lit is shown lit until
// the next fade-out starts, so that it joins the others in step. The pulse runs exactly while a
// client is registered. Clients are plain pointers and must unregister before they go.
// UI thread only, like the animator.
class PulseOverlayTimer : public AnimationTarget {
public:
    using String = XqCore::Private::String;

    enum Phase : std::uint32_t { Stopped = 0, Lit = 1, FadingOut = 2, Dark = 3, FadingIn = 4 };
    static constexpr std::int32_t kAnimationKey = 3214783;

    PulseOverlayTimer(WindowAnimator& animator, String name);
    ~PulseOverlayTimer() override;
    PulseOverlayTimer(const PulseOverlayTimer&) = delete;
    PulseOverlayTimer& operator=(const PulseOverlayTimer&) = delete;

    const String& GetName() const { return m_name; }

    // The first client starts the pulse, dark or lit.
    void AddClient(PulseOverlayTimerClient* client, bool startDark);
    // The last client leaving stops the pulse; the leaving client is not told.
    void RemoveClient(PulseOverlayTimerClient* client);
    // Clients that keep a pointer to the timer, registered for the pulse or not, are told of its end.
    void AddWatcher(PulseOverlayTimerClient* client);
    void RemoveWatcher(PulseOverlayTimerClient* client);
    std::uint32_t GetClientState(const PulseOverlayTimerClient* client) const;
    std::uint8_t GetClientLevel(const PulseOverlayTimerClient* client) const;
    std::uint32_t GetPhase() const { return m_phase; }
    std::uint8_t GetLevel() const { return m_level; }

    // Never shown: alpha and geometry stay untouched.
    void SetAnimatedAlpha(std::uint8_t) override {}
    void SetAnimatedGeometry(int, int, int, int) override {}
    void OnAnimationStep() override;

private:
    struct ClientRecord {
        PulseOverlayTimerClient* client;
        bool joinedLate;
    };

    const ClientRecord* Find(const PulseOverlayTimerClient* client) const;
    void EnterPhase(std::uint32_t phase);
    void EndOfPhase();
    void NotifyAll();

    WindowAnimator& m_animator;
    String m_name;
    std::vector<ClientRecord> m_clients;
    std::vector<PulseOverlayTimerClient*> m_watchers;
    std::uint32_t m_phase = Stopped;
    std::uint8_t m_level = 0;
};

} // namespace UI
