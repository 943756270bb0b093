/*
 * Records what the default sink plays by reading its monitor source over a PulseAudio main loop
 * that is turned by hand on the calling thread. Open connects, asks for the default sink and its
 * monitor, and starts the record stream; at each step RunUntil turns the loop until a callback has
 * set a flag in Connection. The caller then repeats WaitForData, Peek and Drop. Once a call
 * returns Invalidated, the state stays so until Open is called again, which closes the old stream
 * first. RequestStop ends a running wait and takes precedence over the other states.
 */
#include "platform/audiocapture/LoopbackCapture.h"

#include "platform/threads/ThreadSupport.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace XqPlatform::AudioCapture {

namespace {

// How long an opening may take before it counts as failed: a server that accepts the connection
// but never answers must not hold the capture thread.
constexpr std::int64_t kOpenTimeoutMs = 5000;
// The fragment length asked of the server.
constexpr pa_usec_t kFragmentUs = 10000;

// Positions outside mono and the front pair fold into Other, so a 5.1 map gives FrontLeft,
// FrontRight and four times Other.
Channel PositionOf(pa_channel_position_t position)
{
    switch (position) {
    case PA_CHANNEL_POSITION_MONO:
        return Channel::Mono;
    case PA_CHANNEL_POSITION_FRONT_LEFT:
        return Channel::FrontLeft;
    case PA_CHANNEL_POSITION_FRONT_RIGHT:
        return Channel::FrontRight;
    default:
        return Channel::Other;
    }
}

// The value -1, as an unsigned 32-bit number, leaves a field to the server. A record stream is
// governed by fragsize; tlength, prebuf and minreq concern playback.
pa_buffer_attr RecordAttributes(std::uint32_t fragmentBytes)
{
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(-1);
    attributes.prebuf = static_cast<std::uint32_t>(-1);
    attributes.minreq = static_cast<std::uint32_t>(-1);
    attributes.fragsize = fragmentBytes;
    return attributes;
}

} // namespace

// Callbacks receive a pointer to this object, so it must keep its address while a context or
// stream exists. The loop and its wake event survive Disconnect and serve the next opening.
struct LoopbackCapture::Connection {
    pa_mainloop* loop = nullptr;
    pa_io_event* wake = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_context_state_t contextState = PA_CONTEXT_UNCONNECTED;
    pa_stream_state_t streamState = PA_STREAM_UNCONNECTED;
    // Set when the context or stream fails, the default sink changes, or a peek or drop fails.
    // Nothing but Disconnect clears it.
    bool invalidated = false;
    // The connection was ready once and then failed or ended.
    bool lost = false;
    // The sink being recorded, to compare the default with when the server announces a change.
    std::string recordedSink;
    // Answers of the queries made while opening.
    bool serverAnswered = false;
    std::string defaultSink;
    bool sinkAnswered = false;
    bool sinkFound = false;
    // Disconnect leaves the spec and map as they were, so they mean something only while sinkFound
    // is true.
    pa_sample_spec sinkSpec{};
    pa_channel_map sinkMap{};
    std::string monitorName;

    // The context and stream work through the loop's API, so they go before the loop does. Freeing
    // the loop also frees the wake event.
    ~Connection()
    {
        Disconnect();
        if (loop != nullptr)
            pa_mainloop_free(loop);
    }

