/*
 * Checks the console's parameter commands in three layers: parsing the line, the randomization
 * visitor on fake parameters with chosen draws, and whole commands on the plug-in's DSP set with a
 * probe module added. In the last layer a command's effects are read from the parameters, the
 * clipboard table, the delegate's change count and a message box shown after a delay. A Python
 * script computes the seeded values independently. The fixture's parameter list must keep the
 * visitor's order, since values are matched to the script's lines by position.
 */
#include "XqBase/Util/ChannelConfig.h"
#include "controller/Clipboard.h"
#include "dsp/chain/DSPSet.h"
#include "dsp/element/ElementDispatcher.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/Python.h"

#include "console/ParamCommand.h"
#include "console/ParamRandomizationVisitor.h"
#include "console/tests/ConsoleFixture.h"
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <sstream>

namespace ParamCommandTests {

namespace {

using ConsoleCommand::ParamCommandArgs;
using ConsoleCommand::ParamCommandMode;
using ConsoleCommand::ParamFilter;
using ConsoleCommand::ParamRandomizationVisitor;
using ConsoleCommand::ParseParamCommandArgs;
using ConsoleTest::Console;
using XqCore::Private::String;

// 64 MiB, the largest clipboard text the tests will read back.
constexpr std::uint32_t kClipboardLimit = 64u << 20;

TEST(ParamCommandArgs, WordsOfTheLine)
{
    struct Case {
        const char* line;
        ParamCommandMode mode;
        ParamFilter filter;
        bool set, nonDefault;
        std::uint32_t repetitions;
        // Empty when the line yields no seed; `seedGiven` must then be false and the parsed seed
        // value is not checked.
        std::optional<std::uint32_t> seed;
    };
    using M = ParamCommandMode;
    using F = ParamFilter;
    // Words may come in any order and letter case, and the last fitting one wins. In the row with
    // seven junk and real words, 7 is replaced by +9, while -3, 1.5 and 4294967296 (one more than
    // 32 bits hold) are ignored, and "session" overrides "config". "0x" parses as zero repetitions
    // and not as an error, and "3x" has no effect on "default". Comparing and taking a snapshot
    // leave `setValues` false.
    const Case cases[] = {
        {"scramble", M::Scramble, F::Session, true, false, 1, std::nullopt},
        {"scramble nondefault 3x", M::Scramble, F::Session, true, true, 3, std::nullopt},
        {"SCRAMBLE \t ALL\t\t nonDefault   12345  ", M::Scramble, F::All, true, true, 1, 12345u},
        {"scramble 0x", M::Scramble, F::Session, true, false, 0, std::nullopt},
        {"scramble 7 x -3 +9 1.5 4294967296 config session", M::Scramble, F::Session, true, false, 1, 9u},
        {"default Config", M::SetDefaults, F::Config, true, false, 1, std::nullopt},
        {"default 3x", M::SetDefaults, F::Session, true, false, 1, std::nullopt},
        {"comptodefault all", M::CompareToDefaults, F::All, false, false, 1, std::nullopt},
        {"comptoseed all 12345 nondefault", M::CompareToSeed, F::All, false, true, 1, 12345u},
        {"snapshot 7 nondefault", M::Snapshot, F::Session, false, false, 1, 7u},
        {"scrambled 3 2", M::Scramble, F::Session, true, false, 1, 2u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto parsed = ParseParamCommandArgs(String(c.line));
        ASSERT_TRUE(parsed);
        const ParamCommandArgs& a = parsed.value();
        EXPECT_EQ(a.mode, c.mode);
        EXPECT_EQ(a.filter, c.filter);
        EXPECT_EQ(a.setValues, c.set);
        EXPECT_EQ(a.nonDefault, c.nonDefault);
        EXPECT_EQ(a.repetitions, c.repetitions);
        EXPECT_EQ(a.seedGiven, c.seed.has_value());
        if (c.seed) {
            EXPECT_EQ(a.seed, *c.seed);
        }
    }

    const char* greed =
        "When scrambling params with more than one repetition, don't provide a seed. Your seed "
        "greed cannot proceed!";
    const char* need =
        "When comparing to a seed, a random seed must be given. We have a seed need that you need "
        "to feed, agreed?";
    // Code 2 is a seed together with several repetitions, refused in either order of the words.
    // Code 1 is a seed comparison with no seed; "3x" does not count as one.
    const std::pair<const char*, int> failures[] = {
        {"scramble 12 3x", 2}, {"scramble 3x 12", 2}, {"comptoseed", 1}, {"comptoseed all 3x", 1}};
    for (const auto& [line, code] : failures) {
        SCOPED_TRACE(line);
        const auto parsed = ParseParamCommandArgs(String(line));
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().GetCode(), code);
        EXPECT_EQ(parsed.error().GetCategory(), String("ConsoleCommand::ParseCommandParamArgsError"));
        EXPECT_EQ(parsed.error().GetFormattedMessage(), String(code == 2 ? greed : need));
    }
}

// ---- the visitor on parameters of its own ----

template <class T> class FakeParamImpl : public DSP::ElementParamImplBase<T> {
public:
    // The kind in the spec is what the visitor's filter goes by. Default and current value are
    // separate, so a test can start a parameter away from its default.
    FakeParamImpl(std::uint32_t kind, value_range<T> range, T defaultValue, T value)
        : m_range(range), m_default(defaultValue), m_value(value)
    {
        m_spec.kind = kind;
    }
    T GetValue(DSP::ElementThreadID) const override { return m_value; }
    // Stored without clamping, so a test sees exactly what the visitor wrote, even if it were out
    // of range.
    void SetValue(DSP::ElementThreadID, const T& value, DSP::ParamValueSource) override { m_value = value; }
    value_range<T> GetRange() const override { return m_range; }
    T GetDefault() const override { return m_default; }
    const DSP::ParamSpec& GetSpec() const override { return m_spec; }
    void BeginGesture() override {}
    void EndGesture() override {}
    DSP::ElementDispatcher* GetElement() const override { return nullptr; }
    String GetName() const override { return String(); }

private:
    DSP::ParamSpec m_spec;
    value_range<T> m_range;
    T m_default;
    T m_value;
};

// Enum parameters need a different base class, so this one forwards to an unsigned FakeParamImpl.
// The kind is 0 and the value starts at the default.
class FakeEnumImpl : public DSP::ElementParamEnumImplBase {
public:
    FakeEnumImpl(value_range<unsigned> range, unsigned defaultValue)
        : m_inner(0, range, defaultValue, defaultValue)
    {
    }
    unsigned GetValue(DSP::ElementThreadID t) const override { return m_inner.GetValue(t); }
    void SetValue(DSP::ElementThreadID t, const unsigned& v, DSP::ParamValueSource s) override
    {
        m_inner.SetValue(t, v, s);
    }
    value_range<unsigned> GetRange() const override { return m_inner.GetRange(); }
    unsigned GetDefault() const override { return m_inner.GetDefault(); }
    const DSP::ParamSpec& GetSpec() const override { return m_inner.GetSpec(); }
    void BeginGesture() override {}
    void EndGesture() override {}
    DSP::ElementDispatcher* GetElement() const override { return nullptr; }
    String GetName() const override { return String(); }
    String GetValueLabel(unsigned) const override { return String(); }

private:
    FakeParamImpl<unsigned> m_inner;
};

// Hands out the draws it was given, in order.
class FixedDraws : public ParamRandomizationVisitor::RandGeneratorDelegate {
public:
    explicit FixedDraws(std::deque<float> draws) : RandGeneratorDelegate(0), m_draws(std::move(draws)) {}
    float NextUniform() override
    {
        // There is no check for running out: a test must supply at least as many draws as the
        // visitor takes, because front() on an empty deque is undefined.
        const float r = m_draws.front();
        m_draws.pop_front();
        return r;
    }

private:
    std::deque<float> m_draws;
};

// One visitor with everything it writes to. The visitor is given pointers to the other members, so
// it is declared last, after they are built, and a VisitRun should stay where it was made: a
// copy's visitor would still point into the first one.
struct VisitRun {
    explicit VisitRun(std::deque<float> draws, ParamRandomizationVisitor::Options o)
        : options(o), visitor(std::make_shared<FixedDraws>(std::move(draws)), &table, &defaultMismatch,
                              &seedMismatch, &counts, String("Probe"), &options)
    {
    }
    // The columns of every row.
    std::vector<std::vector<std::string>> Rows() const
    {
        std::vector<std::vector<std::string>> rows;
        std::istringstream lines(table.StdString());
        // Rows end in a newline and cells are split by tabs. The visitor writes no heading here,
        // so the first row is already a parameter.
        for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> cells;
            std::istringstream in(line);
            for (std::string cell; std::getline(in, cell, '\t');)
                cells.push_back(cell);
            rows.push_back(cells);
        }
        return rows;
    }

