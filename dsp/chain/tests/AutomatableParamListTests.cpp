/*
 * Checks a list that gives the host a fixed row of parameter slots, each tied to a parameter of a
 * named DSP module. Tab-separated text is turned into entries by Parse or Build, SetEntries stores
 * them, and RebuildCache resolves them against the modules before GetValue and SetValue address
 * them by index. The thread argument picks the side a call acts for: 0 is processing, 1 is the UI.
 * All tests share a fixture that owns a host and a name-to-element map, built anew for each test
 * and holding only the gain until a test adds the EQ.
 */
#include "XqBase/Util/ResourceManager.h"
#include "XqBase/Util/ChannelConfig.h"
#include "dsp/chain/AutomatableParamList.h"
#include "dsp/chain/SimpleGain.h"
#include "dsp/eq/EQElement.h"
#include "dsp/host/PluginElementHost.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

namespace AutomatableParamListTests {

namespace {

using DSP::AutomatableParamList;
using String = XqCore::Private::String;

// The modules by name, as the DSP set holds them.
class Modules : public DSP::AutomatableModuleLookup {
public:
    // The returned pointer is borrowed: the map keeps ownership, so replacing an element leaves
    // earlier results dangling. A plain find is used because operator[] would insert a null
    // element for an unknown name.
    DSP::Element* FindModule(const String& name) override
    {
        const auto it = elements.find(name.StdString());
        return it == elements.end() ? nullptr : it->second.get();
    }
    std::map<std::string, std::unique_ptr<DSP::Element>> elements;
};

class AutomatableParamListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        modules.elements["Simple Gain"] =
            std::make_unique<DSP::SimpleGain>(&host, 48000.0f, DSP::kConfigStereo);
    }
    // Call this before LoadShipped. Entries take their descriptions from the modules present while
    // the list is built, and a row whose module is missing only gets a float placeholder.
    void AddEQ()
    {
        modules.elements["EQ"] =
            std::make_unique<PlumblineDSP::EQElement>(&host, 48000.0f, DSP::kConfigStereo);
    }
    std::vector<DSP::AutomatableParam> LoadShipped()
    {
        // A list that cannot be found yields no entries instead of an error, so the embedded
        // resources are loaded before Build asks for the file.
        Util::ResourceManager::Instance().LoadModuleResources("XqResEmbed");
        const String files[] = {String(DSP::kAutomatableParamListFile)};
        return AutomatableParamList::Build(files, modules);
    }
    static String Name(const DSP::AutomatableParam& p)
    {
        // Works for every kind of description because each alternative has a name member; adding
        // one without it stops this from compiling.
        return std::visit([](const auto& d) { return d.name; }, p.description);
    }

    // Declared before modules so that it is destroyed after them: the elements are built with this
    // host's address.
    DSP::PluginElementHost host;
    Modules modules;
};

TEST_F(AutomatableParamListTest, ShippedListNamesRealEQParameters)
{
    AddEQ();
    const auto entries = LoadShipped();
    // One bypass plus 8 bands of 8 parameters: 1 + 8 * 8 = 65.
    ASSERT_EQ(entries.size(), 65u);
    struct Expected {
        std::size_t index;
        const char* host;
        const char* param;
        // Index of the alternative in the description variant: 0 is float, 1 is bool, 2 is
        // enumeration.
        std::size_t kind;
    };
    // Band b, counted from 0, starts at index 1 + 8 * b, so band 1 begins at 9 and the last entry
    // of band 7 is 1 + 56 + 7 = 64. Host names count bands from 1, while the EQ's own names count
    // from 0.
    const Expected expected[] = {
        {0, "EQ Bypass", "Bypass", 1},
        {1, "EQ B1 Enable", "Band 0 Enable", 1},
        {2, "EQ B1 Freq", "Band 0 Frequency", 0},
        {5, "EQ B1 Shape", "Band 0 Shape", 2},
        {9, "EQ B2 Enable", "Band 1 Enable", 1},
        {64, "EQ B8 Dyn Mode", "Band 7 DynamicsMode", 2},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.index);
        EXPECT_EQ(Name(entries[e.index]).StdString(), e.host);
        EXPECT_EQ(entries[e.index].moduleName.StdString(), "EQ");
        EXPECT_EQ(entries[e.index].paramName.StdString(), e.param);
        EXPECT_EQ(entries[e.index].description.index(), e.kind);
    }
    auto* eq = static_cast<DSP::ElementDispatcher*>(modules.FindModule("EQ"));
    // Parsing keeps rows with unknown parameter names, so the entry count alone would not reveal a
    // misspelt one; each name is therefore looked up in a real EQ.
    for (const auto& entry : entries) {
        const DSP::ElementParamVariant p = eq->FindParam(entry.paramName);
        EXPECT_TRUE(std::visit([](const auto& h) { return h.IsValid(); }, p.Get()))
            << entry.paramName.StdString();
        // Comparing indices relies on the handle variant and the description variant listing their
        // kinds in the same order.
        EXPECT_EQ(p.index(), entry.description.index()) << entry.paramName.StdString();
    }
    const auto& shape = std::get<DSP::HostEnumParamDescription>(entries[5].description);
    // Both ends of the range are valid values, hence one label more than the difference.
    EXPECT_EQ(shape.labels.size(), shape.maximum - shape.minimum + 1);
    const auto& freq = std::get<DSP::HostFloatParamDescription>(entries[2].description);
    EXPECT_LT(freq.minimum, freq.defaultValue);
    EXPECT_LT(freq.defaultValue, freq.maximum);
}

