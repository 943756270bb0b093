/*
 * Loads preset files in an older XML layout through a test handler and checks what reaches the
 * current preset. OldFile installs OldHandler, whose fixed tables take an old parameter name to an
 * old number, that number plus 90 to a target, and the target to an element and parameter name.
 * Values marked direct skip the last step and land in a list the tests read. Other cases cover
 * malformed files, a file object without OldHandler, and the translation of old enumeration
 * numbers by name.
 */
#include "PresetFileTestSet.h"
#include "PresetTestSet.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace LegacyPresetFileTests {

namespace {

using namespace PresetTest;
using Preset::ParamKey;

// Older files: root "OldPreset", params version 1, plug-in 2.x. "Amp" parameters "Vol", "Sw" and
// "Mode" map onto "Gain", "Enabled" and "Mode"; "Direct" is handed to the product; "Lost" maps onto
// a parameter the preset lacks. "OldState" blocks become "State". Texts is optional.
class OldHandler : public Preset::LegacyPresetFileHandlerBase {
public:
    using LegacyPresetFileHandlerBase::LegacyPresetFileHandlerBase;
    Str GetLegacyRootName() const override { return Str("OldPreset"); }
    bool IsLegacyParamsVersionSupported(std::uint32_t v) const override { return v == 1; }
    std::int32_t GetLegacyMajorVersion() const override { return 2; }
    bool IsLegacyCategoryRequired(const Str& name) const override { return !(name == "Texts"); }
    Preset::PresetResult<Str> ReadLegacyParamQualifier(const Preset::XqTiXmlElement& param) override
    {
        // Attribute gives null when Unit is missing; the qualifier is then an empty text.
        const char* unit = param.Attribute("Unit");
        return Str(unit ? unit : "");
    }
    std::optional<std::int32_t> FindLegacyParam(const Str& qualifier, const Str& element, const Str& param) override
    {
        // Recorded before any lookup, so the list has an entry for unknown parameters too, in call
        // order.
        qualifiers.push_back(qualifier.StdString());
        if (!(element == "Amp"))
            return std::nullopt;
        for (const auto& [name, id] : kIds)
            if (param == name)
                return id;
        return std::nullopt;
    }
    // Vol 10 becomes 100, Mode 12 becomes 102 and Lost 14 becomes 104, the numbers the two name
    // functions below test for.
    std::optional<std::int32_t> MapLegacyParam(std::int32_t legacyID) const override { return legacyID + 90; }
    bool IsDirectLegacyParam(std::optional<std::int32_t> legacyID) const override { return legacyID == 13; }
    void ApplyLegacyValue(std::int32_t target, float value, bool flag, std::int32_t number) override
    {
        direct.emplace_back(target, value, flag, number);
    }
    Str GetTargetElementName(std::int32_t target) const override { return Str(target == 104 ? "Gone" : "Amp"); }
    Str GetTargetParamName(std::int32_t target) const override
    {
        switch (target) {
        case 100: return Str("Gain");
        case 101: return Str("Enabled");
        case 102: return Str("Mode");
        default: return Str("Lost");
        }
    }
    std::optional<Str> GetLegacyExtraBytesName(const Str& element) const override
    {
        return element == "OldState" ? std::optional<Str>(Str("State")) : std::nullopt;
    }

