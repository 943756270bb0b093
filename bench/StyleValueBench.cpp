// The style value readers per text, beside std::from_chars and strtof reading the same numbers
// (the readers' floor: the grammar around the numbers is what they add), and each float scale
// kind per mapping, beside its formula written inline; mappings count their heap allocations.
#include "glass/style/FlexValues.h"
#include "glass/style/FloatScale.h"
#include "glass/style/LinearGradient.h"
#include "glass/style/StyleSyntax.h"
#include "tools/testsupport/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Fills a static table of style texts and, while the program's statics initialise, registers three
// parse benchmarks for each entry and two mapping benchmarks for each scale kind. A parse
// benchmark gets a pointer into that table, and the entry's name picks the reader to run. The
// mapping benchmarks draw the same evenly spaced inputs over one shared range, so a scale and its
// formula do the same work. Counters are inverted rates, which turns them into time per parse or
// per mapping.
struct Reader {
    // Both a part of the benchmark's name and the key that ReadOurs dispatches on.
    const char* name;
    std::string text;
    std::vector<std::string> numbers; // the numbers the text holds, as the peers read them
};

// The table is const and lives until the program exits, so the addresses handed to the registered
// benchmarks stay valid.
const std::vector<Reader>& Readers()
{
    static const std::vector<Reader> readers = {
        {"Number", "12.5", {"12.5"}},
        {"Length", "12.5px", {"12.5"}},
        {"EdgeList", "1.5px 2px 3.25px 4%", {"1.5", "2", "3.25", "4"}},
        {"GutterList", "row(8px) column(4.5%)", {"8", "4.5"}},
        {"Gradient", "linear-gradient(90.00deg,#3e4754 0.5 25.00%,#2f3948 75.00%);", {"90.00", "0.5", "25.00", "75.00"}},
        {"Color", "3e4754 0.5", {"0.5"}},
        {"Scale", "piecewise[power_2.000000,(0.5,0.2,log_10.000000)]", {"2.000000", "0.5", "0.2", "10.000000"}},
    };
    return readers;
}

// The name comparisons run inside the timed loop, up to six of them for the last entry. A name
// that matches none falls through to the float scale reader, so a new kind of text needs its own
// branch here.
bool ReadOurs(const Reader& r)
{
    const std::string_view name = r.name;
    if (name == "Number") {
        std::size_t pos = 0;
        return Glass::Style::ReadNumber(r.text, pos).has_value();
    }
    if (name == "Length")
        return Glass::FlexFloat::Parse(r.text).has_value();
    if (name == "EdgeList")
        return Glass::FlexEdgeValues::Parse(r.text).has_value();
    if (name == "GutterList")
        return Glass::FlexGutterValues::Parse(r.text).has_value();
    if (name == "Gradient")
        return Glass::ParseLinearGradient(r.text).has_value();
    if (name == "Color")
        return Glass::Color::Parse(r.text).has_value();
    return Glass::FloatScale::MakeFromString(r.text).has_value();
}

