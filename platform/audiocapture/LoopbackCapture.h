#pragma once

#include "platform/events/WakeEvent.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

// Loopback capture of the default output over the sound server: the monitor source of the default
// sink, recorded as interleaved 32-bit float at the sink's own rate and channels, in fragments of
// about 10 ms unless longer ones are asked for. The stream follows the default: a change of the
// default sink, the sink's removal and the loss of the server all report Invalidated.
//
// Threads: construction, RequestStop and the destructor (after the capture thread has ended) on any
// thread. Everything else on one capture thread, which owns the main loop: Open and Wait block;
// Open allocates; Peek and Drop neither block nor allocate in this layer's own code.
namespace XqPlatform::AudioCapture {

enum class Status {
    // A stream runs.
    Open,
    // No server, no default sink, or the stream could not be set up.
    NotOpen,
    // The stream or the connection failed, or the default sink changed: close and open again.
    Invalidated,
    // RequestStop was called.
    Stopped,
};

// Why capture does not run, as far as the server lets it be known.
enum class Failure {
    None,
    // No server answers (none runs, or PULSE_SERVER names one that does not).
    NoServer,
    // A server that answered went away, or its connection broke.
    ConnectionLost,
    // The server has no default output to record.
    NoOutput,
    // The stream could not be set up or failed for another reason.
    Other,
};

enum class Channel : std::uint8_t { Other, Mono, FrontLeft, FrontRight };

inline constexpr std::uint32_t kMaxChannels = 32;

struct Format {
    std::uint32_t rate = 0;
    std::uint32_t channels = 0;
    // Positions of the interleaved channels by the sink's channel map.
    std::array<Channel, kMaxChannels> positions{};
};

// One captured fragment, valid until Drop. frames 0: nothing waiting. samples null with frames
// above 0: the server lost that many frames (a hole).
struct Fragment {
    const float* samples = nullptr;
    std::uint32_t frames = 0;
};

class LoopbackCapture {
public:
    LoopbackCapture();
    ~LoopbackCapture();
    LoopbackCapture(const LoopbackCapture&) = delete;
    LoopbackCapture& operator=(const LoopbackCapture&) = delete;

    // Capture thread: connects (the server named by PULSE_SERVER or the user's default; never
    // spawns one), finds the default sink and starts recording its monitor. Blocks until the
    // stream runs, fails, a few seconds pass, or a stop is requested. Closes first what is open.
    Status Open();
    // Capture thread: ends the stream and the connection; the main loop stays for Wait.
    void Close();

    // Capture thread: runs the main loop for `milliseconds` (events are handled meanwhile) and
    // returns the state then; returns at once when a stop is requested.
    Status Wait(std::uint32_t milliseconds);
    // Capture thread: the same, but returns as soon as a fragment waits (at once when one already
    // does), so that a reader woken by each fragment sleeps in between.
    Status WaitForData(std::uint32_t milliseconds);
    // Capture thread: the next fragment, or Invalidated / NotOpen / Stopped with an empty one. A
    // fragment with frames above 0 must be dropped before the next Peek.
    Status Peek(Fragment& fragment);
    void Drop();

    // Capture thread: asks the server for fragments of `frames` frames from now on (0: the usual
    // length of about 10 ms); the stream's latency follows, so the sink may wake less often too.
    // Fragments already on their way keep their length; the period follows once the server has
    // granted the change. False when no stream runs or the request cannot be sent.
    bool SetFragmentFrames(std::uint32_t frames);

    // Capture thread: what the running stream records; the period is its fragment length.
    const Format& GetFormat() const { return m_format; }
    float GetPeriodMs() const { return m_periodMs; }
    // The sink whose monitor is recorded; empty when none.
    const std::string& GetSinkName() const { return m_sinkName; }
    // Capture thread: why the last Open failed, or why the running stream was invalidated (None
    // when it runs, or when only the default output changed). Read it before the next Open.
    Failure GetFailure() const;

    // Any thread: every present and later Open and Wait returns at once with Stopped.
    void RequestStop();
    bool IsStopRequested() const { return m_stop.load(std::memory_order_acquire); }

private:
    struct Connection;

    Status StateNow() const;
    bool EnsureLoop();
    // Runs the main loop until done() holds, the deadline passes or a stop is requested.
    template <typename Done> bool RunUntil(std::int64_t deadlineMs, Done done);
    // Takes the fragment length the server granted as the period.
    void TakeGrantedFragment(std::uint32_t requestedBytes);

    std::atomic<bool> m_stop{false};
    Events::WakeEvent m_wake;
    std::unique_ptr<Connection> m_connection;
    Format m_format;
    float m_periodMs = 10.0f;
    std::string m_sinkName;
    std::uint32_t m_frameBytes = 0;
    std::uint32_t m_requestedFragment = 0;
    bool m_peeked = false;
    Failure m_openFailure = Failure::None;
};

} // namespace XqPlatform::AudioCapture
