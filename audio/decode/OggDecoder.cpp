/*
 * Decodes Ogg Vorbis to floats: libvorbisfile pulls bytes from a Util::File through C callbacks,
 * and the read methods copy its per-channel buffers out. Open has to succeed first; it checks the
 * first link, works out its length and sets m_synced last. vorbisfile and the packet count share
 * one file handle, so the count has to put the position back. Interleaved reads go through the
 * deinterleaved read, which does the advancing of m_position for both.
 */
#include "audio/decode/OggDecoder.h"

#include "platform/vector/Interleave.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace Audio::Decode::Ogg {

struct Decoder::State {
    OggVorbis_File file{};
    bool open = false; // ov_open_callbacks succeeded and ov_clear is owed
};

namespace {

// The source pointer is the Util::File given to ov_open_callbacks; null here stands for a missing
// or closed file.
Util::File* AsFile(void* source)
{
    auto* file = static_cast<Util::File*>(source);
    return file && file->IsOpen() ? file : nullptr;
}

std::size_t ReadCallback(void* buffer, std::size_t size, std::size_t count, void* source)
{
    Util::File* file = AsFile(source);
    if (!file)
        return 0;
    // Clamped to what is left, so a request across the end becomes a short read: with 1000 bytes
    // left, 8192 asked gives 1000.
    const std::uint64_t remaining = file->GetRemainingSize().value_or(0);
    const std::uint64_t bytes = std::min<std::uint64_t>(static_cast<std::uint64_t>(size) * count, remaining);
    if (bytes == 0)
        return 0;
    if (!file->Read(buffer, static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes, 0x7FFFFFFF)))) {
        // vorbisfile takes a return of 0 as the end of the file unless errno is set, so this tells
        // a failed read from the end.
        errno = 1;
        return 0;
    }
    return static_cast<std::size_t>(bytes);
}

int SeekCallback(void* source, ogg_int64_t offset, int origin)
{
    Util::File* file = AsFile(source);
    if (!file)
        return -1;
    // Each origin is turned into an absolute position, which is what Util::File::Seek takes:
    // SEEK_END with offset 0 gives the file's size. A target before the start is refused.
    std::int64_t target = 0;
    switch (origin) {
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = file->Tell().value_or(0) + offset;
        break;
    case SEEK_END:
        target = static_cast<std::int64_t>(file->GetSize().value_or(0)) + offset;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    return file->Seek(static_cast<std::uint64_t>(target)) ? 0 : -1;
}

long TellCallback(void* source)
{
    Util::File* file = AsFile(source);
    if (!file)
        return 0;
    return static_cast<long>(std::max<std::int64_t>(file->Tell().value_or(0), 0));
}

// The null is the close callback: ov_clear leaves the Util::File alone, and this class closes it
// itself.
constexpr ov_callbacks kCallbacks{ReadCallback, SeekCallback, nullptr, TellCallback};

// The frames the first logical stream's audio packets hold, from their block sizes alone (nothing
// is decoded): each packet after the first adds a quarter of its own block and of the one before.
// Nothing when the stream cannot be walked to its end. Reads the whole file; the position is
// restored.
std::optional<std::int64_t> CountPacketFrames(Util::File& file, long serial)
{
    const auto start = file.Tell();
    if (!start || !file.Seek(0))
        return std::nullopt;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    ogg_stream_init(&stream, static_cast<int>(serial));
    vorbis_info info;
    vorbis_info_init(&info);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    int headers = 0;
    long previous = 0;
    std::int64_t frames = 0;
    bool ended = false, broken = false;
    // Every way out of this loop leads to the clears below, so the libogg and libvorbis structs
    // are freed on failure too.
    while (!ended && !broken) {
        ogg_page page;
        const int got = ogg_sync_pageout(&sync, &page);
        if (got == 0) {
            constexpr long kChunk = 65536;
            char* buffer = ogg_sync_buffer(&sync, kChunk);
            const std::size_t read = ReadCallback(buffer, 1, kChunk, &file);
            if (read == 0)
                break; // the file ends before its stream does: what was there counts
            ogg_sync_wrote(&sync, static_cast<long>(read));
            continue;
        }
        if (got < 0 || ogg_page_serialno(&page) != serial)
            continue; // a gap, or another logical stream
        if (ogg_stream_pagein(&stream, &page) != 0) {
            broken = true;
            break;
        }
        ogg_packet packet;
        while (ogg_stream_packetout(&stream, &packet) == 1) {
            // A Vorbis stream starts with three header packets; info needs them before the block
            // size of an audio packet can be told.
            if (headers < 3) {
                if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
                    broken = true;
                    break;
                }
                ++headers;
                continue;
            }
            const long block = vorbis_packet_blocksize(&info, &packet);
            if (block <= 0)
                continue; // not an audio packet: no samples
            // The first audio packet only primes the overlap and yields nothing. Blocks of 256,
            // 2048 and 2048 samples give (256 + 2048) / 4 = 576, then (2048 + 2048) / 4 = 1024, so
            // 1600 frames.
            if (previous > 0)
                frames += (previous + block) / 4;
            previous = block;
        }
        ended = ogg_page_eos(&page) != 0;
    }
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    // The seek comes first in the condition so that it runs whatever the walk found; vorbisfile
    // reads on from the restored position.
    if (!file.Seek(static_cast<std::uint64_t>(*start)) || broken || headers < 3)
        return std::nullopt;
    return frames;
}

