/*
 * Checks the value semantics of the preset records: equality, key hashing, conversion between
 * serialized and typed values, and printed text. The tests build small records with Param or
 * ModelWithBoundSlider, turn a model into a SerializedPreset and apply that back to a target.
 * Applying runs in a fixed order that the tests rely on: parameter values first, then extra-byte
 * blocks through a caller-supplied finder, and sliders and check boxes are appended. The hash test
 * needs a working Python, since its expected values come from a script.
 */
#include "PluginCore/Preset/Preset.h"
#include "PluginCore/Preset/PresetText.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>

namespace PresetRecordsTests {

namespace {

using namespace Preset;
using String = XqCore::Private::String;
using Model = ::Preset::Preset;

// NaN is unequal to itself, so a value holding it can be checked with EXPECT_NE or std::isnan but
// not with EXPECT_EQ.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The value also becomes the default, and the range is 0 to 1 whatever the value is. Nothing
// clamps here, so Param(7u) holds 7 outside its own range.
template <class T> PresetParam<T> Param(T value, const char* category = "Tone")
{
    PresetParam<T> p;
    p.tValue = checked_value<T>(value);
    p.idPresetCategory = category;
    p.defaultValue = value;
    p.range = {T(0), T(1)};
    return p;
}

template <class T> std::string Text(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

// Starts from two equal copies and alters one thing at a time, so that a failing line points at
// the member whose comparison changed.
TEST(PresetEquality, ParamsCompareExactlyAndIgnoreAssignedAndEmptyRangeBounds)
{
    PresetParam<float> a = Param(0.5f);
    PresetParam<float> b = a;
    b.bAssigned = true;
    EXPECT_EQ(a, b);

    // A lower bound above the upper one makes a range empty, so {1, 0} and {5, 2} match although
    // no bound does. The next pair is not empty, and there the upper bounds 1 and 2 must count.
    a.range = {1.0f, 0.0f};
    b.range = {5.0f, 2.0f};
    EXPECT_EQ(a, b) << "all empty ranges are equal";
    a.range = {0.0f, 1.0f};
    b.range = {0.0f, 2.0f};
    EXPECT_NE(a, b);

    // Each compared member on its own makes a difference.
    const std::vector<std::function<void(PresetParam<float>&)>> changes = {
        [](auto& p) { p.tValue = {}; },
        [](auto& p) { p.tStartValue = checked_value<float>(0.0f); },
        [](auto& p) { p.tEndValue = checked_value<float>(1.0f); },
        [](auto& p) { p.idPresetCategory = "Other"; },
        [](auto& p) { p.iSliderID = checked_value<std::uint32_t>(0u); },
        [](auto& p) { p.iCheckBoxID = checked_value<std::uint32_t>(3u); },
        [](auto& p) { p.iScaleType = checked_value<std::uint32_t>(1u); },
        [](auto& p) { p.bInvert = checked_value<bool>(false); },
        [](auto& p) { p.defaultValue = 0.25f; },
        [](auto& p) { p.tValue = checked_value<float>(kNaN); },
    };
    // A fresh parameter per change keeps the changes from adding up or hiding one another. Setting
    // bInvert to a present false must already differ from the absent field, so presence is
    // compared as well as the stored value.
    for (std::size_t i = 0; i < changes.size(); ++i) {
        PresetParam<float> changed = Param(0.5f);
        changes[i](changed);
        EXPECT_NE(Param(0.5f), changed) << "change " << i;
    }
    // Both operands are the same object, so an equality operator that returned early on equal
    // addresses would fail here.
    PresetParam<float> nan = Param(kNaN);
    EXPECT_NE(nan, nan) << "a NaN value equals nothing, itself included";
}

// The three parameters are default-built and differ in nothing but their type, so the variant's
// active alternative must take part in the comparison. Likewise 1.0f and 1u are different
// serialized values though numerically equal.
TEST(PresetEquality, VariantKindIsPartOfTheValue)
{
    PresetParam<float> f;
    PresetParam<unsigned int> u;
    PresetParam<bool> b;
    EXPECT_NE(PresetParamVariant(f), PresetParamVariant(u));
    EXPECT_NE(PresetParamVariant(f), PresetParamVariant(b));
    EXPECT_EQ(PresetParamVariant(u), PresetParamVariant(u));
    EXPECT_NE(SerializedParamValue(1.0f), SerializedParamValue(1u));
}

// The bound bools are left out of equality, so adding a pair to one copy keeps the two equal. The
// slider type and the saved value do count, as the changes after each push show.
TEST(PresetEquality, SlidersAndCheckBoxesIgnoreBoundBools)
{
    // The arguments after the name and ID are minimum, maximum, default, current and saved value,
    // then slider type and the bidirectional flag. Swapping two of the floats would still compile.
    HyperSlider a("Drive", 3, 0.0f, 1.0f, 0.5f, 0.25f, 0.25f, 1, false);
    HyperSlider b = a;
    b.iBoundBools.push_back({1, 2});
    EXPECT_EQ(a, b);
    b.iSliderType = 2;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.iSliderType, 1u) << "the scale type argument follows the floats";

    HyperSlider nan = a;
    nan.fCurrentValue = kNaN;
    EXPECT_NE(nan, nan);

    MacroCheckBox c("Bright", 4, true, false);
    MacroCheckBox d = c;
    d.iBoundBools.push_back({0, 0});
    EXPECT_EQ(c, d);
    d.bSavedValue = true;
    EXPECT_NE(c, d);
}

// Fills two maps with the same 40 entries in opposite order, which must not matter.
TEST(PresetEquality, ParamMapComparesContentNotOrder)
{
    ParamMap a, b;
    for (int i = 0; i < 40; ++i)
        a.emplace(ParamKey{"E", String(std::to_string(i))}, Param(float(i)));
    for (int i = 39; i >= 0; --i)
        b.emplace(ParamKey{"E", String(std::to_string(i))}, Param(float(i)));
    EXPECT_EQ(a, b);
    // The key set is unchanged here and one value moves from 7 to 7.5, so values must be compared
    // and not just keys.
    b.at(ParamKey{"E", "7"}) = Param(7.5f);
    EXPECT_NE(a, b);
    // Every entry left in b has an equal partner in a, so a comparison that merely looked up b's
    // entries in a would pass wrongly. The sizes, 39 and 40, must count too.
    b.erase(ParamKey{"E", "7"});
    EXPECT_NE(a, b);
}

// Compares ParamKeyHash with a separate calculation in Python. Each text is hashed on its own, and
// the mixed result of the first seeds the second, so swapping the two texts of a key generally
// changes the result.
TEST(ParamKeyHash, MatchesTheFnvAndMixOracle)
{
    // The empty pair covers hashing without any input byte. The bytes 0xff and 0x80 must enter the
    // hash as 255 and 128; sign-extending them as negative chars would give another result.
    const std::vector<ParamKey> keys = {{"", ""}, {"EQ", "Band 1 Gain"}, {"Simple Gain", "Gain"}, {"\xff\x80", "z"}};
    // One key per line with a tab between its texts, so a key added to the list must contain
    // neither a tab nor a newline.
    std::string input;
    for (const auto& k : keys)
        input += k.first.StdString() + "\t" + k.second.StdString() + "\n";
    // Python integers do not wrap, so masking with M after additions and multiplications
    // reproduces unsigned 64-bit arithmetic. The slice [:-1] drops the empty piece after the final
    // newline.
    const char* script = R"(
import sys
M = (1 << 64) - 1
def fnv(b):
    h = 0xcbf29ce484222325
    for c in b:
        h = ((h ^ c) * 0x100000001b3) & M
    return h
def mix(x):
    x ^= x >> 32; x = (x * 0xe9846af9b1a615d) & M
    x ^= x >> 32; x = (x * 0xe9846af9b1a615d) & M
    return x ^ (x >> 28)
for line in sys.stdin.buffer.read().split(b'\n')[:-1]:
    a, b = line.split(b'\t')
    seed = mix((0x9e3779b9 + fnv(a)) & M)
    print(mix((seed + 0x9e3779b9 + fnv(b)) & M))
)";
    const XqTest::PythonResult r = XqTest::RunPython(script, {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::istringstream out(r.out);
    // The script prints one decimal number per key in input order, which lets this loop pair
    // results with keys by position. The assertion stops the test when a line is missing.
    for (const auto& k : keys) {
        unsigned long long expected = 0;
        ASSERT_TRUE(out >> expected);
        EXPECT_EQ(ParamKeyHash()(k), expected) << k.first.StdString() << "/" << k.second.StdString();
    }
    // Equal keys hash equally, also when one text carries bytes after a NUL.
    EXPECT_EQ(ParamKeyHash()({String(std::string("EQ\0x", 4)), "Gain"}), ParamKeyHash()({"EQ", "Gain"}));
}

TEST(PresetConversions, SerializedValuesConvertToEachParameterType)
{
    struct Case {
        SerializedParamValue value;
        float asFloat;
        bool asBool;
        unsigned int asUnsigned;
    };
    // For unsigned, the finite floats act as if cut toward zero and then reduced modulo 2^32: -1.5
    // becomes -1 and so 4294967295, 2.9 becomes 2, and 2^32 becomes 0. Infinity gives 0. In the
    // other direction a float cannot hold 16777217, which is 2^24 + 1, so it rounds to 16777216.
    const Case cases[] = {
        {SerializedParamValue(-1.5f), -1.5f, true, 4294967295u},
        {SerializedParamValue(4294967296.0f), 4294967296.0f, true, 0u},
        {SerializedParamValue(2.9f), 2.9f, true, 2u},
        {SerializedParamValue(-0.0f), -0.0f, false, 0u},
        {SerializedParamValue(1e30f), 1e30f, true, 0u},
        {SerializedParamValue(-2147483648.0f), -2147483648.0f, true, 2147483648u},
        {SerializedParamValue(9223372036854775808.0f), 9223372036854775808.0f, true, 0u},
        {SerializedParamValue(std::numeric_limits<float>::infinity()), std::numeric_limits<float>::infinity(), true, 0u},
        {SerializedParamValue(4294967295u), 4294967296.0f, true, 4294967295u},
        {SerializedParamValue(0u), 0.0f, false, 0u},
        {SerializedParamValue(16777217u), 16777216.0f, true, 16777217u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.value));
        EXPECT_EQ(ConvertSerializedValue<float>(c.value), c.asFloat);
        EXPECT_EQ(ConvertSerializedValue<bool>(c.value), c.asBool);
        EXPECT_EQ(ConvertSerializedValue<unsigned int>(c.value), c.asUnsigned);
    }
    // NaN stays out of the table because its float column could never pass EXPECT_EQ. It converts
    // to true and to 0.
    EXPECT_TRUE(ConvertSerializedValue<bool>(SerializedParamValue(kNaN)));
    EXPECT_EQ(ConvertSerializedValue<unsigned int>(SerializedParamValue(kNaN)), 0u);
    EXPECT_TRUE(std::isnan(ConvertSerializedValue<float>(SerializedParamValue(kNaN))));
}

// Serializing reads the value without asking whether it is present. A bool is written as unsigned
// 1 or 0, so serialized data has no bool kind of its own.
TEST(PresetConversions, SerializingTakesTheStoredValuePresentOrNot)
{
    PresetParam<bool> on = Param(true);
    EXPECT_EQ(SerializeParamValue(on), SerializedParamValue(1u));
    on.tValue = {};
    EXPECT_EQ(SerializeParamValue(on), SerializedParamValue(0u));
    EXPECT_EQ(SerializeParamValue(Param(7u)), SerializedParamValue(7u));
    EXPECT_EQ(SerializeParamValue(Param(0.75f)), SerializedParamValue(0.75f));
    EXPECT_EQ(SerializeParamValue(PresetParam<float>()), SerializedParamValue(0.0f));
}

// Builds the shared fixture afresh on each call, so tests can also use a second call as the
// expected value. Drive has its slider fields set and the range -1 to 2, which gives the apply
// test something to clear and to clamp against.
Model ModelWithBoundSlider()
{
    Model model;
    PresetParam<float> drive = Param(0.5f, "Tone");
    drive.tStartValue = checked_value<float>(0.0f);
    drive.tEndValue = checked_value<float>(1.0f);
    drive.iSliderID = checked_value<std::uint32_t>(3u);
    drive.iScaleType = checked_value<std::uint32_t>(1u);
    drive.bInvert = checked_value<bool>(true);
    drive.bAssigned = true;
    drive.range = {-1.0f, 2.0f};
    model.params.emplace(ParamKey{"Amp", "Drive"}, drive);
    // The value 2 lies above the range 0 to 1 that Param sets. Storing and serializing keep it;
    // the range takes effect when a serialized value is applied.
    model.params.emplace(ParamKey{"Amp", "Mode"}, Param(2u, "Dynamics"));
    model.extraBytes["Amp"] = ExtraBytes{{1, 2, 3}, "Tone"};
    model.bActivePresetCategories = {{"Tone", true}, {"Dynamics", false}};
    model.sliders.push_back(HyperSlider("Drive", 3, 0.0f, 1.0f, 0.5f, 0.5f, 0.5f, 0, false));
    model.checkBoxes.push_back(MacroCheckBox("Bright", 1, true, true));
    return model;
}

// Returns the element's block, first creating an empty one in the given category when there is
// none. try_emplace leaves an existing block alone, so this finder never returns null and no block
// is skipped.
ExtraBytes* CreatingFinder(ExtraBytesMap& map, const String& category, const String& name)
{
    auto [it, inserted] = map.try_emplace(name, ExtraBytes{{}, category});
    return &it->second;
}

TEST(SerializedPreset, BuildsFromAModelWithoutCategories)
{
    const Model model = ModelWithBoundSlider();
    const SerializedPreset serialized(model);
    EXPECT_EQ(serialized.parameters.size(), 2u);
    EXPECT_EQ(serialized.parameters.at(ParamKey{"Amp", "Drive"}), SerializedParamValue(0.5f));
    EXPECT_EQ(serialized.parameters.at(ParamKey{"Amp", "Mode"}), SerializedParamValue(2u));
    EXPECT_EQ(serialized.extraBytes, model.extraBytes);
    EXPECT_EQ(serialized.sliders, model.sliders);
    EXPECT_EQ(serialized.checkBoxes, model.checkBoxes);

    // The parameters are copied over first because applying skips keys the target does not have.
    // The result still differs from the model: the categories are not carried along, and applying
    // removes Drive's slider binding.
    Model rebuilt;
    rebuilt.params = model.params;
    serialized.applyTo(rebuilt, CreatingFinder);
    EXPECT_TRUE(rebuilt.bActivePresetCategories.empty());
    EXPECT_NE(rebuilt, model);
}

TEST(SerializedPreset, ApplyMakesPlainValuesSkipsUnknownKeysAndAppendsControls)
{
    Model target = ModelWithBoundSlider();
    target.params.emplace(ParamKey{"Amp", "Untouched"}, Param(0.125f));
    SerializedPreset source;
    source.parameters[ParamKey{"Amp", "Drive"}] = SerializedParamValue(7u);
    source.parameters[ParamKey{"Amp", "Mode"}] = SerializedParamValue(-1.5f);
    source.parameters[ParamKey{"Gone", "Gain"}] = SerializedParamValue(1.0f);
    source.extraBytes["Amp"] = ExtraBytes{{9}, "Texts"};
    source.extraBytes["Skipped"] = ExtraBytes{{8}, "Texts"};
    source.sliders.push_back(HyperSlider("Air", 4, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0, true));
    source.checkBoxes.push_back(MacroCheckBox("Wide", 2, false, false));

    // Returning null tells applyTo to pass over the block, so "Skipped" never enters the map while
    // "Amp" is overwritten.
    const ExtraBytesFinder onlyExisting = [](ExtraBytesMap& map, const String&, const String& name) -> ExtraBytes* {
        auto it = map.find(name);
        return it == map.end() ? nullptr : &it->second;
    };
    // The second run leaves parameters and blocks as the first did, but adds the controls again: 1
    // original + 2 appended = 3 of each kind.
    source.applyTo(target, onlyExisting);
    source.applyTo(target, onlyExisting);

    const auto& drive = std::get<PresetParam<float>>(target.params.at(ParamKey{"Amp", "Drive"}));
    EXPECT_EQ(drive.tValue, checked_value<float>(2.0f)) << "7 clamped to the range";
    // A plain value replaces any slider or check box binding, and the underlying values are reset
    // together with the presence flags. Category, range and default belong to the target and
    // survive.
    EXPECT_FALSE(drive.tStartValue.valid || drive.tEndValue.valid || drive.iSliderID.valid ||
                 drive.iCheckBoxID.valid || drive.iScaleType.valid || drive.bInvert.valid);
    EXPECT_EQ(drive.tStartValue.value, 0.0f);
    EXPECT_FALSE(drive.bInvert.value);
    EXPECT_EQ(drive.idPresetCategory, "Tone");
    EXPECT_EQ(drive.range, (value_range<float>{-1.0f, 2.0f}));
    EXPECT_EQ(drive.defaultValue, 0.5f);
    EXPECT_TRUE(drive.bAssigned) << "a plain assignment keeps the flag";

    // Converted to unsigned before clamping, -1.5 would be 4294967295 and end at the upper bound
    // 1. Expecting 0 fixes that a negative value lands on the lower bound.
    EXPECT_EQ(std::get<PresetParam<unsigned int>>(target.params.at(ParamKey{"Amp", "Mode"})).tValue,
              checked_value<unsigned int>(0u))
        << "-1.5 clamped to the lowest value";
    EXPECT_EQ(target.params.at(ParamKey{"Amp", "Untouched"}), PresetParamVariant(Param(0.125f)));
    EXPECT_EQ(target.params.size(), 3u);
    EXPECT_EQ(target.extraBytes.at("Amp"), (ExtraBytes{{9}, "Texts"}));
    EXPECT_FALSE(target.extraBytes.contains("Skipped"));
    EXPECT_EQ(target.sliders.size(), 3u) << "applied twice: the appended controls double";
    EXPECT_EQ(target.checkBoxes.size(), 3u);
    EXPECT_EQ(target.sliders[1].strName, "Air");
}

// Calling an empty std::function throws. Mode has already gone from 2 to 1 by then and stays so:
// applyTo does not roll back, and a caller that catches the exception holds a partly changed
// preset.
TEST(SerializedPreset, AnEmptyFinderFailsAtTheFirstBlockAfterTheValues)
{
    Model target = ModelWithBoundSlider();
    SerializedPreset source;
    source.parameters[ParamKey{"Amp", "Mode"}] = SerializedParamValue(1u);
    source.extraBytes["Amp"] = ExtraBytes{{9}, "Tone"};
    EXPECT_THROW(source.applyTo(target, ExtraBytesFinder()), std::bad_function_call);
    EXPECT_EQ(std::get<PresetParam<unsigned int>>(target.params.at(ParamKey{"Amp", "Mode"})).tValue.value, 1u);
}

TEST(PresetModel, CopiesAreDeepAndAMovedFromPresetIsEmpty)
{
    Model a = ModelWithBoundSlider();
    Model copy = a;
    EXPECT_EQ(copy, a);
    copy.params.clear();
    EXPECT_EQ(a.params.size(), 2u);

    Model moved = std::move(a);
    EXPECT_EQ(moved.params.size(), 2u);
    EXPECT_TRUE(a.params.empty()); // NOLINT(bugprone-use-after-move): the documented moved-from state
    Model assigned;
    assigned = std::move(moved);
    EXPECT_TRUE(moved.params.empty()); // NOLINT(bugprone-use-after-move)
    EXPECT_EQ(assigned, ModelWithBoundSlider());
    // Self-assignment must keep the content; a copy assignment that cleared its target before
    // reading the source would lose it here.
    Model& self = assigned;
    assigned = self;
    EXPECT_EQ(assigned, ModelWithBoundSlider());
}

// The strings are compared character by character, including places where a field name directly
// follows the previous value, as in "DriveiSliderID". Any change to spacing or separators in the
// printers shows up here.
TEST(PresetText, RecordsPrintTheirFixedForms)
{
    EXPECT_EQ(Text(Model()),
              "Preset{ params: , extraBytes: , bActivePresetCategories: , sliders: [], checkBoxes: [] }");
    EXPECT_EQ(Text(HyperSlider("Drive", 3, 0.0f, 1.0f, 0.5f, 0.25f, 0.25f, 1, false)),
              "HyperSlider{ strName: DriveiSliderID: 3, iSliderType: 1fMin: 0fMax: 1, fDefault: 0.5fCurrentValue: "
              "0.25, fSavedValue: 0.25bBiDirectional: 0, iBoundBools:  }");
    MacroCheckBox box("Bright", 4, true, false);
    box.iBoundBools = {{1, 2}, {3, 4}};
    EXPECT_EQ(Text(box), "MacroCheckBox{ strName: Bright, iCheckBoxID: 4, bCurrentValue: 1, bSavedValue: 0, "
                         "iBoundBools: {{ 1, 2 }}{{ 3, 4 }} }");
    // Bytes print as characters rather than numbers, and the text ends at its NUL, so "Tx\0y"
    // appears as "Tx".
    EXPECT_EQ(Text(ExtraBytes{{'a', 'b'}, String(std::string("Tx\0y", 4))}),
              "ExtraBytes{ bytes: [a,b], idPresetCategory: Tx }");

    for (const PresetParamVariant& absent :
         {PresetParamVariant(PresetParam<float>()), PresetParamVariant(PresetParam<bool>()),
          PresetParamVariant(PresetParam<unsigned int>())})
        EXPECT_TRUE(Text(absent).starts_with("PresetParam{ tValue: checked_value<T>(), tStartValue: ")) << Text(absent);

    Model model;
    // Default stream formatting has six significant digits, so one million switches to the
    // exponent form 1e+06.
    PresetParam<float> gain = Param(1e6f, "Tone");
    gain.iSliderID = checked_value<std::uint32_t>(2u);
    model.params.emplace(ParamKey{"E", "P"}, gain);
    model.bActivePresetCategories["Tone"] = true;
    model.sliders.push_back(HyperSlider("A", 1, 0, 1, 0, 0, 0, 0, false));
    model.sliders.push_back(HyperSlider("B", 2, 0, 1, 0, 0, 0, 0, true));
    const std::string slider = Text(model.sliders[0]);
    EXPECT_EQ(Text(model),
              "Preset{ params: {{ {{ E, P }}, PresetParam{ tValue: 1e+06, tStartValue: checked_value<T>(), tEndValue: "
              "checked_value<T>(), idPresetCategory: Tone, iSliderID: 2, iCheckBoxID: checked_value<T>(), "
              "iScaleType: checked_value<T>(), bInvert: checked_value<T>(), defaultValue: 1e+06 } }}, extraBytes: , "
              "bActivePresetCategories: {{ Tone, 1 }}, sliders: [" +
                  slider + "," + Text(model.sliders[1]) + "], checkBoxes: [] }");

    // The serialized form carries no categories, and its parameters print as bare values without
    // the PresetParam wrapper.
    SerializedPreset serialized(model);
    serialized.parameters[ParamKey{"E", "Q"}] = SerializedParamValue(3u);
    serialized.extraBytes["E"] = ExtraBytes{{'x'}, "Tone"};
    EXPECT_EQ(Text(serialized), "SerializedPreset{  parameters: {{ {{ E, P }}, 1e+06 }}{{ {{ E, Q }}, 3 }}, extraBytes: "
                                "{{ E, ExtraBytes{ bytes: [x], idPresetCategory: Tone } }}, sliders: [" +
                                    slider + "," + Text(model.sliders[1]) + "], checkBoxes [] }");
}

} // namespace

} // namespace PresetRecordsTests