    String table, defaultMismatch, seedMismatch;
    ParamRandomizationVisitor::Counts counts;
    ParamRandomizationVisitor::Options options;
    ParamRandomizationVisitor visitor;
};

TEST(ParamRandomizationVisitor, RandomValuesByTypeAndNonDefaultReplacements)
{
    struct FloatCase {
        float min, max, defaultValue, draw;
        bool nonDefault;
        float expected;
    };
    // The value is min + (max - min) * draw: -20 + 30 * 0.25 = -12.5. With nondefault, a result
    // equal to the default becomes the minimum (0.5 turns into 0), or the maximum if the default
    // is the minimum (0 turns into 1). A range holding one value has nothing else to offer, so 2
    // stays 2.
    const FloatCase floats[] = {
        {0.0f, 1.0f, 0.5f, 0.5f, true, 0.0f},  {0.0f, 1.0f, 0.0f, 0.0f, true, 1.0f},
        {0.0f, 1.0f, 0.5f, 0.5f, false, 0.5f}, {-20.0f, 10.0f, 0.0f, 0.25f, true, -12.5f},
        {2.0f, 2.0f, 2.0f, 0.7f, true, 2.0f},
    };
    for (const FloatCase& c : floats) {
        SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " default " << c.defaultValue << " draw "
                                        << c.draw << (c.nonDefault ? " nondefault" : ""));
        // One draw is enough for one visit. The first option asks for non-default values; the
        // second makes the visitor write its result to the parameter.
        VisitRun run({c.draw}, {c.nonDefault, true, false, false, true});
        DSP::ElementParam<float> p(std::make_shared<FakeParamImpl<float>>(0, value_range<float>{c.min, c.max},
                                                                          c.defaultValue, c.defaultValue));
        run.visitor.VisitFloat(String("F"), p);
        EXPECT_EQ(p.GetValue(DSP::UIThread), c.expected);
        // The seed value is counted after the replacement, so a replaced value still matches its
        // seed.
        EXPECT_EQ(run.counts.equalToSeed, 1u);
    }