TEST_F(AutomatableParamListTest, ListTextCases)
{
    struct Case {
        const char* name;
        std::string text;
        std::vector<const char*> hostNames;
    };
    // A run of CR and LF counts as a single row break, but one at the very start ends a first row
    // of one column. A malformed row empties the whole list, even when a complete row precedes it,
    // whereas an unknown module or parameter keeps its row so that later indices do not shift.
    const Case cases[] = {
        {"empty", "", {}},
        {"one row, no line end", "Out\tSimple Gain\tGain(dB)", {"Out"}},
        {"CR LF CR LF between rows", "A\tSimple Gain\tGain(dB)\r\n\r\nB\tSimple Gain\tGain(dB)", {"A", "B"}},
        {"trailing line ends", "A\tSimple Gain\tGain(dB)\n\r\n", {"A"}},
        {"leading line end: one column", "\r\nA\tSimple Gain\tGain(dB)", {}},
        {"two columns", "A\tSimple Gain\r\nB\tSimple Gain", {}},
        {"four columns", "A\tSimple Gain\tGain(dB)\tx", {}},
        {"ends inside a row", "A\tSimple Gain\tGain(dB)\r\nB\tSimple Gain\t", {}},
        {"row for a missing module keeps its index", "A\tNo Such\tGain(dB)\r\nB\tSimple Gain\tGain(dB)", {"A", "B"}},
        {"unknown parameter kept", "C\tSimple Gain\tNope", {"C"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto entries = AutomatableParamList::Parse(c.text, modules);
        // Fatal on mismatch, because the loop below indexes hostNames by entry number.
        ASSERT_EQ(entries.size(), c.hostNames.size());
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(Name(entries[i]).StdString(), c.hostNames[i]);
    }
    const auto gain = AutomatableParamList::Parse("Out\tSimple Gain\tGain(dB)", modules);
    const auto& d = std::get<DSP::HostFloatParamDescription>(gain[0].description);
    EXPECT_EQ(d.minimum, -20.0f);
    EXPECT_EQ(d.maximum, 10.0f);
    EXPECT_EQ(d.defaultValue, 0.0f);

    // The placeholder of a missing module reads 0 and takes nothing, on either thread.
    AutomatableParamList missing;
    missing.SetEntries(AutomatableParamList::Parse("A\tNo Such\tGain(dB)", modules));
    missing.RebuildCache(modules);
    ASSERT_EQ(missing.size(), 1u);
    const auto& placeholder = std::get<DSP::HostFloatParamDescription>(missing.GetEntries()[0].description);
    EXPECT_EQ(placeholder.defaultValue, 0.0f);
    for (std::uint32_t thread : {0u, 1u}) {
        // Comparing whole variants also checks that the placeholder holds a float, not just a
        // zero.
        EXPECT_EQ(missing.GetValue(thread, 0, modules), DSP::AutomatableParamValue(0.0f));
        EXPECT_FALSE(missing.SetValue(thread, 0, Controller::KVCAny(3.0f), modules));
    }
}

TEST_F(AutomatableParamListTest, MissingFileGivesNoEntries)
{
    const String files[] = {String("DSP/NoSuchList.txt")};
    EXPECT_TRUE(AutomatableParamList::Build(files, modules).empty());
}

TEST_F(AutomatableParamListTest, SetAnswersWhetherTheValueChanged)
{
    AutomatableParamList list;
    list.SetEntries(
        AutomatableParamList::Parse("Out\tSimple Gain\tGain(dB)\r\nX\tSimple Gain\tNope", modules));
    list.RebuildCache(modules);
    // The two passes work on the same gain, so each needs its own target: a second set to -3 would
    // change nothing and answer false. Both targets lie inside -20 to 10 and read back exactly.
    for (const std::uint32_t thread : {1u, 0u}) {
        SCOPED_TRACE(thread);
        const float current = std::get<float>(list.GetValue(thread, 0, modules));
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(current), modules));
        const float next = thread == 1 ? -3.0f : 2.5f;
        EXPECT_TRUE(list.SetValue(thread, 0, Controller::KVCAny(next), modules));
        EXPECT_EQ(std::get<float>(list.GetValue(thread, 0, modules)), next);
        // Wrong types, non-finite values, unknown parameters and indices change nothing.
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(1.0), modules));
        // An int is refused although 7 lies within the gain's range: the held type must match,
        // with no conversion.
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(7), modules));
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(true), modules));
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(), modules));
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(std::nanf("")), modules));
        EXPECT_FALSE(list.SetValue(thread, 0, Controller::KVCAny(INFINITY), modules));
        EXPECT_EQ(std::get<float>(list.GetValue(thread, 0, modules)), next);
        EXPECT_FALSE(list.SetValue(thread, 1, Controller::KVCAny(4.0f), modules));
        EXPECT_EQ(std::get<float>(list.GetValue(thread, 1, modules)), 0.0f);
        // The list has two entries, so 2 is the first index past the end; it is answered with
        // false.
        EXPECT_FALSE(list.SetValue(thread, 2, Controller::KVCAny(4.0f), modules));
    }
}

