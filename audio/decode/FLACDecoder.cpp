#include "audio/decode/FLACDecoder.h"

#include <FLAC++/decoder.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Audio::Decode::FLAC {

// libFLAC's stream decoder fed from the shared file. The write handler belongs to the call that
// installs it (a seek or a frame pump); outside those calls decoded frames are dropped.
class LibFLACStreamDecoder final : public ::FLAC::Decoder::Stream {
public:
    struct Handler {
        void* context = nullptr;
        // False aborts decoding (a frame the stream cannot hold).
        bool (*call)(void* context, const ::FLAC__Frame* frame, const FLAC__int32* const buffer[]) = nullptr;
    };

    explicit LibFLACStreamDecoder(std::shared_ptr<Util::File> file) : m_file(std::move(file)) {}

    void SetHandler(Handler handler) { m_handler = handler; }

protected:
    ::FLAC__StreamDecoderReadStatus read_callback(FLAC__byte buffer[], size_t* bytes) override
    {
        const std::size_t requested = *bytes;
        *bytes = 0;
        const auto remaining = m_file->GetRemainingSize();
        if (!remaining)
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(requested, *remaining));
        if (count == 0)
            return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
        if (!m_file->Read(buffer, count))
            return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
        *bytes = count;
        return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
    }
    ::FLAC__StreamDecoderSeekStatus seek_callback(FLAC__uint64 offset) override
    {
        const auto size = m_file->GetSize();
        if (!size || offset >= *size)
            return FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
        return m_file->Seek(offset) ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                                    : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }
    ::FLAC__StreamDecoderTellStatus tell_callback(FLAC__uint64* offset) override
    {
        const auto position = m_file->Tell();
        if (!m_file->IsOpen() || !position || *position < 0)
            return FLAC__STREAM_DECODER_TELL_STATUS_ERROR;
        *offset = static_cast<FLAC__uint64>(*position);
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }
    ::FLAC__StreamDecoderLengthStatus length_callback(FLAC__uint64* length) override
    {
        const auto size = m_file->GetSize();
        if (!size)
            return FLAC__STREAM_DECODER_LENGTH_STATUS_ERROR;
        *length = *size;
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }
    bool eof_callback() override
    {
        const auto remaining = m_file->GetRemainingSize();
        return remaining && *remaining == 0;
    }
    ::FLAC__StreamDecoderWriteStatus write_callback(const ::FLAC__Frame* frame,
                                                    const FLAC__int32* const buffer[]) override
    {
        if (m_handler.call && !m_handler.call(m_handler.context, frame, buffer))
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    void error_callback(::FLAC__StreamDecoderErrorStatus) override {}

private:
    std::shared_ptr<Util::File> m_file;
    Handler m_handler;
};

// Decoded samples not yet delivered, one run per channel; only ever the tail of the newest frame.
class Decoder::PendingQueue {
public:
    explicit PendingQueue(std::uint32_t channels) : m_channels(channels) { Reserve(4096); }

    std::uint32_t Available() const { return m_consumed < m_stored ? m_stored - m_consumed : 0; }
    void Consume(std::uint32_t n)
    {
        m_consumed += n;
        if (m_consumed >= m_stored)
            Clear();
    }
    void Clear() { m_stored = m_consumed = 0; }
    void Append(std::uint32_t offset, std::uint32_t count, const FLAC__int32* const channels[])
    {
        if (m_channels == 0 || count == 0)
            return;
        if (m_stored + count > m_capacity)
            Reserve(m_stored + count);
        for (std::uint32_t c = 0; c < m_channels; ++c)
            std::memcpy(&m_storage[std::size_t(c) * m_capacity + m_stored], channels[c] + offset,
                        count * sizeof(std::int32_t));
        m_stored += count;
    }
    // One pointer per channel at the read point (valid until the next change).
    const std::int32_t* const* View()
    {
        for (std::uint32_t c = 0; c < m_channels; ++c)
            m_view[c] = &m_storage[std::size_t(c) * m_capacity + m_consumed];
        return m_view.data();
    }

private:
    void Reserve(std::uint32_t capacity)
    {
        std::vector<std::int32_t> storage(std::size_t(capacity) * m_channels);
        for (std::uint32_t c = 0; c < m_channels && m_stored > 0; ++c)
            std::memcpy(&storage[std::size_t(c) * capacity], &m_storage[std::size_t(c) * m_capacity],
                        m_stored * sizeof(std::int32_t));
        m_storage.swap(storage);
        m_capacity = capacity;
        m_view.resize(m_channels);
    }