    // The callbacks are removed first, since disconnecting is itself a state change and would call
    // them. The stream goes before the context it belongs to.
    void Disconnect()
    {
        if (stream != nullptr) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context != nullptr) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        contextState = PA_CONTEXT_UNCONNECTED;
        streamState = PA_STREAM_UNCONNECTED;
        invalidated = false;
        lost = false;
        recordedSink.clear();
        serverAnswered = false;
        defaultSink.clear();
        sinkAnswered = false;
        sinkFound = false;
        monitorName.clear();
    }

    static void OnContextState(pa_context* context, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        // Read before the new state overwrites it. A failure while connecting sets invalidated
        // alone; one after READY sets lost as well.
        const bool wasReady = connection->contextState == PA_CONTEXT_READY;
        connection->contextState = pa_context_get_state(context);
        if (!PA_CONTEXT_IS_GOOD(connection->contextState)) {
            connection->invalidated = true;
            connection->lost = connection->lost || wasReady;
        }
    }

    static void OnStreamState(pa_stream* stream, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        connection->streamState = pa_stream_get_state(stream);
        if (!PA_STREAM_IS_GOOD(connection->streamState))
            connection->invalidated = true;
    }

    // Answers both the query made while opening and those made by OnSubscription. During opening
    // recordedSink is empty, so nothing is compared. Later an answer without a sink name counts as
    // a change too, because "" differs from the recorded name.
    static void OnServerInfo(pa_context*, const pa_server_info* info, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        connection->serverAnswered = true;
        connection->defaultSink = info != nullptr && info->default_sink_name != nullptr ? info->default_sink_name : "";
        if (!connection->recordedSink.empty() && connection->defaultSink != connection->recordedSink)
            connection->invalidated = true;
    }

    static void OnSinkInfo(pa_context*, const pa_sink_info* info, int eol, void* self)
    {
        auto* connection = static_cast<Connection*>(self);
        // The server sends the entry with eol 0 and then a closing call with eol set, which is
        // negative on an error. An answer without a sink found therefore means that there is no
        // such sink. The info lives only during the call, so its values are copied.
        if (eol != 0) {
            connection->sinkAnswered = true;
            return;
        }
        if (info == nullptr || info->monitor_source_name == nullptr)
            return;
        connection->sinkFound = true;
        connection->sinkSpec = info->sample_spec;
        connection->sinkMap = info->channel_map;
        connection->monitorName = info->monitor_source_name;
    }

    static void OnSubscription(pa_context* context, pa_subscription_event_type_t type, std::uint32_t, void* self)
    {
        // The event says that something about the server changed but not what, so the default sink
        // is asked for again and OnServerInfo decides whether it matters.
        if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER)
            return;
        if (pa_operation* query = pa_context_get_server_info(context, &Connection::OnServerInfo, self))
            pa_operation_unref(query);
    }

    // The wake event is never drained: once signalled, every later poll returns at once.
    static void OnWake(pa_mainloop_api*, pa_io_event*, int, pa_io_event_flags_t, void*) {}
};

LoopbackCapture::LoopbackCapture() = default;

LoopbackCapture::~LoopbackCapture()
{
    // The loop watches the descriptor of m_wake, so it is freed here, before the members are
    // destroyed in whatever order they are declared.
    m_connection.reset();
}

void LoopbackCapture::RequestStop()
{
    // The flag is stored before the signal, so that a wait woken by the signal finds it set. No
    // PulseAudio object is touched here, as those belong to the thread that turns the loop.
    m_stop.store(true, std::memory_order_release);
    m_wake.Signal();
}

bool LoopbackCapture::EnsureLoop()
{
    if (m_connection)
        return true;
    auto connection = std::make_unique<Connection>();
    connection->loop = pa_mainloop_new();
    if (connection->loop == nullptr)
        return false;
    // Without a valid wake event a stop is still noticed, but only when the current poll ends, up
    // to a second later.
    if (m_wake.IsValid()) {
        pa_mainloop_api* api = pa_mainloop_get_api(connection->loop);
        connection->wake = api->io_new(api, m_wake.Descriptor(), PA_IO_EVENT_INPUT, &Connection::OnWake, nullptr);
    }
    m_connection = std::move(connection);
    return true;
}

