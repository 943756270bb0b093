#pragma once

#include "dsp/chain/AudioCache.h"
#include "dsp/element/ElementDispatcher.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <variant>

// Records one stretch of the incoming audio (unchanged) when asked: from the first sample above
// the threshold once a request is pending, until the target length or an early stop, into a
// cache prepared in advance, which every requester then receives without a copy. The idle buffer
// exists from construction; the spare is made by a UI half that publishes a request while there
// is none. Both take physical memory only as frames are written into them.
// Threads:
// - construction, destruction, RequestRecording, token destruction, StopRecording, GetBarLength
//   and the UI half of the command (all callbacks run there): UI thread; allocate.
// - ProcessInPlaceInternal, ResetInternal and the audio half of the command: audio context (the
//   processing thread, or any thread holding the host's processing lock); no allocation, no lock.
// - SetRecordingLength: any thread (one atomic store).
// Must be owned by a shared pointer (tokens hold weak references).
namespace Tavi {

class AudioRecorder : public DSP::ElementDispatcher, public std::enable_shared_from_this<AudioRecorder> {
public:
    struct Options {
        float maxLengthSeconds = 210.0f;
        float thresholdDb = -40.0f;
    };
    using OnStarted = std::function<void()>;
    using OnRecorded = std::function<void(const std::shared_ptr<AudioCache>&)>;

    // Withdraws its request when destroyed; does nothing once the recorder is gone.
    class RequestToken {
    public:
        RequestToken() = default;
        RequestToken(std::weak_ptr<AudioRecorder> recorder, std::uint64_t id);
        RequestToken(RequestToken&& other) noexcept;
        RequestToken& operator=(RequestToken&& other) noexcept;
        RequestToken(const RequestToken&) = delete;
        RequestToken& operator=(const RequestToken&) = delete;
        ~RequestToken();

        // Whether the recorder behind the token still exists.
        bool IsRecorderAlive() const { return !m_recorder.expired(); }

    private:
        void Withdraw();

        std::weak_ptr<AudioRecorder> m_recorder;
        std::optional<std::uint64_t> m_id;
    };

    AudioRecorder(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                  XqCore::Private::String name, Options options);
    ~AudioRecorder() override;

    // Both callbacks must be set. A request registered from inside a callback is kept for the next
    // recording; one withdrawn from inside a callback is not called any more.
    [[nodiscard]] RequestToken RequestRecording(OnStarted onStarted, OnRecorded onRecorded);
    void StopRecording();
    // Seconds, or the capacity when absent; kept within 1 frame and the capacity. Applies from
    // the next recording on.
    void SetRecordingLength(std::optional<float> seconds);
    std::optional<float> GetBarLength() const { return m_barLength; }

    std::int64_t GetCapacity() const { return m_capacity; }
    std::size_t GetNumRequests() const { return m_requests.size(); }
    // Audio context: 0 idle, 1 recording, 2 data ready; frames written of the recording.
    std::size_t GetStateIndex() const { return m_state.index(); }
    std::int64_t GetWrittenCount() const;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;

private:
    // The write handle of the cache being filled; it has no cache for a layout without channels.
    using RecordingBuffer = AudioCacheWriter;
    struct Idle {
        RecordingBuffer buffer;
    };
    struct Recording {
        RecordingBuffer buffer;
        bool started;
        std::int64_t written;
    };
    struct DataIsReady {
        RecordingBuffer buffer;
    };
    using RecorderDSPState = std::variant<Idle, Recording, DataIsReady>;
    struct RecordingRequest {
        OnStarted onStarted;
        OnRecorded onRecorded;
        bool startNotified;
    };
    struct CommandState;

    RecordingBuffer MakeBuffer() const;
    void AudioHalf(CommandState& command);
    void UIHalf(CommandState& command);
    void NotifyStarted();
    void Deliver();

    Options m_options;
    std::int64_t m_capacity;
    std::atomic<std::int64_t> m_requestedLength;
    std::int64_t m_targetLength;
    float m_threshold;
    RecorderDSPState m_state;
    std::shared_ptr<AudioCache> m_result;
    std::unordered_map<std::uint64_t, RecordingRequest> m_requests;
    std::uint64_t m_nextId = 0;
    bool m_started = false;
    bool m_stopRequested = false;
    std::optional<std::int64_t> m_lastHostPosition;
    std::optional<float> m_barLength;
    // The caches the audio half will record into next and after that, so that the UI half can
    // have their first pages made resident before a recording can begin.
    std::shared_ptr<AudioCache> m_nextTarget;
    std::shared_ptr<AudioCache> m_spareTarget;
};

} // namespace Tavi
