#include "dsp/chain/AudioRecorder.h"

#include "dsp/element/StandingCommand.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Tavi {

struct AudioRecorder::CommandState {
    std::optional<RecordingBuffer> spare;
    std::shared_ptr<AudioCache> result;
    bool started = false;
    bool pending = false;
    bool stopRequested = false;
    std::optional<float> barLength;
};

AudioRecorder::RequestToken::RequestToken(std::weak_ptr<AudioRecorder> recorder, std::uint64_t id)
    : m_recorder(std::move(recorder)), m_id(id)
{
}

AudioRecorder::RequestToken::RequestToken(RequestToken&& other) noexcept
    : m_recorder(std::move(other.m_recorder)), m_id(other.m_id)
{
    other.m_recorder.reset();
    other.m_id.reset();
}

AudioRecorder::RequestToken& AudioRecorder::RequestToken::operator=(RequestToken&& other) noexcept
{
    if (this != &other) {
        Withdraw();
        m_recorder = std::move(other.m_recorder);
        m_id = other.m_id;
        other.m_recorder.reset();
        other.m_id.reset();
    }
    return *this;
}

AudioRecorder::RequestToken::~RequestToken()
{
    Withdraw();
}

void AudioRecorder::RequestToken::Withdraw()
{
    if (const auto recorder = m_recorder.lock(); recorder && m_id)
        recorder->m_requests.erase(*m_id);
    m_recorder.reset();
    m_id.reset();
}

AudioRecorder::AudioRecorder(DSP::ElementHost* host, float samplingRate, DSP::ChannelConfig config,
                             XqCore::Private::String name, Options options)
    : ElementDispatcher(host, std::move(name), samplingRate, config), m_options(options),
      m_capacity(std::max<std::int64_t>(SecondsToFrames(options.maxLengthSeconds, samplingRate), 1)),
      m_requestedLength(m_capacity), m_targetLength(m_capacity),
      m_threshold(ThresholdFromDB(options.thresholdDb)), m_state(Idle{MakeBuffer()})
{
    m_nextTarget = std::get<Idle>(m_state).buffer.cache;
    // The spare is made by the first UI half that publishes a pending request.
    auto command = std::make_shared<CommandState>();
    PostCommand(XqDSPBase::MakeStandingCommand([this, command] { AudioHalf(*command); },
                                               [this, command] { UIHalf(*command); }));
    FinishParamRegistration();
}

AudioRecorder::~AudioRecorder() = default;

AudioRecorder::RecordingBuffer AudioRecorder::MakeBuffer() const
{
    // A layout without channels records nothing: it gets no cache and never leaves idle.
    if (GetNumChannels() == 0)
        return RecordingBuffer{};
    return RecordingBuffer(GetSamplingRate(), GetChannelConfig(), m_capacity);
}

AudioRecorder::RequestToken AudioRecorder::RequestRecording(OnStarted onStarted, OnRecorded onRecorded)
{
    // Throws std::bad_weak_ptr when the recorder is not owned by a shared pointer.
    std::weak_ptr<AudioRecorder> self = shared_from_this();
    const std::uint64_t id = m_nextId++;
    m_requests.emplace(id, RecordingRequest{std::move(onStarted), std::move(onRecorded), false});
    return RequestToken(std::move(self), id);
}

void AudioRecorder::StopRecording()
{
    m_stopRequested = true;
}

void AudioRecorder::SetRecordingLength(std::optional<float> seconds)
{
    std::int64_t frames = seconds ? SecondsToFrames(*seconds, GetSamplingRate()) : m_capacity;
    // Longer than the prepared cache would write past its storage.
    frames = std::clamp<std::int64_t>(frames, 1, m_capacity);
    m_requestedLength.exchange(frames);
}

std::int64_t AudioRecorder::GetWrittenCount() const
{
    const auto* recording = std::get_if<Recording>(&m_state);
    return recording ? recording->written : 0;
}

void AudioRecorder::ProcessInPlaceInternal(std::uint32_t frames, float** channels)
{
    auto* recording = std::get_if<Recording>(&m_state);
    if (!recording)
        return;
    const std::uint32_t channelCount = std::min<std::uint32_t>(GetNumChannels(), 24);
    std::int64_t onset = 0;
    if (!recording->started) {
        DSP::TimelineInfo info;
        if (DSP::ElementHost* host = GetHost())
            host->GetTimelineInfo(info);
        const std::optional<std::int64_t> position =
            info.samplePosition.valid ? std::optional<std::int64_t>(info.samplePosition.value) : std::nullopt;
        // A host that says it is stopped still counts as running while its position moves.
        const bool open = !info.tempoOrBar.valid || info.tempoOrBar.value == 1 ||
                          (position && m_lastHostPosition && *position != *m_lastHostPosition);
        m_lastHostPosition = position;
        if (!open || channelCount == 0 || !channels)
            return;
        const auto first =
            FindFirstSampleAbove(DSP::MultichannelBufferView<const float>(channelCount, frames, channels), m_threshold);
        if (!first)
            return;
        recording->started = true;
        onset = *first;
    }
    if (!channels)
        return;
    const std::int64_t n = std::max<std::int64_t>(
        0, std::min<std::int64_t>(frames - onset, m_targetLength - recording->written - onset));
    const DSP::MultichannelBufferView<const float> block(channelCount, frames, channels);
    recording->buffer.cache->Append(block.Offset(static_cast<std::uint32_t>(onset)).Prefix(static_cast<std::uint32_t>(n)),
                                    recording->written);
    recording->written += n;
    if (recording->written >= m_targetLength)
        m_state = DataIsReady{std::move(recording->buffer)};
}