    struct BoolCase {
        bool defaultValue;
        float draw;
        bool nonDefault, expected;
    };
    // A draw of 0.5 or more is true, and 0.49999997 sits just under that edge. With nondefault the
    // result is the opposite of the default whatever the draw: 0.9 gives true, equal to the
    // default, and is flipped, while 0.1 is false already.
    const BoolCase bools[] = {{true, 0.9f, true, false},
                              {true, 0.1f, true, false},
                              {false, 0.5f, false, true},
                              {false, 0.49999997f, false, false},
                              {false, 0.2f, true, true}};
    for (const BoolCase& c : bools) {
        SCOPED_TRACE(testing::Message() << "bool default " << c.defaultValue << " draw " << c.draw);
        VisitRun run({c.draw}, {c.nonDefault, true, false, false, true});
        DSP::ElementParam<bool> p(std::make_shared<FakeParamImpl<bool>>(0, value_range<bool>{false, true},
                                                                        c.defaultValue, c.defaultValue));
        run.visitor.VisitBool(String("B"), p);
        EXPECT_EQ(p.GetValue(DSP::UIThread), c.expected);
    }

    // 0..3: the end values take half-width bins ([0, 1/6) and [5/6, 1)).
    struct EnumCase {
        unsigned min, max, defaultValue;
        float draw;
        bool nonDefault;
        unsigned expected;
    };
    // The draw is scaled to 0..3 and rounded to the nearest step: 0.1666 gives 0.4998 and so 0,
    // 1/6 gives 0.5 and so 1, 5/6 gives 2.5 and so 3. The nondefault rows follow the float rule:
    // 0.01 lands on the default 0, which is the minimum, so the maximum 3 is used; 0.6 gives 1.8,
    // rounds to the default 2 and becomes the minimum 0.
    const EnumCase enums[] = {
        {0, 3, 1, 0.0f, false, 0},        {0, 3, 1, 0.1666f, false, 0},     {0, 3, 1, 1.0f / 6.0f, false, 1},
        {0, 3, 1, 0.49f, false, 1},       {0, 3, 1, 0.5f, false, 2},        {0, 3, 1, 0.8333f, false, 2},
        {0, 3, 1, 5.0f / 6.0f, false, 3}, {0, 3, 1, 0.99999994f, false, 3}, {0, 3, 0, 0.01f, true, 3},
        {0, 3, 2, 0.6f, true, 0},         {4, 4, 4, 0.3f, true, 4},
    };
    for (const EnumCase& c : enums) {
        SCOPED_TRACE(testing::Message() << "enum " << c.min << ".." << c.max << " draw " << c.draw);
        VisitRun run({c.draw}, {c.nonDefault, true, false, false, true});
        DSP::ElementParamEnum p(
            std::make_shared<FakeEnumImpl>(value_range<unsigned>{c.min, c.max}, c.defaultValue));
        run.visitor.VisitEnum(String("E"), p);
        EXPECT_EQ(p.GetValue(DSP::UIThread), c.expected);
    }
}

