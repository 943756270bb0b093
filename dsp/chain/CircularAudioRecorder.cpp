/*
 * Records the passing audio into a ring on the audio side and hands snapshots of it to registered
 * callbacks on the UI side. Process calls write frames into the audio ring and count them as
 * unread. The audio half of a standing command copies the unread frames into a transfer buffer,
 * and the UI half writes them into a second ring. When the audio ring is full and a registration
 * is waiting, the UI half copies its own ring into a cache and passes that to the callbacks. A
 * reset clears the audio ring at once and the UI ring when the command next reaches the UI half.
 */
#include "dsp/chain/CircularAudioRecorder.h"

#include "dsp/element/StandingCommand.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Tavi {

struct CircularAudioRecorder::State {
    // Both rings are built from the members `channels` and `length`, so those must stay declared
    // above them. The length is at least 1 because the rings use it as a modulus, which a length
    // of zero would break.
    State(const Options& o, float rate, DSP::ChannelConfig c)
        : options(o), length(std::max<std::int64_t>(SecondsToFrames(o.lengthSeconds, rate), 1)),
          samplingRate(rate), config(c), channels(DSP::GetNumChannels(c)),
          audioRing(channels, length, ThresholdFromDB(o.thresholdDb)),
          uiRing(channels, length, ThresholdFromDB(o.thresholdDb))
    {
        // The UI ring is written on the UI thread, where page faults do no harm.
        audioRing.BeginWriteAhead(kWriteAheadFrames, kWriteAheadFirstFrames);
    }

    struct Registration {
        std::function<void()> first;
        OnAudio onAudio;
    };

    Options options;
    std::int64_t length;
    float samplingRate;
    DSP::ChannelConfig config;
    std::uint32_t channels;
    Ring audioRing;
    std::optional<std::int64_t> lastHostPosition;
    // Frames written to the audio ring since the last transfer. Late transfers can push this above
    // the ring length, so AudioTransfer caps it.
    std::int64_t unread = 0;
    std::int64_t readPosition = 0;
    bool resetPending = false;
    Ring uiRing;
    std::shared_ptr<AudioCache> pendingSnapshot;
    std::unordered_map<std::uint64_t, Registration> registry;
    // The first id is 0, which is also what an empty token holds, so tokens carry a separate valid
    // flag.
    std::uint64_t nextId = 0;
    bool audioRingFull = false;
};

namespace {

// Planar storage for `channels` x `frames` samples that becomes resident only where written.
XqPlatform::Memory::ZeroedPages MapChannels(std::uint32_t channels, std::int64_t frames, std::vector<float*>& pointers)
{
    XqPlatform::Memory::ZeroedPages pages;
    // With no channels or no frames nothing is mapped and `pages` stays empty, a case
    // StartWriteAhead tests for.
    if (channels > 0 && frames > 0) {
        pages = XqPlatform::Memory::ZeroedPages::Map(static_cast<std::size_t>(channels) *
                                                     static_cast<std::size_t>(frames) * sizeof(float));
        if (!pages)
            throw std::bad_alloc();
    }
    auto* first = static_cast<float*>(pages.Data());
    // Channels lie one after another: with 2 channels of 100 frames, channel 1 starts at float
    // 100.
    for (std::uint32_t c = 0; c < channels; ++c)
        pointers.push_back(first + static_cast<std::size_t>(c) * static_cast<std::size_t>(frames));
    return pages;
}

// Write-ahead over planar storage made by MapChannels, its first `frames` frames resident now.
std::unique_ptr<XqPlatform::Memory::WriteAhead> StartWriteAhead(const XqPlatform::Memory::ZeroedPages& pages,
                                                                std::uint32_t channels, std::int64_t capacity,
                                                                std::int64_t frames)
{
    if (!pages)
        return nullptr;
    const auto laneBytes = static_cast<std::size_t>(capacity) * sizeof(float);
    auto writeAhead = std::make_unique<XqPlatform::Memory::WriteAhead>(pages, channels, laneBytes, laneBytes);
    writeAhead->Touch(static_cast<std::size_t>(frames) * sizeof(float));
    return writeAhead;
}

} // namespace

// Travels with the command between the two halves, which strictly alternate: no lock needed.
// A transfer carries only the frames that arrived since the last one, so most of the buffer is
// never written and never becomes resident.
struct CircularAudioRecorder::CommandState {
    CommandState(float rate, DSP::ChannelConfig c, std::uint32_t channels, std::int64_t l)
        : samplingRate(rate), config(c), length(l), transfer(MapChannels(channels, l, transferPointers)),
          transferAhead(StartWriteAhead(transfer, channels, l, kWriteAheadFirstFrames))
    {
    }

