#include "XqBase/common/detail/Base64Kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define XQ_BASE64_SSSE3 1
#endif

namespace Util::detail {

#if XQ_BASE64_SSSE3

namespace {

// Twelve bytes (of sixteen loaded) into sixteen characters.
__attribute__((target("ssse3"))) inline __m128i EncodeBlock(__m128i in)
{
    in = _mm_shuffle_epi8(in, _mm_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1));
    const __m128i t0 = _mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00));
    const __m128i t1 = _mm_mulhi_epu16(t0, _mm_set1_epi32(0x04000040));
    const __m128i t2 = _mm_and_si128(in, _mm_set1_epi32(0x003f03f0));
    const __m128i t3 = _mm_mullo_epi16(t2, _mm_set1_epi32(0x01000010));
    const __m128i indices = _mm_or_si128(t1, t3);
    // Offsets from each 6-bit value to its character, chosen by range.
    __m128i range = _mm_subs_epu8(indices, _mm_set1_epi8(51));
    const __m128i below26 = _mm_cmpgt_epi8(_mm_set1_epi8(26), indices);
    range = _mm_or_si128(range, _mm_and_si128(below26, _mm_set1_epi8(13)));
    const __m128i offsets =
        _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                      '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    return _mm_add_epi8(_mm_shuffle_epi8(offsets, range), indices);
}

// Sixteen characters into twelve bytes (in the low lanes); false when any character is outside
// the alphabet.
__attribute__((target("ssse3"))) inline bool DecodeBlock(__m128i in, __m128i& out)
{
    const __m128i nibbleMask = _mm_set1_epi8(0x0f);
    const __m128i hiNibbles = _mm_and_si128(_mm_srli_epi32(in, 4), nibbleMask);
    const __m128i loNibbles = _mm_and_si128(in, nibbleMask);
    const __m128i lutLo = _mm_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13,
                                        0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m128i lutHi = _mm_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10,
                                        0x10, 0x10, 0x10, 0x10, 0x10);
    const __m128i lo = _mm_shuffle_epi8(lutLo, loNibbles);
    const __m128i hi = _mm_shuffle_epi8(lutHi, hiNibbles);
    if (_mm_movemask_epi8(_mm_cmpgt_epi8(_mm_and_si128(lo, hi), _mm_setzero_si128())) != 0)
        return false;
    const __m128i lutRoll = _mm_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i isSlash = _mm_cmpeq_epi8(in, _mm_set1_epi8('/'));
    const __m128i roll = _mm_shuffle_epi8(lutRoll, _mm_add_epi8(isSlash, hiNibbles));
    const __m128i values = _mm_add_epi8(in, roll);
    const __m128i pairs = _mm_maddubs_epi16(values, _mm_set1_epi32(0x01400140));
    const __m128i words = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00011000));
    out = _mm_shuffle_epi8(words, _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    return true;
}

__attribute__((target("ssse3"))) std::size_t EncodeSsse3(Base64EncoderState& state, const std::uint8_t* bytes,
                                                         std::size_t count, char* out)
{
    char* o = out;
    std::size_t i = 0;
    if (state.pending == 0) {
        // Loads sixteen bytes and uses twelve, so stop while four more remain.
        while (count - i >= 16 && count >= 16) {
            const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), EncodeBlock(in));
            o += 16;
            i += 12;
        }
    }
    o += Base64EncodeTail(state, bytes + i, count - i, o);
    return static_cast<std::size_t>(o - out);
}

__attribute__((target("ssse3"))) bool DecodeSsse3(Base64DecoderState& state, const char* text,
                                                  std::size_t count, std::uint8_t* out, std::size_t& written)
{
    bool handled;
    const bool started = Base64DecodeStart(state, text, count, written, handled);
    if (handled)
        return started;
    std::size_t i = 0;
    std::uint8_t* o = out;
    if (state.position == 0) {
        // Stores sixteen bytes for twelve; with 24 characters still due the store stays inside
        // the buffer that Base64DecodeCapacity sizes, and the last group goes to the tail.
        while (count >= 24 && count - i >= 24) {
            __m128i bytes;
            if (!DecodeBlock(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i)), bytes))
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), bytes);
            o += 12;
            i += 16;
        }
    }
    written = static_cast<std::size_t>(o - out);
    return Base64DecodeTail(state, text + i, count - i, out, written);
}

} // namespace

Base64Kernels SelectBase64Kernels()
{
    // AVX, SSE4.2 and SSE4.1 machines all have SSSE3; one vector kernel serves them.
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3"))
        return {"ssse3", &EncodeSsse3, &DecodeSsse3};
    return {};
}

#else

Base64Kernels SelectBase64Kernels()
{
    return {};
}

#endif

} // namespace Util::detail