TEST(ParamRandomizationVisitor, RowsCountsFiltersAndFirstMismatches)
{
    const auto floatParam = [](std::uint32_t kind, float min, float max, float def, float value) {
        return DSP::ElementParam<float>(
            std::make_shared<FakeParamImpl<float>>(kind, value_range<float>{min, max}, def, value));
    };
    // A compare run over the session filter: nothing is set.
    VisitRun compare({0.25f, 0.5f, 0.75f, 0.1f}, {false, false, false, true, false});
    // Kind 0 belongs to the session and kind 1 to the configuration, kind 2 is not stored, and 16
    // stands for a kind outside these. The last two arguments are the default and the current
    // value.
    auto session = floatParam(0, 0.0f, 4.0f, 1.0f, 3.0f);
    auto config = floatParam(1, 0.0f, 4.0f, 1.0f, 3.0f);
    auto notStored = floatParam(2, 0.0f, 4.0f, 1.0f, 3.0f);
    auto otherKind = floatParam(16, 0.0f, 4.0f, 1.0f, 1.0f);
    auto single = floatParam(0, 2.0f, 2.0f, 2.0f, 2.0f);
    // Skipped parameters take no draw: Session gets 0.25, so its seed value is 4 * 0.25 = 1, and
    // Other gets the next one, 0.5, for 2. If Config or NotStored took a draw, the later seed
    // values would shift.
    compare.visitor.VisitFloat(String("Session"), session);
    compare.visitor.VisitFloat(String("Config"), config);
    compare.visitor.VisitFloat(String("NotStored"), notStored);
    compare.visitor.VisitFloat(String("Other"), otherKind);
    compare.visitor.VisitFloat(String("Single"), single);
    const auto rows = compare.Rows();
    // The session filter lets kinds 0 and 16 through, leaving Session, Other and Single.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(
        compare.table.StdString().substr(0, compare.table.StdString().find('\n')),
        "Probe\tfloat\tSession\tparam\t0.000000\t4.000000\t1.000000\t3.000000\t3.000000\t0\t0\t1.000000\t0");
    // Kind 16 is labelled "config" though the session filter shows it. Its value 1 equals the
    // default, hence the "1" in the eleventh column, but not the seed value 2.
    EXPECT_EQ(rows[1],
              (std::vector<std::string>{"Probe", "float", "Other", "config", "0.000000", "4.000000",
                                        "1.000000", "1.000000", "1.000000", "0", "1", "2.000000", "0"}));
    EXPECT_EQ(rows[2][2], "Single");
    // The last column tells whether the value matches the seed; with a range of 2..2 it cannot do
    // otherwise.
    EXPECT_EQ(rows[2][12], "1");
    for (const auto& row : rows)
        EXPECT_EQ(row[9], "0") << row[2]; // Change?
    EXPECT_EQ(session.GetValue(DSP::UIThread), 3.0f);
    EXPECT_EQ(compare.counts.visited, 3u);
    EXPECT_EQ(compare.counts.singleValueRange, 1u);
    // Other and Single are at their defaults; only Single also matches its seed value.
    EXPECT_EQ(compare.counts.equalToDefault, 2u);
    EXPECT_EQ(compare.counts.equalToSeed, 1u);
    // Only the first mismatch is kept: Other differs from its seed too, but Session came earlier.
    EXPECT_EQ(compare.defaultMismatch,
              String("Element Probe float param Session value 3.000000 default 1.000000"));
    EXPECT_EQ(compare.seedMismatch, String("Element Probe float param Session value 3.000000 seed 1.000000"));

    // Setting defaults over the config filter: the configuration parameter only.
    VisitRun reset({0.9f, 0.9f}, {false, true, true, false, false});
    reset.visitor.VisitFloat(String("Session"), session);
    reset.visitor.VisitFloat(String("Config"), config);
    reset.visitor.VisitFloat(String("NotStored"), notStored);
    EXPECT_EQ(session.GetValue(DSP::UIThread), 3.0f);
    EXPECT_EQ(config.GetValue(DSP::UIThread), 1.0f);
    EXPECT_EQ(notStored.GetValue(DSP::UIThread), 3.0f);
    ASSERT_EQ(reset.Rows().size(), 1u);
    // The "Change?" column is 1 because Config went from 3 to 1.
    EXPECT_EQ(reset.Rows()[0][9], "1");
    EXPECT_EQ(reset.counts.equalToDefault, 1u);
    // The comparison is made after the value is set, so a reset parameter cannot differ from its
    // default.
    EXPECT_TRUE(reset.defaultMismatch.IsEmpty());
    EXPECT_EQ(reset.seedMismatch, String("Element Probe float param Config value 1.000000 seed 3.600000"));
}

// ---- the commands on the plug-in's real DSP set ----

// Every parameter the visitor would see with the "all" filter, in its order, by handle.
struct Collected {
    std::string element, name, type;
    std::uint32_t kind;
    // Reads the live parameter, so the same list can be examined before and after a command.
    DSP::ElementParamVariant handle;
};

// Turns the visitor's three typed callbacks into one flat list, tagging each entry with its
// element's name. It writes into the caller's vector, which must outlive it.
class Collector : public DSP::Element::ParamVisitor {
public:
    Collector(std::vector<Collected>& out, std::string element) : m_out(out), m_element(std::move(element)) {}
    void VisitFloat(const String& n, DSP::ElementParam<float>& p) override { Add(n, "float", p); }
    void VisitBool(const String& n, DSP::ElementParam<bool>& p) override { Add(n, "bool", p); }
    void VisitEnum(const String& n, DSP::ElementParamEnum& p) override { Add(n, "enum", p); }

private:
    template <class P> void Add(const String& n, const char* type, P& p)
    {
        m_out.push_back({m_element, n.StdString(), type, p.GetSpec().kind, DSP::ElementParamVariant(p)});
    }
    std::vector<Collected>& m_out;
    std::string m_element;
};

// Lists the set's parameters element by element. No filter is applied: kind 2 entries are
// included, and the callers that need only stored ones skip them.
std::vector<Collected> CollectParams(DSP::DSPSetBase& set)
{
    std::vector<Collected> out;
    for (const auto& [key, element] : set.GetElements()) {
        Collector collector(out, element->GetName().StdString());
        element->VisitParams(collector);
    }
    return out;
}