    std::uint32_t m_channels;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_stored = 0;
    std::uint32_t m_consumed = 0;
    std::vector<std::int32_t> m_storage;
    std::vector<const std::int32_t*> m_view;
};

namespace {

// Removes the handler when the installing call returns, also on failure.
class HandlerScope {
public:
    HandlerScope(LibFLACStreamDecoder& decoder, LibFLACStreamDecoder::Handler handler) : m_decoder(decoder)
    {
        m_decoder.SetHandler(handler);
    }
    ~HandlerScope() { m_decoder.SetHandler({}); }
    HandlerScope(const HandlerScope&) = delete;
    HandlerScope& operator=(const HandlerScope&) = delete;

private:
    LibFLACStreamDecoder& m_decoder;
};

// Queues each decoded frame whole; a frame whose layout differs from the stream's stops the decoder.
template <class Queue> struct WholeFrames {
    Queue* queue;
    std::uint32_t channels;

    LibFLACStreamDecoder::Handler Handler()
    {
        return {this, [](void* raw, const ::FLAC__Frame* frame, const FLAC__int32* const buffer[]) {
                    auto& c = *static_cast<WholeFrames*>(raw);
                    if (frame->header.channels != c.channels)
                        return false;
                    c.queue->Append(0, frame->header.blocksize, buffer);
                    return true;
                }};
    }
};

constexpr std::uint32_t kLastFrame = 0xFFFFFFFFu;

// Full scale of a depth: 2^(bits - 1).
double FullScale(std::uint32_t bits)
{
    return std::ldexp(1.0, static_cast<int>(bits) - 1);
}

} // namespace

Decoder::Decoder(const FilePath& path)
    : DecoderBase(path), m_file(std::make_shared<Util::File>(path)),
      m_decoder(std::make_unique<LibFLACStreamDecoder>(m_file))
{
}

Decoder::~Decoder()
{
    if (m_synced)
        (void)Close();
}

std::uint32_t Decoder::GetPendingFrames() const
{
    return m_pending ? m_pending->Available() : 0;
}

DecodeResult<WaveFormat> Decoder::Open()
{
    if (m_synced)
        return m_format;
    // Start from nothing: an earlier failed Open may have left the file open and the decoder set up.
    (void)m_file->Close();
    if (m_decoder->get_state() != FLAC__STREAM_DECODER_UNINITIALIZED)
        m_decoder->finish();
    if (auto opened = m_file->Open(kAudioFileOpenMode); !opened)
        return opened.error();
    if (m_decoder->init() != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return MakeError("FLAC decoder failed to initialize");
    if (!m_decoder->process_until_end_of_metadata())
        return MakeError("FLAC decoder failed to process metadata");
    const FLAC__uint64 total = m_decoder->get_total_samples();
    // The first frame makes the decoder's depth, channels and rate those of real audio; a stream
    // without one has no audio, whatever its total says.
    std::uint32_t firstBlock = 0;
    {
        LibFLACStreamDecoder::Handler first{
            &firstBlock, [](void* raw, const ::FLAC__Frame* frame, const FLAC__int32* const[]) {
                *static_cast<std::uint32_t*>(raw) = frame->header.blocksize;
                return true;
            }};
        HandlerScope scope(*m_decoder, first);
        if (!m_decoder->process_single() || m_decoder->get_state() > FLAC__STREAM_DECODER_END_OF_STREAM)
            return MakeError("FLAC decoder failed to process the first frame");
    }
    if (firstBlock == 0 && total == 0)
        return MakeError(
            "This FLAC file has no audio, or is missing a STREAMINFO block. Empty FLAC files are "
            "not supported.");
    const std::uint32_t bits = m_decoder->get_bits_per_sample();
    const std::uint32_t channels = m_decoder->get_channels();
    const std::uint32_t rate = m_decoder->get_sample_rate();
    if (bits == 0 || bits > 32 || channels == 0)
        return MakeError("FLAC decoder failed to process the first frame");
    if (!IsSupportedSampleRate(rate))
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    m_pending = std::make_unique<PendingQueue>(channels);
    if (auto seek = m_file->Seek(0); !seek)
        return seek.error();
    if (!m_decoder->reset())
        return MakeError("FLAC decoder failed to process the audio stream");

    m_bits = bits;
    m_declared = total;
    m_length =
        static_cast<std::uint32_t>(std::min<FLAC__uint64>(total != 0 ? total : firstBlock, kLastFrame));
    m_position = 0;
    m_truncated = false;
    m_ended = false;
    m_native = WaveFormat{channels, (bits + 7) / 8, rate, false, 0};
    m_format = m_native;
    m_format.bytesPerSample = std::max(m_format.bytesPerSample, 2u);
    m_synced = true;
    return m_format;
}

DecodeResult<void> Decoder::Close()
{
    // Finishing (not only resetting) lets a later Open set the decoder up again.
    if (m_decoder->get_state() != FLAC__STREAM_DECODER_UNINITIALIZED && !m_decoder->finish())
        return MakeError("FLAC decoder failed to reset");
    if (auto closed = m_file->Close(); !closed)
        return closed.error();
    if (m_pending)
        m_pending->Clear();
    m_synced = false;
    return XqCore::success();
}

template <class Function> DecodeResult<std::uint32_t> Decoder::Pump(std::uint32_t n, Function&& function)
{
    Consumer consumer{&function,
                      [](void* context, std::uint32_t frames, const std::int32_t* const* channels) {
                          (*static_cast<Function*>(context))(frames, channels);
                      }};
    return ReadRawAndProcess(n, consumer);
}

std::uint32_t Decoder::Limit(std::uint32_t frames) const
{
    // Once the end was seen the length is the stream's; a seek to it leaves libFLAC elsewhere.
    return m_ended ? std::min(frames, GetFramesRemaining()) : std::min(frames, kLastFrame - m_position);
}

void Decoder::EndHere()
{
    m_ended = true;
    m_length = m_position;
    m_truncated = m_truncated || m_position < m_declared;
}

void Decoder::FollowLength()
{
    if (m_ended || m_position < m_length)
        return;
    if (m_pending->Available() == 0) {
        WholeFrames<PendingQueue> whole{m_pending.get(), m_native.channels};
        HandlerScope scope(*m_decoder, whole.Handler());
        while (m_pending->Available() == 0 && m_decoder->get_state() < FLAC__STREAM_DECODER_END_OF_STREAM)
            if (!m_decoder->process_single() || m_decoder->get_state() > FLAC__STREAM_DECODER_END_OF_STREAM) {
                // Damage past what was delivered ends the stream there, as a cut does.
                m_truncated = true;
                break;
            }
    }
    if (const std::uint32_t ahead = m_pending->Available(); ahead > 0)
        m_length = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t(m_position) + ahead, kLastFrame));
    else
        EndHere();
}

