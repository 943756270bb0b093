/*
 * Drives whole plug-in instances through saving, loading and comparing their state, and checks
 * which values survive. A test sets parameters on the UI thread, takes a chunk with Save, then
 * either opens it with StateChunk or loads it into a second instance and reads the values back.
 * Trees built by hand go through ChunkOf, so they reach the loader as well-formed chunks. Saving
 * for thread 1 gives the full tree with versions and context state, saving for thread 0 the DSP
 * tree alone. Tests of refused chunks save the target before and after and expect the same bytes.
 */
#include "PluginCore/Plugin/StateChunk.h"
#include "PluginTestHarness.h"

#include "ChunkOracle.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace PluginStateTests {

namespace {

using namespace PluginTest;
using String = XqCore::Private::String;

// Measures and writes the same text, because Write accepts only a buffer of exactly the size
// GetSize reports for it.
std::vector<std::uint8_t> ChunkOf(const Util::Dictionary& tree)
{
    const std::string text = PluginCore::StateChunk::Serialize(tree).StdString();
    std::vector<std::uint8_t> chunk(PluginCore::StateChunk::GetSize(text));
    EXPECT_TRUE(PluginCore::StateChunk::Write(text, chunk));
    return chunk;
}

// The element pointer is dereferenced directly, so the plug-in passed in must have an EQ element.
DSP::Element& EQ(Plugin& plugin)
{
    return *plugin.GetDSPSet()->GetElementPtr(String(DSP::DSPSet::kEQ));
}

// T must be the exact type the parameter holds: std::get throws on any other alternative, so a
// Shape is read as unsigned int, not int.
template <class T> T UIValue(Plugin& plugin, const char* name)
{
    return std::get<T>(EQ(plugin).GetParams().at(String(name)).ReadValue(DSP::UIThread));
}

// The literal's type picks the alternative stored in the ParamValue: 4.5f a float, true a bool, 3u
// an unsigned int.
void SetUI(Plugin& plugin, const char* name, const DSP::ParamValue& value)
{
    EQ(plugin).SetParamValueByID(DSP::UIThread, String(name), value);
}

// Keeps two results apart: compareState's return value says whether the chunk could be read and is
// expected to be true here, while the answer to the comparison comes back through the last
// argument. A chunk that is meant to be refused therefore has to call compareState directly.
bool Equal(Plugin& plugin, const std::vector<std::uint8_t>& chunk, float tolerance = 0.0f)
{
    bool same = false;
    EXPECT_TRUE(plugin.compareState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), tolerance, same));
    return same;
}

class PluginStateThreadedTest : public ::testing::Test {
protected:
    // The plug-in keeps a pointer to the log and hands back one to its context, so both are wired
    // up here before the test body runs.
    void SetUp() override { plugin = MakePlugin(&log, &context); }
    HookLog log;
    // Borrowed: the object belongs to the plug-in, so this pointer is valid only while the plug-in
    // keeps its context.
    RecordingContext* context = nullptr;
    // Declared last so that it is destroyed first, while the log its hook writes to still exists.
    std::unique_ptr<PlumblinePlugin> plugin;
};