std::string Hex(float value)
{
    char buffer[64];
    // Hexadecimal notation carries the float exactly. A rounded decimal could give the script a
    // slightly different bound and so another last bit in the result.
    std::snprintf(buffer, sizeof buffer, "%a", static_cast<double>(value));
    return buffer;
}

// One line per parameter: type, kind, minimum, maximum, default (floats in hexadecimal).
std::string Describe(const std::vector<Collected>& params)
{
    std::string text;
    // The field order is what the script indexes: type, kind, minimum, maximum. Kind 2 lines are
    // written too; the script drops them before it draws numbers.
    for (const Collected& c : params) {
        text += c.type + " " + std::to_string(c.kind) + " ";
        if (const auto* f = c.handle.AsFloat())
            text += Hex(f->GetRange().min) + " " + Hex(f->GetRange().max) + " " + Hex(f->GetDefault());
        else if (const auto* b = c.handle.AsBool())
            text += std::to_string(b->GetRange().min) + " " + std::to_string(b->GetRange().max) + " " +
                    std::to_string(b->GetDefault());
        else if (const auto* e = c.handle.AsEnum())
            text += std::to_string(e->GetRange().min) + " " + std::to_string(e->GetRange().max) + " " +
                    std::to_string(e->GetDefault());
        text += "\n";
    }
    return text;
}

std::string Bits(float value)
{
    std::uint32_t bits;
    // Comparing the bit pattern makes the match exact, and the script prints the same 32 bits as
    // an unsigned integer.
    std::memcpy(&bits, &value, 4);
    return std::to_string(bits);
}

// Uses the script's output format, so 1.0f reads "f 1065353216", true reads "b 1" and enum value 2
// reads "e 2". Two equal strings mean identical values, which the tests for unchanged parameters
// also rely on.
std::string CurrentValue(const Collected& c)
{
    if (const auto* f = c.handle.AsFloat())
        return "f " + Bits(f->GetValue(DSP::UIThread));
    if (const auto* b = c.handle.AsBool())
        return std::string("b ") + (b->GetValue(DSP::UIThread) ? "1" : "0");
    return "e " + std::to_string(c.handle.AsEnum()->GetValue(DSP::UIThread));
}

// The standard library's MT19937 seeding written out, numpy's MT19937 for the sequence, then
// the mapping of each type in float32. Prints one expected value per stored parameter, then
// checks the clipboard table (argv[2]) with the csv module.
const char* kScrambleOracle = R"(
import sys, csv, io, numpy as np
seed = int(sys.argv[1])
mt = [seed]
for i in range(1, 624):
    mt.append((1812433253 * (mt[-1] ^ (mt[-1] >> 30)) + i) & 0xffffffff)
bits = np.random.MT19937()
bits.state = {'bit_generator': 'MT19937', 'state': {'key': np.array(mt, dtype=np.uint32), 'pos': 624}}
f32 = np.float32
params = [line.split() for line in sys.stdin.read().splitlines()]
params = [p for p in params if p[1] != '2']
raw = bits.random_raw(len(params))
out, texts = [], []
for p, x in zip(params, raw):
    r = f32(int(x) >> 8) * f32(1.0 / 16777216.0)
    if p[0] == 'float':
        lo, hi = f32(float.fromhex(p[2])), f32(float.fromhex(p[3]))
        v = f32(lo + f32(f32(hi - lo) * r))
        out.append('f %d' % v.view(np.uint32)); texts.append('%f' % float(v))
    elif p[0] == 'bool':
        v = 1 if r >= f32(0.5) else 0
        out.append('b %d' % v); texts.append(str(v))
    else:
        lo, hi = f32(int(p[2])), f32(int(p[3]))
        xv = f32(lo + f32(f32(hi - lo) * r))
        v = int(xv + f32(0.5)) if xv >= 0 else int(xv - f32(0.5))
        out.append('e %d' % v); texts.append(str(v))
rows = list(csv.reader(io.StringIO(sys.argv[2]), delimiter='\t'))
assert rows[0] == ['Param snapshot', 'Filter = all', 'Random seed = %d' % seed], rows[0]
assert rows[1][8] == 'New Value' and rows[1][11] == 'Seed Value', rows[1]
body = rows[2:]
assert len(body) == len(params), (len(body), len(params))
for row, text in zip(body, texts):
    assert row[3] in ('param', 'config'), row
    assert row[8] == text and row[11] == text and row[12] == '1', (row, text)
print('\n'.join(out))
print('table ok')
)";

