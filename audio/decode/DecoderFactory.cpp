/*
 * Chooses a decoder for a file and, on request, opens it. IdentifyDecoder runs its tests from the
 * most specific to the least and stops at the first match; OpenDecoder reduces its result to a
 * flag and a kind, which CreateDecoder passes to MakeDecoder. OpenDecoderWithFallback starts from
 * that choice and tries the other kinds if it does not open. No state is kept between calls, so
 * the header is read again at each stage.
 */
#include "audio/decode/DecoderFactory.h"

#include "audio/decode/AIFFDecoder.h"
#include "audio/decode/FLACDecoder.h"
#include "audio/decode/MMFDecoder.h"
#include "audio/decode/OggDecoder.h"
#include "audio/decode/REXDecoder.h"
#include "audio/decode/WAVDecoder.h"
#include "audio/decode/WMADecoder.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Audio::Decode {

namespace {

// Inclusive bound of both loops that try every kind; a decoder numbered above it would never be
// reached by them.
constexpr std::uint32_t kLastKind = 12;
constexpr std::uint64_t kHeaderBytes = 2048;

// The array of five holds four characters and the terminator, which is not compared. The size test
// comes first, so a short header gives false instead of a read past its end.
bool At(const std::vector<std::uint8_t>& header, std::size_t offset, const char (&code)[5])
{
    return header.size() >= offset + 4 && std::memcmp(header.data() + offset, code, 4) == 0;
}

// The first min(size, 2048) bytes, or why there are none: the file's own error, or a file
// shorter than 12 bytes.
DecodeResult<std::vector<std::uint8_t>> ReadHeader(const FilePath& path)
{
    if (path.IsEmpty())
        return DecodeError(BadFormatError("Invalid file", path));
    Util::File file(path);
    if (auto opened = file.Open(kAudioFileOpenMode); !opened)
        return DecodeError(opened.error());
    const auto size = file.GetSize();
    if (!size)
        return DecodeError(Util::File::Error(Util::File::Error::Read, "Error reading file", path));
    // Twelve bytes are what the container tests need: an identifier at offset 0 and a form type at
    // offsets 8 to 11.
    if (*size < 12)
        return DecodeError(BadFormatError("File too short to hold audio: %1 bytes", path).AddArgument(*size));
    // Sized to what the file holds: a 100-byte file gives 100 bytes, a 5000-byte file 2048.
    std::vector<std::uint8_t> header(std::min(*size, kHeaderBytes));
    if (auto read = file.Read(header); !read)
        return DecodeError(read.error());
    if (auto closed = file.Close(); !closed)
        return DecodeError(closed.error());
    return header;
}

// The first kind whose decoder opens the file (the decoders are dropped again).
bool FirstKindThatOpens(const FilePath& path, std::uint32_t& kind)
{
    // Kinds are tried in ascending order, so the lowest number wins when several decoders would
    // open the file.
    for (std::uint32_t k = 0; k <= kLastKind; ++k) {
        auto decoder = MakeDecoder(path, k);
        if (decoder && decoder->Open()) {
            kind = k;
            return true;
        }
    }
    return false;
}

} // namespace

