// Placeholder formatting and base64 beside plain std::string peers.
#include "XqBase/common/Base64.h"
#include "XqBase/common/String.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

using XqCore::Private::String;

namespace {

// Peer: the same substitution written with std::string::find and replace.
std::string StdArg(const std::string& format, const std::string& argument)
{
    // Position of the percent sign of the lowest-numbered marker found so far; npos until one is
    // found.
    std::size_t best = std::string::npos;
    // Starts one above '9', so the first digit found is lower and becomes the candidate.
    char lowest = '9' + 1;
    // The bound on p + 1 keeps format[p + 1] inside the text, so a percent sign at the very end
    // stops the search. The search resumes one character on, so in "%%1" the second sign is still
    // examined and found to be the marker.
    for (std::size_t p = format.find('%'); p != std::string::npos && p + 1 < format.size();
         p = format.find('%', p + 1)) {
        const char d = format[p + 1];
        // The strict comparison keeps the leftmost of equal markers: for "%2 %1 %1" best ends at
        // 3, and the last %1 stays for a later call.
        if (d >= '0' && d <= '9' && d < lowest) {
            lowest = d;
            best = p;
        }
    }
    if (best == std::string::npos)
        return format + argument;
    std::string result = format;
    // A marker is two characters, the sign and one digit, so "%12" is marker 1 followed by a
    // literal 2. Inserted text is scanned again by an enclosing StdArg call, so the arguments here
    // must hold no markers of their own.
    result.replace(best, 2, argument);
    return result;
}

// Throughput is counted in bytes of finished text, not of the format. By the peer's rules the
// result is "Clip Vocals Realtime Process Buffers for Instance (stereo)", 58 bytes per iteration.
void BM_ArgText(benchmark::State& state)
{
    const String format("Clip %1 Realtime Process Buffers for %2 (%3)");
    std::size_t bytes = 0;
    for (auto _ : state) {
        String s = format.Arg("Vocals").Arg("Instance").Arg("stereo");
        bytes += s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ArgText);

void BM_ArgText_StdStringPeer(benchmark::State& state)
{
    const std::string format("Clip %1 Realtime Process Buffers for %2 (%3)");
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The innermost call runs first and takes %1, which leaves %2 as the lowest marker for the
        // next call and %3 for the outermost.
        std::string s = StdArg(StdArg(StdArg(format, "Vocals"), "Instance"), "stereo");
        bytes += s.size();
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ArgText_StdStringPeer);

void BM_ArgNumbers(benchmark::State& state)
{
    const String format("Band %1 Gain %2 dB at %3 Hz");
    int i = 0;
    std::size_t bytes = 0;
    // The arguments change with i so that the conversions do not repeat one fixed input: the band
    // cycles through 0 to 15, the gain steps from -3.25 to 2.75 and wraps after seven, and the
    // frequency climbs from 1000. The peer uses the same expressions and must be changed along
    // with this loop.
    for (auto _ : state) {
        String s =
            format.ArgInt(i & 15).ArgDouble(-3.25 + i % 7, 2).ArgUInt(1000u + static_cast<unsigned>(i));
        bytes += s.size();
        ++i;
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ArgNumbers);

void BM_ArgNumbers_StdStringPeer(benchmark::State& state)
{
    const std::string format("Band %1 Gain %2 dB at %3 Hz");
    int i = 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        // Ample for two-decimal gains between -3.25 and 2.75 with their terminator.
        char gain[64];
        std::snprintf(gain, sizeof gain, "%.2f", -3.25 + i % 7);
        std::string s = StdArg(StdArg(StdArg(format, std::to_string(i & 15)), gain),
                               std::to_string(1000u + static_cast<unsigned>(i)));
        bytes += s.size();
        ++i;
        benchmark::DoNotOptimize(s);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}
BENCHMARK(BM_ArgNumbers_StdStringPeer);

// Peer: a plain reference base64 written as the textbook loop.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes into 24 bits and emits them as four six-bit indices into kAlphabet. The bytes
// 77, 97, 110 give indices 19, 22, 5, 46, which is "TWFu".
std::string ReferenceEncode(const std::vector<std::uint8_t>& in)
{
    std::string out;
    // Rounds up to whole groups, which is the exact output length with padding: 4 input bytes give
    // (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((in.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= in.size(); i += 3) {
        const std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        // v has at most 24 bits, so this shift leaves an index of at most 63 without a mask.
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes remain, and the missing ones count as zero bits. A single 77 becomes
    // "TQ==", while 77, 97 becomes "TWE=".
    if (i < in.size()) {
        std::uint32_t v = std::uint32_t{in[i]} << 16;
        if (i + 1 < in.size())
            v |= std::uint32_t{in[i + 1]} << 8;
        out += kAlphabet[v >> 18];
        out += kAlphabet[(v >> 12) & 63];
        out += i + 1 < in.size() ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// Returns nullopt for a length that is not a multiple of four or for a character outside the
// alphabet where a digit is expected; empty input gives an empty vector. The lookup table is
// rebuilt on each call, so its cost is part of the measured time and weighs most on short inputs.
std::optional<std::vector<std::uint8_t>> ReferenceDecode(const std::string& in)
{
    // -1 marks characters outside the alphabet. The padding sign is one of them, which is why the
    // loop tests for '=' before it looks up the third and fourth characters.
    int value[256];
    for (int& v : value)
        v = -1;
    for (int i = 0; i < 64; ++i)
        value[static_cast<unsigned char>(kAlphabet[i])] = i;
    // Also guarantees that in[i + 1] to in[i + 3] exist for each group below.
    if (in.size() % 4 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(in.size() / 4 * 3);
    for (std::size_t i = 0; i < in.size(); i += 4) {
        const int a = value[static_cast<unsigned char>(in[i])];
        const int b = value[static_cast<unsigned char>(in[i + 1])];
        if (a < 0 || b < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        if (in[i + 2] == '=')
            break;
        const int c = value[static_cast<unsigned char>(in[i + 2])];
        if (c < 0)
            return std::nullopt;
        out.push_back(static_cast<std::uint8_t>((b << 4) | (c >> 2)));
        if (in[i + 3] == '=')
            break;
        const int d = value[static_cast<unsigned char>(in[i + 3])];
        if (d < 0)
            return std::nullopt;
        // The cast drops the bits already written with the previous byte: for "TWFu", c = 5 and d
        // = 46 give 366, whose low eight bits are 110.
        out.push_back(static_cast<std::uint8_t>((c << 6) | d));
    }
    return out;
}

std::vector<std::uint8_t> RandomBytes(std::size_t n)
{
    // The fixed seed gives the same bytes for the same n, so a benchmark and its peer work on
    // identical data in each run.
    std::mt19937 random(1);
    std::vector<std::uint8_t> b(n);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(random());
    return b;
}

void BM_Base64Encode(benchmark::State& state)
{
    // Prepared before the loop, so generating the data is not timed. The argument is the raw size:
    // 64 bytes for the cost of a short call, 1 MiB for sustained speed.
    const auto bytes = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::Base64Encode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.SetLabel(Util::Base64Codec::Get().Name());
}
BENCHMARK(BM_Base64Encode)->Arg(64)->Arg(1 << 20);

void BM_Base64Encode_ReferencePeer(benchmark::State& state)
{
    const auto bytes = RandomBytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceEncode(bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64Encode_ReferencePeer)->Arg(64)->Arg(1 << 20);

void BM_Base64Decode(benchmark::State& state)
{
    const std::vector<char> text = Util::Base64Encode(RandomBytes(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(Util::Base64Decode(text));
    // Decoding counts the base64 characters read, not the bytes produced, so its rate is not
    // directly comparable with the encoder's, which counts raw bytes. ReferenceEncode, for
    // instance, turns 64 bytes into 88 characters.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
    state.SetLabel(Util::Base64Codec::Get().Name());
}
BENCHMARK(BM_Base64Decode)->Arg(64)->Arg(1 << 20);

void BM_Base64Decode_ReferencePeer(benchmark::State& state)
{
    const std::vector<char> v = Util::Base64Encode(RandomBytes(static_cast<std::size_t>(state.range(0))));
    // Copied once outside the loop because ReferenceDecode takes a string; the characters are the
    // ones BM_Base64Decode reads.
    const std::string text(v.begin(), v.end());
    for (auto _ : state)
        benchmark::DoNotOptimize(ReferenceDecode(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Base64Decode_ReferencePeer)->Arg(64)->Arg(1 << 20);

// The portable kernel alone, to show what the vector kernel adds.
void BM_Base64DecodePortableKernel(benchmark::State& state)
{
    const std::vector<char> text = Util::Base64Encode(RandomBytes(static_cast<std::size_t>(state.range(0))));
    // Allocated once and overwritten by each pass, so the loop does not time this allocation.
    std::vector<std::uint8_t> out(Util::Base64DecodeCapacity(text.size()));
    for (auto _ : state) {
        // A new state for each pass, so that nothing carries over from the end of the previous
        // text.
        Util::Base64DecoderState s;
        std::size_t written = 0;
        benchmark::DoNotOptimize(
            Util::Base64Codec::DecodePortable(s, text.data(), text.size(), out.data(), written));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Base64DecodePortableKernel)->Arg(1 << 20);

void BM_Base64EncodePortableKernel(benchmark::State& state)
{
    const auto bytes = RandomBytes(static_cast<std::size_t>(state.range(0)));
    // Sized from the encoded length plus four spare characters, and reused by each pass like the
    // decoder's buffer.
    std::vector<char> out(Util::Base64EncodedSize(bytes.size()) + 4);
    for (auto _ : state) {
        Util::Base64EncoderState s;
        benchmark::DoNotOptimize(
            Util::Base64Codec::EncodePortable(s, bytes.data(), bytes.size(), out.data()));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Base64EncodePortableKernel)->Arg(1 << 20);

} // namespace