TEST_F(PluginStateThreadedTest, SavedChunkIsLengthThenZlibOfTypedJSON)
{
    // 4.5 has an exact binary form, so the check on the JSON value below can ask for equality
    // without a tolerance.
    SetUI(*plugin, "Band 0 Gain", 4.5f);
    // Written straight into the recording context, whose GetUIState hands it to the save. It has
    // to turn up under 'Context State'.
    context->state[String("Selected")] = Util::DictionaryValue("Pop");
    const std::vector<std::uint8_t> chunk = Save(*plugin);
    ExpectChunkTree(chunk, R"(
assert tree['Major Version'] == {'Type': 'UInt', 'Value': 1}
assert tree['Minor Version'] == {'Type': 'UInt', 'Value': 1}
assert 'Session UUID' not in tree and 'PT Default State' not in tree
assert tree['Context State'] == {'Type': 'Dictionary', 'Value': {'Selected': {'Type': 'String', 'Value': 'Pop'}}}
eq = tree['DSP State']['Value']['DSP Elements']['Value']['EQ']['Value']
assert eq['Element Name'] == {'Type': 'String', 'Value': 'EQ'}
assert eq['Param Version']['Type'] == 'UInt'
assert eq['Band 0 Gain'] == {'Type': 'Float', 'Value': 4.5}, eq['Band 0 Gain']
assert eq['Band 0 Enable']['Type'] == 'Bool'
assert eq['Band 0 Shape']['Type'] == 'UInt'
)");

    std::vector<std::uint8_t> larger(chunk.size() + 1);
    EXPECT_FALSE(plugin->saveState(static_cast<std::uint32_t>(larger.size()), larger.data(), 1))
        << "a buffer of another size than announced fails";
    // There is no state for thread 2, and size 0 is how that is reported; Save turns such a size
    // into an empty vector.
    EXPECT_EQ(plugin->getStateSize(2), 0u);
}

TEST_F(PluginStateThreadedTest, SaveThenLoadIntoAFreshInstanceComparesEqual)
{
    // One value each of type float, bool and unsigned int, so that the round trip covers the three
    // parameter types.
    SetUI(*plugin, "Band 0 Gain", -7.25f);
    SetUI(*plugin, "Band 2 Enable", true);
    SetUI(*plugin, "Band 1 Shape", 3u);
    context->state[String("Selected")] = Util::DictionaryValue("Rock");
    const std::vector<std::uint8_t> chunk = Save(*plugin);
    ASSERT_FALSE(chunk.empty());
    EXPECT_TRUE(Equal(*plugin, chunk));

    HookLog otherLog;
    RecordingContext* otherContext = nullptr;
    auto fresh = MakePlugin(&otherLog, &otherContext);
    // The new instance must differ before the load, or the equality after it would prove nothing.
    EXPECT_FALSE(Equal(*fresh, chunk));
    ASSERT_TRUE(Load(*fresh, chunk));
    EXPECT_TRUE(Equal(*fresh, chunk));
    EXPECT_EQ(UIValue<float>(*fresh, "Band 0 Gain"), -7.25f);
    EXPECT_EQ(UIValue<bool>(*fresh, "Band 2 Enable"), true);
    EXPECT_EQ(UIValue<unsigned int>(*fresh, "Band 1 Shape"), 3u);
    EXPECT_EQ(otherContext->state, context->state);
    // One load makes one ordinary restore of the context state; a second call would show up here
    // as 2.
    EXPECT_EQ(otherContext->ordinaryRestores, 1);
    EXPECT_EQ(Save(*fresh), chunk) << "the restored instance saves the same bytes";

    // Within tolerance, and outside it.
    SetUI(*fresh, "Band 0 Gain", -7.0f);
    // The gain is now -7.0 against -7.25 in the chunk, a difference of exactly 0.25. A tolerance
    // of 0.25 accepts it, so the limit itself counts as equal, while 0.125 does not.
    EXPECT_TRUE(Equal(*fresh, chunk, 0.25f));
    EXPECT_FALSE(Equal(*fresh, chunk, 0.125f));
}

TEST_F(PluginStateThreadedTest, ProcessingThreadStateIsTheDSPTreeAlone)
{
    SetUI(*plugin, "Band 0 Gain", 2.0f);
    // Thread 0 saves what normally sits under "DSP State" as the root of the tree, so "DSP
    // Elements" is found at the top level and no version is written.
    const std::vector<std::uint8_t> chunk = Save(*plugin, 0);
    const auto text = PluginCore::StateChunk::Inflate(chunk);
    ASSERT_TRUE(text);
    const auto tree = PluginCore::StateChunk::Parse(*text);
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->count(String("DSP Elements")));
    EXPECT_FALSE(tree->count(String("Major Version")));

    auto fresh = MakePlugin(nullptr);
    // Saved for thread 0 but loaded for thread 1: the shape of the tree, not the thread number,
    // decides how it is read.
    ASSERT_TRUE(Load(*fresh, chunk, 1)) << "a tree without versions is read as the DSP tree";
    EXPECT_EQ(UIValue<float>(*fresh, "Band 0 Gain"), 2.0f);
    EXPECT_TRUE(Equal(*fresh, chunk));
}

