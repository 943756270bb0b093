// An audio file from outside, read every way a caller may read it. Built once per decoder:
// XQ_FUZZ_AIFF, XQ_FUZZ_FLAC, XQ_FUZZ_OGG, XQ_FUZZ_MEDIA (MP3, AAC and the other compressed files
// of the platform's decoders), XQ_FUZZ_WMA, or the WAV decoder without any; XQ_FUZZ_FACTORY hands
// the file to the factory as a user's file reaches it, under the name that the input's first line
// gives. Whatever opens must report a sane format; no read may deliver more frames than asked or
// write past the layout it fills (every buffer is sized exactly, so the sanitizer sees an overrun,
// and a fill between the channels that share one buffer shows an overrun of all but the last);
// the position never passes the length; reads at the end deliver nothing, and reads after closing
// fail and leave their buffers alone.
#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/DecoderFactory.h"
#include "audio/decode/FLACDecoder.h"
#include "audio/decode/MMFDecoder.h"
#include "audio/decode/OggDecoder.h"
#include "audio/decode/WAVDecoder.h"
#include "audio/decode/WMADecoder.h"

#include "fuzz/FuzzSupport.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Audio::Decode::Stream;

void Require(bool holds, const char* what)
{
    if (holds)
        return;
    std::fprintf(stderr, "audio decoder fuzzer: %s\n", what);
    std::abort();
}

// The harness's own loops over its buffers stay out of the coverage the fuzzer steers by: they
// tell it nothing of the decoder, and with many channels they would cost more than the reads.
#define XQ_NO_COVERAGE __attribute__((no_sanitize("coverage")))

// An array of exactly `size` elements, left uninitialised (each use fills it).
template <class T> class Exact {
public:
    explicit Exact(std::size_t size) : m_data(new T[size]), m_size(size) {}
    T* data() const { return m_data.get(); }
    std::size_t size() const { return m_size; }

private:
    std::unique_ptr<T[]> m_data;
    std::size_t m_size;
};

// The buffers of every read form for `block` frames of the format, each exactly as large as that
// layout: interleaved floats, doubles and 16-bit samples, raw frames of channels x bytesPerSample
// bytes, and the per-channel forms, whose channels lie in one buffer each (one allocation, however
// many channels), `block` samples apart with one guard sample between two channels. The sanitizer
// sees an overrun of the last channel; a guard or a frame past those delivered that no longer holds
// the fill shows an overrun of any other.
struct Buffers {
    static constexpr std::uint8_t kFill = 0xA5;

    XQ_NO_COVERAGE Buffers(std::uint32_t block, const Audio::WaveFormat& format)
        : block(block), channels(format.channels), samples(static_cast<std::size_t>(block) * channels),
          f(samples), d(samples), s(samples), raw(samples * format.bytesPerSample),
          floatChannels(samples + channels - 1), shortChannels(samples + channels - 1),
          floatPointers(channels), shortPointers(channels)
    {
        float** floats = floatPointers.data();
        std::int16_t** shorts = shortPointers.data();
        float* floatData = floatChannels.data();
        std::int16_t* shortData = shortChannels.data();
        for (std::size_t c = 0; c < channels; ++c) {
            floats[c] = floatData + c * (block + 1);
            shorts[c] = shortData + c * (block + 1);
        }
        Fill();
    }
    void Fill()
    {
        FillAll(f);
        FillAll(d);
        FillAll(s);
        FillAll(raw);
        FillAll(floatChannels);
        FillAll(shortChannels);
    }
    template <class T> static void FillAll(const Exact<T>& buffer)
    {
        std::memset(buffer.data(), kFill, buffer.size() * sizeof(T));
    }
    XQ_NO_COVERAGE static bool Untouched(const void* data, std::size_t bytes)
    {
        static const auto filled = [] {
            std::array<std::uint8_t, 4096> a;
            a.fill(kFill);
            return a;
        }();
        const auto* p = static_cast<const std::uint8_t*>(data);
        for (std::size_t done = 0; done < bytes; done += filled.size())
            if (std::memcmp(p + done, filled.data(), std::min(filled.size(), bytes - done)) != 0)
                return false;
        return true;
    }
    template <class T> static bool Untouched(const Exact<T>& buffer)
    {
        return Untouched(buffer.data(), buffer.size() * sizeof(T));
    }
    // Past the first `frames` of each channel, up to the next channel's start, the fill is whole.
    template <class T> XQ_NO_COVERAGE bool TailsUntouched(const Exact<T>& planar, std::uint32_t frames) const
    {
        if (frames == 0)
            return Untouched(planar);
        const T* data = planar.data();
        const std::size_t size = planar.size();
        for (std::size_t c = 0; c < channels; ++c) {
            const std::size_t first = c * (block + 1) + frames;
            const std::size_t end = std::min(size, (c + 1) * (block + 1));
            if (!Untouched(data + first, (end - first) * sizeof(T)))
                return false;
        }
        return true;
    }
    bool AllUntouched() const
    {
        return Untouched(f) && Untouched(d) && Untouched(s) && Untouched(raw) && Untouched(floatChannels) &&
               Untouched(shortChannels);
    }

