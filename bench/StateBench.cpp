// Typed-dictionary JSON (JsonCpp) of a realistic ~1 MB plug-in state tree, written and parsed, beside
// nlohmann-json doing the same typed layout; a 60 MB state text parsed, with the peak memory it
// takes; decibel kernels beside plain log10f / powf loops.
#include "XqBase/Util/DecibelKernels.h"
#include "XqBase/Util/DictionaryJSON.h"
#include "XqBase/common/Base64.h"

#include <benchmark/benchmark.h>
#include <json/writer.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using Util::Dictionary;
using Util::DictionaryValue;
using XqCore::Private::String;

// A state tree shaped like the plug-in's: elements with parameter dictionaries, meter arrays and
// opaque extra bytes, grown until its JSON text is about 1 MB.
const Dictionary& StateTree()
{
    // Built on first use from a fixed seed and then shared, so writers and parsers work on the
    // same tree.
    static const Dictionary tree = [] {
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> value(-60.0f, 12.0f);
        Dictionary elements;
        for (int e = 0; e < 70; ++e) {
            Dictionary params;
            // Each element gets 48 band entries and 5 others, so 70 elements hold 3710 entries.
            for (int p = 0; p < 24; ++p) {
                params["Band " + std::to_string(p) + " Gain"] = value(rng);
                params["Band " + std::to_string(p) + " Enabled"] = (rng() & 1) != 0;
            }
            params["Mode"] = static_cast<uint32_t>(rng() % 7);
            // The cast comes before the subtraction because the remainder is unsigned: 0 to 1999
            // becomes -1000 to 999 instead of wrapping below zero.
            params["Offset"] = static_cast<int32_t>(rng() % 2000) - 1000;
            // The dash puts a character outside ASCII into each preset name, so text handling is
            // not tested on plain letters alone.
            params["Preset Name"] = String("Mastering chain " + std::to_string(e) + " – warm");
            Util::DictionaryArray meter(32);
            for (auto& m : meter) {
                m = value(rng);
            }
            params["Meter History"] = std::move(meter);
            // In Base64 these 512 bytes take 684 characters: 171 groups of four, the last one
            // padded.
            Util::DictionaryData extra(512);
            for (auto& b : extra) {
                b = static_cast<uint8_t>(rng());
            }
            params["DSPSet Extra Bytes"] = std::move(extra);
            // Moving hands the finished parameters over without copying the whole dictionary.
            elements["Element " + std::to_string(e)] = std::move(params);
        }
        Dictionary dsp;
        dsp["DSP Elements"] = std::move(elements);
        Dictionary root;
        root["DSP State"] = std::move(dsp);
        root["Context State"] = Dictionary{{"Window Width", DictionaryValue(1280u)}};
        root["Session UUID"] = "6F9619FF-8B86-D011-B42D-00C04FC964FF";
        root["Major Version"] = 3u;
        root["Minor Version"] = 2u;
        return root;
    }();
    return tree;
}

// Indexed by the numeric value of the value's kind, so the order must follow the enumeration, and
// a new kind needs an entry here.
const char* const kTags[] = {"UInt", "Int", "Float", "Bool", "String", "Base64", "Array", "Dictionary"};

// Declared ahead because dictionaries and values convert each other recursively.
nlohmann::ordered_json ToNlohmann(const DictionaryValue& v);

nlohmann::ordered_json DictToNlohmann(const Dictionary& d)
{
    // An explicit object makes an empty dictionary come out as {} and not as null.
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& [k, v] : d) {
        // The ordered JSON type keeps insertion order, so keys are written in the order in which
        // the dictionary yields them.
        out[k.StdString()] = ToNlohmann(v);
    }
    return out;
}

nlohmann::ordered_json ToNlohmann(const DictionaryValue& v)
{
    nlohmann::ordered_json e;
    // A value becomes an object with its tag first: an unsigned 3 turns into
    // {"Type":"UInt","Value":3}.
    e["Type"] = kTags[static_cast<int>(v.GetKind())];
    // The kind selects the matching getter, which is why the results are dereferenced without a
    // test.
    switch (v.GetKind()) {
    case DictionaryValue::Kind::UInt:
        e["Value"] = *v.GetUInt();
        break;
    case DictionaryValue::Kind::Int:
        e["Value"] = *v.GetInt();
        break;
    case DictionaryValue::Kind::Float:
        // Widening to double is exact, but the text then shows the digits of the double: 0.1f is
        // written as 0.10000000149011612.
        e["Value"] = static_cast<double>(*v.GetFloat());
        break;
    case DictionaryValue::Kind::Bool:
        e["Value"] = *v.GetBool();
        break;
    case DictionaryValue::Kind::String:
        e["Value"] = v.GetString()->StdString();
        break;
    case DictionaryValue::Kind::Data: {
        // JSON has no type for raw bytes, so they travel as Base64 text.
        const auto text = Util::Base64Encode(*v.GetData());
        e["Value"] = std::string(text.begin(), text.end());
        break;
    }
    case DictionaryValue::Kind::Array: {
        nlohmann::ordered_json a = nlohmann::ordered_json::array();
        for (const auto& x : *v.GetArray()) {
            // Array entries carry their own type tags too, which makes arrays of small values long
            // in text.
            a.push_back(ToNlohmann(x));
        }
        e["Value"] = std::move(a);
        break;
    }
    case DictionaryValue::Kind::Dictionary:
        e["Value"] = DictToNlohmann(*v.GetDictionary());
        break;
    }
    return e;
}