TEST_F(PluginStateThreadedTest, HostileChunksFailWithoutTouchingTheInstance)
{
    SetUI(*plugin, "Band 0 Gain", 5.0f);
    const std::vector<std::uint8_t> good = Save(*plugin);
    auto target = MakePlugin(nullptr);
    // Taken from the untouched target, so that one comparison at the end shows whether any of the
    // refused chunks left a trace.
    const std::vector<std::uint8_t> before = Save(*target);

    std::vector<std::uint8_t> huge = good;
    // The first four bytes hold the announced text length, so this announces 4294967295 bytes,
    // more than a chunk may claim.
    huge[0] = huge[1] = huge[2] = huge[3] = 0xFF;
    // The header still announces the full length, but the stream ends before its own end marker
    // and checksum are complete.
    std::vector<std::uint8_t> truncated(good.begin(), good.end() - 7);
    std::vector<std::uint8_t> shortAnnounced = good;
    shortAnnounced[0] = static_cast<std::uint8_t>(shortAnnounced[0] - 1);
    std::vector<std::uint8_t> damaged = good;
    // Starting at 8 leaves the four length bytes and the first four bytes of the stream intact, so
    // the chunk gets past the header checks and fails on the compressed data. Bytes 8, 13, 18 and
    // so on are changed.
    for (std::size_t i = 8; i < damaged.size(); i += 5)
        damaged[i] ^= 0x5A;
    // The first three are shorter than the length header, the fourth is a header announcing 0
    // bytes with no stream behind it.
    const std::vector<std::vector<std::uint8_t>> hostile = {
        {}, {0x10}, {1, 2, 3}, {0, 0, 0, 0}, huge, truncated, shortAnnounced, damaged,
    };
    for (const auto& chunk : hostile) {
        SCOPED_TRACE(chunk.size());
        // The empty chunk is passed as a null pointer with size 0, which has to fail like the
        // others.
        EXPECT_FALSE(target->loadState(static_cast<std::uint32_t>(chunk.size()), chunk.empty() ? nullptr : chunk.data(),
                                       0, 1));
        bool same = true;
        // Only the return value counts here: a chunk that can't be read must be reported as such
        // rather than as a difference in state.
        EXPECT_FALSE(target->compareState(static_cast<std::uint32_t>(chunk.size()),
                                          chunk.empty() ? nullptr : chunk.data(), 0.0f, same));
    }
    EXPECT_EQ(Save(*target), before);

    // Padding after the stream and an announced length beyond the text still load.
    std::vector<std::uint8_t> padded = good;
    padded.insert(padded.end(), 32, 0);
    // Uses the same target that has just refused eight chunks, which shows that it can still load
    // a good one.
    EXPECT_TRUE(Load(*target, padded));
    EXPECT_EQ(UIValue<float>(*target, "Band 0 Gain"), 5.0f);
}

