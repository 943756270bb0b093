/*
 * Decodes an audio file into interleaved floats on demand. Open runs Start, which opens the
 * demuxer and decoder and fixes the channel count and rate. Read then calls Fill, which moves
 * packets through the decoder and Convert into a FIFO, and Take, which copies frames out and
 * advances the position. Errors met while decoding are kept as flags until the FIFO is empty, so
 * good frames come out first. Seeking forward decodes and discards; seeking back closes everything
 * and starts again.
 */
#include "platform/media/AudioReader.h"

#include "platform/media/MediaRuntime.h"
#include "platform/media/detail/FFmpegApi.h"

#include <algorithm>
#include <cstring>

namespace XqPlatform::Media {

const char* const kAudioDemuxers =
    "aac,ac3,aiff,amr,ape,asf,au,caf,dts,eac3,flac,matroska,mov,mp3,mpc,mpc8,ogg,tta,w64,wav,wv";

namespace {

using detail::FFmpegApi;

std::string ErrorText(const FFmpegApi* ff, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    ff->av_strerror(code, text, sizeof text);
    return text;
}

// A demuxer's name can itself be a comma-separated list; one entry in common with the whitelist is
// enough.
bool IsWhitelisted(const FFmpegApi* ff, const char* demuxerName)
{
    return demuxerName && ff->av_match_list(demuxerName, kAudioDemuxers, ',') > 0;
}

} // namespace

std::string ProbeContainer(std::span<const std::uint8_t> header)
{
    std::string error;
    const FFmpegApi* ff = detail::LoadApi(error);
    if (!ff || header.empty())
        return {};
    // FFmpeg's probes may read past the given size and require this many zero bytes after the
    // data.
    std::vector<std::uint8_t> padded(header.size() + AVPROBE_PADDING_SIZE, 0);
    std::memcpy(padded.data(), header.data(), header.size());
    AVProbeData probe{};
    probe.filename = "";
    probe.buf = padded.data();
    // At most 1048576 bytes are probed, which also keeps the size within an int.
    probe.buf_size = static_cast<int>(std::min<std::size_t>(header.size(), 1 << 20));
    int score = 0;
    const AVInputFormat* format = ff->av_probe_input_format3(&probe, 1, &score);
    if (!format || !IsWhitelisted(ff, format->name))
        return {};
    // The first name of the demuxer's list ("mov" of "mov,mp4,m4a,...").
    std::string name = format->name;
    // Without a comma, find gives npos and the whole name is returned.
    return name.substr(0, name.find(','));
}

// Reads the configured name and loads nothing.
std::string RuntimeLibraryName()
{
    return GetRuntimeLibraries().codec;
}

const char* RuntimeEntryPoint()
{
    return "avcodec_send_packet";
}

// The decoding state of one file. `ff` is a shared table that is not owned; the other FFmpeg
// pointers belong to this object and are freed by Release.
struct AudioReader::Impl {
    const FFmpegApi* ff = nullptr;
    std::string path;
    StreamInfo info;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int streamIndex = -1;
    // The resampler's input as configured.
    AVSampleFormat inFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout inLayout{};
    // The demuxer is exhausted and the decoder has been told so; it may still hand out frames it
    // held back.
    bool draining = false;
    // Fill decodes no further, though the FIFO may still hold frames to deliver.
    bool ended = false;
    bool failed = false;
    // A packet the demuxer marked corrupt (a file cut short) or one the decoder refused.
    bool damaged = false;
    std::string error;
    AudioReader::OpenError::Kind failureKind = AudioReader::OpenError::File;
    int failureCode = 0;
    // Converted frames not yet delivered: interleaved floats from `fifoRead` on.
    std::vector<float> fifo;
    // Counts floats, not frames: three stereo frames read make it 6.
    std::size_t fifoRead = 0;
    // Frames taken from the FIFO since the start, whether delivered or skipped by a seek.
    std::uint64_t position = 0;

    ~Impl() { Release(); }

    // Returns to the state before Start, for the destructor and for a seek backwards. The path,
    // `info`, the error text and the function table stay. The free functions null the pointers
    // they are given, so calling this twice does no harm.
    void Release()
    {
        if (!ff)
            return;
        ff->av_frame_free(&frame);
        ff->av_packet_free(&packet);
        ff->swr_free(&resampler);
        ff->avcodec_free_context(&codec);
        ff->avformat_close_input(&format);
        ff->av_channel_layout_uninit(&inLayout);
        inFormat = AV_SAMPLE_FMT_NONE;
        streamIndex = -1;
        draining = ended = failed = damaged = false;
        fifo.clear();
        fifoRead = 0;
        position = 0;
    }

