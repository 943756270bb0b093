// Meter result records encoded and decoded (a default level result of 24 level records, a 5 x 2048
// spectrum), beside plain msgpack-cxx structs with MSGPACK_DEFINE_MAP of the same fields.
#include "messaging/MeterResultRecords.h"

#include <benchmark/benchmark.h>
#include <msgpack.hpp>

#include <random>
#include <vector>

namespace {

// One level record for the peer, with 38 members. Its initial values are what gets encoded, since
// the level benchmarks never fill them in.
struct PeerLevelRecord {
    float fPPMLevel = 0, fPPMPeak = 0, fInfPeak = 0, fPPMPeakAcrossChannels = 0, fKSystemPPMLevel = 0,
          fKSystemPPMPeak = 0, fKSystemInfPeak = 0, fRMSLevel = 0, fRMSPeak = 0, fInfRMSPeak = 0,
          fKSystemRMSLevel = 0, fKSystemRMSPeak = 0, dBLRALo = -400, dBLRAHi = -400, dBDlgLRALo = -400,
          dBDlgLRAHi = -400, fLoudM = 0, fLoudS = 0, fLoudI = 0, fLoudD = 0, fLoudMPeak = 0, fInfLM = -400,
          fInfLS = -400, fInfLI = -400, fInfLD = -400, fLeqM = 0, fLeqS = 0, fLeqI = 0,
          fLUFSMulReferenceOffset = 0;
    bool bClip = false, bLoudnessClip = false;
    std::uint32_t uNumClips = 0;
    float fMaxPeak = 0, fMaxTruePeak = 0, fInfRMS = 0, fMaxRMS = 0, fMinRMS = 0, fDCOffset = 0;
    // Writes each record as a map from member name to value, so the names are repeated in every
    // record: 24 records carry 24 x 38 = 912 keys. A member left out of this list would be neither
    // written nor read back.
    MSGPACK_DEFINE_MAP(fPPMLevel, fPPMPeak, fInfPeak, fPPMPeakAcrossChannels, fKSystemPPMLevel, fKSystemPPMPeak,
                       fKSystemInfPeak, fRMSLevel, fRMSPeak, fInfRMSPeak, fKSystemRMSLevel, fKSystemRMSPeak, dBLRALo,
                       dBLRAHi, dBDlgLRALo, dBDlgLRAHi, fLoudM, fLoudS, fLoudI, fLoudD, fLoudMPeak, fInfLM, fInfLS,
                       fInfLI, fInfLD, fLeqM, fLeqS, fLeqI, fLUFSMulReferenceOffset, bClip, bLoudnessClip, uNumClips,
                       fMaxPeak, fMaxTruePeak, fInfRMS, fMaxRMS, fMinRMS, fDCOffset);
};

struct PeerLevelResult {
    std::uint32_t uSampleFrames = 0;
    std::uint32_t uNumChannels = 0;
    // The peer holds 24 records from construction, so a default result is already a full-sized
    // payload. Decoding resizes the vector to the count found in the data.
    std::vector<PeerLevelRecord> fLevelData = std::vector<PeerLevelRecord>(24);
    MSGPACK_DEFINE_MAP(uSampleFrames, uNumChannels, fLevelData);
};

// SpectrumPeer fills this struct by position, so the members must keep this order; two swapped
// vectors would still compile and carry each other's values.
struct PeerSpectrum {
    std::vector<float> fMidResults, fSideResults, fLeftResults, fRightResults, fMaxResults;
    std::uint32_t uBands = 0, uGenCount = 0, uFFTSize = 0;
    MSGPACK_DEFINE_MAP(fMidResults, fSideResults, fLeftResults, fRightResults, fMaxResults, uBands, uGenCount,
                       uFFTSize);
};

constexpr std::size_t kBins = 2048;

// One curve of kBins levels from -120 up to 6. The same seed gives the same curve, so the input
// does not change between iterations.
std::vector<float> Bins(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> level(-120.0f, 6.0f);
    std::vector<float> v(kBins);
    for (float& x : v) {
        x = level(rng);
    }
    return v;
}

// The spectrum behind both sides of the comparison, built on the first call and shared by
// reference afterwards. Each of the five curves has its own seed, so no two hold the same data.
const DSP::Meter::SpectrumMeter::SpectrumMeterResult& Spectrum()
{
    static const auto result = [] {
        DSP::Meter::SpectrumMeter::SpectrumMeterResult r;
        r.fMidResults = Bins(1);
        r.fSideResults = Bins(2);
        r.fLeftResults = Bins(3);
        r.fRightResults = Bins(4);
        r.fMaxResults = Bins(5);
        r.uBands = 31;
        r.uGenCount = 7;
        r.uFFTSize = 4096;
        return r;
    }();
    return result;
}

// The same numbers as Spectrum(), copied once into the peer's struct; the first call builds
// Spectrum() too if nothing has used it yet.
const PeerSpectrum& SpectrumPeer()
{
    static const PeerSpectrum peer = [] {
        const auto& r = Spectrum();
        return PeerSpectrum{r.fMidResults, r.fSideResults, r.fLeftResults, r.fRightResults, r.fMaxResults,
                            r.uBands, r.uGenCount, r.uFFTSize};
    }();
    return peer;
}

// Packs into msgpack's own growing buffer and then copies the bytes into a vector, the type the
// records benchmarks also work with. The copy counts towards the peer's time.
template <class T> std::vector<char> PeerEncode(const T& value)
{
    msgpack::sbuffer buffer;
    msgpack::pack(buffer, value);
    return std::vector<char>(buffer.data(), buffer.data() + buffer.size());
}

// Decodes in two steps: unpack builds a tree of msgpack objects, then convert copies the values
// into the struct. Members are matched by name, and one whose key is absent keeps its initial
// value.
template <class T> T PeerDecode(const std::vector<char>& bytes)
{
    T value;
    try {
        const msgpack::object_handle handle = msgpack::unpack(bytes.data(), bytes.size());
        handle.get().convert(value);
    } catch (const std::exception&) {
        // Unpacking and conversion can both throw, on truncated bytes or a wrong type for example.
        // Starting again from a fresh value keeps a half-converted one from being returned.
        value = T{};
    }
    return value;
}

// Each pass also allocates and frees the output vector, so that cost is part of the time, here and
// in the peer.
void BM_LevelEncode_Records(benchmark::State& state)
{
    const DSP::Meter::Level::LevelResult result;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<char> out = MeterResults::EncodeResult(result);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    // The input is constant, so the last size stands for every iteration. Bytes per second depend
    // on each format's own size: 100 bytes and 50 bytes that both take 1 us give 100 and 50 MB/s,
    // so compare the two formats by time.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_LevelEncode_MsgpackDefineMap(benchmark::State& state)
{
    const PeerLevelResult result;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<char> out = PeerEncode(result);
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_LevelDecode_Records(benchmark::State& state)
{
    // Encoded once before the loop, so only decoding is timed.
    const std::vector<char> bytes = MeterResults::EncodeResult(DSP::Meter::Level::LevelResult{});
    for (auto _ : state) {
        auto r = MeterResults::DecodeResult<DSP::Meter::Level::LevelResult>(bytes);
        benchmark::DoNotOptimize(r.fLevelData.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

// Reads bytes written by PeerEncode, not those of the records, so each format decodes its own
// output.
void BM_LevelDecode_MsgpackDefineMap(benchmark::State& state)
{
    const std::vector<char> bytes = PeerEncode(PeerLevelResult{});
    for (auto _ : state) {
        auto r = PeerDecode<PeerLevelResult>(bytes);
        benchmark::DoNotOptimize(r.fLevelData.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_SpectrumEncode_Records(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<char> out = MeterResults::EncodeResult(Spectrum());
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // Counts spectrum values, 5 x 2048 = 10,240 per iteration. The peer counts the same number, so
    // items per second compare directly even where the encoded sizes differ.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kBins));
}

void BM_SpectrumEncode_MsgpackDefineMap(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::vector<char> out = PeerEncode(SpectrumPeer());
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kBins));
}

void BM_SpectrumDecode_Records(benchmark::State& state)
{
    const std::vector<char> bytes = MeterResults::EncodeResult(Spectrum());
    for (auto _ : state) {
        auto r = MeterResults::DecodeResult<DSP::Meter::SpectrumMeter::SpectrumMeterResult>(bytes);
        // Passing the data pointer on keeps the compiler from dropping the decode as unused work;
        // the peer does the same.
        benchmark::DoNotOptimize(r.fMidResults.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kBins));
}

void BM_SpectrumDecode_MsgpackDefineMap(benchmark::State& state)
{
    const std::vector<char> bytes = PeerEncode(SpectrumPeer());
    for (auto _ : state) {
        auto r = PeerDecode<PeerSpectrum>(bytes);
        benchmark::DoNotOptimize(r.fMidResults.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * 5 * kBins));
}

} // namespace

// Each records benchmark is registered just before its msgpack peer, which puts the two rows of a
// pair next to each other in the default output.
BENCHMARK(BM_LevelEncode_Records);
BENCHMARK(BM_LevelEncode_MsgpackDefineMap);
BENCHMARK(BM_LevelDecode_Records);
BENCHMARK(BM_LevelDecode_MsgpackDefineMap);
BENCHMARK(BM_SpectrumEncode_Records);
BENCHMARK(BM_SpectrumEncode_MsgpackDefineMap);
BENCHMARK(BM_SpectrumDecode_Records);
BENCHMARK(BM_SpectrumDecode_MsgpackDefineMap);