// Complete streams whose trees are hostile: every element's extra bytes, version and values
// replaced by what a damaged or forged session could hold. Each loads without harm (the sanitizer
// builds catch reads past the bytes), the values stay finite and the instance still saves.
TEST_F(PluginStateThreadedTest, HostileTreesInACompleteStreamLoadWithoutHarm)
{
    const std::vector<std::uint8_t> good = Save(*plugin);
    const auto text = PluginCore::StateChunk::Inflate(good);
    ASSERT_TRUE(text);
    const std::optional<Util::Dictionary> saved = PluginCore::StateChunk::Parse(*text);
    ASSERT_TRUE(saved);

    using Mutation = void (*)(Util::Dictionary& record, std::size_t variant);
    // Works on a fresh copy of the saved tree, so changes don't add up from one call to the next.
    // It gives the DSP set variant * 3 extra bytes (0 to 21), then applies the change to each
    // element record. GetDictionary yields null for a value of another type, in which case the
    // tree goes back as it stands.
    const auto mutate = [&saved](Mutation change, std::size_t variant) {
        Util::Dictionary tree = *saved;
        Util::Dictionary* dsp = tree[String("DSP State")].GetDictionary();
        if (!dsp)
            return tree;
        (*dsp)[String("DSPSet Extra Bytes")] = Util::DictionaryValue(Util::DictionaryData(variant * 3, 0xFF));
        Util::Dictionary* elements = (*dsp)[String("DSP Elements")].GetDictionary();
        if (!elements)
            return tree;
        for (auto& [name, element] : *elements) {
            if (Util::Dictionary* record = element.GetDictionary())
                change(*record, variant);
        }
        return tree;
    };
    const Mutation mutations[] = {
        // Extra bytes of lengths a reader might trip over, all bits set or a counting pattern.
        [](Util::Dictionary& record, std::size_t variant) {
            // Variant 1 gives three bytes 11, 48, 85; by i = 7 the sum of 270 wraps to 14. Variant
            // 7 gives an empty array.
            const std::size_t lengths[] = {1, 3, 4, 7, 8, 64, 4097, 0};
            Util::DictionaryData bytes(lengths[variant % 8], 0xFF);
            if (variant % 2)
                for (std::size_t i = 0; i < bytes.size(); ++i)
                    bytes[i] = static_cast<std::uint8_t>(i * 37 + 11);
            record[String("Extra Bytes")] = Util::DictionaryValue(std::move(bytes));
        },
        // Versions no element knows.
        [](Util::Dictionary& record, std::size_t variant) {
            record[String("Param Version")] = Util::DictionaryValue(variant % 2 ? 0xFFFFFFFFu : 0u);
        },
        // Every value out of range or of another type.
        [](Util::Dictionary& record, std::size_t variant) {
            for (auto& [key, value] : record) {
                // The name and version stay as saved, so the record still looks like one of that
                // element and its other values are the ones put to the test.
                if (key == String("Element Name") || key == String("Param Version"))
                    continue;
                // Eight variants pass through the four cases twice. The second pass differs in the
                // number of extra bytes on the DSP set and, in case 1, in sign.
                switch (variant % 4) {
                case 0: value = Util::DictionaryValue(0xFFFFFFFFu); break;
                // Variant 1 gives FLT_MAX and variant 5 gives -FLT_MAX. Both are finite, but
                // scaling them up would overflow to infinity, which the isfinite check below would
                // catch.
                case 1: value = Util::DictionaryValue(variant % 8 == 1 ? FLT_MAX : -FLT_MAX); break;
                case 2: value = Util::DictionaryValue(std::int32_t{-1}); break;
                default: value = Util::DictionaryValue("x"); break;
                }
            }
        },
    };
    // Three mutations with eight variants each make 24 loads, each into a new instance so that no
    // result depends on an earlier one.
    for (const Mutation change : mutations) {
        for (std::size_t variant = 0; variant < 8; ++variant) {
            SCOPED_TRACE(variant);
            auto target = MakePlugin(nullptr);
            // The load is expected to succeed: the text is a valid typed dictionary, and unusable
            // values inside it don't fail the chunk as a whole.
            EXPECT_TRUE(Load(*target, ChunkOf(mutate(change, variant))));
            EXPECT_FALSE(Save(*target).empty());
            for (const auto& [name, element] : target->GetDSPSet()->GetElementMap()) {
                // The map may hold null entries, which have no parameters to check.
                if (!element)
                    continue;
                for (const auto& [param, handle] : element->GetParams()) {
                    const DSP::ParamValue value = handle.ReadValue(DSP::UIThread);
                    // Only floats can be infinite or NaN; parameters of other types are passed
                    // over.
                    if (const float* f = std::get_if<float>(&value)) {
                        EXPECT_TRUE(std::isfinite(*f)) << name.StdString() << " " << param.StdString();
                    }
                }
            }
        }
    }
}