// The first link's length. The last page's granule position says where the stream ends; it is
// trusted where it trims no more than the last packet's samples (gapless ends), and otherwise (a
// position that lies, or a stream cut short) the packets' own count holds.
std::int64_t StreamLength(OggVorbis_File& vorbis, Util::File& file)
{
    const ogg_int64_t granule = ov_pcm_total(&vorbis, 0);
    const vorbis_info* info = ov_info(&vorbis, 0);
    const auto packets = CountPacketFrames(file, ov_serialnumber(&vorbis, 0));
    if (!packets || !info)
        return granule;
    // Index 1 asks for the long block size. With 2048 and 10000 frames counted, a granule position
    // of 9500 trims 500 and is kept; 7000 (3000 short) or 12000 (past the packets) gives 10000.
    const long longest = vorbis_info_blocksize(const_cast<vorbis_info*>(info), 1);
    if (granule <= *packets && *packets - granule <= std::max<long>(longest, 0))
        return granule;
    return *packets;
}

} // namespace

const char* Decoder::StatusName(int status)
{
    switch (status) {
    case OV_FALSE:
        return "OV_FALSE";
    case OV_EOF:
        return "OV_EOF";
    case OV_HOLE:
        return "OV_HOLE";
    case OV_EREAD:
        return "OV_EREAD";
    case OV_EFAULT:
        return "OV_EFAULT";
    case OV_EIMPL:
        return "OV_EIMPL";
    case OV_EINVAL:
        return "OV_EINVAL";
    case OV_ENOTVORBIS:
        return "OV_ENOTVORBIS";
    case OV_EBADHEADER:
        return "OV_EBADHEADER";
    case OV_EVERSION:
        return "OV_EVERSION";
    case OV_ENOTAUDIO:
        return "OV_ENOTAUDIO";
    case OV_EBADPACKET:
        return "OV_EBADPACKET";
    case OV_EBADLINK:
        return "OV_EBADLINK";
    case OV_ENOSEEK:
        return "OV_ENOSEEK";
    default:
        return "";
    }
}

Decoder::Decoder(const FilePath& path)
    : FloatDecoderBase(path), m_file(std::make_unique<Util::File>(path)), m_state(std::make_unique<State>())
{
}

// Close returns early when the file fails to close, so the vorbisfile state may still be owed its
// ov_clear here.
Decoder::~Decoder()
{
    if (m_synced)
        (void)Close();
    if (m_state->open)
        ov_clear(&m_state->file);
}

DecodeResult<WaveFormat> Decoder::Open()
{
    if (m_synced)
        return m_format;
    m_position = 0;
    m_length = 0;
    // A failed Open before may have left the file open.
    (void)m_file->Close();
    if (auto opened = m_file->Open(kAudioFileOpenMode); !opened)
        return opened.error();
    // vorbisfile keeps this raw file pointer, so m_file must stay the same object until ov_clear.
    const int status = ov_open_callbacks(m_file.get(), &m_state->file, nullptr, 0, kCallbacks);
    if (status < 0) {
        // vorbisfile has cleared its state; the file is ours to close.
        (void)m_file->Close();
        return MakeError("ov_open_callbacks() failed with status %1", status)
            .AddTextArgument(StatusName(status));
    }
    m_state->open = true;
    const vorbis_info* info = ov_info(&m_state->file, 0);
    const ogg_int64_t total = ov_pcm_total(&m_state->file, 0);
    if (!info || info->channels <= 0 || info->rate <= 0 || total < 0) {
        ov_clear(&m_state->file);
        m_state->open = false;
        (void)m_file->Close();
        return MakeError("ov_open_callbacks() failed with status %1", OV_EBADHEADER)
            .AddTextArgument(StatusName(OV_EBADHEADER));
    }
    if (!IsSupportedSampleRate(static_cast<double>(info->rate))) {
        // Copied before ov_clear, which frees the memory that info points to.
        const auto rate = static_cast<std::uint64_t>(info->rate);
        ov_clear(&m_state->file);
        m_state->open = false;
        (void)m_file->Close();
        return MakeError("Bad sampling rate: %1").AddArgument(rate);
    }
    m_format = WaveFormat{static_cast<std::uint32_t>(info->channels), 4,
                          static_cast<std::uint32_t>(info->rate), true, 0};
    m_channelScratch.resize(m_format.channels);
    m_channelTable.resize(m_format.channels);
    // Frame counts are 32-bit here, so a longer stream is capped at 0xFFFFFFFF frames.
    m_length = static_cast<std::uint32_t>(std::min<std::int64_t>(StreamLength(m_state->file, *m_file), 0xFFFFFFFF));
    m_synced = true;
    return m_format;
}