// Parameters stored in the configuration, not stored, and of a kind of their own, which the
// plug-in's modules lack.
class Probe : public DSP::ElementDispatcher {
public:
    explicit Probe(DSP::ElementHost* host) : ElementDispatcher(host, "Probe", 48000.0f, DSP::kConfigStereo)
    {
        // Four names for the range 0..3, ended by a null pointer. Being static, the array outlives
        // the constructor.
        static const char* const labels[] = {"A", "B", "C", "D", nullptr};
        // With the mode and the switch this makes three configuration parameters; the "4 of 4" in
        // a later test counts them plus "Odd Kind".
        AddParam<float>(0, "Config Level", value_range<float>{0.0f, 10.0f}, 2.0f, &level).SetKind(1);
        AddParam<bool>(1, "Config Switch", false, &on).SetKind(1);
        AddParam<unsigned int>(2, "Config Mode", value_range<unsigned int>{0u, 3u}, 1u, labels, &mode)
            .SetKind(1);
        // Kind 2 should be passed over by the commands, so this one is expected to stay at 0.5
        // whatever is scrambled.
        AddParam<float>(3, "Scratch", value_range<float>{0.0f, 1.0f}, 0.5f, &scratch).SetKind(2);
        AddParam<float>(4, "Odd Kind", value_range<float>{-1.0f, 1.0f}, 0.0f, &odd).SetKind(16);
        // Comes after the last AddParam and SetKind, closing the registration.
        FinishParamRegistration();
    }
    // The parameters above are bound to these fields by address.
    float level = 0.0f, scratch = 0.0f, odd = 0.0f;
    bool on = false;
    unsigned int mode = 0;
};

// The plug-in's set with the probe beside its modules.
class ProbedSet : public DSP::DSPSet {
public:
    using DSPSet::DSPSet;
    void CreateModules(float rate, DSP::ChannelConfig config) override
    {
        // The plug-in's own modules are made first, then the probe is added under one name to both
        // the element map and the module registration. Later lookups by "Probe" use that name.
        DSPSet::CreateModules(rate, config);
        auto probe = std::make_shared<Probe>(GetElementHost());
        Elements()[String("Probe")] = probe;
        RegisterModule(String("Probe"), probe);
    }
};

// Adds a stereo 48000 Hz plug-in set to the console fixture, so that commands work on actual
// modules.
class ParamCommandsThreaded : public Console {
protected:
    void SetUp() override
    {
        // The base goes first: it creates the delegate that is given the set below.
        Console::SetUp();
        host.SetMaxBlockSize(512);
        set = std::make_unique<ProbedSet>(&host, 0);
        host.SetInSetupState(true);
        set->CreateModules(48000.0f, DSP::kConfigStereo);
        host.SetInSetupState(false);
        delegate->dspSet = set.get();
        // Only possible once the modules exist. The list is not refreshed, so a test must not
        // recreate the modules and go on using it.
        params = CollectParams(*set);
    }
    void TearDown() override
    {
        // Cleared before the set is destroyed, so the delegate cannot hand out a pointer to a
        // freed one while the console is being taken down.
        delegate->dspSet = nullptr;
        set.reset();
        Console::TearDown();
    }
    String Clipboard() { return Util::GetClipboardText(nullptr, kClipboardLimit); }
    // The summary shown after the deferred delay.
    std::vector<std::string> Summary()
    {
        // The clock is manual, so the summary cannot appear before this step. Boxes() also empties
        // the record, so each call returns what has been shown since the last one.
        ticks.Advance(750);
        return Boxes();
    }

    // Declared before the set that is built on its address, and so destroyed after it.
    DSP::PluginElementHost host;
    std::unique_ptr<ProbedSet> set;
    std::vector<Collected> params;
};

TEST_F(ParamCommandsThreaded, ScrambleWithASeedSetsTheValuesTheGeneratorGivesAndCompareFindsThem)
{
    // With no parameters the loop below would compare nothing and still pass.
    ASSERT_FALSE(params.empty());
    console->Execute(String("scramble all 12345"));
    EXPECT_EQ(delegate->paramsChanged, 1);
    // Read now because later commands replace the clipboard's contents.
    const String table = Clipboard();
    // The script gets the seed and the table as arguments and the parameter list on its input. A
    // failed assertion about the table ends it with a nonzero exit code, and its error text is
    // shown.
    const auto oracle = XqTest::RunPython(kScrambleOracle, {"12345", table.StdString()}, Describe(params));
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    std::istringstream expected(oracle.out);
    std::size_t stored = 0;
    for (const Collected& c : params) {
        // The script prints no line for these, so reading one here would shift each later
        // comparison.
        if (c.kind == 2)
            continue;
        ++stored;
        std::string line;
        std::getline(expected, line);
        EXPECT_EQ(CurrentValue(c), line) << c.element << "." << c.name;
    }
    std::string last;
    std::getline(expected, last);
    // Printed after the values, so reaching it exactly here also proves that there were as many
    // lines as stored parameters.
    EXPECT_EQ(last, "table ok");
    // Not stored: never visited, never changed.
    EXPECT_EQ(table.StdString().find("\tScratch\t"), std::string::npos);
    // 0.5 is the probe's default.
    EXPECT_EQ(std::get<float>(
                  set->GetElementPtr(String("Probe"))->GetParamValueByID(DSP::UIThread, String("Scratch"))),
              0.5f);
    EXPECT_NE(table.StdString().find("\tOdd Kind\tconfig\t"), std::string::npos);
    EXPECT_EQ(Summary(),
              std::vector<std::string>{"Param Scramble|Scrambled params successfully. Paste into Excel for "
                                       "details."});

    console->Execute(String("comptoseed all 12345"));
    // Still 1: comparing reports without telling the delegate of a change.
    EXPECT_EQ(delegate->paramsChanged, 1);
    const std::string n = std::to_string(stored);
    const auto summary = Summary();
    ASSERT_EQ(summary.size(), 1u);
    // The text is cut at the first " (", so whatever follows in parentheses is left unchecked.
    EXPECT_EQ(summary[0].substr(0, summary[0].find(" (")),
              "Param Comp To Seed|" + n + " of " + n + " params match random values for the given seed");
    EXPECT_EQ(summary[0].find("First mismatch"), std::string::npos);

    // Another seed finds mismatches and names the first.
    console->Execute(String("comptoseed all 54321"));
    const auto other = Summary();
    ASSERT_EQ(other.size(), 1u);
    EXPECT_NE(other[0].find("First mismatch: Element "), std::string::npos) << other[0];
}