    float samplingRate;
    DSP::ChannelConfig config;
    std::int64_t length;
    bool audioRingFull = false;
    // Written at the end of one UI half and read in the next. A registration made while the
    // registry was empty is therefore noticed in one round and served in a later one.
    bool callbacksPending = false;
    // Filled while the buffer is made, so declared first.
    std::vector<float*> transferPointers;
    // Must stay declared before transferAhead, whose initialiser reads it; it is also destroyed
    // after it.
    XqPlatform::Memory::ZeroedPages transfer;
    // Transfers start at the buffer's first frame and are as long as the UI thread's delays.
    std::unique_ptr<XqPlatform::Memory::WriteAhead> transferAhead;
    std::uint32_t transferFrames = 0;
    bool wasReset = false;
};

CircularAudioRecorder::Ring::Ring(std::uint32_t channels, std::int64_t capacity, float threshold)
    : m_channels(channels), m_capacity(capacity), m_threshold(threshold),
      m_storage(MapChannels(channels, capacity, m_pointers))
{
}

std::int64_t CircularAudioRecorder::Ring::Write(const float* const* channels, std::int64_t frames)
{
    if (frames <= 0 || m_channels == 0 || !channels)
        return 0;
    std::int64_t skip = 0;
    // Only Clear arms the wait, so a new ring records from its first frame. While waiting, a block
    // with nothing above the threshold is dropped whole.
    if (m_waiting) {
        const auto onset = FindFirstSampleAbove(
            DSP::MultichannelBufferView<const float>(m_channels, static_cast<std::uint32_t>(frames), channels),
            m_threshold);
        if (!onset)
            return 0;
        m_waiting = false;
        skip = *onset;
    }
    // Frames before the onset are not recorded. With a capacity of 10, a block of 25 and an onset
    // at 3, n is 22, kept is 10 and copying starts at frame 15.
    const std::int64_t n = frames - skip;
    // Only the newest frames of a block longer than the ring can stay.
    const std::int64_t kept = std::min(n, m_capacity);
    const std::int64_t from = skip + (n - kept);
    // The copy splits where the ring ends: at position 8 of 10, 5 frames go as 2 at the end and 3
    // at the start, which leaves the write position at 3.
    const std::int64_t room = m_capacity - m_writePosition;
    const std::int64_t first = std::min(kept, room);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        std::memcpy(m_pointers[c] + m_writePosition, channels[c] + from, static_cast<std::size_t>(first) * 4);
        if (kept > first)
            std::memcpy(m_pointers[c], channels[c] + from + first,
                        static_cast<std::size_t>(kept - first) * 4);
    }
    if (m_writeAhead)
        m_writeAhead->Ahead(static_cast<std::size_t>(m_writePosition + kept + m_aheadFrames) * sizeof(float));
    m_writePosition = (m_writePosition + kept) % m_capacity;
    // The fill stops growing once it reaches the capacity but may overshoot it: 90 of 100 plus 30
    // gives 120. Tests for a full ring must use >= and not equality.
    if (m_fill < m_capacity)
        m_fill += n;
    // Includes frames that an oversized block pushed out, so the result can exceed the capacity.
    return n;
}

void CircularAudioRecorder::Ring::Read(std::int64_t start, std::int64_t count, float* const* out) const
{
    // `start` must not be negative, since % would keep the sign, and `count` must not exceed the
    // capacity, since the copy wraps only once.
    start %= m_capacity;
    const std::int64_t first = std::min(count, m_capacity - start);
    for (std::uint32_t c = 0; c < m_channels; ++c) {
        std::memcpy(out[c], m_pointers[c] + start, static_cast<std::size_t>(first) * 4);
        if (count > first)
            std::memcpy(out[c] + first, m_pointers[c], static_cast<std::size_t>(count - first) * 4);
    }
}

void CircularAudioRecorder::Ring::BeginWriteAhead(std::int64_t frames, std::int64_t now)
{
    // A second call changes nothing, so the distance given first stays in force.
    if (m_writeAhead || frames <= 0)
        return;
    m_writeAhead = StartWriteAhead(m_storage, m_channels, m_capacity, now);
    m_aheadFrames = frames;
}

void CircularAudioRecorder::Ring::Clear()
{
    // The old samples stay in memory; with position and fill at zero, CopyTo no longer reaches
    // them.
    m_writePosition = 0;
    m_fill = 0;
    m_waiting = true;
}

