/*
 * Exercises the interface that moves presets between live elements and a preset model: capture,
 * apply, apply by category, layout, defaults, validation, comparison and change signals. A typical
 * case captures from the fixture's elements, edits the model, applies it to the same or a fresh
 * set, and then looks at the elements. The edits separate three rules: which parameters belong to
 * a preset, what a category switches off, and what happens to an entry or block that does not fit.
 */
#include "PresetTestSet.h"
#include "controller/BoolParam.h"
#include "controller/EnumParam.h"
#include "controller/FloatParam.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace PresetDSPInterfaceTests {

namespace {

using namespace PresetTest;
using Preset::checked_value;
using Preset::ParamKey;
using Preset::PresetParam;
using Model = Preset::Preset;

// Reads the value held for the UI thread; std::get throws if the parameter is of another kind than
// T, which fails the test.
template <class T> T UIValue(DSP::Element& element, const char* name)
{
    return std::get<T>(element.GetParamValueByID(DSP::UIThread, name));
}

// A missing key throws from at and a wrong kind throws from std::get, so a test cannot go on with
// a default-made record. The overload below gives write access for edits.
template <class T> const PresetParam<T>& Get(const Model& preset, const char* element, const char* param)
{
    return std::get<PresetParam<T>>(preset.params.at(ParamKey{element, param}));
}
template <class T> PresetParam<T>& Get(Model& preset, const char* element, const char* param)
{
    return std::get<PresetParam<T>>(preset.params.at(ParamKey{element, param}));
}

class PresetInterfaceTest : public ::testing::Test {
protected:
    // Order matters: set is built on host, and presets takes the address of categories and uses
    // set.map. Destruction runs in reverse, so presets goes first.
    XqTest::TestElementHost host;
    Categories categories;
    Elements set{host};
    // False makes a preset with missing parameters invalid; the lenient interfaces below pass
    // true.
    TestInterface presets{&categories, false, set.map};