TEST_F(PluginStateThreadedTest, VersionsDecideHowATreeIsApplied)
{
    auto source = MakePlugin(nullptr);
    SetUI(*source, "Band 0 Gain", 9.0f);
    const Util::Dictionary dsp = source->buildDSPState();

    Util::Dictionary future;
    future[String("DSP State")] = Util::DictionaryValue(dsp);
    future[String("Major Version")] = Util::DictionaryValue(2u);
    // The load reports success although nothing is applied, so the return value alone doesn't tell
    // whether values changed.
    EXPECT_TRUE(Load(*plugin, ChunkOf(future)));
    EXPECT_EQ(UIValue<float>(*plugin, "Band 0 Gain"), 0.0f) << "a later major version changes nothing";

    // "Major Version" of another type: the tree is an older DSP tree.
    Util::Dictionary legacy = dsp;
    legacy[String("Major Version")] = Util::DictionaryValue(std::int32_t{1});
    // The gain is still at 0 after the refused version, so the 9 read next can only come from this
    // chunk.
    EXPECT_TRUE(Load(*plugin, ChunkOf(legacy)));
    EXPECT_EQ(UIValue<float>(*plugin, "Band 0 Gain"), 9.0f);

}

// A complete stream whose text is no typed dictionary fails the load as a whole: the typed reader
// takes a document whole or not at all, so one value of the wrong type voids the rest too, and
// the host is told so that it keeps its own copy.
TEST_F(PluginStateThreadedTest, TextsThatAreNoTypedDictionaryFailTheLoadAndApplyNothing)
{
    auto source = MakePlugin(nullptr);
    SetUI(*source, "Band 0 Gain", 9.0f);
    const auto good = PluginCore::StateChunk::Inflate(Save(*source));
    ASSERT_TRUE(good);
    std::string whole(good->begin(), good->end());
    ASSERT_EQ(whole.front(), '{');
    // Drops the opening brace of the good text and puts a new one with the extra entry in front.
    // Everything after that entry is still valid, so the added value alone must cause the refusal.
    const std::string oneWrongValue = "{ \"A Wrong Value\" : { \"Type\" : \"Float\", \"Value\" : \"x\" }," + whole.substr(1);
    // The value fits this time, but the tag is in lower case: type names are matched exactly, and
    // "float" is not "Float".
    const std::string oneUnknownTag = "{ \"A Wrong Value\" : { \"Type\" : \"float\", \"Value\" : 1 }," + whole.substr(1);

    for (const std::string& text : {std::string("[1, 2, 3]"), std::string("not json at all"),
                                    std::string("{ \"Major Version\" : { \"Type\" : \"UInt\", \"Value\" : -1 } }"),
                                    oneWrongValue, oneUnknownTag}) {
        SCOPED_TRACE(text.substr(0, 60));
        std::vector<std::uint8_t> chunk(PluginCore::StateChunk::GetSize(text));
        ASSERT_TRUE(PluginCore::StateChunk::Write(text, chunk));
        auto target = MakePlugin(nullptr);
        // Saved before the load, so that the comparison covers the complete state and not just the
        // one gain.
        const std::vector<std::uint8_t> before = Save(*target);
        EXPECT_FALSE(target->loadState(static_cast<std::uint32_t>(chunk.size()), chunk.data(), 0, 1));
        EXPECT_EQ(UIValue<float>(*target, "Band 0 Gain"), 0.0f);
        EXPECT_EQ(Save(*target), before);
    }
    // The document the forged ones were made from loads.
    std::vector<std::uint8_t> chunk(PluginCore::StateChunk::GetSize(whole));
    ASSERT_TRUE(PluginCore::StateChunk::Write(whole, chunk));
    // The counterpart to the refusals: the same text without the added entry loads and brings the
    // gain of 9.
    EXPECT_TRUE(Load(*plugin, chunk));
    EXPECT_EQ(UIValue<float>(*plugin, "Band 0 Gain"), 9.0f);
}

