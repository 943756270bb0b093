/*
 * Turns interleaved float samples into AAC packets in an MP4 file. Create builds muxer, encoder
 * and reusable frame in the order FFmpeg needs and writes the header. Write splits the input into
 * one run per channel and cuts whole codec frames off the front; EncodeFrame sends one to the
 * encoder and Drain passes finished packets to the muxer. Finish encodes the short rest, flushes
 * the encoder, writes the trailer and closes the file, after which Write refuses input.
 */
#include "platform/media/AacWriter.h"

#include "platform/media/detail/FFmpegApi.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace XqPlatform::Media {

struct AacWriter::Impl {
    const detail::FFmpegApi* ff = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::uint32_t channels = 0;
    // Input not yet a whole codec frame, one run per channel.
    std::vector<std::vector<float>> pending;
    // Counted in samples per channel, since the codec's time base is one sample: after two frames
    // of 1024 the third gets 2048.
    std::int64_t pts = 0;
    bool headerWritten = false;
    bool failed = false;
    bool finished = false;

    // Also cleans up after a Create that stopped halfway, so each pointer may still be null here.
    ~Impl()
    {
        if (!ff)
            return;
        // For a writer dropped without Finish. The trailer is valid only after a written header;
        // samples still in `pending` are not encoded here.
        if (headerWritten && !finished)
            ff->av_write_trailer(format);
        // Freeing the format context does not close its I/O context, so this comes first. Finish
        // leaves `pb` null through avio_closep.
        if (format && format->pb)
            ff->avio_closep(&format->pb);
        ff->av_packet_free(&packet);
        ff->av_frame_free(&frame);
        ff->avcodec_free_context(&codec);
        // Frees the stream too, which belongs to the format context.
        ff->avformat_free_context(format);
    }

    bool Drain()
    {
        for (;;) {
            const int received = ff->avcodec_receive_packet(codec, packet);
            // Both are normal ends: EAGAIN means the encoder wants more input, EOF that a flush is
            // complete.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF)
                return true;
            if (received < 0)
                return false;
            // avformat_write_header may replace the stream's time base, so the encoder's
            // timestamps are converted for each packet.
            ff->av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // Takes over the packet's reference and leaves the packet blank, ready for the next
            // round without an unref.
            if (ff->av_interleaved_write_frame(format, packet) < 0)
                return false;
        }
    }

    // One codec frame (or the shorter last one) from the front of the pending runs.
    bool EncodeFrame(int samples)
    {
        // The encoder may still hold the buffers of the previous frame; this gives the frame fresh
        // ones in that case instead of overwriting them.
        if (ff->av_frame_make_writable(frame) < 0)
            return false;
        frame->nb_samples = samples;
        for (std::uint32_t c = 0; c < channels; ++c) {
            std::memcpy(frame->data[c], pending[c].data(), std::size_t(samples) * sizeof(float));
            pending[c].erase(pending[c].begin(), pending[c].begin() + samples);
        }
        frame->pts = pts;
        pts += samples;
        // Draining after each send empties the encoder's output, so that it can accept the next
        // frame.
        return ff->avcodec_send_frame(codec, frame) >= 0 && Drain();
    }
};

