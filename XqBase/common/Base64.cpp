/*
 * Converts bytes to base64 text and back in passes that may stop inside a group, with the open
 * group kept in a state object between calls. The bulk loops turn whole groups through
 * compile-time tables and leave the rest to the tail functions, which go one byte or character at
 * a time. Each decode pass first asks Base64DecodeStart whether padding already ended the text; an
 * encode is closed by EncodeFinish. The whole-buffer functions run one pass from a fresh state,
 * using the kernel pair that Get settles once.
 */
#include "XqBase/common/Base64.h"

#include "XqBase/common/detail/Base64Kernels.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

namespace Util {

namespace {

using detail::kBase64Alphabet;

// Indexed by 12 bits, so three bytes need two lookups. The bytes of "Man" are 0x4D616E: the upper
// half 0x4D6 holds the values 19 and 22, "TW", and the lower half 0x16E holds 5 and 46, "Fu".
struct EncodeTable {
    // Every pair of 6-bit values as two characters.
    std::array<std::array<char, 2>, 4096> pairs{};
    constexpr EncodeTable()
    {
        for (unsigned int i = 0; i < 4096; ++i)
            pairs[i] = {kBase64Alphabet[i >> 6], kBase64Alphabet[i & 63]};
    }
};

// OR-ing one entry from each place yields the 24 bits of a group: "TWFu" gives 0x4C0000 | 0x16000
// | 0x140 | 0x2E = 0x4D616E. Real values stay below bit 24, so the error mark survives the OR.
struct DecodeTables {
    // Shifted 6-bit values for each of the four places of a group; any character outside the
    // alphabet sets the sign bit.
    std::array<std::array<std::uint32_t, 256>, 4> place{};
    constexpr DecodeTables()
    {
        for (auto& t : place)
            t.fill(0x80000000u);
        for (unsigned int v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(kBase64Alphabet[v]);
            place[0][c] = v << 18;
            place[1][c] = v << 12;
            place[2][c] = v << 6;
            place[3][c] = v;
        }
    }
};

constexpr EncodeTable kEncodeTable;
constexpr DecodeTables kDecodeTables;

} // namespace

namespace detail {

// Place 3 holds the values unshifted. "=" is outside the alphabet and gives -1. The cast keeps a
// character above 127 from becoming a negative index where char is signed.
int Base64Value(char c)
{
    const std::uint32_t v = kDecodeTables.place[3][static_cast<unsigned char>(c)];
    return (v & 0x80000000u) != 0 ? -1 : static_cast<int>(v);
}

// state.pending selects the step, so a pass may begin and end inside a group. carry holds the bits
// still owed, already shifted for the next character: after 0x4D it is 16, and 0x61 completes 16 |
// 6 = 22, "W".
std::size_t Base64EncodeTail(Base64EncoderState& state, const std::uint8_t* bytes, std::size_t count,
                             char* out)
{
    char* o = out;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t b = bytes[i];
        switch (state.pending) {
        case 0:
            *o++ = kBase64Alphabet[b >> 2];
            state.carry = static_cast<std::uint8_t>((b & 3) << 4);
            state.pending = 1;
            break;
        case 1:
            *o++ = kBase64Alphabet[state.carry | (b >> 4)];
            state.carry = static_cast<std::uint8_t>((b & 15) << 2);
            state.pending = 2;
            break;
        default:
            *o++ = kBase64Alphabet[state.carry | (b >> 6)];
            *o++ = kBase64Alphabet[b & 63];
            state.carry = 0;
            state.pending = 0;
            break;
        }
    }
    return static_cast<std::size_t>(o - out);
}

// Appends at out + written, so the caller must set written first. True means only that no error
// was met; the text may still stop inside a group, which state.position shows.
bool Base64DecodeTail(Base64DecoderState& state, const char* text, std::size_t count, std::uint8_t* out,
                      std::size_t& written)
{
    using End = Base64DecoderState::End;
    std::uint8_t* o = out + written;
    const auto finish = [&](bool ok) {
        written = static_cast<std::size_t>(o - out);
        return ok;
    };
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[i];
        const int v = Base64Value(c);
        if (v >= 0) {
            switch (state.position) {
            case 0:
                state.carry = static_cast<std::uint8_t>(v << 2);
                state.position = 1;
                break;
            case 1:
                *o++ = static_cast<std::uint8_t>(state.carry | (v >> 4));
                state.carry = static_cast<std::uint8_t>((v << 4) & 255);
                state.position = 2;
                break;
            case 2:
                *o++ = static_cast<std::uint8_t>(state.carry | (v >> 2));
                state.carry = static_cast<std::uint8_t>((v << 6) & 255);
                state.position = 3;
                break;
            default:
                *o++ = static_cast<std::uint8_t>(state.carry | v);
                state.carry = 0;
                state.position = 0;
                break;
            }
            continue;
        }
        // Padding counts only in third or fourth place and at the very end: "TQ==" and "TWE="
        // pass, while "T===" and "TQ=A" fall through to the failure below.
        if (c == '=') {
            const std::size_t left = count - i - 1;
            if (state.position == 2) {
                if (left == 0) {
                    // The second "=" may still come in a later pass.
                    state.end = End::AlmostEnded;
                    // position stays 2, so a caller that stops here still sees an open group.
                    return finish(true);
                }
                if (left == 1 && text[i + 1] == '=') {
                    state.end = End::Ended;
                    state.position = 0;
                    state.carry = 0;
                    return finish(true);
                }
            } else if (state.position == 3 && left == 0) {
                state.end = End::Ended;
                state.position = 0;
                state.carry = 0;
                return finish(true);
            }
        }
        // Ended makes Base64DecodeStart refuse later passes, so a failed decode cannot be resumed.
        // written still reports the bytes stored before the bad character.
        state.end = End::Ended;
        return finish(false);
    }
    return finish(true);
}