TEST_F(PluginStateThreadedTest, ProToolsDefaultStateGoesToTheDefaultRestore)
{
    Util::Dictionary ui;
    ui[String("Selected")] = Util::DictionaryValue("Jazz");
    Util::Dictionary tree;
    // There is no "DSP State" in this tree; the context state alone is enough for the load to
    // succeed.
    tree[String("Context State")] = Util::DictionaryValue(ui);
    tree[String("Major Version")] = Util::DictionaryValue(1u);
    tree[String("PT Default State")] = Util::DictionaryValue(true);
    ASSERT_TRUE(Load(*plugin, ChunkOf(tree)));
    // Both restore methods of the context store the tree alike, so only the counters show which
    // one was called.
    EXPECT_EQ(context->defaultRestores, 1);
    EXPECT_EQ(context->ordinaryRestores, 0);
    EXPECT_EQ(context->state, ui);

    // The number 1 in place of the Bool true. The flag is then ignored and the load takes the
    // ordinary path, with the same context state.
    tree[String("PT Default State")] = Util::DictionaryValue(1u);
    ASSERT_TRUE(Load(*plugin, ChunkOf(tree)));
    EXPECT_EQ(context->ordinaryRestores, 1) << "a flag of another type counts as missing";
}

TEST_F(PluginStateThreadedTest, RestoredTreesCarryTheSpectrumWindowSizeIntoTheUIState)
{
    Util::Dictionary spectrum;
    spectrum[String("Spectrum Average Window Size")] = Util::DictionaryValue(7u);
    Util::Dictionary elements;
    elements[String("Spectrum")] = Util::DictionaryValue(spectrum);
    Util::Dictionary dsp;
    dsp[String("DSP Elements")] = Util::DictionaryValue(elements);
    Util::Dictionary tree;
    tree[String("DSP State")] = Util::DictionaryValue(dsp);
    // Left empty on purpose: the window size found in the UI state afterwards must have been taken
    // from the Spectrum element in the DSP tree.
    tree[String("Context State")] = Util::DictionaryValue(Util::Dictionary());
    tree[String("Major Version")] = Util::DictionaryValue(1u);
    ASSERT_TRUE(Load(*plugin, ChunkOf(tree)));
    Util::Dictionary expected;
    expected[String("Spectrum Average Window Size")] = Util::DictionaryValue(7u);
    // Stops the test if the key is absent, because the next line looks it up with at().
    ASSERT_TRUE(context->state.count(String("Plumb Line UI")));
    EXPECT_EQ(context->state.at(String("Plumb Line UI")), Util::DictionaryValue(expected));
}

TEST_F(PluginStateThreadedTest, PresetChunkHoldsTheDefaults)
{
    // Moves the gain away from its default, so that a preset chunk built from current values would
    // be noticed.
    SetUI(*plugin, "Band 0 Gain", 3.0f);
    std::vector<std::uint8_t> chunk(plugin->getPresetChunkSize());
    ASSERT_TRUE(plugin->savePresetChunk(static_cast<std::uint32_t>(chunk.size()), chunk.data()));
    const auto tree = PluginCore::StateChunk::Parse(*PluginCore::StateChunk::Inflate(chunk));
    ASSERT_TRUE(tree);
    // The context's current state is empty while its default tree holds one entry, so a match
    // shows that the default was asked for.
    EXPECT_EQ(tree->at(String("Context State")), Util::DictionaryValue(context->GetDefaultUIState()));
    EXPECT_EQ(*tree->at(String("Major Version")).GetUInt(), 1u);
    const Util::Dictionary& dsp = *tree->at(String("DSP State")).GetDictionary();
    const Util::Dictionary& eq = *dsp.at(String("DSP Elements")).GetDictionary()->at(String("EQ")).GetDictionary();
    const float defaultGain = EQ(*plugin).GetParams().at(String("Band 0 Gain")).AsFloat()->GetDefault();
    EXPECT_EQ(*eq.at(String("Band 0 Gain")).GetFloat(), defaultGain);
    // The chunk holds the default gain and the instance has 3, so the two must not compare equal.
    EXPECT_FALSE(Equal(*plugin, chunk));
}

} // namespace

} // namespace PluginStateTests