AacWriter::AacWriter(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

AacWriter::~AacWriter() = default;

std::unique_ptr<AacWriter> AacWriter::Create(const std::string& path, std::uint32_t sampleRate,
                                             std::uint32_t channels, std::uint32_t bitRate,
                                             std::string& error)
{
    // Owns what is set up so far, so an early return releases it through ~Impl.
    auto impl = std::make_unique<Impl>();
    impl->channels = channels;
    auto fail = [&error](const char* why) {
        error = why;
        return nullptr;
    };
    std::string unloadable;
    impl->ff = detail::LoadApi(unloadable);
    if (!impl->ff) {
        error = "the media libraries cannot be loaded: " + unloadable;
        return nullptr;
    }
    const detail::FFmpegApi* ff = impl->ff;
    if (channels == 0 || channels > 8 || sampleRate == 0)
        return fail("unsupported channel count or rate");
    const AVCodec* encoder = ff->avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!encoder)
        return fail("no AAC encoder");
    // The muxer is chosen by name; the extension of `path` plays no part.
    if (ff->avformat_alloc_output_context2(&impl->format, nullptr, "mp4", nullptr) < 0 || !impl->format)
        return fail("no MPEG-4 muxer");
    impl->stream = ff->avformat_new_stream(impl->format, nullptr);
    impl->codec = ff->avcodec_alloc_context3(encoder);
    impl->frame = ff->av_frame_alloc();
    impl->packet = ff->av_packet_alloc();
    if (!impl->stream || !impl->codec || !impl->frame || !impl->packet)
        return fail("out of memory");
    AVCodecContext* c = impl->codec;
    // Planar floats: one plane per channel, which is why `pending` keeps separate runs.
    c->sample_fmt = AV_SAMPLE_FMT_FLTP;
    c->sample_rate = static_cast<int>(sampleRate);
    ff->av_channel_layout_default(&c->ch_layout, static_cast<int>(channels));
    c->bit_rate = bitRate;
    c->time_base = AVRational{1, static_cast<int>(sampleRate)};
    // Such a container stores the codec's setup data in its own header. The flag must be set
    // before avcodec_open2 to have the encoder provide it there.
    if (impl->format->oformat->flags & AVFMT_GLOBALHEADER)
        c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (ff->avcodec_open2(c, encoder, nullptr) < 0)
        return fail("the AAC encoder refused the format");
    // Has to follow avcodec_open2, which fills in the setup data copied here.
    if (ff->avcodec_parameters_from_context(impl->stream->codecpar, c) < 0)
        return fail("cannot describe the stream");
    impl->stream->time_base = c->time_base;
    impl->frame->format = AV_SAMPLE_FMT_FLTP;
    // A frame size of 0 means the encoder fixes none. Write falls back to the same 1024, so a
    // frame it cuts fits this buffer.
    impl->frame->nb_samples = c->frame_size > 0 ? c->frame_size : 1024;
    if (ff->av_channel_layout_copy(&impl->frame->ch_layout, &c->ch_layout) < 0 ||
        ff->av_frame_get_buffer(impl->frame, 0) < 0)
        return fail("out of memory");
    AVDictionary* options = nullptr;
    ff->av_dict_set(&options, "protocol_whitelist", "file", 0);
    // With the protocol spelled out, a path such as "a:b" remains a file name.
    const std::string url = "file:" + path;
    const int opened = ff->avio_open2(&impl->format->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &options);
    ff->av_dict_free(&options);
    if (opened < 0)
        return fail("cannot open the file");
    if (ff->avformat_write_header(impl->format, nullptr) < 0)
        return fail("cannot write the header");
    impl->headerWritten = true;
    impl->pending.assign(channels, {});
    return std::unique_ptr<AacWriter>(new AacWriter(std::move(impl)));
}

bool AacWriter::Write(const float* interleaved, std::uint32_t frames)
{
    Impl& impl = *m_impl;
    if (impl.failed || impl.finished)
        return false;
    // With two channels, frame 3 of channel 1 comes from index 3 * 2 + 1 = 7.
    for (std::uint32_t c = 0; c < impl.channels; ++c)
        for (std::uint32_t i = 0; i < frames; ++i)
            impl.pending[c].push_back(interleaved[std::size_t(i) * impl.channels + c]);
    const int frameSize = impl.codec->frame_size > 0 ? impl.codec->frame_size : 1024;
    // With a frame size of 1024, 2500 pending samples give two frames and leave 452 for the next
    // call. A failure is remembered and makes later calls return false.
    while (impl.pending[0].size() >= static_cast<std::size_t>(frameSize))
        if (!impl.EncodeFrame(frameSize))
            return !(impl.failed = true);
    return true;
}

bool AacWriter::Finish()
{
    Impl& impl = *m_impl;
    const detail::FFmpegApi* ff = impl.ff;
    // A repeated call gives the first result again without touching the closed file.
    if (impl.finished)
        return !impl.failed;
    bool ok = !impl.failed;
    // The runs have equal length, so the first speaks for the others. Write has left less than one
    // codec frame.
    if (ok && !impl.pending[0].empty())
        ok = impl.EncodeFrame(static_cast<int>(impl.pending[0].size()));
    // A null frame starts the flush; Drain then collects the packets the encoder held back.
    ok = ok && ff->avcodec_send_frame(impl.codec, nullptr) >= 0 && impl.Drain();
    // `ok` stands last so that the trailer and the close still happen after an earlier failure.
    ok = ff->av_write_trailer(impl.format) >= 0 && ok;
    ok = ff->avio_closep(&impl.format->pb) >= 0 && ok;
    impl.finished = true;
    impl.failed = !ok;
    return ok;
}

} // namespace XqPlatform::Media
