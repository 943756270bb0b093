#include "hook/VST3Vst2StateReader.h"

#include <cstring>

namespace Hook {
namespace {

using Bytes = VST3Vst2StateReader::Bytes;

constexpr std::uint32_t Magic(const char (&m)[5])
{
    return std::uint32_t(std::uint8_t(m[0])) << 24 | std::uint32_t(std::uint8_t(m[1])) << 16 |
           std::uint32_t(std::uint8_t(m[2])) << 8 | std::uint32_t(std::uint8_t(m[3]));
}

constexpr std::uint32_t kWrapper = Magic("VstW");
constexpr std::uint32_t kChunk = Magic("CcnK");
constexpr std::uint32_t kRegularProgram = Magic("FxCk");
constexpr std::uint32_t kOpaqueProgram = Magic("FPCh");
constexpr std::uint32_t kRegularBank = Magic("FxBk");
constexpr std::uint32_t kOpaqueBank = Magic("FBCh");
constexpr std::uint64_t kProgramNameSize = 28;
constexpr std::uint64_t kBankFutureSize = 124;

// Big-endian cursor over the bytes; every read checks the remaining length in 64 bits.
class Reader {
public:
    explicit Reader(Bytes bytes) : m_bytes(bytes) {}

    bool U32(std::uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        const std::uint8_t* p = m_bytes.data() + m_pos;
        out = std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
        m_pos += 4;
        return true;
    }
    bool Skip(std::uint64_t n)
    {
        if (Remaining() < n)
            return false;
        m_pos += n;
        return true;
    }
    bool Take(std::uint64_t n, Bytes& out)
    {
        if (Remaining() < n)
            return false;
        out = m_bytes.subspan(static_cast<std::size_t>(m_pos), static_cast<std::size_t>(n));
        m_pos += n;
        return true;
    }
    std::uint64_t Remaining() const { return m_bytes.size() - m_pos; }
    std::uint64_t Position() const { return m_pos; }

private:
    Bytes m_bytes;
    std::uint64_t m_pos = 0;
};

struct ChunkHeader {
    std::uint32_t fxMagic = 0;
    std::uint32_t version = 0;
    std::uint32_t count = 0; // programs of a bank, parameters of a regular program
};

// 'CcnK', its size, then the fixed fields; the reader is limited to the announced size.
bool ReadHeader(Reader& r, ChunkHeader& h, Bytes& body)
{
    std::uint32_t magic = 0, size = 0, fxId = 0, fxVersion = 0;
    if (!r.U32(magic) || magic != kChunk || !r.U32(size) || !r.Take(size, body))
        return false;
    Reader b(body);
    if (!b.U32(h.fxMagic) || !b.U32(h.version) || !b.U32(fxId) || !b.U32(fxVersion) || !b.U32(h.count))
        return false;
    body = body.subspan(static_cast<std::size_t>(b.Position()));
    return true;
}

// One program: a chunk program gives its chunk, a regular program an empty one.
bool ReadProgram(Reader& r, Bytes& chunk)
{
    ChunkHeader h;
    Bytes body;
    if (!ReadHeader(r, h, body))
        return false;
    Reader b(body);
    if (!b.Skip(kProgramNameSize))
        return false;
    if (h.fxMagic == kOpaqueProgram) {
        std::uint32_t size = 0;
        return b.U32(size) && b.Take(size, chunk);
    }
    if (h.fxMagic == kRegularProgram) {
        chunk = {};
        return b.Skip(std::uint64_t(h.count) * 4);
    }
    return false;
}

std::uint32_t LittleU32(Bytes chunk, std::uint64_t offset)
{
    std::uint32_t v = 0;
    std::memcpy(&v, chunk.data() + offset, 4);
    return v;
}

} // namespace

std::optional<VST3Vst2StateReader::State> VST3Vst2StateReader::Parse(Bytes bytes)
{
    Reader r(bytes);
    Reader peek(bytes);
    std::uint32_t magic = 0;
    if (!peek.U32(magic))
        return std::nullopt;
    if (magic == kWrapper) {
        std::uint32_t headerSize = 0;
        if (!r.U32(magic) || !r.U32(headerSize) || !r.Skip(headerSize))
            return std::nullopt;
    }

    // Look at the kind before consuming, so that a single program is read by ReadProgram.
    Reader kind = r;
    std::uint32_t ccnk = 0, size = 0, fxMagic = 0;
    if (!kind.U32(ccnk) || ccnk != kChunk || !kind.U32(size) || !kind.U32(fxMagic))
        return std::nullopt;

    State state;
    if (fxMagic == kOpaqueProgram || fxMagic == kRegularProgram) {
        Bytes chunk;
        if (!ReadProgram(r, chunk))
            return std::nullopt;
        state.programChunks.push_back(chunk);
        return state;
    }
    if (fxMagic != kOpaqueBank && fxMagic != kRegularBank)
        return std::nullopt;

    ChunkHeader h;
    Bytes body;
    if (!ReadHeader(r, h, body))
        return std::nullopt;
    Reader b(body);
    std::uint32_t current = 0;
    if (h.version >= 2) {
        if (!b.U32(current))
            return std::nullopt;
    } else if (!b.Skip(4)) {
        return std::nullopt;
    }
    if (!b.Skip(kBankFutureSize))
        return std::nullopt;
    state.currentProgram = static_cast<std::int32_t>(current);

    if (fxMagic == kOpaqueBank) {
        std::uint32_t chunkSize = 0;
        if (!b.U32(chunkSize) || !b.Take(chunkSize, state.bankChunk))
            return std::nullopt;
        return state;
    }
    if (h.count > kMaxPrograms || b.Remaining() < std::uint64_t(h.count) * 8)
        return std::nullopt;
    state.programChunks.reserve(h.count);
    for (std::uint32_t i = 0; i < h.count; ++i) {
        Bytes chunk;
        if (!ReadProgram(b, chunk))
            return std::nullopt;
        state.programChunks.push_back(chunk);
    }
    return state;
}

std::optional<VST3Vst2StateReader::Bytes> VST3Vst2StateReader::FindPayload(const State& state)
{
    if (state.currentProgram < 0)
        return std::nullopt;
    const std::uint64_t current = static_cast<std::uint64_t>(state.currentProgram);
    Bytes chunk;
    std::uint64_t offset = 0;
    if (!state.programChunks.empty()) {
        if (current >= state.programChunks.size())
            return std::nullopt;
        chunk = state.programChunks[static_cast<std::size_t>(current)];
    } else {
        chunk = state.bankChunk;
        const std::uint64_t skips = 2 * current;
        for (std::uint64_t i = 0; i < skips; ++i) {
            if (offset + 4 > chunk.size())
                return std::nullopt;
            const std::uint32_t step = LittleU32(chunk, offset);
            // A zero step reads the same value again every time: the walk ends here.
            if (step == 0)
                break;
            offset += step;
        }
    }
    if (offset + 4 > chunk.size())
        return std::nullopt;
    const std::uint64_t length = LittleU32(chunk, offset);
    if (offset + length + 9 > chunk.size())
        return std::nullopt;
    return chunk.subspan(static_cast<std::size_t>(offset + 4), static_cast<std::size_t>(length));
}

} // namespace Hook