TEST_F(ParamCommandsThreaded, DefaultsThenCompareMatchAndCompareModesChangeNothing)
{
    // Moves the parameters away from their defaults, so that the resets below have something to
    // do.
    console->Execute(String("scramble all 99"));
    Summary();
    // Only the configuration's parameters go back.
    console->Execute(String("default config"));
    Summary();
    console->Execute(String("comptodefault config"));
    const auto config = Summary();
    ASSERT_EQ(config.size(), 1u);
    // Config Level, Config Switch, Config Mode and Odd Kind. Scratch is not stored, and the
    // plug-in's modules have no parameters of these kinds.
    EXPECT_EQ(config[0].rfind("Param Comp To Defaults|4 of 4 params match", 0), 0u) << config[0];
    console->Execute(String("comptodefault session"));
    const auto session = Summary();
    ASSERT_EQ(session.size(), 1u);
    // The session values are still scrambled, which shows that "default config" left them alone.
    EXPECT_NE(session[0].find("First mismatch: Element "), std::string::npos) << session[0];

    console->Execute(String("default all"));
    EXPECT_EQ(Summary(), std::vector<std::string>{
                             "Param Set Defaults|Set params to default values successfully. Paste into Excel "
                             "for details."});
    for (const char* filter : {"session", "config", "all"}) {
        SCOPED_TRACE(filter);
        std::vector<std::string> before;
        for (const Collected& c : params)
            before.push_back(CurrentValue(c));
        console->Execute(String(std::string("comptodefault ") + filter));
        std::size_t visited = 0;
        // Counts what the filter should let through. Kind 2 is always out and kinds above it are
        // always in; kind 0 counts for "session" and kind 1 for "config". For the probe alone that
        // makes 1 under session, 4 under config and 4 under all.
        for (const Collected& c : params)
            if (c.kind != 2 && (std::string(filter) == "all" || c.kind > 1 ||
                                (c.kind == 0) == (std::string(filter) == "session")))
                ++visited;
        const std::string n = std::to_string(visited);
        const auto summary = Summary();
        ASSERT_EQ(summary.size(), 1u);
        EXPECT_EQ(summary[0].substr(0, summary[0].find(" (")),
                  "Param Comp To Defaults|" + n + " of " + n + " params match their default values");
        std::istringstream rows(Clipboard().StdString());
        std::string line;
        std::getline(rows, line);
        // Only the start is compared, because the seed was not given and differs from run to run.
        EXPECT_EQ(line.rfind(std::string("Param snapshot\tFilter = ") + filter + "\tRandom seed = ", 0), 0u)
            << line;
        // Skips the row of column titles, so that only parameter rows are counted.
        std::getline(rows, line);
        std::size_t count = 0;
        while (std::getline(rows, line)) {
            ++count;
            std::vector<std::string> cells;
            std::istringstream in(line);
            for (std::string cell; std::getline(in, cell, '\t');)
                cells.push_back(cell);
            ASSERT_EQ(cells.size(), 13u) << line;
            // The tenth column is "Change?", which must be 0 in a comparison.
            EXPECT_EQ(cells[9], "0") << line;
        }
        EXPECT_EQ(count, visited);
        std::vector<std::string> after;
        for (const Collected& c : params)
            after.push_back(CurrentValue(c));
        // Checks the parameters themselves and not just what the table says about them.
        EXPECT_EQ(after, before);
    }
    // One each for "scramble all", "default config" and "default all"; the comparisons add none.
    EXPECT_EQ(delegate->paramsChanged, 3);
}