DecodeResult<std::uint32_t> Decoder::ReadRawAndProcess(std::uint32_t n, Consumer consumer)
{
    std::uint32_t delivered = 0;
    if (const std::uint32_t available = m_pending->Available(); available > 0) {
        const std::uint32_t k = std::min(n, available);
        consumer.call(consumer.context, k, m_pending->View());
        m_pending->Consume(k);
        delivered = k;
    }
    struct Context {
        Decoder* self;
        Consumer consumer;
        std::uint32_t n;
        std::uint32_t* delivered;
    } context{this, consumer, n, &delivered};
    LibFLACStreamDecoder::Handler handler{
        &context, [](void* raw, const ::FLAC__Frame* frame, const FLAC__int32* const buffer[]) {
            auto& c = *static_cast<Context*>(raw);
            // A frame whose layout differs from the stream's cannot be delivered as its frames.
            if (frame->header.channels != c.self->m_native.channels)
                return false;
            if (c.self->m_pending->Available() > 0)
                return true;
            const std::uint32_t block = frame->header.blocksize;
            const std::uint32_t k = std::min(c.n - *c.delivered, block);
            if (k > 0)
                c.consumer.call(c.consumer.context, k, buffer);
            if (k < block)
                c.self->m_pending->Append(k, block - k, buffer);
            *c.delivered += k;
            return true;
        }};
    {
        HandlerScope scope(*m_decoder, handler);
        while (delivered < n && m_decoder->get_state() < FLAC__STREAM_DECODER_END_OF_STREAM) {
            // An aborted decoder answers true without decoding: its state tells the failure.
            if (!m_decoder->process_single() || m_decoder->get_state() > FLAC__STREAM_DECODER_END_OF_STREAM) {
                // Damage ends the stream after the frames delivered, as a cut does: the decoder
                // gives nothing more, and a length that was still a hint may lie behind them.
                m_position += delivered;
                m_truncated = true;
                EndHere();
                return MakeError("process_single() failed at index %1").AddArgument(m_position);
            }
        }
    }
    m_position += delivered;
    if (delivered < n)
        EndHere();
    else
        FollowLength();
    return delivered;
}

