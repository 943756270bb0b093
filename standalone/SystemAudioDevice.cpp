#include "standalone/SystemAudioDevice.h"

#include "controller/SettableValueReporter.h"
#include "platform/audiocapture/LoopbackCapture.h"
#include "platform/threads/ThreadSupport.h"
#include "standalone/SystemAudioPacketPath.h"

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

} // namespace

class SystemAudioDevice::Impl {
public:
    Impl(Callback callback, std::uint32_t maxFramesPerPacket, std::uint32_t sampleRate)
        : m_path(std::move(callback), maxFramesPerPacket, sampleRate)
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
                const bool taken = Deliver(fragment);
                m_capture.Drop();
                // A fragment too long for the reserved blocks is lost whole; the rest waits one period.
                if (!taken) {
                    dropped = true;
                    break;
                }
            }
            if (status == Status::Invalidated || status == Status::NotOpen) {
                // A server that went away while capturing stays the cause until capture runs again.
                m_lost = m_lost || m_capture.GetFailure() == XqPlatform::AudioCapture::Failure::ConnectionLost;
                open = OpenDefault();
            }
        }
        m_capture.Close();
    }

    bool OpenDefault()
    {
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
    Controller::ValueReporter_detail::SettableValueReporter<SystemAudioDeviceLoadStatus> m_loadStatus{
        SystemAudioDeviceLoadStatus::InProgress};
    // Last: the thread starts once everything it uses is built.
    std::thread m_worker;
};

SystemAudioDevice::SystemAudioDevice(Callback callback, std::uint32_t maxFramesPerPacket, std::uint32_t sampleRate)
    : m_impl(std::make_unique<Impl>(std::move(callback), maxFramesPerPacket, sampleRate))
{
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