TEST_F(ParamCommandsThreaded, AScrambledGainReachesTheProcessedBlock)
{
    DSP::Element* gain = set->GetElementPtr(String("Simple Gain"));
    ASSERT_NE(gain, nullptr);
    // No filter is named, so this is the session filter, and the gain is among the parameters it
    // reaches.
    console->Execute(String("scramble 4242"));
    const float dB = std::get<float>(gain->GetParamValueByID(DSP::UIThread, String("Gain(dB)")));
    // At 0 dB the block could come out unchanged and the check below would show little.
    EXPECT_NE(dB, 0.0f);
    // A constant input makes the output level directly comparable: each sample should be 0.5 times
    // the gain.
    std::vector<float> left(256, 0.5f), right(256, 0.5f);
    float* channels[] = {left.data(), right.data()};
    gain->ProcessInPlace(256, channels);
    // The level in dB that the stage applies, from the scrambled value (float32 product, as the stage forms
    // it).
    const auto level =
        XqTest::RunPython("import sys, numpy as np\nf = np.float32\n"
                          "print(repr(0.5 * np.exp(float(f(0.115129255) * f(float.fromhex(sys.argv[1]))))))",
                          {Hex(dB)});
    ASSERT_EQ(level.exitCode, 0) << level.err;
    // The tolerance is relative, one millionth of the expected level, so it suits loud and quiet
    // gains alike. The last sample of the block is the one compared.
    EXPECT_NEAR(left[255], std::stod(level.out), 1e-6 * std::stod(level.out));
    EXPECT_EQ(right[255], left[255]);
}

TEST_F(ParamCommandsThreaded, TimeSeedsRepetitionsAndRefusals)
{
    // Without a seed the command uses the time in seconds. Reading the clock on both sides gives
    // bounds that hold even if the second changes in between.
    const std::uint32_t start = static_cast<std::uint32_t>(std::time(nullptr));
    console->Execute(String("scramble"));
    const std::uint32_t end = static_cast<std::uint32_t>(std::time(nullptr));
    std::string first = Clipboard().StdString();
    first = first.substr(0, first.find('\n'));
    ASSERT_EQ(first.rfind("Param snapshot\tFilter = session\tRandom seed = ", 0), 0u) << first;
    // The first line ends in "Random seed = " and the number, so the seed is what follows its last
    // space.
    const auto seed = std::stoul(first.substr(first.rfind(' ') + 1));
    EXPECT_GE(seed, start);
    EXPECT_LE(seed, end);
    EXPECT_EQ(Summary(), std::vector<std::string>{
                             "Param Scramble|Scrambled params successfully. Paste into Excel for details."});

    console->Execute(String("scramble nondefault 3x"));
    // One from the plain scramble and three from this one: each repetition reports a change,
    // though a single summary is shown.
    EXPECT_EQ(delegate->paramsChanged, 4);
    EXPECT_EQ(Summary(),
              std::vector<std::string>{"Param Scramble|Scrambled params to non-default values 3 times "
                                       "successfully. Paste into Excel for details."});
    // Non-default: no stored session parameter is at its default (unless its range holds only it).
    for (const Collected& c : params) {
        // The command ran with the session filter, so only its parameters are sure to have left
        // their defaults.
        if (c.kind != 0)
            continue;
        // Only floats with a real range are checked; where minimum equals maximum the default is
        // the only possible value.
        if (const auto* f = c.handle.AsFloat(); f && f->GetRange().min < f->GetRange().max) {
            EXPECT_NE(f->GetValue(DSP::UIThread), f->GetDefault()) << c.element << "." << c.name;
        }
    }

    // A marker: any command that wrote a table would replace it.
    Util::SetClipboardText(nullptr, String("kept"));
    const auto values = [&] {
        std::vector<std::string> v;
        for (const Collected& c : params)
            v.push_back(CurrentValue(c));
        return v;
    };
    const auto before = values();
    // The first line is accepted but asks for zero repetitions, so it does nothing and shows no
    // box; the other two are refused with an error.
    for (const char* line : {"scramble 0x", "scramble 12 3x", "comptoseed"})
        console->Execute(String(line));
    EXPECT_EQ(Clipboard(), String("kept"));
    EXPECT_EQ(values(), before);
    // Errors are shown at once, so the clock is not advanced before the boxes are read.
    EXPECT_EQ(Boxes(),
              (std::vector<std::string>{
                  "Error|When scrambling params with more than one repetition, don't provide a seed. Your "
                  "seed greed cannot proceed!",
                  "Error|When comparing to a seed, a random seed must be given. We have a seed need that "
                  "you need to feed, agreed?"}));
    // Nothing was left waiting for the delay either, not even by "scramble 0x".
    EXPECT_TRUE(Summary().empty());
    EXPECT_EQ(delegate->paramsChanged, 4);

    console->Execute(String("snapshot 7 nondefault"));
    // A snapshot writes the table but sets nothing, even when given a seed and "nondefault".
    EXPECT_EQ(values(), before);
    const std::string snapshot = Clipboard().StdString();
    EXPECT_EQ(snapshot.substr(0, snapshot.find('\n')), "Param snapshot\tFilter = session\tRandom seed = 7");
    EXPECT_EQ(Summary(),
              std::vector<std::string>{"Param Snapshot|Paste into Excel to see a snapshot of params."});
}

} // namespace

} // namespace ParamCommandTests