template <class Store>
DecodeResult<void> Decoder::ReadInterleaved(const char* notSyncedFormat, std::uint32_t frames,
                                            std::uint32_t& framesRead, Store store)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead(notSyncedFormat, frames, framesRead, n))
        return *decided;
    const std::uint32_t channels = m_native.channels;
    std::uint32_t written = 0;
    auto delivered = Pump(n, [&](std::uint32_t k, const std::int32_t* const* in) {
        for (std::uint32_t i = 0; i < k; ++i)
            for (std::uint32_t c = 0; c < channels; ++c)
                store(std::size_t(written + i) * channels + c, in[c][i]);
        written += k;
    });
    if (!delivered)
        return delivered.error();
    framesRead = delivered.value();
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadRawInterleaved(std::uint32_t frames, std::uint8_t* destination,
                                               std::uint32_t& framesRead)
{
    // The format's width, little-endian, the sample in its top bits.
    const std::uint32_t width = m_format.bytesPerSample;
    const std::uint32_t shift = 8 * width - m_bits;
    return ReadInterleaved("ReadRawInterleaved %1 when not sync'd", frames, framesRead,
                           [=](std::size_t at, std::int32_t s) {
                               const std::uint32_t v = static_cast<std::uint32_t>(s) << shift;
                               std::uint8_t* out = destination + at * width;
                               for (std::uint32_t b = 0; b < width; ++b)
                                   out[b] = static_cast<std::uint8_t>(v >> (8 * b));
                           });
}

DecodeResult<void> Decoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                 std::uint32_t& framesRead)
{
    const auto scale = static_cast<float>(1.0 / FullScale(m_bits));
    return ReadInterleaved(
        "ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
        [=](std::size_t at, std::int32_t s) { destination[at] = static_cast<float>(s) * scale; });
}

DecodeResult<void> Decoder::ReadDoubleInterleaved(std::uint32_t frames, double* destination,
                                                  std::uint32_t& framesRead)
{
    const double scale = 1.0 / FullScale(m_bits);
    return ReadInterleaved(
        "ReadFloatInterleaved %1 when not sync'd", frames, framesRead,
        [=](std::size_t at, std::int32_t s) { destination[at] = static_cast<double>(s) * scale; });
}

DecodeResult<void> Decoder::ReadInt16Interleaved(std::uint32_t frames, std::int16_t* destination,
                                                 std::uint32_t& framesRead)
{
    // The depth's largest value maps to 32767; toward zero, saturated (8-bit -128 gives -32768).
    const double scale = m_bits == 16 ? 1.0 : 32767.0 / (FullScale(m_bits) - 1.0);
    return ReadInterleaved("ReadInt16Interleaved %1 when not sync'd", frames, framesRead,
                           [=](std::size_t at, std::int32_t s) {
                               const double v = std::trunc(static_cast<double>(s) * scale);
                               destination[at] = static_cast<std::int16_t>(std::clamp(v, -32768.0, 32767.0));
                           });
}

DecodeResult<void> Decoder::Seek(std::uint32_t frame)
{
    if (auto decided = CheckSeek(frame))
        return *decided;
    m_pending->Clear();
    // libFLAC refuses the sample at the end; there is nothing left to decode there anyway.
    if (frame == m_length && m_ended) {
        m_position = frame;
        return XqCore::success();
    }
    // Where the length is only a hint so far, the frame before it is sought and stepped over, and
    // the stream decides whether it goes on. libFLAC refuses samples past the header's total: past
    // one that understates the stream, its last sample is sought and the rest decoded and dropped.
    std::uint32_t landing = frame == m_length ? frame - 1 : frame;
    if (m_declared != 0 && landing >= m_declared)
        landing = static_cast<std::uint32_t>(m_declared - 1);
    {
        WholeFrames<PendingQueue> whole{m_pending.get(), m_native.channels};
        HandlerScope scope(*m_decoder, whole.Handler());
        if (!m_decoder->seek_absolute(landing)) {
            // A failed seek leaves libFLAC lost; put it back where the position says.
            m_pending->Clear();
            m_decoder->flush();
            if (m_position < m_length)
                (void)m_decoder->seek_absolute(m_position);
            return MakeError("seek_absolute to sample %1 failed").AddArgument(frame);
        }
    }
    m_position = landing;
    if (landing < frame) {
        auto skipped = Pump(frame - landing, [](std::uint32_t, const std::int32_t* const*) {});
        if (!skipped)
            return skipped.error();
        if (m_position != frame)
            return MakeError("Seek to %1, total sample frames %2").AddArgument(frame).AddArgument(m_length);
    }
    FollowLength();
    return XqCore::success();
}

} // namespace Audio::Decode::FLAC