    // Records the reason and returns false, so that a caller can write `return Fail(...)`. Open
    // copies the three values into its OpenError.
    bool Fail(const std::string& why, AudioReader::OpenError::Kind kind = AudioReader::OpenError::File,
              int code = 0)
    {
        error = why;
        failureKind = kind;
        failureCode = code;
        return false;
    }

    // Opens the file from its beginning; expects `path` and `ff` to be set and the rest to be as
    // Release leaves it. On failure the pieces already made stay until Release.
    bool Start()
    {
        AVDictionary* options = nullptr;
        ff->av_dict_set(&options, "protocol_whitelist", "file", 0);
        ff->av_dict_set(&options, "format_whitelist", kAudioDemuxers, 0);
        // The file protocol by name, so that no text of the path can select another one.
        const std::string url = "file:" + path;
        const int opened = ff->avformat_open_input(&format, url.c_str(), nullptr, &options);
        // The dictionary may still hold entries the call did not use, so it is freed on success
        // and failure alike.
        ff->av_dict_free(&options);
        if (opened < 0)
            return Fail("cannot open the file: " + ErrorText(ff, opened), AudioReader::OpenError::File,
                        opened);
        if (const int found = ff->avformat_find_stream_info(format, nullptr); found < 0)
            return Fail("cannot read the stream information: " + ErrorText(ff, found),
                        AudioReader::OpenError::File, found);
        const AVCodec* decoder = nullptr;
        streamIndex = ff->av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
        if (streamIndex < 0 || !decoder)
            return Fail("no audio stream with a decoder", AudioReader::OpenError::NoAudio,
                        streamIndex < 0 ? streamIndex : 0);
        AVStream* stream = format->streams[streamIndex];
        codec = ff->avcodec_alloc_context3(decoder);
        if (!codec || ff->avcodec_parameters_to_context(codec, stream->codecpar) < 0)
            return Fail("cannot set up the decoder", AudioReader::OpenError::Decoder);
        // Lets the decoder correct timestamps when it drops samples at the start of a stream.
        codec->pkt_timebase = stream->time_base;
        if (const int ready = ff->avcodec_open2(codec, decoder, nullptr); ready < 0)
            return Fail("cannot open the decoder: " + ErrorText(ff, ready), AudioReader::OpenError::Decoder,
                        ready);
        // Buffered divides by the channel count and the duration is scaled by the rate, so neither
        // may be zero.
        if (codec->ch_layout.nb_channels <= 0 || codec->sample_rate <= 0)
            return Fail("the audio stream has no channels or no rate", AudioReader::OpenError::NoAudio);
        info.channels = static_cast<std::uint32_t>(codec->ch_layout.nb_channels);
        info.sampleRate = static_cast<std::uint32_t>(codec->sample_rate);
        info.container = format->iformat->name;
        // The same shortening as in ProbeContainer, so the two names can be compared.
        info.container = info.container.substr(0, info.container.find(','));
        info.codec = decoder->name;
        const AVRational perFrame{1, codec->sample_rate};
        // The stream's own duration is preferred to the container's, which is in microseconds. A
        // duration of 2500 in units of 1/1000 s gives 110250 frames at 44100 Hz. With neither, a
        // first Start leaves -1.
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            info.declaredFrames = ff->av_rescale_q(stream->duration, stream->time_base, perFrame);
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
            info.declaredFrames = ff->av_rescale_q(format->duration, AV_TIME_BASE_Q, perFrame);
        packet = ff->av_packet_alloc();
        frame = ff->av_frame_alloc();
        if (!packet || !frame)
            return Fail("out of memory");
        return true;
    }

    // Sets up the conversion from this frame's sample format and layout to interleaved floats in
    // the default layout for the channel count. Input and output rate are the same, so no rate
    // conversion takes place.
    bool ConfigureResampler(const AVFrame& in)
    {
        ff->swr_free(&resampler);
        ff->av_channel_layout_uninit(&inLayout);
        AVChannelLayout out{};
        ff->av_channel_layout_default(&out, static_cast<int>(info.channels));
        AVChannelLayout layout{};
        // An unspecified or invalid layout does not say which channel is which; the default for
        // that count stands in.
        if (in.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || ff->av_channel_layout_check(&in.ch_layout) == 0)
            ff->av_channel_layout_default(&layout, in.ch_layout.nb_channels);
        else
            ff->av_channel_layout_copy(&layout, &in.ch_layout);
        const int made = ff->swr_alloc_set_opts2(
            &resampler, &out, AV_SAMPLE_FMT_FLT, static_cast<int>(info.sampleRate), &layout,
            static_cast<AVSampleFormat>(in.format), static_cast<int>(info.sampleRate), 0, nullptr);
        ff->av_channel_layout_uninit(&out);
        if (made < 0 || ff->swr_init(resampler) < 0) {
            ff->av_channel_layout_uninit(&layout);
            return Fail("cannot convert the decoded samples");
        }
        // Hands over whatever the layout owns, hence no uninit of `layout` on this path. Release
        // or the next configuration frees it.
        inLayout = layout;
        inFormat = static_cast<AVSampleFormat>(in.format);
        return true;
    }

