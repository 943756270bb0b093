#pragma once

#include "controller/ValueReporter.h"
#include "dsp/blocks/MultichannelBuffer.h"
#include "platform/audiocapture/LoopbackCapture.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Plumbline {

// Whether capture runs: 0 until the first opening ends, 1 while capturing, 3 while no sound
// server or output can be opened. 2 is never reported here (monitor sources need no permission).
enum class SystemAudioDeviceLoadStatus : std::int32_t {
    InProgress = 0,
    Success = 1,
    ScreenCaptureKitUserPermissionNeeded = 2,
    ScreenCaptureKitUnknownFailure = 3,
};

// Captures what the computer plays (the monitor of the default output, following the default) on
// a thread of its own and hands the callback two-channel float blocks at `sampleRate`: one per
// fragment at that rate, else one per 1024 captured frames after rate conversion. A fragment longer
// than maxFramesPerPacket is dropped and the fragments behind it wait one period. It opens by
// itself, retries one period plus two seconds after a failed opening, reopens at once when the
// stream is invalidated (frames held for the converter go on with the new stream), and never
// reports an error outward. Once the output has carried exact digital silence for `quietAfterMs`
// (the displays have settled by then), it asks for fragments of up to 100 ms (half the largest
// packet at most): it wakes about ten times a second and hands the same zeros over in longer
// blocks. The first fragment that is not silent brings the usual fragments back, and once it has
// been handed over `onSound` runs, so that a reader that slowed with the fragments looks at once.
//
// Threads: constructor, getLoadStatus, UpdateLoadStatus and destructor on the creating (UI) thread.
// The callbacks run on the capture thread, which never allocates or locks per block; the block is
// valid only during the call.
class SystemAudioDevice {
public:
    using Callback = std::function<void(DSP::MultichannelBufferRef<float>)>;
    using SoundCallback = std::function<void()>;

    // Starts the capture thread and returns before the output is open. Throws std::invalid_argument
    // for an empty callback and the thread library's std::system_error when no thread starts.
    static constexpr std::uint32_t kQuietAfterMs = 10000;

    SystemAudioDevice(Callback callback, std::uint32_t maxFramesPerPacket, std::uint32_t sampleRate,
                      std::uint32_t quietAfterMs = kQuietAfterMs, SoundCallback onSound = {});
    // Stops the capture thread: returns within about one period, also while it waits to retry.
    ~SystemAudioDevice();
    SystemAudioDevice(const SystemAudioDevice&) = delete;
    SystemAudioDevice& operator=(const SystemAudioDevice&) = delete;

    // UI thread: the reporter of the capture status; it changes only in UpdateLoadStatus.
    Controller::ValueReporter<SystemAudioDeviceLoadStatus>& getLoadStatus();
    // UI thread, at each master update: takes the capture thread's status into the reporter, whose
    // signal fires when it changed.
    void UpdateLoadStatus();
    // Any thread: the status as the capture thread last stored it.
    SystemAudioDeviceLoadStatus GetCaptureStatus() const;
    // Any thread: why capture does not run, as the capture thread last stored it with status 3:
    // no sound server, the connection to it lost (it went away while capturing), no output, or
    // another cause; None while capturing.
    XqPlatform::AudioCapture::Failure GetCaptureFailure() const;
    // Any thread: whether the capture has the longer fragments of a settled silence (it hands over
    // a block about every kQuietFragmentMs).
    bool IsQuiet() const;
    static constexpr std::uint32_t kQuietFragmentMs = 100;

    class Impl;

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace Plumbline