// Returns true only if the condition held. A stop, the deadline and a loop error all give false,
// so callers look at the flags to learn what happened. The condition is tested before the
// deadline: with a wait of 0 ms it is tested once and nothing is dispatched.
template <typename Done> bool LoopbackCapture::RunUntil(std::int64_t deadlineMs, Done done)
{
    for (;;) {
        if (IsStopRequested())
            return false;
        if (done())
            return true;
        const std::int64_t now = Threads::MonotonicMilliseconds();
        if (now >= deadlineMs)
            return false;
        // At most a second per poll, so the microseconds fit the loop's int.
        const std::int64_t waitUs = std::min<std::int64_t>(deadlineMs - now, 1000) * 1000;
        if (pa_mainloop_prepare(m_connection->loop, static_cast<int>(waitUs)) < 0
            || pa_mainloop_poll(m_connection->loop) < 0 || pa_mainloop_dispatch(m_connection->loop) < 0)
            return false;
    }
}

Status LoopbackCapture::StateNow() const
{
    if (IsStopRequested())
        return Status::Stopped;
    if (!m_connection || m_connection->stream == nullptr)
        return Status::NotOpen;
    if (m_connection->invalidated)
        return Status::Invalidated;
    return Status::Open;
}

// Keeps the loop for the next opening and leaves m_openFailure alone, so the reason set just
// before a failed opening closes is still there for GetFailure. A fragment still held is given
// back while its stream exists.
void LoopbackCapture::Close()
{
    if (m_connection) {
        if (m_peeked && m_connection->stream != nullptr)
            pa_stream_drop(m_connection->stream);
        m_connection->Disconnect();
    }
    m_peeked = false;
    m_format = Format{};
    m_sinkName.clear();
    m_frameBytes = 0;
}

// With a stream this tells why it broke. A changed default sink invalidates a healthy stream,
// which gives None: reopening is enough. Without a stream it is the result of the last opening.
Failure LoopbackCapture::GetFailure() const
{
    if (m_connection && m_connection->stream != nullptr)
        return m_connection->lost ? Failure::ConnectionLost
               : m_connection->invalidated && !PA_STREAM_IS_GOOD(m_connection->streamState) ? Failure::Other
                                                                                            : Failure::None;
    return m_openFailure;
}