void AudioRecorder::ResetInternal()
{
    if (auto* recording = std::get_if<Recording>(&m_state))
        recording->written = 0;
}

void AudioRecorder::AudioHalf(CommandState& command)
{
    if (auto* idle = std::get_if<Idle>(&m_state)) {
        if (command.pending && idle->buffer.cache) {
            m_targetLength = m_requestedLength.load();
            m_state = Recording{std::move(idle->buffer), false, 0};
        }
    } else if (auto* recording = std::get_if<Recording>(&m_state)) {
        if (!command.pending) {
            // Every request was withdrawn: what was written is abandoned.
            m_state = Idle{std::move(recording->buffer)};
        } else if (command.stopRequested) {
            command.stopRequested = false;
            if (recording->written > 0)
                m_state = DataIsReady{std::move(recording->buffer)};
            else
                m_state = Idle{std::move(recording->buffer)};
        }
    } else if (auto* ready = std::get_if<DataIsReady>(&m_state)) {
        if (command.spare) {
            command.result = std::move(ready->buffer.cache);
            RecordingBuffer spare = std::move(*command.spare);
            command.spare.reset();
            m_state = Idle{std::move(spare)};
        }
    }
    const auto* recording = std::get_if<Recording>(&m_state);
    command.started = recording && recording->started;

    command.barLength.reset();
    if (DSP::ElementHost* host = GetHost()) {
        const auto tempo = host->GetTempo();
        DSP::ElementHost::Optional<std::int32_t> numerator, denominator;
        host->GetTimeSignature(numerator, denominator);
        if (tempo.valid && numerator.valid && denominator.valid && denominator.value != 0 &&
            tempo.value > 0.0) {
            const float beat = 4.0f / static_cast<float>(denominator.value);
            command.barLength =
                static_cast<float>(static_cast<double>(beat) / tempo.value * numerator.value * 60.0);
        }
    }
}

void AudioRecorder::UIHalf(CommandState& command)
{
    if (command.barLength)
        m_barLength = command.barLength;
    if (m_stopRequested) {
        command.stopRequested = true;
        m_stopRequested = false;
    }
    if (command.result) {
        m_result = std::move(command.result);
        m_result->EndWriteAhead();
        // The audio half took the spare when it gave the result back.
        m_nextTarget = std::move(m_spareTarget);
    }
    m_started = command.started;
    if (m_result || m_started)
        NotifyStarted();
    if (m_result)
        Deliver();
    command.pending = !m_requests.empty();
    // A recording can begin only after pending was published, and finish only by taking the
    // spare, so one made here is always there when the audio half needs it; an instance that
    // never records keeps just its idle buffer, with no page of it resident.
    if (command.pending && m_nextTarget) {
        try {
            m_nextTarget->BeginWriteAhead(kWriteAheadFrames);
        } catch (const std::bad_alloc&) {
            // The recording's writes then fault as they come; tried again at the next UI half.
        }
    }
    if (command.pending && !command.spare) {
        try {
            command.spare = MakeBuffer();
            m_spareTarget = command.spare->cache;
        } catch (const std::bad_alloc&) {
            // Tried again at the next UI half; a finished recording waits for it in the audio state.
        }
    }
}

void AudioRecorder::NotifyStarted()
{
    // Over the ids present now: a callback may register or withdraw requests meanwhile.
    std::vector<std::uint64_t> ids;
    for (const auto& [id, request] : m_requests)
        if (!request.startNotified)
            ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto entry = m_requests.find(id);
        if (entry == m_requests.end() || entry->second.startNotified)
            continue;
        entry->second.startNotified = true;
        // A copy: the callback may withdraw its own request, which destroys the stored one.
        const OnStarted onStarted = entry->second.onStarted;
        if (onStarted)
            onStarted();
    }
}

void AudioRecorder::Deliver()
{
    const std::shared_ptr<AudioCache> result = std::move(m_result);
    m_result.reset();
    m_started = false;
    // Only the requests present now are served and erased: one registered by a callback waits
    // for the next recording, and one withdrawn by a callback is not called.
    std::vector<std::uint64_t> ids;
    ids.reserve(m_requests.size());
    for (const auto& [id, request] : m_requests)
        ids.push_back(id);
    for (const std::uint64_t id : ids) {
        const auto entry = m_requests.find(id);
        if (entry == m_requests.end())
            continue;
        const RecordingRequest request = std::move(entry->second);
        m_requests.erase(entry);
        // Registered by an onStarted callback of this same exchange: it still hears of the start first.
        if (!request.startNotified && request.onStarted)
            request.onStarted();
        if (request.onRecorded)
            request.onRecorded(result);
    }
}

} // namespace Tavi
