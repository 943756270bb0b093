#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ranges>
#include <vector>

namespace Util {

// Standard base64 (RFC 4648 section 4, "=" padding, no line breaks). Decoding is strict about
// the alphabet and the padding; Base64Decode alone ignores line feeds. Every function may be
// called from any thread at the same time; the kernel choice is made once per process.

constexpr std::size_t Base64EncodedSize(std::size_t byteCount)
{
    return (byteCount + 2) / 3 * 4;
}

// The buffer that decoding characterCount characters can need.
constexpr std::size_t Base64DecodeCapacity(std::size_t characterCount)
{
    return characterCount / 4 * 3 + 3;
}

// State of a resumable encoder pass: bytes pending in the current group of three and the bits
// of the last byte not yet written.
struct Base64EncoderState {
    unsigned int pending = 0;
    std::uint8_t carry = 0;
};

// State of a resumable decoder pass.
struct Base64DecoderState {
    enum class End { None, AlmostEnded, Ended };
    End end = End::None;
    unsigned int position = 0; // within the group of four characters
    std::uint8_t carry = 0;
    int flags = 0;
};

// The process-wide pair of kernels, picked from the processor's features on first use.
class Base64Codec {
public:
    // Encodes count bytes after state; returns the characters written (at most
    // Base64EncodedSize(count) + 4).
    using EncodeKernel = std::size_t (*)(Base64EncoderState& state, const std::uint8_t* bytes,
                                         std::size_t count, char* out);
    // Decodes count characters after state into out (at least Base64DecodeCapacity(count)
    // bytes); false on an error. written receives the bytes written either way.
    using DecodeKernel = bool (*)(Base64DecoderState& state, const char* text, std::size_t count,
                                  std::uint8_t* out, std::size_t& written);

    // Any thread. The first call picks the kernels under a once-flag (other first callers wait
    // for it); later calls only read. Never allocates.
    static const Base64Codec& Get();
    // Name of the chosen kernel ("portable", "ssse3" ...), for diagnostics and benchmarks.
    const char* Name() const { return m_name; }
    EncodeKernel Encode() const { return m_encode; }
    DecodeKernel Decode() const { return m_decode; }

    // Writes the padding of an open encoder group; returns the characters written (0, 3 or 4
    // with the padding).
    static std::size_t EncodeFinish(Base64EncoderState& state, char* out);

    // The portable kernels, which every other kernel matches byte for byte.
    static std::size_t EncodePortable(Base64EncoderState& state, const std::uint8_t* bytes, std::size_t count,
                                      char* out);
    static bool DecodePortable(Base64DecoderState& state, const char* text, std::size_t count,
                               std::uint8_t* out, std::size_t& written);

private:
    Base64Codec() = default;
    const char* m_name = "portable";
    EncodeKernel m_encode = &EncodePortable;
    DecodeKernel m_decode = &DecodePortable;
};

// Writes the encoding, padding included, into out (at least Base64EncodedSize(count)
// characters); characterCount receives the number written.
void Base64EncodeToBuffer(const void* bytes, std::size_t count, char* out, std::size_t& characterCount);

// Strict decode without the line-feed tolerance: 1 on success (the text ends at a group
// boundary), 0 on failure. out holds at least Base64DecodeCapacity(count) bytes.
int Base64DecodeToBuffer(const char* text, std::size_t count, void* out, std::size_t& byteCount);

namespace detail {

std::vector<char> Base64EncodeBytes(const void* bytes, std::size_t count);
std::optional<std::vector<std::uint8_t>> Base64DecodeChars(const char* text, std::size_t count);

template <typename R>
concept Base64ByteRange = std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
                          sizeof(std::ranges::range_value_t<R>) == 1;

template <typename T> std::vector<T> Retype(const std::vector<char>& v)
{
    if constexpr (std::same_as<T, char>)
        return v;
    else
        return std::vector<T>(reinterpret_cast<const T*>(v.data()),
                              reinterpret_cast<const T*>(v.data() + v.size()));
}

} // namespace detail

// The encoding of a contiguous range of byte-sized elements (vector, span, string ...).
template <typename CharT = char, detail::Base64ByteRange Bytes>
requires(sizeof(CharT) == 1) std::vector<CharT> Base64Encode(const Bytes& bytes)
{
    std::vector<char> text = detail::Base64EncodeBytes(std::ranges::data(bytes), std::ranges::size(bytes));
    if constexpr (std::same_as<CharT, char>)
        return text;
    else
        return detail::Retype<CharT>(text);
}

// The bytes of a base64 text; an empty optional when the text is not valid base64.
template <typename ByteT = std::uint8_t, detail::Base64ByteRange Chars>
requires(sizeof(ByteT) == 1) std::optional<std::vector<ByteT>> Base64Decode(const Chars& text)
{
    auto bytes = detail::Base64DecodeChars(reinterpret_cast<const char*>(std::ranges::data(text)),
                                           std::ranges::size(text));
    if constexpr (std::same_as<ByteT, std::uint8_t>) {
        return bytes;
    } else {
        if (!bytes)
            return std::nullopt;
        return std::vector<ByteT>(reinterpret_cast<const ByteT*>(bytes->data()),
                                  reinterpret_cast<const ByteT*>(bytes->data() + bytes->size()));
    }
}

} // namespace Util