    std::uint32_t block;
    std::size_t channels;
    std::size_t samples;
    Exact<float> f;
    Exact<double> d;
    Exact<std::int16_t> s;
    Exact<std::uint8_t> raw;
    Exact<float> floatChannels;
    Exact<std::int16_t> shortChannels;
    Exact<float*> floatPointers;
    Exact<std::int16_t*> shortPointers;
};

constexpr int kReadForms = 6;

// A per-channel read into the filled buffer; what a failed read wrote within its channels is no
// fault, but nothing past them.
template <class T, class Read>
bool ReadPlanar(const Buffers& b, const Exact<T>& planar, std::uint32_t& frames, Read read)
{
    Buffers::FillAll(planar);
    const bool done = read();
    Require(b.TailsUntouched(planar, done ? std::min(frames, b.block) : b.block),
            "a read wrote past the frames it delivered to a channel");
    return done;
}

// One read of the form; `frames` is what the stream says it delivered.
bool Read(Stream& stream, int form, std::uint32_t block, Buffers& b, std::uint32_t& frames)
{
    switch (form) {
    case 0:
        return stream.ReadFloatInterleaved(block, b.f.data(), frames).has_value();
    case 1:
        return stream.ReadDoubleInterleaved(block, b.d.data(), frames).has_value();
    case 2:
        return ReadPlanar(b, b.floatChannels, frames, [&] {
            return stream.ReadFloatDeinterleaved(block, b.floatPointers.data(), frames).has_value();
        });
    case 3:
        return ReadPlanar(b, b.shortChannels, frames, [&] {
            return stream.ReadInt16Deinterleaved(block, b.shortPointers.data(), frames).has_value();
        });
    case 4:
        return stream.ReadInt16Interleaved(block, b.s.data(), frames).has_value();
    default:
        return stream.ReadRawInterleaved(block, b.raw.data(), frames).has_value();
    }
}

void RequireInside(const Stream& stream)
{
    Require(stream.GetPosition() <= stream.GetLength(), "the position passed the length");
}