    // Appends one decoded frame to the FIFO as interleaved floats.
    bool Convert(const AVFrame& in)
    {
        // Callers size their buffers by Info and the FIFO has a fixed number of floats per frame,
        // so a change in mid-stream ends the reading.
        if (in.ch_layout.nb_channels != static_cast<int>(info.channels) ||
            in.sample_rate != static_cast<int>(info.sampleRate))
            return Fail("the stream's channels or rate changed");
        if (!resampler || in.format != inFormat ||
            ff->av_channel_layout_compare(&in.ch_layout, &inLayout) != 0)
            if (!ConfigureResampler(in))
                return false;
        // Moves the unread rest to the front only when at least half has been read, so that small
        // reads do not shift the buffer each time. With 3000 of 5000 floats read, 2000 move.
        if (fifoRead > 0 && fifoRead * 2 >= fifo.size()) {
            fifo.erase(fifo.begin(), fifo.begin() + static_cast<std::ptrdiff_t>(fifoRead));
            fifoRead = 0;
        }
        // An upper bound, not the exact count. In stereo, a bound of 1040 frames grows the FIFO by
        // 2080 floats; if 1024 arrive, it is cut back to 2048 new ones.
        const int room = ff->swr_get_out_samples(resampler, in.nb_samples);
        if (room < 0)
            return Fail("cannot convert the decoded samples");
        const std::size_t at = fifo.size();
        fifo.resize(at + static_cast<std::size_t>(room) * info.channels);
        // Taken after the resize, which may have moved the storage. Interleaved output needs just
        // this one plane.
        auto* out = reinterpret_cast<std::uint8_t*>(fifo.data() + at);
        const int got = ff->swr_convert(resampler, &out, room,
                                        const_cast<const std::uint8_t**>(in.extended_data), in.nb_samples);
        if (got < 0) {
            fifo.resize(at);
            return Fail("cannot convert the decoded samples");
        }
        fifo.resize(at + static_cast<std::size_t>(got) * info.channels);
        return true;
    }

    std::size_t Buffered() const { return (fifo.size() - fifoRead) / info.channels; }