DecodeResult<std::uint32_t> IdentifyDecoder(const FilePath& path, bool tryAifcDecoder)
{
    const auto read = ReadHeader(path);
    if (!read)
        return read.error();
    const std::vector<std::uint8_t>& header = read.value();
    auto decide = [](DecoderKind k) { return DecodeResult<std::uint32_t>(static_cast<std::uint32_t>(k)); };
    if ((At(header, 0, "RIFF") || At(header, 0, "RF64")) && At(header, 8, "WAVE"))
        return decide(DecoderKind::WAV);
    if (At(header, 0, "FORM") && At(header, 8, "AIFF"))
        return decide(DecoderKind::AIFF);
    // When the flag is off or the probe refuses, an AIFC file goes on to the later tests, where an
    // "aif" extension can still select AIFF.
    if (tryAifcDecoder && At(header, 0, "FORM") && At(header, 8, "AIFC") && AIFF::Decoder::CanOpen(path))
        return decide(DecoderKind::AIFF);
    if (At(header, 0, "fLaC"))
        return decide(DecoderKind::FLAC);
    if (At(header, 0, "OggS"))
        return decide(DecoderKind::Ogg);
    // The platform's probe alone claims nothing: the file must also open with an audio stream.
    const bool platformReads = MMF::Decoder::CanOpen(path);
    // Tested before the plain MMF case, which needs only the platform's probe and would otherwise
    // claim these files too.
    if (platformReads && WMA::IsWindowsMediaData(header))
        return decide(DecoderKind::WMA);
    if (platformReads)
        return decide(DecoderKind::MMF);
    if (At(header, 0, "CAT ") && At(header, 8, "REX2"))
        return decide(DecoderKind::REX);

    // The extension is only a hint: nothing is opened here, so the chosen decoder may still fail
    // in Open. An "mp3" gets this far only if the platform's probe refused it.
    const String extension = path.GetExtension().ToLower();
    if (extension == "wav" || extension == "bwf")
        return decide(DecoderKind::WAV);
    if (extension == "aif" || extension == "aiff")
        return decide(DecoderKind::AIFF);
    if (extension == "wma" || extension == "mp3" || extension == "wmv" || extension == "asf")
        return decide(DecoderKind::WMA);
    if (extension == "rc2" || extension == "rcy")
        return decide(DecoderKind::REX);

    std::uint32_t opened = 0;
    if (FirstKindThatOpens(path, opened))
        return opened;
    return DecodeError(BadFormatError("Not an audio file that can be read", path));
}

bool OpenDecoder(const FilePath& path, bool& isCompressed, std::uint32_t& kind, bool tryAifcDecoder)
{
    const auto identified = IdentifyDecoder(path, tryAifcDecoder);
    // On failure the kind is 0, for which MakeDecoder returns no decoder.
    kind = identified ? identified.value() : 0;
    isCompressed = identified && IsCompressedKind(static_cast<DecoderKind>(kind));
    return identified.has_value();
}

std::shared_ptr<Stream> MakeDecoder(const FilePath& path, std::uint32_t kind)
{
    switch (static_cast<DecoderKind>(kind)) {
    case DecoderKind::WMA:
    case DecoderKind::WMAAlias:
        return std::make_shared<WMA::Decoder>(path);
    case DecoderKind::WAV:
        return std::make_shared<WAV::Decoder>(path);
    case DecoderKind::AIFF:
        return std::make_shared<AIFF::Decoder>(path);
    case DecoderKind::FLAC:
        return std::make_shared<FLAC::Decoder>(path);
    case DecoderKind::Ogg:
        return std::make_shared<Ogg::Decoder>(path);
    case DecoderKind::MMF:
        return std::make_shared<MMF::Decoder>(path);
    case DecoderKind::REX:
        return std::make_shared<REX::Decoder>(path);
    default:
        // 0, 8, 9, 10, 12 and other numbers never have one.
        return nullptr;
    }
}

std::shared_ptr<Stream> CreateDecoder(const FilePath& path)
{
    bool isCompressed = false;
    std::uint32_t kind = 0;
    if (!OpenDecoder(path, isCompressed, kind, true))
        return nullptr;
    return MakeDecoder(path, kind);
}

DecodeResult<OpenedStream> OpenDecoderWithFallback(const FilePath& path)
{
    // A file that cannot be opened as a regular file is not handed to every decoder in turn.
    if (auto header = ReadHeader(path); !header && header.error().Get().type() == typeid(Util::File::Error))
        return header.error();
    // A file that is too short also gets here, since its error is a BadFormatError and not a file
    // error; it has no identified decoder, so every kind is tried.
    std::optional<DecodeError> firstError;
    std::optional<std::uint32_t> tried;
    if (auto first = CreateDecoder(path)) {
        tried = first->GetType();
        auto opened = first->Open();
        if (opened)
            return OpenedStream{first, opened.value()};
        firstError = opened.error();
    }
    // Errors from these attempts are dropped; the identified decoder's error says more about the
    // file than those of decoders meant for other formats.
    for (std::uint32_t k = 0; k <= kLastKind; ++k) {
        if (tried && k == *tried)
            continue;
        auto decoder = MakeDecoder(path, k);
        if (!decoder)
            continue;
        if (auto opened = decoder->Open())
            return OpenedStream{decoder, opened.value()};
    }
    if (firstError)
        return *firstError;
    return DecodeError(BadFormatError("Invalid file", path));
}

} // namespace Audio::Decode