void Exercise(Stream& stream, std::uint32_t seed)
{
    if (!stream.Open())
        return;
    const auto format = stream.GetFormat();
    Require(format.channels > 0 && format.bytesPerSample > 0,
            "an opened stream has no channels or no sample size");
    std::vector<Audio::Marker> markers;
    (void)stream.GetMarkers(markers);
    std::vector<std::uint8_t> chunk;
    for (std::uint32_t i = 0; i < stream.GetChunkCount(); ++i)
        (void)stream.ReadChunkAt(i, chunk);
    RequireInside(stream);

    // Block sizes of one frame, a few and a decoder frame's worth, chosen by the input so that the
    // same file is read in several ways across runs; at most 2^16 samples, whatever the channels.
    static constexpr std::uint32_t kBlocks[] = {1, 7, 37, 256, 1152, 4096};
    const std::uint32_t block =
        std::clamp<std::uint32_t>((1u << 16) / format.channels, 1, kBlocks[seed % std::size(kBlocks)]);
    Buffers buffers(block, format);
    // Bounded: a few bytes of a compressed file can stand for millions of frames, and every frame
    // read is time taken from other inputs; 2^14 frames read each kept file to its end. A form may
    // refuse a conversion; the reading ends once every form in a row has failed.
    std::uint64_t frames = 0;
    int failedInARow = 0;
    bool ended = false;
    for (int round = 0; round < 256 && frames < (1u << 14) && failedInARow < kReadForms && !ended; ++round) {
        const int form = static_cast<int>((seed / 8 + round) % kReadForms);
        std::uint32_t n = 0;
        const bool read = Read(stream, form, block, buffers, n);
        Require(n <= block, "a read delivered more frames than asked");
        RequireInside(stream);
        ended = read && n == 0;
        failedInARow = read ? 0 : failedInARow + 1;
        frames += n;
    }
    if (ended) {
        // The end was seen: every form delivers nothing more.
        for (int form = 0; form < kReadForms; ++form) {
            std::uint32_t n = 0;
            (void)Read(stream, form, block, buffers, n);
            Require(n == 0, "a read after the end delivered frames");
            RequireInside(stream);
        }
    }
    for (const std::uint32_t frame : {0u, stream.GetLength() / 2, stream.GetLength()}) {
        if (!stream.Seek(frame))
            continue;
        RequireInside(stream);
        std::uint32_t n = 0;
        (void)Read(stream, static_cast<int>((seed + frame) % kReadForms), block, buffers, n);
        Require(n <= block, "a read after a seek delivered more frames than asked");
        RequireInside(stream);
    }
    (void)stream.Close();
    buffers.Fill();
    for (int form = 0; form < kReadForms; ++form) {
        std::uint32_t n = 1;
        Require(!Read(stream, form, block, buffers, n), "a read after closing succeeded");
        Require(n == 0, "a read after closing counted frames");
    }
    Require(buffers.AllUntouched(), "a read after closing wrote into its buffer");
}

std::uint32_t Hash(const uint8_t* data, size_t size)
{
    std::uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ data[i]) * 16777619u;
    return h;
}

#ifdef XQ_FUZZ_FACTORY
// The input's first line names the file (letters, digits, '.', '-' and '_'; at most 64 of them,
// never "." or ".."); the rest is its content. Without a line break the file is "audio".
std::string NameFrom(const uint8_t*& data, size_t& size)
{
    const auto* end = static_cast<const uint8_t*>(std::memchr(data, '\n', size));
    if (!end)
        return "audio";
    std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(end - data, 64));
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            c = '_';
    if (name.empty() || name == "." || name == "..")
        name = "_";
    size -= end + 1 - data;
    data = end + 1;
    return name;
}
#endif

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::uint32_t seed = Hash(data, size);
#ifdef XQ_FUZZ_FACTORY
    const std::string name = NameFrom(data, size);
    const std::string path = XqFuzz::ScratchFolder() + "/" + name;
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
    bool compressed = false;
    std::uint32_t kind = 0;
    (void)Audio::Decode::OpenDecoder(FilePath(path), compressed, kind, true);
    if (auto opened = Audio::Decode::OpenDecoderWithFallback(FilePath(path))) {
        std::shared_ptr<Stream> stream = opened.value().stream;
        Require(stream->GetFormat() == opened.value().format, "the factory's format is not the stream's");
        // Opened already: Exercise's Open is the sync'd one, which keeps the state.
        Exercise(*stream, seed);
    }
    std::remove(path.c_str());
#else
    const std::string& path = XqFuzz::ScratchPath(".audio");
    if (!XqFuzz::WriteScratch(path, data, size))
        return 0;
#if defined(XQ_FUZZ_AIFF)
    Audio::Decode::AIFF::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_FLAC)
    Audio::Decode::FLAC::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_OGG)
    Audio::Decode::Ogg::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_MEDIA)
    Audio::Decode::MMF::Decoder decoder{FilePath(path)};
#elif defined(XQ_FUZZ_WMA)
    Audio::Decode::WMA::Decoder decoder{FilePath(path)};
#else
    Audio::Decode::WAV::Decoder decoder{FilePath(path)};
#endif
    Exercise(decoder, seed);
#endif
    return 0;
}
