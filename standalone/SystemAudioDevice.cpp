#include "standalone/SystemAudioDevice.h"

#include "controller/SettableValueReporter.h"
#include "platform/audiocapture/LoopbackCapture.h"
#include "platform/threads/ThreadSupport.h"
#include "standalone/SystemAudioPacketPath.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace Plumbline {

using XqPlatform::AudioCapture::Fragment;
using XqPlatform::AudioCapture::Status;

namespace {

// After a failed opening the device waits one period and this long before it tries again.
constexpr std::uint32_t kRetryMs = 2000;
// A pass waits this long at most for the next fragment; a stop, an invalidation or a fragment ends
// the wait sooner, so a stream that delivers nothing (a suspended sink) costs no wake-ups.
constexpr std::uint32_t kFragmentWaitMs = 1000;
// The fragment asked for in settled silence is at most half the largest packet, so that a server
// that grants a little more still stays within it.
constexpr std::uint32_t kQuietFragmentMs = SystemAudioDevice::kQuietFragmentMs;

bool IsSilent(const Fragment& fragment, std::uint32_t channels)
{
    if (fragment.samples == nullptr)
        return true;
    const std::size_t count = static_cast<std::size_t>(fragment.frames) * channels;
    for (std::size_t i = 0; i < count; ++i) {
        if (fragment.samples[i] != 0.0f)
            return false;
    }
    return true;
}

} // namespace

class SystemAudioDevice::Impl {
public:
    Impl(Callback callback, std::uint32_t maxFramesPerPacket, std::uint32_t sampleRate, std::uint32_t quietAfterMs,
         SoundCallback onSound)
        : m_path(std::move(callback), maxFramesPerPacket, sampleRate), m_maxFrames(maxFramesPerPacket),
          m_quietAfterMs(quietAfterMs), m_onSound(std::move(onSound))
    {
        m_worker = std::thread([this] { RunCaptureLoop(); });
    }

    ~Impl()
    {
        m_capture.RequestStop();
        if (m_worker.joinable())
            m_worker.join();
    }

    void UpdateLoadStatus() { m_loadStatus.Set(GetCaptureStatus()); }
    SystemAudioDeviceLoadStatus GetCaptureStatus() const
    {
        return static_cast<SystemAudioDeviceLoadStatus>(m_status.load(std::memory_order_acquire));
    }
    XqPlatform::AudioCapture::Failure GetCaptureFailure() const
    {
        return static_cast<XqPlatform::AudioCapture::Failure>(m_failure.load(std::memory_order_acquire));
    }
    Controller::ValueReporter<SystemAudioDeviceLoadStatus>& LoadStatus() { return m_loadStatus; }
    bool IsQuiet() const { return m_quietShown.load(std::memory_order_acquire); }

private:
    // Capture thread.
    void RunCaptureLoop()
    {
        XqPlatform::Threads::PrepareThreadSignalStack();
        bool open = OpenDefault();
        bool dropped = false;
        while (!m_capture.IsStopRequested()) {
            if (!open) {
                m_capture.Wait(PeriodMs() + kRetryMs);
                if (m_capture.IsStopRequested())
                    break;
                open = OpenDefault();
                continue;
            }
            // Woken by each fragment as the server sends it, about once a period, rather than by
            // a timer beside it.
            Status status = dropped ? m_capture.Wait(PeriodMs()) : m_capture.WaitForData(kFragmentWaitMs);
            dropped = false;
            Fragment fragment;
            while (status == Status::Open && (status = m_capture.Peek(fragment)) == Status::Open && fragment.frames > 0) {
                FollowSilence(fragment);
                const bool taken = Deliver(fragment);
                m_capture.Drop();
                // A fragment too long for the reserved blocks is lost whole; the rest waits one period.
                if (!taken) {
                    if (m_quiet) {
                        LeaveQuiet();
                        m_silentFrames = 0;
                    }
                    dropped = true;
                    break;
                }
                TellSound();
            }
            if (status == Status::Invalidated || status == Status::NotOpen) {
                // A server that went away while capturing stays the cause until capture runs again.
                m_lost = m_lost || m_capture.GetFailure() == XqPlatform::AudioCapture::Failure::ConnectionLost;
                open = OpenDefault();
            }
            TellSound();
        }
        m_capture.Close();
    }

    void SetQuiet(bool quiet)
    {
        m_leftQuiet = m_leftQuiet || (m_quiet && !quiet);
        m_quiet = quiet;
        m_quietShown.store(quiet, std::memory_order_release);
    }

    // Once the fragments that ended the quiet ones have been handed over.
    void TellSound()
    {
        if (!m_leftQuiet)
            return;
        m_leftQuiet = false;
        if (m_onSound)
            m_onSound();
    }