// Settles passes that follow padding; handled tells the caller to return the result at once. After
// a lone "=" the next pass must be exactly one more "=", and once the text has ended every further
// pass fails.
bool Base64DecodeStart(Base64DecoderState& state, const char* text, std::size_t count, std::size_t& written,
                       bool& handled)
{
    using End = Base64DecoderState::End;
    written = 0;
    handled = true;
    if (state.end == End::Ended)
        return false;
    if (state.end == End::AlmostEnded) {
        const bool ok = count == 1 && text[0] == '=';
        state.end = End::Ended;
        if (ok)
            state.position = 0;
        return ok;
    }
    handled = false;
    return true;
}

} // namespace detail

std::size_t Base64Codec::EncodePortable(Base64EncoderState& state, const std::uint8_t* bytes,
                                        std::size_t count, char* out)
{
    char* o = out;
    std::size_t i = 0;
    if (state.pending == 0) {
        // Six bytes into eight characters per step, stopping short of the end.
        while (count - i > 8) {
            // At least nine bytes remain here, so count - i is still three or more after the step
            // and cannot wrap below zero.
            const std::uint8_t* b = bytes + i;
            const std::uint32_t a = (std::uint32_t{b[0]} << 16) | (std::uint32_t{b[1]} << 8) | b[2];
            const std::uint32_t c = (std::uint32_t{b[3]} << 16) | (std::uint32_t{b[4]} << 8) | b[5];
            std::memcpy(o, kEncodeTable.pairs[a >> 12].data(), 2);
            std::memcpy(o + 2, kEncodeTable.pairs[a & 4095].data(), 2);
            std::memcpy(o + 4, kEncodeTable.pairs[c >> 12].data(), 2);
            std::memcpy(o + 6, kEncodeTable.pairs[c & 4095].data(), 2);
            o += 8;
            i += 6;
        }
    }
    o += detail::Base64EncodeTail(state, bytes + i, count - i, o);
    return static_cast<std::size_t>(o - out);
}