void CircularAudioRecorder::Ring::CopyTo(AudioCache& cache) const
{
    std::vector<const float*> from(m_channels);
    const auto append = [&](std::int64_t offset, std::int64_t frames, std::int64_t position) {
        for (std::uint32_t c = 0; c < m_channels; ++c)
            from[c] = m_pointers[c] + offset;
        cache.Append(DSP::MultichannelBufferView<const float>(m_channels, static_cast<std::uint32_t>(frames), from.data()),
                     position);
    };
    // Until the ring is full it has not wrapped, so the contents start at index 0 and end at the
    // write position.
    if (m_fill < m_capacity) {
        append(0, m_writePosition, 0);
        return;
    }
    // In a full ring the oldest frame sits at the write position. With a capacity of 10 and
    // position 3, frames 3 to 9 go to cache position 0 and frames 0 to 2 to position 7.
    append(m_writePosition, m_capacity - m_writePosition, 0);
    if (m_writePosition > 0)
        append(0, m_writePosition, m_capacity - m_writePosition);
}

CircularAudioRecorder::CallbackToken::CallbackToken(std::weak_ptr<CircularAudioRecorder> recorder,
                                                    std::uint64_t id)
    : m_recorder(std::move(recorder)), m_id(id), m_valid(true)
{
}

CircularAudioRecorder::CallbackToken::CallbackToken(CallbackToken&& other) noexcept
    : m_recorder(std::move(other.m_recorder)), m_id(other.m_id), m_valid(other.m_valid)
{
    // The source gives up its claim; otherwise its destructor would withdraw the registration this
    // token now holds.
    other.m_recorder.reset();
    other.m_valid = false;
}

CircularAudioRecorder::CallbackToken&
CircularAudioRecorder::CallbackToken::operator=(CallbackToken&& other) noexcept
{
    if (this != &other) {
        // The registration held so far is withdrawn before the new one is taken over. The self
        // check above keeps a self-move from withdrawing its own.
        Withdraw();
        m_recorder = std::move(other.m_recorder);
        m_id = other.m_id;
        m_valid = other.m_valid;
        other.m_recorder.reset();
        other.m_valid = false;
    }
    return *this;
}

CircularAudioRecorder::CallbackToken::~CallbackToken()
{
    Withdraw();
}

void CircularAudioRecorder::CallbackToken::Withdraw()
{
    // The lock fails once the recorder's destruction has begun, so a token kept inside one of its
    // own callbacks does not touch a registry being torn down. Erasing an id that was already
    // served does nothing.
    if (const auto recorder = m_recorder.lock(); recorder && m_valid)
        recorder->m_state->registry.erase(m_id);
    m_recorder.reset();
    m_valid = false;
}

CircularAudioRecorder::CircularAudioRecorder(DSP::ElementHost* host, float samplingRate,
                                             DSP::ChannelConfig config, XqCore::Private::String name,
                                             Options options)
    : ElementDispatcher(host, std::move(name), samplingRate, config),
      m_state(std::make_unique<State>(options, samplingRate, config))
{
    // Posted after m_state exists because both halves use it. They capture a plain `this`, as no
    // shared pointer to the recorder can be had inside its constructor, so the command must not
    // run after the recorder is gone.
    auto command = std::make_shared<CommandState>(samplingRate, config, m_state->channels, m_state->length);
    PostCommand(XqDSPBase::MakeStandingCommand([this, command] { AudioTransfer(*command); },
                                               [this, command] { UITransfer(*command); }));
    FinishParamRegistration();
}

// Defined here, where State is complete, because the unique_ptr member needs the full type to
// delete it.
CircularAudioRecorder::~CircularAudioRecorder() = default;

CircularAudioRecorder::CallbackToken CircularAudioRecorder::RequestAudio(std::function<void()> first,
                                                                             OnAudio onAudio)
{
    // Throws std::bad_weak_ptr when the recorder is not owned by a shared pointer.
    std::weak_ptr<CircularAudioRecorder> self = shared_from_this();
    const std::uint64_t id = m_state->nextId++;
    m_state->registry.emplace(id, State::Registration{std::move(first), std::move(onAudio)});
    // A caller that drops this token withdraws the registration at once.
    return CallbackToken(std::move(self), id);
}

std::int64_t CircularAudioRecorder::GetRingLength() const
{
    return m_state->length;
}

const CircularAudioRecorder::Ring& CircularAudioRecorder::GetAudioRing() const
{
    return m_state->audioRing;
}