    // Counts the frames of silence in a row; grows the fragments once the silence has lasted, and
    // brings the usual ones back with the first sound.
    void FollowSilence(const Fragment& fragment)
    {
        if (!IsSilent(fragment, m_capture.GetFormat().channels)) {
            m_silentFrames = 0;
            if (m_quiet)
                LeaveQuiet();
            return;
        }
        m_silentFrames += fragment.frames;
        const std::uint64_t rate = m_capture.GetFormat().rate;
        if (!m_quiet && m_silentFrames * 1000 >= rate * m_quietAfterMs) {
            const auto frames = static_cast<std::uint32_t>(
                std::min<std::uint64_t>(rate * kQuietFragmentMs / 1000, m_maxFrames / 2));
            SetQuiet(frames > 0 && m_capture.SetFragmentFrames(frames));
        }
    }

    void LeaveQuiet()
    {
        m_capture.SetFragmentFrames(0);
        SetQuiet(false);
    }

    bool OpenDefault()
    {
        m_silentFrames = 0;
        SetQuiet(false);
        Status status = m_capture.Open();
        if (status == Status::Open && !m_path.Configure(m_capture.GetFormat())) {
            m_capture.Close();
            status = Status::NotOpen;
        }
        if (status == Status::Stopped)
            return false;
        const auto reported = status == Status::Open ? SystemAudioDeviceLoadStatus::Success
                                                     : SystemAudioDeviceLoadStatus::ScreenCaptureKitUnknownFailure;
        using XqPlatform::AudioCapture::Failure;
        Failure failure = status == Status::Open ? Failure::None : m_capture.GetFailure();
        if (status == Status::Open)
            m_lost = false;
        else if (m_lost && (failure == Failure::NoServer || failure == Failure::ConnectionLost))
            failure = Failure::ConnectionLost;
        // The cause first, so that a reader of status 3 finds its cause.
        m_failure.store(static_cast<int>(failure), std::memory_order_release);
        m_status.store(static_cast<std::int32_t>(reported), std::memory_order_release);
        return status == Status::Open;
    }

    bool Deliver(const Fragment& fragment)
    {
        // A callback that throws loses its block, not the capture.
        try {
            return m_path.Deliver(fragment.samples, fragment.frames);
        } catch (...) {
            return true;
        }
    }

    std::uint32_t PeriodMs() const { return static_cast<std::uint32_t>(std::ceil(m_capture.GetPeriodMs())); }

    XqPlatform::AudioCapture::LoopbackCapture m_capture;
    SystemAudioPacketPath m_path;
    std::atomic<std::int32_t> m_status{static_cast<std::int32_t>(SystemAudioDeviceLoadStatus::InProgress)};
    std::atomic<int> m_failure{static_cast<int>(XqPlatform::AudioCapture::Failure::None)};
    // Capture thread: capture ran and its server went away since.
    bool m_lost = false;
    const std::uint32_t m_maxFrames;
    const std::uint32_t m_quietAfterMs;
    // Capture thread: frames of exact silence in a row, whether long fragments were asked for, and
    // whether they were left since the last fragment handed over.
    std::uint64_t m_silentFrames = 0;
    bool m_quiet = false;
    bool m_leftQuiet = false;
    std::atomic<bool> m_quietShown{false};
    const SoundCallback m_onSound;
    Controller::ValueReporter_detail::SettableValueReporter<SystemAudioDeviceLoadStatus> m_loadStatus{
        SystemAudioDeviceLoadStatus::InProgress};
    // Last: the thread starts once everything it uses is built.
    std::thread m_worker;
};

SystemAudioDevice::SystemAudioDevice(Callback callback, std::uint32_t maxFramesPerPacket,
                                     std::uint32_t sampleRate, std::uint32_t quietAfterMs, SoundCallback onSound)
    : m_impl(std::make_unique<Impl>(std::move(callback), maxFramesPerPacket, sampleRate, quietAfterMs,
                                    std::move(onSound)))
{
}

bool SystemAudioDevice::IsQuiet() const
{
    return m_impl->IsQuiet();
}

SystemAudioDevice::~SystemAudioDevice() = default;

Controller::ValueReporter<SystemAudioDeviceLoadStatus>& SystemAudioDevice::getLoadStatus()
{
    return m_impl->LoadStatus();
}

void SystemAudioDevice::UpdateLoadStatus()
{
    m_impl->UpdateLoadStatus();
}

SystemAudioDeviceLoadStatus SystemAudioDevice::GetCaptureStatus() const
{
    return m_impl->GetCaptureStatus();
}

XqPlatform::AudioCapture::Failure SystemAudioDevice::GetCaptureFailure() const
{
    return m_impl->GetCaptureFailure();
}

} // namespace Plumbline