    // Moves the set away from its defaults so that a captured value can be told from one never
    // written. Meter is changed as well, although it must not travel.
    void Change(Elements& elements)
    {
        elements.amp->SetParamValueByID(DSP::UIThread, "Gain", 6.5f);
        elements.amp->SetParamValueByID(DSP::UIThread, "Enabled", false);
        elements.amp->SetParamValueByID(DSP::UIThread, "Mode", 3u);
        elements.bus->SetParamValueByID(DSP::UIThread, "Gain", -12.0f);
        elements.bus->SetParamValueByID(DSP::UIThread, "Meter", 0.75f);
        elements.state->SetEntry(0, "Verse");
        elements.state->SetEntry(1, "A chorus longer than its slot");
    }
};

TEST_F(PresetInterfaceTest, CaptureAndApplyCarryEveryPresetParameterToAFreshSet)
{
    Change(set);
    const Model captured = presets.CapturePreset();
    // Gain, Enabled and Mode of both Amp and Bus: 2 * 3 = 6.
    EXPECT_EQ(captured.params.size(), 6u) << "Meter (kind 2) and Trim (no category) stay out";
    EXPECT_FALSE(captured.params.contains(ParamKey{"Amp", "Meter"}));
    EXPECT_FALSE(captured.params.contains(ParamKey{"Amp", "Trim"}));
    const auto& gain = Get<float>(captured, "Amp", "Gain");
    EXPECT_EQ(gain.tValue, checked_value<float>(6.5f));
    EXPECT_EQ(gain.defaultValue, 0.0f);
    EXPECT_EQ(gain.range, (value_range<float>{-20.0f, 20.0f}));
    EXPECT_EQ(gain.idPresetCategory, "Tone");
    EXPECT_EQ(Get<unsigned int>(captured, "Amp", "Mode").range, (value_range<unsigned int>{0, 3}));
    ASSERT_EQ(captured.extraBytes.at("PresetState").bytes.size(), 44u);
    EXPECT_EQ(captured.extraBytes.at("PresetState").idPresetCategory, "Texts");
    EXPECT_TRUE(captured.extraBytes.at("Blob").bytes.empty());

    // A second host and set start from the defaults, so what they show after the apply came from
    // the preset.
    XqTest::TestElementHost otherHost;
    Elements fresh(otherHost);
    TestInterface other(&categories, false, fresh.map);
    int loaded = 0;
    Trackable tracker;
    fresh.state->Loaded().Connect(tracker, [&] { ++loaded; });
    other.ApplyPreset(captured);

    // For parameters this goes through PresetParam's operator==, which also covers category,
    // default and range but not bAssigned.
    EXPECT_EQ(other.CapturePreset(), captured);
    EXPECT_EQ(fresh.amp->gain, 6.5f) << "the processing side has the value too";
    EXPECT_FALSE(fresh.amp->enabled);
    EXPECT_EQ(fresh.amp->mode, 3u);
    EXPECT_EQ(fresh.bus->gain, -12.0f);
    EXPECT_EQ(UIValue<float>(*fresh.bus, "Meter"), 0.0f);
    EXPECT_EQ(fresh.state->GetEntry(0), "Verse");
    // Kept are 15 bytes: the entry slot holds 16 and its last byte stays zero.
    EXPECT_EQ(fresh.state->GetEntry(1), "A chorus longer");
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(other.calls, (std::vector<std::string>{"before", "after"}));
    // One begin and one end although three parameters of the element are written.
    EXPECT_EQ(fresh.amp->begins, 1);
    EXPECT_EQ(fresh.amp->ends, 1);
}

TEST_F(PresetInterfaceTest, ApplySkipsOrClampsBadEntriesAndAppliesTheRest)
{
    Model preset = presets.CapturePreset();
    // The edits below put several kinds of bad entry into one preset: a missing one, values out of
    // range, a NaN, a wrong kind, an unknown element and an unknown parameter. An apply that
    // stopped at one of them could leave good entries unwritten.
    preset.params.erase(ParamKey{"Amp", "Enabled"});
    Get<float>(preset, "Amp", "Gain").tValue = checked_value<float>(1000.0f);
    Get<unsigned int>(preset, "Amp", "Mode").tValue = checked_value<unsigned int>(99u);
    Get<float>(preset, "Bus", "Gain").tValue = checked_value<float>(std::numeric_limits<float>::quiet_NaN());
    Get<bool>(preset, "Bus", "Enabled").tValue = checked_value<bool>(false);
    preset.params[ParamKey{"Bus", "Mode"}] = PresetParam<float>{.tValue = checked_value<float>(2.0f),
                                                                .idPresetCategory = "Dynamics"};
    preset.params[ParamKey{"Gone", "Gain"}] = PresetParam<float>{.tValue = checked_value<float>(3.0f),
                                                                 .idPresetCategory = "Tone"};
    preset.params[ParamKey{"Amp", "Missing"}] = PresetParam<bool>{.tValue = checked_value<bool>(true),
                                                                  .idPresetCategory = "Tone"};
    // The Trim entries of Bus and Amp hold the same value and differ in category, which decides
    // whether it is written.
    preset.params[ParamKey{"Bus", "Trim"}] = PresetParam<float>{.tValue = checked_value<float>(0.5f),
                                                                .idPresetCategory = "Tone"};
    preset.params[ParamKey{"Amp", "Trim"}] = PresetParam<float>{.tValue = checked_value<float>(0.5f)};
    // One byte short of the 44 the element expects.
    preset.extraBytes["PresetState"].bytes.assign(43, 'x');
    preset.extraBytes["Blob"].bytes = {1, 2, 3};
    // Live values that differ from both the defaults and the preset, so an entry passed over can
    // be told from one reset.
    set.amp->SetParamValueByID(DSP::UIThread, "Enabled", false);
    set.bus->SetParamValueByID(DSP::UIThread, "Gain", 4.0f);
    set.state->SetEntry(0, "Kept");
    int loaded = 0;
    Trackable tracker;
    set.state->Loaded().Connect(tracker, [&] { ++loaded; });

    presets.ApplyPreset(preset);

    EXPECT_EQ(set.amp->gain, 20.0f);
    EXPECT_EQ(set.amp->mode, 3u);
    EXPECT_FALSE(set.amp->enabled) << "not in the preset: unchanged";
    EXPECT_EQ(set.bus->gain, 4.0f) << "a NaN counts as absent";
    EXPECT_FALSE(set.bus->enabled);
    EXPECT_EQ(set.bus->mode, 1u) << "an entry of another kind is passed over";
    EXPECT_EQ(set.bus->trim, 0.5f) << "any entry with a category is written";
    EXPECT_EQ(set.amp->trim, 0.0f) << "an entry without a category is not";
    EXPECT_EQ(set.state->GetEntry(0), "Kept") << "a block of the wrong size does not reach a fixed-size element";
    EXPECT_EQ(loaded, 0);
    EXPECT_EQ(set.blob->received, (std::vector<std::vector<std::uint8_t>>{{1, 2, 3}}));
}

TEST_F(PresetInterfaceTest, ApplyWritesInactiveCategoriesButHandsOverOnlyActiveBlocks)
{
    Change(set);
    Model preset = presets.CapturePreset();
    Elements fresh(host);
    TestInterface other(&categories, false, fresh.map);

    // Switching a category off holds back its blocks but not its parameter values in ApplyPreset:
    // Gain still arrives, the texts do not.
    preset.bActivePresetCategories["Tone"] = false;
    preset.bActivePresetCategories["Texts"] = false;
    other.ApplyPreset(preset);
    EXPECT_EQ(fresh.amp->gain, 6.5f);
    EXPECT_EQ(fresh.state->GetEntry(0), "");
    EXPECT_TRUE(fresh.blob->received.empty());

    // The selection decides; the preset's own categories are not consulted.
    Elements third(host);
    TestInterface selective(&categories, false, third.map);
    // Texts is off in the preset and on here. With Tone off Gain stays at 0, while Mode and
    // Enabled arrive through Dynamics.
    selective.ApplyPresetCategories(preset, {{"Dynamics", true}, {"Tone", false}, {"Texts", true}});
    EXPECT_EQ(third.amp->gain, 0.0f);
    EXPECT_EQ(third.amp->mode, 3u);
    EXPECT_FALSE(third.amp->enabled);
    EXPECT_EQ(third.state->GetEntry(0), "Verse");
    EXPECT_TRUE(third.blob->received.empty()) << "an empty block does not reach a variable-size element";
    EXPECT_EQ(selective.calls, (std::vector<std::string>{"after"}));
    EXPECT_EQ(third.bus->begins, 1);
    EXPECT_EQ(third.bus->ends, 1);

    Elements fourth(host);
    TestInterface everything(&categories, false, fourth.map);
    preset.extraBytes["Blob"].bytes = {7};
    Get<float>(preset, "Bus", "Gain").idPresetCategory = String();
    // An empty selection acts as no filter: Gain in Tone and the Texts block arrive although the
    // preset marks both categories off.
    everything.ApplyPresetCategories(preset, {});
    EXPECT_EQ(fourth.amp->gain, 6.5f);
    EXPECT_EQ(fourth.bus->gain, 0.0f) << "an entry without a category is never written";
    EXPECT_EQ(fourth.state->GetEntry(1), "A chorus longer");
    EXPECT_EQ(fourth.blob->received.size(), 1u);

    // One byte more than 44 is refused like one byte less; the block is not cut to fit.
    preset.extraBytes["PresetState"].bytes.resize(45);
    Elements fifth(host);
    TestInterface wrongSize(&categories, false, fifth.map);
    wrongSize.ApplyPresetCategories(preset, {});
    EXPECT_EQ(fifth.state->GetEntry(0), "");
}

TEST_F(PresetInterfaceTest, LayoutMarksOnlyTheFilteredCategoryAndKeepsEveryParameter)
{
    Model layout;
    // The category filter only sets the active flags, here Tone alone; all six parameters are
    // still listed.
    presets.CapturePresetLayout(layout, String("Tone"), std::nullopt, false);
    EXPECT_EQ(layout.bActivePresetCategories,
              (Preset::CategoryMap{{"Dynamics", false}, {"Texts", false}, {"Tone", true}}));
    EXPECT_EQ(layout.params.size(), 6u);
    for (const auto& [key, param] : layout.params)
        EXPECT_FALSE(std::visit([](const auto& p) { return p.tValue.valid; }, param));
    EXPECT_EQ(layout.extraBytes.at("PresetState"), (Preset::ExtraBytes{std::vector<std::uint8_t>(44, 0), "Texts"}));

    Model one;
    // The element filter works the other way: it drops parameters and blocks of other elements,
    // and without a category filter Dynamics is on.
    presets.CapturePresetLayout(one, std::nullopt, String("Bus"), false);
    EXPECT_EQ(one.params.size(), 3u);
    EXPECT_TRUE(one.params.contains(ParamKey{"Bus", "Mode"}));
    EXPECT_TRUE(one.extraBytes.empty());
    EXPECT_EQ(one.bActivePresetCategories.at("Dynamics"), true);

    // Entries already present stay.
    Get<float>(layout, "Amp", "Gain").defaultValue = 5.0f;
    // Refilling keeps the edited default of 5 but sets the flags anew: Dynamics goes from false to
    // true.
    presets.FillPresetLayout(layout, {});
    EXPECT_EQ(Get<float>(layout, "Amp", "Gain").defaultValue, 5.0f);
    EXPECT_EQ(layout.bActivePresetCategories.at("Dynamics"), true);
}

TEST_F(PresetInterfaceTest, DefaultPresetsHoldTheDefaultsAndTheDefaultImage)
{
    // Live values now differ from the defaults, so a default preset that read them would fail.
    Change(set);
    set.state->SetDefaultPrimaryText("Init");
    const Model defaults = presets.CreateDefaultPreset();
    EXPECT_EQ(defaults.bActivePresetCategories, (Preset::CategoryMap{{"Dynamics", true}, {"Texts", true}, {"Tone", true}}));
    EXPECT_EQ(Get<float>(defaults, "Amp", "Gain").tValue, checked_value<float>(0.0f));
    EXPECT_EQ(Get<bool>(defaults, "Bus", "Enabled").tValue, checked_value<bool>(true));
    EXPECT_EQ(Get<unsigned int>(defaults, "Bus", "Mode").tValue, checked_value<unsigned int>(1u));
    std::vector<std::uint8_t> image(44, 0);
    std::copy_n("Init", 4, image.begin());
    EXPECT_EQ(defaults.extraBytes.at("PresetState").bytes, image);

    // Both filters together: Amp limits the parameters to three, Tone sets the flags. Enabled gets
    // its default even though its category is off.
    const Model ampTone = presets.CreateDefaultPreset("Tone", "Amp");
    EXPECT_EQ(ampTone.bActivePresetCategories, (Preset::CategoryMap{{"Dynamics", false}, {"Texts", false}, {"Tone", true}}));
    EXPECT_EQ(ampTone.params.size(), 3u);
    EXPECT_EQ(Get<bool>(ampTone, "Amp", "Enabled").tValue, checked_value<bool>(true));
    EXPECT_TRUE(ampTone.extraBytes.empty());
    EXPECT_TRUE(presets.CreateDefaultPreset("", "").params.empty()) << "an empty name filter matches no element";

    // A block without a category is emptied in the defaults and never handed to its element.
    categories.extraBytes["PresetState"] = String();
    EXPECT_TRUE(presets.CreateDefaultPreset().extraBytes.at("PresetState").bytes.empty());
    Model blank = presets.CapturePreset();
    EXPECT_EQ(blank.extraBytes.at("PresetState").bytes, std::vector<std::uint8_t>(44, 0)) << "not captured";
    // Even with the empty category marked active the zero image is not handed over; if it were,
    // the entry would lose Verse, set by Change.
    blank.bActivePresetCategories[""] = true;
    presets.ApplyPreset(blank);
    presets.ApplyPresetCategories(blank, {});
    EXPECT_EQ(set.state->GetEntry(0), "Verse");
}

TEST_F(PresetInterfaceTest, ValidateChecksCategoriesCountAndBlockSizes)
{
    const Model good = presets.CapturePreset();
    EXPECT_TRUE(presets.ValidatePreset(good));

    Model partial = good;
    partial.params.erase(ParamKey{"Bus", "Gain"});
    EXPECT_FALSE(presets.ValidatePreset(partial));
    // The strict interface counts parameters and the lenient one does not, but an unknown category
    // fails both.
    TestInterface lenient(&categories, true, set.map);
    EXPECT_TRUE(lenient.ValidatePreset(partial));

    // An entry the provider does not count makes no difference.
    Model extra = good;
    extra.params[ParamKey{"Amp", "Trim"}] = PresetParam<float>{.idPresetCategory = "Tone"};
    EXPECT_TRUE(presets.ValidatePreset(extra));

    Model unknownCategory = good;
    Get<float>(unknownCategory, "Amp", "Gain").idPresetCategory = "Air";
    EXPECT_FALSE(presets.ValidatePreset(unknownCategory));
    EXPECT_FALSE(lenient.ValidatePreset(unknownCategory));

    Model shortBlock = good;
    shortBlock.extraBytes.at("PresetState").bytes.resize(43);
    EXPECT_FALSE(presets.ValidatePreset(shortBlock));
    Model uncategorised = good;
    uncategorised.extraBytes.at("PresetState").idPresetCategory = String();
    EXPECT_FALSE(presets.ValidatePreset(uncategorised)) << "a block without a category must be empty";
    uncategorised.extraBytes.at("PresetState").bytes.clear();
    EXPECT_TRUE(presets.ValidatePreset(uncategorised));
    Model anySizeBlob = good;
    anySizeBlob.extraBytes.at("Blob").bytes = {1, 2, 3};
    EXPECT_TRUE(presets.ValidatePreset(anySizeBlob));
}

TEST_F(PresetInterfaceTest, PresetsEqualComparesValuesUnderTheCategoryRules)
{
    Change(set);
    const Model a = presets.CapturePreset();
    EXPECT_TRUE(presets.PresetsEqual(a, a, false));

    Model b = a;
    Get<float>(b, "Amp", "Gain").tValue = checked_value<float>(1.0f);
    EXPECT_FALSE(presets.PresetsEqual(a, b, false));
    // With the last argument true, a category that is off in the first preset is left out of the
    // comparison; with false it still counts.
    Model aToneOff = a;
    aToneOff.bActivePresetCategories["Tone"] = false;
    EXPECT_TRUE(presets.PresetsEqual(aToneOff, b, true)) << "an inactive category of a is exempt";
    EXPECT_FALSE(presets.PresetsEqual(aToneOff, b, false));

    Model bothNaN = a;
    // NaN compares unequal to itself, so a preset holding one does not even equal itself.
    Get<float>(bothNaN, "Amp", "Gain").tValue = checked_value<float>(std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(presets.PresetsEqual(bothNaN, bothNaN, false));

    Model texts = a;
    texts.extraBytes.at("PresetState").bytes[0] = 'X';
    EXPECT_FALSE(presets.PresetsEqual(a, texts, false));
    Model textsOff = a;
    textsOff.bActivePresetCategories["Texts"] = false;
    EXPECT_TRUE(presets.PresetsEqual(textsOff, texts, true));
    EXPECT_FALSE(presets.PresetsEqual(textsOff, texts, false));

    // Argument order matters for blocks: those of the first preset must be found in the second,
    // not the reverse.
    Model noBlock = a;
    noBlock.extraBytes.erase("Blob");
    EXPECT_TRUE(presets.PresetsEqual(noBlock, a, false)) << "a block only b has is passed over";
    EXPECT_FALSE(presets.PresetsEqual(a, noBlock, false)) << "a block only a has is not";

    // A parameter only a has is passed over; one of another kind is a difference.
    TestInterface lenient(&categories, true, set.map);
    // Needs the lenient interface, as the strict one already finds a preset with a missing
    // parameter invalid.
    Model fewer = a;
    fewer.params.erase(ParamKey{"Bus", "Gain"});
    EXPECT_TRUE(lenient.PresetsEqual(a, fewer, false));
    Model otherKind = a;
    otherKind.params[ParamKey{"Bus", "Gain"}] = PresetParam<unsigned int>{.idPresetCategory = "Tone"};
    EXPECT_FALSE(lenient.PresetsEqual(a, otherKind, false));

    Model invalid = a;
    // An invalid preset is not equal even to itself: a categorised block of 0 bytes is not the
    // required 44.
    invalid.extraBytes.at("PresetState").bytes.clear();
    EXPECT_FALSE(presets.PresetsEqual(invalid, invalid, false));
}

TEST_F(PresetInterfaceTest, ParameterChangesOfPresetParametersEmitTheTarget)
{
    // Held by pointer so it can be destroyed before the interface and the elements.
    auto target = std::make_unique<Signal<>>();
    Trackable tracker;
    int emitted = 0;
    target->Connect(tracker, [&] { ++emitted; });
    presets.ConnectParamChanges(*target);

    set.amp->GetFloatController("Gain")->SetValue(3.0f);
    set.bus->GetBoolController("Enabled")->SetValue(false);
    set.bus->GetEnumController("Mode")->SetValue(2u);
    EXPECT_EQ(emitted, 3);
    set.amp->GetFloatController("Meter")->SetValue(0.5f);
    set.amp->GetFloatController("Trim")->SetValue(0.5f);
    EXPECT_EQ(emitted, 3) << "no connection for a kind-2 or uncategorised parameter";
    presets.EmitChanged();
    EXPECT_EQ(emitted, 4);

    // The connections must let go of the destroyed signal. No expectation follows: these calls
    // pass by returning without touching it.
    target.reset();
    set.amp->GetFloatController("Gain")->SetValue(4.0f);
    presets.EmitChanged();
}

TEST_F(PresetInterfaceTest, AnEmptyPresetOnlyBracketsTheElements)
{
    presets.ApplyPreset(Model());
    EXPECT_EQ(presets.calls, (std::vector<std::string>{"before", "after"}));
    // The begin and end pair runs for each channel even with nothing to write between them.
    for (const auto* channel : {set.amp.get(), set.bus.get()}) {
        EXPECT_EQ(channel->begins, 1);
        EXPECT_EQ(channel->ends, 1);
        EXPECT_EQ(channel->gain, 0.0f);
    }
    EXPECT_TRUE(set.blob->received.empty());
    EXPECT_EQ(presets.FindElement("Bus"), set.bus.get());
    EXPECT_EQ(presets.FindElement("bus"), nullptr);
}

} // namespace

} // namespace PresetDSPInterfaceTests