Status LoopbackCapture::Open()
{
    Close();
    m_openFailure = Failure::Other;
    if (IsStopRequested())
        return Status::Stopped;
    if (!EnsureLoop())
        return Status::NotOpen;
    Connection& c = *m_connection;
    // One deadline covers all the steps: if connecting takes 2 s, 3 s remain for the queries and
    // the stream.
    const std::int64_t deadline = Threads::MonotonicMilliseconds() + kOpenTimeoutMs;
    // Reads lost before Close, which clears it. When a stop cut the wait short, the result is
    // Stopped whatever the reason given.
    const auto fail = [this, &c](Failure why) {
        // A server that answered and then went away while opening counts as gone.
        m_openFailure = c.lost ? Failure::ConnectionLost : why;
        Close();
        return IsStopRequested() ? Status::Stopped : Status::NotOpen;
    };

    c.context = pa_context_new(pa_mainloop_get_api(c.loop), "Veltrane 3");
    if (c.context == nullptr)
        return fail(Failure::Other);
    // Set before connecting, because the connect call itself moves the state on from UNCONNECTED.
    // That state does not count as good, so the wait below would end at once if the change were
    // missed.
    pa_context_set_state_callback(c.context, &Connection::OnContextState, &c);
    if (pa_context_connect(c.context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return fail(Failure::NoServer);
    RunUntil(deadline, [&c] { return c.contextState == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(c.contextState); });
    if (c.contextState != PA_CONTEXT_READY)
        return fail(Failure::NoServer);

    pa_context_set_subscribe_callback(c.context, &Connection::OnSubscription, &c);
    if (pa_operation* subscribe = pa_context_subscribe(c.context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr))
        pa_operation_unref(subscribe);
    if (pa_operation* query = pa_context_get_server_info(c.context, &Connection::OnServerInfo, &c))
        pa_operation_unref(query);
    // Also ends on invalidated, so that a connection that breaks here does not use up the whole
    // timeout.
    RunUntil(deadline, [&c] { return c.serverAnswered || c.invalidated; });
    if (!c.serverAnswered)
        return fail(Failure::ConnectionLost);
    if (c.defaultSink.empty())
        return fail(Failure::NoOutput);

    if (pa_operation* query =
            pa_context_get_sink_info_by_name(c.context, c.defaultSink.c_str(), &Connection::OnSinkInfo, &c))
        pa_operation_unref(query);
    RunUntil(deadline, [&c] { return c.sinkAnswered || c.invalidated; });
    // An answer without a usable sink means there is no output; no answer at all means the
    // connection went away.
    if (!c.sinkFound || !pa_sample_spec_valid(&c.sinkSpec))
        return fail(c.sinkAnswered ? Failure::NoOutput : Failure::ConnectionLost);

    // The sample type is asked for, whatever the sink runs at; the server converts it.
    const pa_sample_spec wanted{PA_SAMPLE_FLOAT32LE, c.sinkSpec.rate, c.sinkSpec.channels};
    // The sink's own layout is kept if it fits the channel count; null lets the library choose its
    // default layout.
    const pa_channel_map* map = pa_channel_map_compatible(&c.sinkMap, &wanted) ? &c.sinkMap : nullptr;
    c.stream = pa_stream_new(c.context, "Loopback", &wanted, map);
    if (c.stream == nullptr)
        return fail(Failure::Other);
    pa_stream_set_state_callback(c.stream, &Connection::OnStreamState, &c);
    // 10 ms at 48000 Hz in stereo is 480 frames of 8 bytes, so 3840 bytes are requested.
    pa_buffer_attr attributes =
        RecordAttributes(static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentUs, &wanted)));
    // Not movable: when the sink goes, the stream fails and the next opening follows the default.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(c.stream, c.monitorName.c_str(), &attributes, flags) < 0)
        return fail(Failure::Other);
    RunUntil(deadline, [&c] { return c.streamState == PA_STREAM_READY || !PA_STREAM_IS_GOOD(c.streamState); });
    if (c.streamState != PA_STREAM_READY || c.invalidated)
        return fail(Failure::Other);

    // What was granted is checked, not what was asked for: Peek hands the bytes out as floats.
    const pa_sample_spec* got = pa_stream_get_sample_spec(c.stream);
    if (got == nullptr || got->format != PA_SAMPLE_FLOAT32LE || got->rate == 0 || got->channels == 0
        || got->channels > kMaxChannels)
        return fail(Failure::Other);
    m_format.rate = got->rate;
    m_format.channels = got->channels;
    if (const pa_channel_map* gotMap = pa_stream_get_channel_map(c.stream)) {
        for (std::uint32_t i = 0; i < gotMap->channels && i < kMaxChannels; ++i)
            m_format.positions[i] = PositionOf(gotMap->map[i]);
    }
    // Must be set, like the rate, before TakeGrantedFragment, which divides by both.
    m_frameBytes = static_cast<std::uint32_t>(pa_frame_size(got));
    TakeGrantedFragment(attributes.fragsize);
    m_sinkName = c.defaultSink;
    // From here on OnServerInfo compares each answer with this name.
    c.recordedSink = c.defaultSink;
    m_openFailure = Failure::None;
    return Status::Open;
}

// Derives the period from the fragment size the server granted, or from the requested one if it
// reports none. 3840 bytes at 8 per frame are 480 frames, which at 48000 Hz last 10 ms.
void LoopbackCapture::TakeGrantedFragment(std::uint32_t requestedBytes)
{
    const pa_buffer_attr* granted =
        m_connection->stream != nullptr ? pa_stream_get_buffer_attr(m_connection->stream) : nullptr;
    const std::uint32_t fragment = granted != nullptr && granted->fragsize != static_cast<std::uint32_t>(-1)
                                       ? granted->fragsize
                                       : requestedBytes;
    m_periodMs = m_frameBytes > 0 && m_format.rate > 0
                     ? static_cast<float>(1000.0 * (fragment / m_frameBytes) / m_format.rate)
                     : 0.0f;
    // A fragment shorter than a frame divides to 0 and lands here, so the period is always
    // positive.
    if (!(m_periodMs > 0.0f))
        m_periodMs = 10.0f;
}