const CircularAudioRecorder::Ring& CircularAudioRecorder::GetUIRing() const
{
    return m_state->uiRing;
}

std::size_t CircularAudioRecorder::GetNumRegistrations() const
{
    return m_state->registry.size();
}

void CircularAudioRecorder::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    State& s = *m_state;
    DSP::TimelineInfo info;
    if (DSP::ElementHost* host = GetHost())
        host->GetTimelineInfo(info);
    const std::optional<std::int64_t> position =
        info.samplePosition.valid ? std::optional<std::int64_t>(info.samplePosition.value) : std::nullopt;
    // With tempoOrBar valid and not 1, recording depends on the position having moved since the
    // previous call: 1000 then 1512 records, 1512 twice does not. The position is stored even when
    // nothing is recorded, so neighbouring calls are compared.
    const bool record = !info.tempoOrBar.valid || info.tempoOrBar.value == 1 ||
                        (position && s.lastHostPosition && *position != *s.lastHostPosition);
    s.lastHostPosition = position;
    if (record && channels)
        s.unread += s.audioRing.Write(channels, frames);
}

void CircularAudioRecorder::ResetInternal()
{
    State& s = *m_state;
    // Unread frames go with the ring they were in. The UI ring belongs to the other thread, so
    // only a flag is left for the next transfer.
    s.audioRing.Clear();
    s.unread = 0;
    s.readPosition = 0;
    s.resetPending = true;
}

void CircularAudioRecorder::AudioTransfer(CommandState& command)
{
    State& s = *m_state;
    if (s.resetPending) {
        command.wasReset = true;
        s.resetPending = false;
    }
    command.audioRingFull = s.audioRing.GetFill() >= s.length;
    // A reset round carries no frames. Those recorded since the reset stay unread and travel in
    // the next round.
    if (command.wasReset) {
        command.transferFrames = 0;
        return;
    }
    // If more frames arrived than the ring holds, only the newest `length` still exist. With
    // length 10, write position 3 and 5 unread, the read below starts at 8 and wraps; adding the
    // length keeps the start from going negative.
    const std::int64_t a = std::min(s.unread, s.length);
    command.transferFrames = static_cast<std::uint32_t>(a);
    if (a == 0)
        return;
    // The newest frames end at the write position.
    s.audioRing.Read(s.audioRing.GetWritePosition() - a + s.length, a, command.transferPointers.data());
    if (command.transferAhead)
        command.transferAhead->Ahead(static_cast<std::size_t>(a + kWriteAheadFrames) * sizeof(float));
    s.readPosition = (s.readPosition + s.unread) % s.length;
    s.unread = 0;
}

void CircularAudioRecorder::UITransfer(CommandState& command)
{
    State& s = *m_state;
    // Clearing comes before the write, so frames from before a reset cannot mix with later ones.
    if (command.wasReset) {
        s.uiRing.Clear();
        command.wasReset = false;
    }
    if (command.transferFrames > 0)
        s.uiRing.Write(command.transferPointers.data(), command.transferFrames);
    s.audioRingFull = command.audioRingFull;
    // The transferred frames were written above, so the snapshot ends with the newest of them.
    if (command.callbacksPending && s.audioRingFull) {
        s.pendingSnapshot =
            std::make_shared<AudioCache>(command.samplingRate, command.config, command.length);
        s.uiRing.CopyTo(*s.pendingSnapshot);
    }
    if (s.pendingSnapshot) {
        const std::shared_ptr<AudioCache> snapshot = std::move(s.pendingSnapshot);
        s.pendingSnapshot.reset();
        // Only the registrations present now are served and erased: one made by a callback waits
        // for the next snapshot, and one withdrawn by a callback is not called.
        std::vector<std::uint64_t> ids;
        // The ids are copied first because a callback may add or remove registrations, which would
        // upset a loop over the map itself.
        ids.reserve(s.registry.size());
        for (const auto& [id, registration] : s.registry)
            ids.push_back(id);
        for (const std::uint64_t id : ids) {
            const auto entry = s.registry.find(id);
            if (entry == s.registry.end())
                continue;
            // Taken out of the map before the call, so a callback may destroy its own token or
            // register again without disturbing the function being run.
            const State::Registration registration = std::move(entry->second);
            s.registry.erase(entry);
            if (registration.onAudio)
                registration.onAudio(snapshot);
        }
    }
    command.callbacksPending = !s.registry.empty();
}

} // namespace Tavi
