#pragma once

#include "dsp/chain/AudioCache.h"
#include "dsp/element/ElementDispatcher.h"
#include "platform/memory/WriteAhead.h"
#include "platform/memory/ZeroedPages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

// Always holds the most recent stretch of the audio that runs through it (unchanged) and hands a
// snapshot of it, in time order, to whoever registered for one once the ring has filled.
// The audio side writes an audio ring; a standing command carries new frames to the UI thread,
// which keeps its own ring of the same size and builds snapshots from it.
// Threads:
// - construction, destruction, RequestAudio, token destruction, the UI half of the command
//   (callbacks run there): UI thread; allocate.
// - ProcessInPlaceInternal, ResetInternal, the audio half of the command: audio context (the
//   processing thread, or any thread holding the host's processing lock); no allocation, no lock.
// Must be owned by a shared pointer (tokens hold weak references).
namespace Tavi {

class CircularAudioRecorder : public DSP::ElementDispatcher,
                              public std::enable_shared_from_this<CircularAudioRecorder> {
public:
    struct Options {
        float lengthSeconds = 5.0f;
        float thresholdDb = -40.0f;
    };
    using OnAudio = std::function<void(const std::shared_ptr<AudioCache>&)>;

    // Withdraws its registration when destroyed; does nothing once the recorder is gone.
    class CallbackToken {
    public:
        CallbackToken() = default;
        CallbackToken(std::weak_ptr<CircularAudioRecorder> recorder, std::uint64_t id);
        CallbackToken(CallbackToken&& other) noexcept;
        CallbackToken& operator=(CallbackToken&& other) noexcept;
        CallbackToken(const CallbackToken&) = delete;
        CallbackToken& operator=(const CallbackToken&) = delete;
        ~CallbackToken();

        // The recorder it was made by is gone (or it never had one): it will never be answered.
        bool IsRecorderGone() const { return m_recorder.expired(); }

    private:
        void Withdraw();

        std::weak_ptr<CircularAudioRecorder> m_recorder;
        std::uint64_t m_id = 0;
        bool m_valid = false;
    };

    // A ring that, after a clear, drops leading frames until one exceeds its threshold. Its
    // storage takes physical memory only as frames are first written into it.
    class Ring {
    public:
        // std::bad_alloc when the storage cannot be reserved.
        Ring(std::uint32_t channels, std::int64_t capacity, float threshold);
        // Returns the frames written; a block longer than the ring keeps its newest frames.
        std::int64_t Write(const float* const* channels, std::int64_t frames);
        // Copies `count` frames from `start` (wrapping) into `out` (one pointer per channel).
        void Read(std::int64_t start, std::int64_t count, float* const* out) const;
        void Clear();
        // The contents in time order, into a new cache of the ring's length.
        void CopyTo(AudioCache& cache) const;
        // Keeps `frames` frames ahead of the writes resident until the ring is full once, the
        // first `now` of them at once. Not on the writer's thread; throws std::bad_alloc.
        void BeginWriteAhead(std::int64_t frames, std::int64_t now);

        std::int64_t GetCapacity() const { return m_capacity; }
        std::int64_t GetWritePosition() const { return m_writePosition; }
        std::int64_t GetFill() const { return m_fill; }
        bool IsWaitingForSignal() const { return m_waiting; }

    private:
        std::uint32_t m_channels;
        std::int64_t m_capacity;
        std::int64_t m_writePosition = 0;
        std::int64_t m_fill = 0;
        float m_threshold;
        bool m_waiting = false;
        // Filled while the storage is made, so declared first.
        std::vector<float*> m_pointers;
        XqPlatform::Memory::ZeroedPages m_storage;
        std::int64_t m_aheadFrames = 0;
        std::unique_ptr<XqPlatform::Memory::WriteAhead> m_writeAhead;
    };

    CircularAudioRecorder(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                          XqCore::Private::String name, Options options);
    ~CircularAudioRecorder() override;

    // `first` stays with the registration and is never called here; `onAudio` is called once. A
    // registration made from inside a delivery is kept for the next snapshot.
    [[nodiscard]] CallbackToken RequestAudio(std::function<void()> first, OnAudio onAudio);

    std::int64_t GetRingLength() const;
    // For inspection on the thread that owns each ring.
    const Ring& GetAudioRing() const;
    const Ring& GetUIRing() const;
    std::size_t GetNumRegistrations() const;

protected:
    void ProcessInPlaceInternal(std::uint32_t frames, float** channels) override;
    void ResetInternal() override;

private:
    struct State;
    struct CommandState;

    void AudioTransfer(CommandState& command);
    void UITransfer(CommandState& command);

    std::unique_ptr<State> m_state;
};

} // namespace Tavi