void BM_StateWrite_JsonCpp(benchmark::State& state)
{
    const Dictionary& tree = StateTree();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const String text = Util::DictionaryToJSONText(tree);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // Throughput counts the JSON bytes written, using the size from the last iteration; the tree
    // does not change, so neither does the size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_StateWrite_Nlohmann(benchmark::State& state)
{
    const Dictionary& tree = StateTree();
    std::size_t bytes = 0;
    for (auto _ : state) {
        // The conversion from the typed dictionary is timed together with the dump, so both
        // writers start from the same tree.
        const std::string text = DictToNlohmann(tree).dump(3);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
    state.counters["json_bytes"] = static_cast<double>(bytes);
}

void BM_StateParse_JsonCpp(benchmark::State& state)
{
    // The parse benchmarks read this same text, made before the loop so that writing it is not
    // timed.
    const std::string text = Util::DictionaryToJSONText(StateTree()).StdString();
    for (auto _ : state) {
        auto parsed = Util::ParseDictionaryJSON(std::string_view(text));
        if (!parsed) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The peer parses the same text into its own tree (no typed dictionary is rebuilt).
void BM_StateParse_Nlohmann(benchmark::State& state)
{
    const std::string text = Util::DictionaryToJSONText(StateTree()).StdString();
    for (auto _ : state) {
        // The arguments mean no callback, no exceptions and comments allowed. A syntax error
        // therefore yields a discarded value, which the next line tests.
        auto parsed = nlohmann::json::parse(text, nullptr, false, true);
        if (parsed.is_discarded()) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The peer parse followed by the same typed rebuild (checks kept to what the layout needs).
std::optional<Dictionary> DictFromNlohmann(const nlohmann::json& j);

std::optional<DictionaryValue> ValueFromNlohmann(const nlohmann::json& e)
{
    // The members are checked before they are read, because operator[] on a constant nlohmann
    // object requires the key to exist.
    if (!e.is_object() || !e.contains("Type") || !e.contains("Value") || !e["Type"].is_string()) {
        return std::nullopt;
    }
    const std::string& tag = e["Type"].get_ref<const std::string&>();
    const nlohmann::json& v = e["Value"];
    // Tag and JSON type must agree. A value of -1 tagged UInt matches no branch and reaches the
    // final nullopt.
    if (tag == "UInt" && v.is_number_unsigned()) {
        return DictionaryValue(v.get<uint32_t>());
    }
    // The parser stores non-negative integers as unsigned. This test accepts both forms, so 5 and
    // -5 pass as Int.
    if (tag == "Int" && v.is_number_integer()) {
        return DictionaryValue(v.get<int32_t>());
    }
    // Accepting numbers of either sort lets a float written without a decimal point, such as 3,
    // pass.
    if (tag == "Float" && v.is_number()) {
        return DictionaryValue(static_cast<float>(v.get<double>()));
    }
    if (tag == "Bool" && v.is_boolean()) {
        return DictionaryValue(v.get<bool>());
    }
    if (tag == "String" && v.is_string()) {
        return DictionaryValue(String(v.get<std::string>()));
    }
    if (tag == "Base64" && v.is_string()) {
        auto bytes = Util::Base64Decode(v.get_ref<const std::string&>());
        // Text that does not decode gives empty data and does not reject the state.
        return DictionaryValue(bytes ? std::move(*bytes) : Util::DictionaryData());
    }
    if (tag == "Array" && v.is_array()) {
        Util::DictionaryArray a;
        a.reserve(v.size());
        for (const auto& x : v) {
            auto item = ValueFromNlohmann(x);
            // One bad entry rejects the array, and through the callers the whole tree, so no
            // partial result is returned.
            if (!item) {
                return std::nullopt;
            }
            a.push_back(std::move(*item));
        }
        return DictionaryValue(std::move(a));
    }
    // No type test is needed here, since DictFromNlohmann rejects a value that is not an object.
    if (tag == "Dictionary") {
        auto d = DictFromNlohmann(v);
        if (!d) {
            return std::nullopt;
        }
        return DictionaryValue(std::move(*d));
    }
    // Unknown tags end here, as do known tags whose value has the wrong type.
    return std::nullopt;
}

std::optional<Dictionary> DictFromNlohmann(const nlohmann::json& j)
{
    if (!j.is_object()) {
        return std::nullopt;
    }
    Dictionary d;
    for (const auto& [k, e] : j.items()) {
        auto v = ValueFromNlohmann(e);
        if (!v) {
            return std::nullopt;
        }
        d[String(k)] = std::move(*v);
    }
    return d;
}

void BM_StateParse_NlohmannTyped(benchmark::State& state)
{
    const std::string text = Util::DictionaryToJSONText(StateTree()).StdString();
    for (auto _ : state) {
        // A discarded parse result is not an object, so DictFromNlohmann returns nullopt for it.
        // One test thus covers syntax errors and layout errors alike.
        auto parsed = DictFromNlohmann(nlohmann::json::parse(text, nullptr, false, true));
        if (!parsed) {
            state.SkipWithError("parse failed");
        }
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// A state text of about 60 MB (what a 1 MB chunk can inflate to), without blanks: many elements of
// many values and long arrays of small entries, the shapes that cost a JSON tree the most.
const std::string& LargeStateText()
{
    static const std::string text = [] {
        Dictionary elements;
        // Each element has 200 band values and 400 array entries, which makes 1710000 leaf values
        // in total.
        for (int e = 0; e < 2850; ++e) {
            Dictionary params;
            for (int p = 0; p < 100; ++p) {
                params["Band " + std::to_string(p) + " Gain"] = static_cast<float>(p) * 0.37f - 20.0f;
                params["Band " + std::to_string(p) + " Mode"] = static_cast<uint32_t>(p % 7);
            }
            params["History"] = Util::DictionaryArray(400, DictionaryValue(static_cast<uint32_t>(e)));
            elements["Element " + std::to_string(e)] = std::move(params);
        }
        Dictionary root;
        root["DSP State"] = Dictionary{{"DSP Elements", DictionaryValue(std::move(elements))}};
        root["Major Version"] = 1u;
        // This writer adds no indentation or line breaks inside the document.
        Json::FastWriter writer;
        // The dictionary and the JSON tree are freed when the lambda returns, so just the text
        // remains in the memory baseline of the measurements.
        return writer.write(Util::DictionaryToJSON(root));
    }();
    return text;
}

// Heap bytes in use and their peak, counted by the malloc family replaced below (so that libraries
// allocating with malloc are seen as well as operator new).
std::atomic<std::size_t> g_heapInUse{0};
// Both counters are initialised at compile time, so allocations made before other globals are
// constructed already find them ready.
std::atomic<std::size_t> g_heapPeak{0};

// A failed allocation passes through uncounted. The usable block size is added, not the requested
// one, because free can ask for the same figure again without any record of the request.
void* Counted(void* p)
{
    if (p) {
        const std::size_t size = malloc_usable_size(p);
        // fetch_add returns the old total, so size is added once more to get the total including
        // this block. Relaxed order is enough, as no other data depends on the counters.
        const std::size_t now = g_heapInUse.fetch_add(size, std::memory_order_relaxed) + size;
        std::size_t peak = g_heapPeak.load(std::memory_order_relaxed);
        // A failed exchange reloads peak and tries again. With now at 120 and peak at 100, another
        // thread storing 130 makes the exchange fail, and the loop ends because 120 is no longer
        // higher.
        while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
        }
    }
    return p;
}
// Has to run before the block is released, since its size can be asked for only while it is live.
void Uncounted(void* p)
{
    if (p) {
        g_heapInUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    }
}

// Parses the large text with `parse` and reports the peak heap memory it took beyond what was in
// use before, as a multiple of the text size.
template <class Parse> void MeasureLargeParse(benchmark::State& state, Parse parse)
{
    // Fetched before the loop, so building the text is neither timed nor counted as parse memory.
    const std::string& text = LargeStateText();
    double peakRatio = 0.0;
    for (auto _ : state) {
        const std::size_t before = g_heapInUse.load();
        // The peak restarts at the current use. It can only rise from there, so the subtraction
        // below does not wrap. With 70 MB in use, a peak of 310 MB and a 60 MB text, the ratio is
        // (310 - 70) / 60 = 4.
        g_heapPeak.store(before);
        if (!parse(text)) {
            state.SkipWithError("parse failed");
        }
        // The highest ratio over the iterations is reported.
        peakRatio = std::max(peakRatio, static_cast<double>(g_heapPeak.load() - before) / text.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.counters["text_MB"] = static_cast<double>(text.size()) / 1e6;
    state.counters["peak_x_text"] = peakRatio;
}

void BM_LargeStateParse_Typed(benchmark::State& state)
{
    MeasureLargeParse(state, [](const std::string& text) {
        // The parsed tree lives and dies inside this lambda, so its destruction is timed too and
        // the next iteration does not inherit its memory.
        auto parsed = Util::ParseDictionaryJSON(std::string_view(text));
        return parsed.has_value() && !parsed->empty();
    });
}

// The peer: nlohmann-json's tree of the same text, without any typed rebuild.
void BM_LargeStateParse_Nlohmann(benchmark::State& state)
{
    MeasureLargeParse(state, [](const std::string& text) {
        auto parsed = nlohmann::json::parse(text, nullptr, false, true);
        return !parsed.is_discarded();
    });
}

// One more than 2048, so a kernel working in groups of four or eight also has a leftover element
// to handle.
constexpr uint32_t kBins = 2049;

std::vector<float> Spectrum()
{
    // Another fixed seed, so kernels and plain loops convert the same amplitudes between 0 and 2.
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> d(0.0f, 2.0f);
    std::vector<float> v(kBins);
    for (auto& x : v) {
        x = d(rng);
    }
    return v;
}

void BM_AmpToDB_Kernel(benchmark::State& state)
{
    const auto in = Spectrum();
    std::vector<float> out(kBins);
    for (auto _ : state) {
        DSP::AmpToDBArray(kBins, in.data(), out.data());
        // Exposing the pointer and clobbering memory together force the results to be stored;
        // otherwise the compiler could drop the work.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBins));
}

void BM_AmpToDB_Log10fLoop(benchmark::State& state)
{
    const auto in = Spectrum();
    std::vector<float> out(kBins);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBins; ++i) {
            // The floor of 1e-20 maps silence to -400 dB and keeps log10 away from zero.
            out[i] = 20.0f * std::log10(std::fmax(in[i], 1e-20f));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBins));
}

void BM_DBToAmp_Kernel(benchmark::State& state)
{
    auto in = Spectrum();
    for (auto& x : in) {
        // Amplitudes from 0 to 2 become decibels from -100 to 20; an input of 1 gives -40.
        x = x * 60.0f - 100.0f;
    }
    std::vector<float> out(kBins);
    for (auto _ : state) {
        DSP::DBToAmpArray(kBins, in.data(), out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBins));
}

void BM_DBToAmp_PowfLoop(benchmark::State& state)
{
    auto in = Spectrum();
    for (auto& x : in) {
        x = x * 60.0f - 100.0f;
    }
    std::vector<float> out(kBins);
    for (auto _ : state) {
        for (uint32_t i = 0; i < kBins; ++i) {
            // Below -400 dB the result is exactly zero. The inputs stay at -100 or above, so here
            // the branch adds its comparison but is not taken.
            out[i] = in[i] < -400.0f ? 0.0f : std::pow(10.0f, in[i] / 20.0f);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBins));
}

} // namespace

extern "C" {
// These are glibc's own entry points. The replacements below need them, because calling malloc
// from within malloc would recurse without end.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);

// Defined in the program, this replaces malloc for the shared libraries it loads as well. The
// counting cost therefore falls on the other benchmarks here too, wherever they allocate.
void* malloc(std::size_t size)
{
    return Counted(__libc_malloc(size));
}
void* calloc(std::size_t count, std::size_t size)
{
    // Zeroing and the overflow check of count times size are left to glibc; a null result is not
    // counted.
    return Counted(__libc_calloc(count, size));
}
void* realloc(void* p, std::size_t size)
{
    // The old block is uncounted first because p may be invalid once realloc has moved it. A null
    // p is ignored, which makes this work as a plain allocation.
    Uncounted(p);
    return Counted(__libc_realloc(p, size));
}
void* memalign(std::size_t alignment, std::size_t size)
{
    return Counted(__libc_memalign(alignment, size));
}
void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    // Served by memalign, so blocks from this function are counted and freed like the others.
    return Counted(__libc_memalign(alignment, size));
}
int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    void* p = Counted(__libc_memalign(alignment, size));
    // This function reports failure through its return value and leaves *out unchanged in that
    // case.
    if (!p) {
        return ENOMEM;
    }
    *out = p;
    return 0;
}
void free(void* p)
{
    // Uncounting reads the block's size, so it must come before the release.
    Uncounted(p);
    __libc_free(p);
}
}

BENCHMARK(BM_StateWrite_JsonCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateWrite_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateParse_JsonCpp)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateParse_Nlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StateParse_NlohmannTyped)->Unit(benchmark::kMillisecond);
// Three fixed iterations replace the library's own choice of count for the 60 MB parses; the peak
// reported is the highest of the three.
BENCHMARK(BM_LargeStateParse_Typed)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LargeStateParse_Nlohmann)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AmpToDB_Kernel);
BENCHMARK(BM_AmpToDB_Log10fLoop);
BENCHMARK(BM_DBToAmp_Kernel);
BENCHMARK(BM_DBToAmp_PowfLoop);