    static constexpr std::pair<const char*, std::int32_t> kIds[] = {{"Vol", 10}, {"Sw", 11}, {"Mode", 12}, {"Direct", 13}, {"Lost", 14}};
    std::vector<std::tuple<std::int32_t, float, bool, std::int32_t>> direct;
    std::vector<std::string> qualifiers;
};

class OldFile : public TestPresetFile {
public:
    // Called here because a virtual call made during a base class's construction would not reach
    // this override.
    OldFile() { CreateLegacyHandler(); }
    void CreateLegacyHandler() override { pLegacyHandler = std::make_unique<OldHandler>(this); }
    OldHandler& Handler() { return static_cast<OldHandler&>(*pLegacyHandler); }
};

// The check box part is always present and the root attributes can be swapped, so an error case
// can vary the versions alone. Plug-in version 2999 still counts as 2.x, while 3000 is refused
// below.
std::string OldDocument(const std::string& categories, const char* versions = "PresetVer=\"1\" PluginVer=\"2999\"")
{
    return std::string("<?xml version=\"1.0\"?><OldPreset ") + versions + " Comments=\"old\">" +
           "<CheckBoxes><CheckBox Name=\"M\" CheckboxID=\"1\" Value=\"1\"/></CheckBoxes>" + categories + "</OldPreset>";
}

TEST(LegacyPresetFile, OlderLayoutLoadsThroughTheHandlerAndSkipsWhatItDoesNotKnow)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Old.xml");
    // Parameter order matters: Sw, Unknown, Mode puts a name without a mapping between two known
    // ones, and makes Mode's Unit the third qualifier recorded.
    const std::string text = OldDocument(
        "<Dynamics Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Sw\" Value=\"0\"/>"
        "<Param ElementID=\"Amp\" ParamID=\"Unknown\" Value=\"9\"/>"
        "<Param ElementID=\"Amp\" ParamID=\"Mode\" Unit=\"idx\" Value=\"2\"/></Dynamics>"
        "<Tone Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Direct\" Value=\"2.5\"/>"
        "<Param ElementID=\"Amp\" ParamID=\"Direct\" Value=\"1\"/>"
        "<Param ElementID=\"Amp\" ParamID=\"Lost\" Value=\"4\"/>"
        "<Param ElementID=\"Amp\" ParamID=\"Vol\" Value=\"-3,5\"/>"
        "<ExtraBytes ElementID=\"Other\" Data=\"AQ==\"/><ExtraBytes ElementID=\"OldState\" Data=\"BQY=\"/></Tone>");
    WriteText(path, text);
    OldFile file;
    // The file has no entry for Fine, so this value shows whether loading resets what it does not
    // mention.
    std::get<Preset::PresetParam<float>>(file.presetData.params.at(ParamKey{"Amp", "Fine"})).tValue = 0.75f;
    auto loaded = file.Load(Str(path));
    ASSERT_TRUE(loaded) << MessageOf(loaded.error());

    EXPECT_FALSE(ValueOf<bool>(file.presetData, "Amp", "Enabled"));
    EXPECT_EQ(ValueOf<unsigned int>(file.presetData, "Amp", "Mode"), 2u) << "read past the unknown parameter";
    // The file spells this value -3,5, so a decimal comma must be accepted.
    EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Gain"), -3.5f);
    EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Fine"), 0.75f) << "a value the file does not set stays";
    // The block sits under Tone in the file, yet ends up with the category Texts: the old position
    // does not decide it.
    EXPECT_EQ(file.presetData.extraBytes.at(Str("State")), (Preset::ExtraBytes{{5, 6}, Str("Texts")}));
    EXPECT_FALSE(file.presetData.extraBytes.contains(Str("Other")));
    EXPECT_FALSE(file.IsCategoryActive(Str("Texts"))) << "an optional category that is missing turns off";
    ASSERT_EQ(file.presetData.checkBoxes.size(), 1u);
    EXPECT_EQ(file.mapAttributes.at(Str("Comments")), "old");
    using Direct = std::tuple<std::int32_t, float, bool, std::int32_t>;
    // Both entries carry target 13 + 90 = 103. The text 2.5 arrives with flag false and number 0,
    // the text 1 with true and 1.
    EXPECT_EQ(file.Handler().direct, (std::vector<Direct>{{103, 2.5f, false, 0}, {103, 1.0f, true, 1}}));
    EXPECT_EQ(file.Handler().qualifiers[2], "idx");
    EXPECT_EQ(file.upgradedFrom, 1u);
    EXPECT_EQ(file.GetFileParamsVersion(), 3u);
    EXPECT_TRUE(file.IsConverted());

    EXPECT_TRUE(file.Save(true));
    EXPECT_EQ(ReadText(path), text) << "an older file is not rewritten in place";
}