TEST_F(AutomatableParamListTest, ProcessingSideSeesUISetAndAllocatesNothing)
{
    AddEQ();
    AutomatableParamList list;
    list.SetEntries(LoadShipped());
    list.RebuildCache(modules);
    ASSERT_EQ(list.GetCache().size(), 65u);
    ASSERT_TRUE(list.SetValue(1, 0, Controller::KVCAny(true), modules));
    ASSERT_TRUE(list.SetValue(1, 5, Controller::KVCAny(3u), modules));
    ASSERT_TRUE(list.SetValue(1, 2, Controller::KVCAny(1234.0f), modules));
    // The caller's value holder allocates; the processing side itself must not.
    const Controller::KVCAny dynamicMode(1u);
    {
        // Results go into locals and are checked only after the count is read, so that the test's
        // own assertions cannot add to it.
        XqTest::AllocationCounter counter;
        const auto bypass = list.GetValue(0, 0, modules);
        const auto shape = list.GetValue(0, 5, modules);
        const auto freq = list.GetValue(0, 2, modules);
        const bool changed = list.SetValue(0, 64, dynamicMode, modules);
        EXPECT_EQ(counter.Count(), 0u);
        EXPECT_TRUE(std::get<bool>(bypass));
        EXPECT_EQ(std::get<unsigned int>(shape), 3u);
        EXPECT_EQ(std::get<float>(freq), 1234.0f);
        EXPECT_TRUE(changed);
    }
    // An enumeration from outside is clamped to its range.
    const auto& shape = std::get<DSP::HostEnumParamDescription>(list.GetEntries()[5].description);
    // Unlike a non-finite float, an enumeration value that is too large is not refused. The answer
    // is true because the clamped value still differs from the 3 set earlier.
    EXPECT_TRUE(list.SetValue(1, 5, Controller::KVCAny(1000u), modules));
    EXPECT_EQ(std::get<unsigned int>(list.GetValue(1, 5, modules)), shape.maximum);
}

TEST_F(AutomatableParamListTest, ProcessingGetDeliversWhatTheUIQueued)
{
    AutomatableParamList list;
    list.SetEntries(AutomatableParamList::Parse("Out\tSimple Gain\tGain(dB)", modules));
    list.RebuildCache(modules);
    // While the host processes, UI changes wait in the module's mailbox.
    host.BeginProcessCall(nullptr, false, false);
    // True here means the change was accepted into the queue; the element itself still holds the
    // old gain.
    EXPECT_TRUE(list.SetValue(1, 0, Controller::KVCAny(-4.0f), modules));
    auto* gain = static_cast<DSP::SimpleGain*>(modules.FindModule("Simple Gain"));
    EXPECT_EQ(gain->GetGainDB(), 0.0f) << "still queued";
    // Reading from the processing side delivers the queued change first, so this call is what
    // moves the element to -4 in the check below.
    EXPECT_EQ(std::get<float>(list.GetValue(0, 0, modules)), -4.0f);
    EXPECT_EQ(gain->GetGainDB(), -4.0f);
    host.EndProcessCall();
}

TEST_F(AutomatableParamListTest, CacheFollowsRecreatedModules)
{
    AutomatableParamList list;
    list.SetEntries(AutomatableParamList::Parse("Out\tSimple Gain\tGain(dB)", modules));
    list.RebuildCache(modules);
    // The assignment destroys the old gain, so the cached pointer dangles until RebuildCache runs;
    // no value may be read or set in between. The entries themselves need no new parse.
    modules.elements["Simple Gain"] = std::make_unique<DSP::SimpleGain>(&host, 44100.0f, DSP::kConfigMono);
    list.RebuildCache(modules);
    ASSERT_EQ(list.GetCache().size(), 1u);
    EXPECT_EQ(list.GetCache()[0].element, modules.FindModule("Simple Gain"));
    EXPECT_TRUE(list.SetValue(0, 0, Controller::KVCAny(-1.0f), modules));
    EXPECT_EQ(static_cast<DSP::SimpleGain*>(modules.FindModule("Simple Gain"))->GetGainDB(), -1.0f);
}

} // namespace

} // namespace AutomatableParamListTests