// The fast loop stops in front of a group with a character outside the alphabet. The tail then
// decodes that group again, finds the exact character and stores the bytes ahead of it.
bool Base64Codec::DecodePortable(Base64DecoderState& state, const char* text, std::size_t count,
                                 std::uint8_t* out, std::size_t& written)
{
    bool handled;
    const bool started = detail::Base64DecodeStart(state, text, count, written, handled);
    if (handled)
        return started;
    std::size_t i = 0;
    std::uint8_t* o = out;
    if (state.position == 0) {
        // Four characters into three bytes per step; the last group is left to the
        // character-at-a-time decoder, which knows the padding.
        const auto& t = kDecodeTables.place;
        while (count - i > 4) {
            const auto* c = reinterpret_cast<const unsigned char*>(text + i);
            const std::uint32_t v = t[0][c[0]] | t[1][c[1]] | t[2][c[2]] | t[3][c[3]];
            if ((v & 0x80000000u) != 0)
                break;
            o[0] = static_cast<std::uint8_t>(v >> 16);
            o[1] = static_cast<std::uint8_t>(v >> 8);
            o[2] = static_cast<std::uint8_t>(v);
            o += 3;
            i += 4;
        }
    }
    // The tail continues at this offset, so it must be set before the call.
    written = static_cast<std::size_t>(o - out);
    return detail::Base64DecodeTail(state, text + i, count - i, out, written);
}

// Writes the bits owed from the last byte, then fills the group with "=": after 0x4D the tail has
// given "T" and this adds "Q==". The reset lets the same state begin a new text.
std::size_t Base64Codec::EncodeFinish(Base64EncoderState& state, char* out)
{
    std::size_t n = 0;
    if (state.pending == 1) {
        out[n++] = kBase64Alphabet[state.carry];
        out[n++] = '=';
        out[n++] = '=';
    } else if (state.pending == 2) {
        out[n++] = kBase64Alphabet[state.carry];
        out[n++] = '=';
    }
    state = Base64EncoderState();
    return n;
}

const Base64Codec& Base64Codec::Get()
{
    static Base64Codec codec;
    static std::once_flag once;
    std::call_once(once, [] {
        const detail::Base64Kernels kernels = detail::SelectBase64Kernels();
        // The portable pair stays unless both kernels are offered, so name, encoder and decoder
        // always belong together.
        if (kernels.encode && kernels.decode) {
            codec.m_name = kernels.name;
            codec.m_encode = kernels.encode;
            codec.m_decode = kernels.decode;
        }
    });
    return codec;
}

void Base64EncodeToBuffer(const void* bytes, std::size_t count, char* out, std::size_t& characterCount)
{
    const Base64Codec& codec = Base64Codec::Get();
    Base64EncoderState state;
    std::size_t n = count ? codec.Encode()(state, static_cast<const std::uint8_t*>(bytes), count, out) : 0;
    n += Base64Codec::EncodeFinish(state, out + n);
    characterCount = n;
}

int Base64DecodeToBuffer(const char* text, std::size_t count, void* out, std::size_t& byteCount)
{
    const Base64Codec& codec = Base64Codec::Get();
    Base64DecoderState state;
    byteCount = 0;
    const bool ok = codec.Decode()(state, text, count, static_cast<std::uint8_t*>(out), byteCount);
    // The kernel also succeeds on "TWE", since more could follow; position 3 then shows the
    // incomplete group and the result is 0.
    return ok && state.position == 0 ? 1 : 0;
}

namespace detail {

std::vector<char> Base64EncodeBytes(const void* bytes, std::size_t count)
{
    std::vector<char> text(Base64EncodedSize(count));
    std::size_t n = 0;
    if (count != 0)
        Base64EncodeToBuffer(bytes, count, text.data(), n);
    text.resize(n);
    return text;
}

// Tries the text as it stands and copies it only if that fails and a line feed is present, so
// unbroken text costs no copy. Carriage returns are not removed and still fail.
std::optional<std::vector<std::uint8_t>> Base64DecodeChars(const char* text, std::size_t count)
{
    const Base64Codec& codec = Base64Codec::Get();
    if (count == 0)
        return std::vector<std::uint8_t>();
    const auto attempt = [&](const char* t, std::size_t n) -> std::optional<std::vector<std::uint8_t>> {
        std::vector<std::uint8_t> bytes(Base64DecodeCapacity(n));
        Base64DecoderState state;
        std::size_t written = 0;
        if (!codec.Decode()(state, t, n, bytes.data(), written) || state.position != 0)
            return std::nullopt;
        bytes.resize(written);
        return bytes;
    };
    if (auto bytes = attempt(text, count))
        return bytes;
    if (std::find(text, text + count, '\n') == text + count)
        return std::nullopt;
    std::vector<char> copy(text, text + count);
    copy.erase(std::remove(copy.begin(), copy.end(), '\n'), copy.end());
    return attempt(copy.data(), copy.size());
}

} // namespace detail

} // namespace Util