TEST(LegacyPresetFile, OlderLayoutErrors)
{
    const std::string dynamics = "<Dynamics Enabled=\"1\"/>";
    const std::string tone = "<Tone Enabled=\"1\"/>";
    // Each document is built to fail at one point with one message. In TinyXML a comment node has
    // its text as its value, so a comment holding just the word Dynamics is found by that name
    // without being an element.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {OldDocument(dynamics + tone, "PresetVer=\"2\" PluginVer=\"2999\""), "Invalid params version, 2"},
        {OldDocument(dynamics + tone, "PresetVer=\"1\" PluginVer=\"3000\""), "Invalid plugin version, 3000"},
        {OldDocument(dynamics), "Missing category: Tone"},
        {OldDocument("<!--Dynamics-->" + tone), "Category was not a valid XML element."},
        {OldDocument("<Dynamics><!--Param--></Dynamics>" + tone), "Param was not a valid XML element."},
        {OldDocument("<Dynamics><Param/></Dynamics>" + tone), "Invalid element ID."},
        {OldDocument("<Dynamics><Param ElementID=\"Amp\"/></Dynamics>" + tone), "Invalid parameter ID."},
        {OldDocument(dynamics + "<Tone><!--ExtraBytes--></Tone>"), "ExtraBytes was not a valid XML element."},
        {OldDocument(dynamics + "<Tone><ExtraBytes Data=\"AQ==\"/></Tone>"), "Invalid element ID."},
    };
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Old.xml");
    for (const auto& [text, message] : cases) {
        SCOPED_TRACE(text);
        WriteText(path, text);
        OldFile file;
        auto loaded = file.Load(Str(path));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().GetCategory().StdString(), "Preset::Parse");
        EXPECT_EQ(MessageOf(loaded.error()), message);
        EXPECT_FALSE(file.IsConverted());
    }
}

TEST(LegacyPresetFile, TheBaseHandlerTakesNoFileForAnOlderLayout)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Old.xml");
    WriteText(path, OldDocument("<Dynamics Enabled=\"1\"/><Tone Enabled=\"1\"/>"));
    // A plain TestPresetFile lacks OldHandler, so the same root name that OldFile accepts is
    // refused.
    TestPresetFile file;
    auto loaded = file.Load(Str(path));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(MessageOf(loaded.error()), "Invalid preset file type, OldPreset");
    EXPECT_FALSE(file.IsLegacyLayout(Str("OldPreset")));
}

TEST(LegacyPresetFile, EnumerationValuesTranslateByTheirNames)
{
    XqTest::TestElementHost host;
    Categories categories;
    Elements set{host};
    TestInterface dsp{&categories, false, set.map};
    OldFile file;
    OldHandler& handler = file.Handler();
    const std::int32_t mode = 102; // Amp/Mode, labelled A to D
    const std::vector<std::optional<Str>> names = {Str("B"), Str("X"), std::nullopt, Str("D")};
    // B and D are labels of the mode, with values 1 and 3; X is not a label and the empty slot has
    // no name, so both drop out. The map holds the enumeration's value: B stands first in names
    // yet gives 1.
    EXPECT_EQ(handler.GetEnumValueIndices(dsp, mode, names), (std::map<Str, std::uint32_t>{{Str("B"), 1}, {Str("D"), 3}}));
    // Old number to index in names: 7 goes to index 3, D, value 3; 8 to index 1, X, which has no
    // value; 9 to index 10, past the four names. 5 is not listed and falls back to index 0, B,
    // value 1.
    const std::map<std::uint32_t, std::uint32_t> positions = {{7, 3}, {8, 1}, {9, 10}};
    EXPECT_EQ(handler.ConvertLegacyEnumValue(7, dsp, mode, positions, names), 3u);
    EXPECT_EQ(handler.ConvertLegacyEnumValue(8, dsp, mode, positions, names), 0u) << "a name without a value";
    EXPECT_EQ(handler.ConvertLegacyEnumValue(5, dsp, mode, positions, names), 1u) << "unlisted: the first name";
    EXPECT_EQ(handler.ConvertLegacyEnumValue(9, dsp, mode, positions, names), 0u) << "a position beyond the names";
    EXPECT_TRUE(handler.GetEnumValueIndices(dsp, 104, names).empty()) << "an element that does not exist";
}

} // namespace

} // namespace LegacyPresetFileTests