void Parse_Ours(benchmark::State& state, const Reader* r)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadOurs(*r));
    // The rate is 1e-6 times iterations over seconds, and the inversion makes it microseconds per
    // iteration: a million iterations in 0.5 s give 2, reported as 0.5.
    state.counters["us_per_parse"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void Parse_FromChars(benchmark::State& state, const Reader* r)
{
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& n : r->numbers) {
            float v = 0;
            // Takes explicit bounds and needs no terminator, unlike strtof below. Summing the
            // values and keeping the sum stops the compiler from dropping the reads.
            std::from_chars(n.data(), n.data() + n.size(), v);
            sum += v;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["us_per_parse"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

void Parse_Strtof(benchmark::State& state, const Reader* r)
{
    for (auto _ : state) {
        float sum = 0;
        for (const std::string& n : r->numbers)
            sum += std::strtof(n.c_str(), nullptr);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["us_per_parse"] = benchmark::Counter(1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                                                   benchmark::Counter::kInvert);
}

using Range = value_range<float>;
constexpr Range kRange{20, 20000};
constexpr int kPoints = 256;

// The inline formulas of each kind's value-to-position mapping on kRange.
float InlineLinear(float v)
{
    // 20 gives 0, 10010 gives 0.5 and 20000 gives 1; the power, log and exp formulas start from
    // this position.
    return (v - kRange.min) / (kRange.max - kRange.min);
}
float InlineOctave(float v)
{
    // Equal ratios cover equal distances: 200 is ten times the minimum in a range of a thousand
    // times, so it lands at 1/3. Values must be above zero for the logarithm.
    return (std::log2(v) - std::log2(kRange.min)) / (std::log2(kRange.max) - std::log2(kRange.min));
}
float InlinePower(float v)
{
    // The exponent is the inverse of the 2 given to PowerScale: 5015 is a quarter of the way
    // linearly and maps to 0.5.
    return std::pow(InlineLinear(v), 1.0f / 2.0f);
}
float InlineLog(float v)
{
    // Going from value to position takes the exponential, so the linear middle 0.5 falls to about
    // 0.0067.
    return (std::exp(10.0f * InlineLinear(v)) - 1.0f) / (std::exp(10.0f) - 1.0f);
}
float InlineExp(float v)
{
    // The inverse curve of InlineLog: the linear middle 0.5 rises to about 0.93.
    return std::log(1.0f + InlineLinear(v) * (std::exp(10.0f) - 1.0f)) / 10.0f;
}
float InlinePiecewise(float v)
{
    // The split is at 5015. Below it the position runs linearly up to 0.25, above it by octaves
    // from 0.25 to 1, and both branches give 0.25 at the split itself. For example, 10030 is one
    // octave of nearly two above it and maps to about 0.63.
    const float split = kRange.min + 0.25f * (kRange.max - kRange.min);
    if (v <= split)
        return (v - kRange.min) / (split - kRange.min) * 0.25f;
    return 0.25f + 0.75f * (std::log2(v) - std::log2(split)) / (std::log2(kRange.max) - std::log2(split));
}

std::vector<float> Values()
{
    std::vector<float> values;
    // Dividing by kPoints - 1 makes the last point land on the maximum, so both ends of the range
    // are mapped.
    for (int i = 0; i < kPoints; ++i)
        values.push_back(kRange.min + (kRange.max - kRange.min) * static_cast<float>(i) / (kPoints - 1));
    return values;
}

void Map_Ours(benchmark::State& state, Glass::FloatScale scale)
{
    const std::vector<float> values = Values();
    std::size_t allocations = 0;
    for (auto _ : state) {
        // Made anew in each iteration, after the inputs are built, so their vector is not counted.
        XqTest::AllocationCounter counter;
        float sum = 0;
        for (const float v : values)
            sum += scale.ToNormalized(v, kRange);
        benchmark::DoNotOptimize(sum);
        allocations += counter.Count();
    }
    state.counters["allocs_per_map"] = static_cast<double>(allocations) / static_cast<double>(state.iterations() * kPoints);
    // One iteration makes 256 mappings, hence the factor: 1000 iterations in 1 ms come to about
    // 3.9 ns each.
    state.counters["ns_per_map"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

void Map_Inline(benchmark::State& state, float (*formula)(float))
{
    const std::vector<float> values = Values();
    for (auto _ : state) {
        float sum = 0;
        for (const float v : values)
            sum += formula(v);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_map"] = benchmark::Counter(kPoints * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                                           benchmark::Counter::kInvert);
}

// The value is unused; initialising it runs the registrations before main.
const int kRegistered = [] {
    for (const Reader& r : Readers()) {
        benchmark::RegisterBenchmark((std::string("Parse/") + r.name + "/Ours").c_str(), Parse_Ours, &r);
        benchmark::RegisterBenchmark((std::string("Parse/") + r.name + "/FromChars").c_str(), Parse_FromChars, &r);
        benchmark::RegisterBenchmark((std::string("Parse/") + r.name + "/Strtof").c_str(), Parse_Strtof, &r);
    }
    using Glass::FloatScale;
    // The arguments here must agree with the constants in the formulas: 2 for the power, 10 for
    // log and exp, and the 0.25 breakpoint of the piecewise scale.
    const std::pair<const char*, std::pair<FloatScale, float (*)(float)>> kinds[] = {
        {"Linear", {FloatScale(), InlineLinear}},
        {"EqualOctave", {FloatScale::EqualOctaveScale(), InlineOctave}},
        {"Power", {FloatScale::PowerScale(2), InlinePower}},
        {"Log", {FloatScale::LogScale(10), InlineLog}},
        {"Exp", {FloatScale::ExpScale(10), InlineExp}},
        {"Piecewise",
         {FloatScale::PiecewiseScale(FloatScale(), {{{0.25f, 0.25f}, FloatScale::EqualOctaveScale()}}), InlinePiecewise}},
    };
    for (const auto& [name, kind] : kinds) {
        // The scale and the function pointer are passed by value, since this array is gone once
        // the initialiser returns.
        benchmark::RegisterBenchmark((std::string("Map/") + name + "/Ours").c_str(), Map_Ours, kind.first);
        benchmark::RegisterBenchmark((std::string("Map/") + name + "/Inline").c_str(), Map_Inline, kind.second);
    }
    return 0;
}();

} // namespace