DecodeResult<void> Decoder::Seek(std::uint32_t frame)
{
    if (auto decided = CheckSeek(frame))
        return *decided;
    // The position changes only once vorbisfile has moved; a failed seek leaves m_position as it
    // was.
    if (const int result = ov_pcm_seek(&m_state->file, frame); result != 0)
        return MakeError("ov_pcm_seek failed with error %1 ").AddSignedArgument(result);
    m_position = frame;
    return XqCore::success();
}

// Fills the channel buffers piece by piece until n frames are delivered or the stream ends. An end
// before n is still a success with a smaller framesRead, so callers have to look at that count.
DecodeResult<void> Decoder::ReadFloatDeinterleaved(std::uint32_t frames, float** channelBuffers,
                                                   std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatDeinterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    while (framesRead < n) {
        float** pcm = nullptr;
        int link = 0;
        // One call hands out at most what is decoded at that moment, often fewer frames than
        // asked, hence the loop. The cap keeps the count within an int.
        const long got = ov_read_float(
            &m_state->file, &pcm, static_cast<int>(std::min<std::uint32_t>(n - framesRead, 1 << 20)), &link);
        if (got < 0) {
            // What was delivered before stays delivered: the position follows it.
            m_position += framesRead;
            return MakeError("ov_read() failed with %1").AddSignedArgument(got);
        }
        if (got == 0)
            break;
        // A later link may carry more channels than the first; only the first link's are ours.
        const vorbis_info* info = ov_info(&m_state->file, link);
        const std::uint32_t have = info ? static_cast<std::uint32_t>(info->channels) : 0;
        for (std::uint32_t c = 0; c < m_format.channels; ++c) {
            float* out = channelBuffers[c] + framesRead;
            // vorbisfile's buffers hold only until its next call, so they are copied at once;
            // channels that the link lacks become silence.
            if (c < have)
                std::memcpy(out, pcm[c], static_cast<std::size_t>(got) * sizeof(float));
            else
                std::fill(out, out + got, 0.0f);
        }
        framesRead += static_cast<std::uint32_t>(got);
    }
    m_position += framesRead;
    return XqCore::success();
}

DecodeResult<void> Decoder::ReadFloatInterleaved(std::uint32_t frames, float* destination,
                                                 std::uint32_t& framesRead)
{
    std::uint32_t n = 0;
    if (auto decided = BeginRead("ReadFloatInterleaved %1 when not sync'd", frames, framesRead, n))
        return *decided;
    // The pointers are taken again on each call, since growing a scratch vector can move its data.
    for (std::uint32_t c = 0; c < m_format.channels; ++c) {
        if (m_channelScratch[c].size() < n)
            m_channelScratch[c].resize(n);
        m_channelTable[c] = m_channelScratch[c].data();
    }
    // This call has already advanced m_position, so framesRead must not be added again here.
    if (auto read = ReadFloatDeinterleaved(n, m_channelTable.data(), framesRead); !read)
        return read;
    if (framesRead > 0)
        XqPlatform::Vector::Interleave(const_cast<const float* const*>(m_channelTable.data()),
                                       static_cast<int>(m_format.channels), static_cast<int>(framesRead),
                                       destination);
    return XqCore::success();
}

DecodeResult<void> Decoder::Close()
{
    // If the file can't be closed, the decoder stays synced and keeps its vorbisfile state. With
    // no close callback ov_clear doesn't need the file, so it can follow the close.
    if (auto closed = m_file->Close(); !closed)
        return closed.error();
    if (m_state->open) {
        ov_clear(&m_state->file);
        m_state->open = false;
    }
    m_synced = false;
    return XqCore::success();
}

} // namespace Audio::Decode::Ogg