    // Decodes until `frames` are buffered or the stream stops.
    void Fill(std::size_t frames)
    {
        // Asks the decoder first and reads another packet only when it wants input. A decoded
        // frame goes in whole, so more than `frames` may end up buffered: a request for 100 met by
        // a frame of 1024 leaves 924 for later.
        while (Buffered() < frames && !ended) {
            const int received = ff->avcodec_receive_frame(codec, frame);
            if (received == 0) {
                const bool converted = Convert(*frame);
                ff->av_frame_unref(frame);
                // Frames converted earlier remain in the FIFO and are still delivered before the
                // failure shows.
                if (!converted)
                    failed = ended = true;
                continue;
            }
            if (received == AVERROR_EOF) {
                ended = true;
                // Damage counts only here, at the end, so that the intact frames after a bad
                // packet are not lost.
                if (damaged) {
                    error = "the file is damaged or cut short";
                    failed = true;
                }
                break;
            }
            if (received == AVERROR_INVALIDDATA) {
                damaged = true;
                continue;
            }
            if (received != AVERROR(EAGAIN)) {
                error = "decoding failed: " + ErrorText(ff, received);
                failed = ended = true;
                break;
            }
            // The decoder has had its last input, so there is nothing more to feed it; stopping
            // here keeps the loop from running on.
            if (draining) {
                ended = true;
                break;
            }
            const int read = ff->av_read_frame(format, packet);
            // The null packet tells the decoder that no more input follows. The loop goes on to
            // collect its remaining frames until it reports EOF.
            if (read == AVERROR_EOF) {
                draining = true;
                ff->avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (read < 0) {
                error = "reading the file failed: " + ErrorText(ff, read);
                failed = ended = true;
                break;
            }
            // Packets of other streams, such as a cover picture, are read past and dropped.
            if (packet->stream_index == streamIndex) {
                // A damaged packet costs its own frames only; the decoder goes on with the next,
                // and the stream counts as truncated at its end.
                if (packet->flags & AV_PKT_FLAG_CORRUPT)
                    damaged = true;
                const int sent = ff->avcodec_send_packet(codec, packet);
                if (sent == AVERROR_INVALIDDATA)
                    damaged = true;
                else if (sent < 0 && sent != AVERROR(EAGAIN)) {
                    error = "decoding failed: " + ErrorText(ff, sent);
                    failed = ended = true;
                }
            }
            // av_read_frame hands over a reference with each packet, which must be released
            // whether or not the packet was decoded.
            ff->av_packet_unref(packet);
        }
    }

    // Removes up to maxFrames from the FIFO and returns how many. A null destination discards
    // them, which is how SeekToFrame skips.
    std::uint32_t Take(float* destination, std::uint32_t maxFrames)
    {
        const std::size_t n = std::min<std::size_t>(Buffered(), maxFrames);
        const std::size_t samples = n * info.channels;
        if (destination && samples > 0)
            std::memcpy(destination, fifo.data() + fifoRead, samples * sizeof(float));
        fifoRead += samples;
        // An emptied FIFO starts over at index 0 without moving data.
        if (fifoRead == fifo.size()) {
            fifo.clear();
            fifoRead = 0;
        }
        position += n;
        return static_cast<std::uint32_t>(n);
    }
};

AudioReader::AudioReader(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AudioReader::~AudioReader() = default;

std::unique_ptr<AudioReader> AudioReader::Open(const std::string& path, OpenError& error)
{
    auto impl = std::make_unique<Impl>();
    std::string unloadable;
    impl->ff = detail::LoadApi(unloadable);
    if (!impl->ff) {
        error = OpenError{OpenError::Runtime, 0, "the media libraries cannot be loaded: " + unloadable};
        return nullptr;
    }
    impl->path = path;
    if (!impl->Start()) {
        error = OpenError{impl->failureKind, impl->failureCode, impl->error};
        return nullptr;
    }
    return std::unique_ptr<AudioReader>(new AudioReader(std::move(impl)));
}

const StreamInfo& AudioReader::Info() const
{
    return m_impl->info;
}

AudioReader::Status AudioReader::Read(float* destination, std::uint32_t maxFrames, std::uint32_t& frames)
{
    m_impl->Fill(maxFrames);
    frames = m_impl->Take(destination, maxFrames);
    // Frames take precedence over a failure: with 300 left before damage, a request for 1024 gives
    // Frames with 300 and the next one Failed.
    if (frames > 0)
        return Status::Frames;
    return m_impl->failed ? Status::Failed : Status::End;
}

std::uint64_t AudioReader::Position() const
{
    return m_impl->position;
}

std::uint64_t AudioReader::Ahead()
{
    // Decodes only when the FIFO is empty; otherwise it just reports what is there.
    m_impl->Fill(1);
    return m_impl->Buffered();
}

bool AudioReader::SeekToFrame(std::uint64_t frame)
{
    Impl& impl = *m_impl;
    // The decoder cannot step back, even by one frame, so an earlier target means a restart from
    // position 0 and the loop below.
    if (frame < impl.position) {
        // Containers seek to packets, not samples, and decoders prime differently after a jump;
        // starting again is the one way to land exactly where a read from the start would.
        const std::string path = impl.path;
        const StreamInfo info = impl.info;
        impl.Release();
        impl.path = path;
        if (!impl.Start()) {
            // Release cleared the flags and the decoder may be null now. Setting both keeps Fill
            // from using it and makes Read report Failed.
            impl.failed = impl.ended = true;
            return false;
        }
        // Start has filled `info` anew; the values callers have already seen are put back.
        impl.info = info;
    }
    // Skips in steps of at most 65536 frames to limit what is buffered: 150000 frames take steps
    // of 65536, 65536 and 18928. A step that yields nothing means the stream ended or failed
    // before the target.
    while (impl.position < frame) {
        const std::uint64_t left = frame - impl.position;
        impl.Fill(static_cast<std::size_t>(std::min<std::uint64_t>(left, 1 << 16)));
        if (impl.Take(nullptr, static_cast<std::uint32_t>(std::min<std::uint64_t>(left, 1 << 16))) == 0)
            return false;
    }
    return true;
}

const std::string& AudioReader::LastError() const
{
    return m_impl->error;
}

} // namespace XqPlatform::Media