// True means that the request was sent, not that it was granted. The answer arrives while a later
// wait turns the loop, and the period changes then. Zero frames goes back to the 10 ms default.
bool LoopbackCapture::SetFragmentFrames(std::uint32_t frames)
{
    if (StateNow() != Status::Open || m_frameBytes == 0)
        return false;
    const pa_sample_spec* format = pa_stream_get_sample_spec(m_connection->stream);
    if (format == nullptr)
        return false;
    const std::uint64_t bytes =
        frames == 0 ? pa_usec_to_bytes(kFragmentUs, format) : static_cast<std::uint64_t>(frames) * m_frameBytes;
    // The product is formed in 64 bits and so cannot wrap. The limit also keeps the size clear of
    // the value that means "server's choice".
    if (bytes > std::numeric_limits<std::uint32_t>::max() / 2)
        return false;
    struct Request {
        static void Done(pa_stream*, int success, void* self)
        {
            auto* capture = static_cast<LoopbackCapture*>(self);
            if (success != 0 && capture->m_connection)
                capture->TakeGrantedFragment(capture->m_requestedFragment);
        }
    };
    // Kept in a member because the callback gets only the object and needs the size if the server
    // reports none.
    m_requestedFragment = static_cast<std::uint32_t>(bytes);
    const pa_buffer_attr attributes = RecordAttributes(m_requestedFragment);
    // A stream that closes first cancels the request, so the answer never finds it gone.
    pa_operation* request =
        pa_stream_set_buffer_attr(m_connection->stream, &attributes, &Request::Done, this);
    if (request == nullptr)
        return false;
    pa_operation_unref(request);
    return true;
}

// Works without a stream as well: it then lasts until the time is up or a stop comes, so it can
// space out attempts to open.
Status LoopbackCapture::Wait(std::uint32_t milliseconds)
{
    if (!EnsureLoop())
        return StateNow();
    Connection& c = *m_connection;
    RunUntil(Threads::MonotonicMilliseconds() + milliseconds, [&c] { return c.invalidated; });
    return StateNow();
}

// Open is returned both when data came and when the time ran out; Peek tells the two apart.
Status LoopbackCapture::WaitForData(std::uint32_t milliseconds)
{
    if (!EnsureLoop())
        return StateNow();
    Connection& c = *m_connection;
    RunUntil(Threads::MonotonicMilliseconds() + milliseconds, [&c] {
        return c.invalidated || (c.stream != nullptr && pa_stream_readable_size(c.stream) > 0);
    });
    return StateNow();
}

// Hands out one fragment at a time: until Drop, another call returns Open with an empty fragment.
// The samples are the stream's own memory, valid until Drop or Close.
Status LoopbackCapture::Peek(Fragment& fragment)
{
    fragment = Fragment{};
    const Status state = StateNow();
    if (state != Status::Open || m_peeked)
        return state;
    const void* data = nullptr;
    std::size_t bytes = 0;
    if (pa_stream_peek(m_connection->stream, &data, &bytes) < 0) {
        m_connection->invalidated = true;
        return Status::Invalidated;
    }
    // An empty buffer must not be dropped, so m_peeked stays false and a following Drop does
    // nothing.
    if (bytes == 0)
        return Status::Open;
    if (bytes < m_frameBytes) {
        // Less than one frame says nothing; it goes.
        pa_stream_drop(m_connection->stream);
        return Status::Open;
    }
    m_peeked = true;
    fragment.frames = static_cast<std::uint32_t>(bytes / m_frameBytes);
    // A hole in the recording has a length but no data: samples is then null though frames is not
    // 0, and the fragment must still be dropped.
    fragment.samples = static_cast<const float*>(data);
    return Status::Open;
}

void LoopbackCapture::Drop()
{
    if (!m_peeked)
        return;
    m_peeked = false;
    if (m_connection && m_connection->stream != nullptr && pa_stream_drop(m_connection->stream) < 0)
        m_connection->invalidated = true;
}

} // namespace XqPlatform::AudioCapture
