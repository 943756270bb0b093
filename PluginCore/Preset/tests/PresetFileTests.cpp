/*
 * Checks saving, loading, renaming, listing and removing of preset files on real files in
 * temporary folders. A test typically changes presetData in memory or writes a raw document by
 * hand, runs the call it checks, and then compares the reloaded data, the error or the bytes on
 * disk. Some saved files are also read by a Python script, so that the writer is not judged only
 * by its own reader. Two pieces of process-wide state are involved: the decimal separator,
 * restored by a guard object, and the rename function, replaced for the whole program.
 */
#include "PresetFileTestSet.h"

#include "XqBase/Util/FilePath.h"
#include "tools/testsupport/ConfiguredPaths.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace PresetFileTests {

// Lets a test end the process between the written temporary and its rename, as a crash would.
namespace {
bool g_crashBeforeRename = false;
}
// Being defined in the program itself, this takes the place of the C library's rename for calls
// the dynamic linker resolves by name. It has to stay outside the unnamed namespaces, which would
// give it internal linkage and hide it from those calls.
extern "C" int rename(const char* from, const char* to) noexcept
{
    if (g_crashBeforeRename)
        _exit(7);
    using Rename = int (*)(const char*, const char*);
    // RTLD_NEXT finds the next definition after this one in the search order; a plain lookup could
    // return this function again and recurse without end. The static makes the lookup happen once.
    static const Rename real = reinterpret_cast<Rename>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

using namespace PresetTest;
using Preset::ParamKey;
using Preset::PresetParam;

// Switches the string class to a decimal comma for one scope and puts back the earlier separator
// at its end, also when an ASSERT leaves the test early. The setting is static, so later tests
// would otherwise inherit the comma.
class DecimalComma {
public:
    DecimalComma() : m_saved(Str::DecimalSeparator()) { Str::SetDecimalSeparator(','); }
    ~DecimalComma() { Str::SetDecimalSeparator(m_saved); }

private:
    char m_saved;
};

std::vector<std::string> DumpWithPython(const std::string& path)
{
    const XqTest::PythonResult run = XqTest::RunPythonFile(std::string(XqTest::TestDir()) + "/preset_xml_dump.py", {path});
    // A failed run adds a test failure but does not stop the helper, which may then return no
    // lines. Callers that index the result must check for emptiness first.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::string> lines;
    std::istringstream in(run.out);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

bool Has(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AnyStartsWith(const std::vector<std::string>& lines, const std::string& prefix)
{
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

TEST(PresetFile, SaveThenLoadKeepsEveryValueExactlyUnderADecimalComma)
{
    // Declared first, so it is destroyed last and the saving as well as both loads run under the
    // comma. The file must still use points: Gain is expected as 1.2345678.
    DecimalComma comma;
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Round.trip.xml");

    TestPresetFile written;
    Preset::Preset& p = written.presetData;
    std::get<PresetParam<float>>(p.params.at(ParamKey{"Amp", "Gain"})).tValue = 1.2345678f;
    std::get<PresetParam<float>>(p.params.at(ParamKey{"Amp", "Fine"})).tValue = -0.5f;
    std::get<PresetParam<bool>>(p.params.at(ParamKey{"Amp", "Enabled"})).tValue = false;
    // Above 2147483647, so the value survives only if it is never squeezed through a signed 32-bit
    // integer.
    std::get<PresetParam<unsigned int>>(p.params.at(ParamKey{"Amp", "Mode"})).tValue = 3000000000u;
    // After name and ID come min, max, default, the value twice, scale and direction flag. The
    // file has one Value attribute for both copies, so they must match for the reloaded slider to
    // compare equal. 1/3 needs the longer text 0.33333334: six decimals would give 0.333333, which
    // reads back as another float.
    p.sliders.emplace_back(Str("Macro"), 3u, -1.5f, 2.75f, 0.25f, 1.0f / 3.0f, 1.0f / 3.0f, 2u, true);
    p.checkBoxes.emplace_back(Str("Mute"), 4u, true, true);
    // Zero bytes, 255 and a markup character go through base64: 00 01 02 becomes AAEC and FF 00 3C
    // becomes /wA8, the AAEC/wA8 expected below.
    p.extraBytes[Str("State")].bytes = {0, 1, 2, 255, 0, '<'};
    written.SetComments(Str("a <b> & \"c\""));
    ASSERT_TRUE(written.SaveToFile(Str(path), p, true));
    EXPECT_TRUE(written.IsOnDisk());
    EXPECT_EQ(written.strPresetName, "Round.trip");

    const std::vector<std::string> dump = DumpWithPython(path);
    ASSERT_FALSE(dump.empty());
    const std::string& counts = dump[0];
    // The first dump line holds two counts: CR LF pairs after a six-character prefix, and LF
    // characters after the last space. Equal counts mean that no line ends with a bare LF.
    const std::size_t crlf = std::stoul(counts.substr(6)), lf = std::stoul(counts.substr(counts.rfind(' ') + 1));
    EXPECT_GT(crlf, 5u);
    EXPECT_EQ(crlf, lf) << "every line ends with CR LF";
    const std::string modified = written.mapAttributes.at(Str("LastModified")).StdString();
    EXPECT_TRUE(Has(dump, "/TestPreset PresetVer='3' PluginVer='2100' PluginBuild='7' Comments='a <b> & \"c\"' "
                          "LastModified='" + modified + "'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Sliders/Slider Name='Macro' SliderID='3' Min='-1.500000' Max='2.750000' "
                          "Default='0.250000' Value='0.33333334' Scale='2' BiDirectional='1'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/CheckBoxes/CheckBox Name='Mute' CheckboxID='4' Value='1'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Tone/Param ElementID='Amp' ParamID='Gain' Value='1.2345678'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Tone/Param ElementID='Amp' ParamID='Fine' Value='-0.500000'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Dynamics/Param ElementID='Amp' ParamID='Enabled' Value='0'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Dynamics/Param ElementID='Amp' ParamID='Mode' Value='3000000000'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Texts/ExtraBytes ElementID='State' Data='AAEC/wA8'"));

    TestPresetFile read;
    ASSERT_TRUE(read.Load(Str(path)));
    EXPECT_EQ(read.presetData, p);
    EXPECT_EQ(read.mapAttributes.at(Str("Comments")), "a <b> & \"c\"");
    EXPECT_EQ(read.GetFileParamsVersion(), 3u);
    // A second load replaces the macros rather than adding to them.
    ASSERT_TRUE(read.Reload());
    EXPECT_EQ(read.presetData.sliders.size(), 1u);
    EXPECT_EQ(read.presetData.checkBoxes.size(), 1u);
}

TEST(PresetFile, WriterClampsSkipsDefaultsAndDisabledCategoriesAndKeepsLaterBlocks)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Rules.xml");
    TestPresetFile file;
    Preset::Preset p = file.presetData;
    std::get<PresetParam<float>>(p.params.at(ParamKey{"Amp", "Gain"})).tValue = 25.0f;
    // The value differs from the default 0 by 0.000004 and still counts as equal, so the writer's
    // comparison must have a tolerance at least this wide. The parameter is then left out of the
    // file.
    std::get<PresetParam<float>>(p.params.at(ParamKey{"Amp", "Fine"})).tValue = 0.000004f; // equals the default
    std::get<PresetParam<bool>>(p.params.at(ParamKey{"Amp", "Enabled"})).tValue = false;
    // A category that is off keeps its element, with Enabled='0', but loses its Param children, so
    // the changed value of Enabled above is not written.
    p.bActivePresetCategories[Str("Dynamics")] = false;
    p.extraBytes.erase(Str("State"));
    // A belongs to a category the preset does not have and is dropped. B stands behind it and must
    // still be written, so a skipped block must not stop the ones after it; its single byte 2
    // gives Ag==.
    p.extraBytes[Str("A")] = Preset::ExtraBytes{{1}, Str("Gone")};
    p.extraBytes[Str("B")] = Preset::ExtraBytes{{2}, Str("Texts")};
    p.extraBytes[Str("C")] = Preset::ExtraBytes{{3}, Str("")};
    ASSERT_TRUE(file.SaveToFile(Str(path), p, false));

    const std::vector<std::string> dump = DumpWithPython(path);
    EXPECT_TRUE(Has(dump, "/TestPreset/Tone/Param ElementID='Amp' ParamID='Gain' Value='20.000000'"));
    EXPECT_FALSE(AnyStartsWith(dump, "/TestPreset/Tone/Param ElementID='Amp' ParamID='Fine'"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Dynamics Enabled='0'"));
    EXPECT_FALSE(AnyStartsWith(dump, "/TestPreset/Dynamics/Param"));
    EXPECT_TRUE(Has(dump, "/TestPreset/Texts/ExtraBytes ElementID='B' Data='Ag=='"));
    EXPECT_FALSE(AnyStartsWith(dump, "/TestPreset/Texts/ExtraBytes ElementID='A'"));
    EXPECT_FALSE(AnyStartsWith(dump, "/TestPreset/Texts/ExtraBytes ElementID='C'"));
    // The third argument of SaveToFile was false, so no LastModified may follow the build number;
    // the round trip above passes true and does get one.
    EXPECT_FALSE(AnyStartsWith(dump, "/TestPreset PresetVer='3' PluginVer='2100' PluginBuild='7' LastModified"));
}

struct MalformedCase {
    const char* category;
    const char* message;
};

// A document of the current layout around the root's content.
std::string Document(const char* body)
{
    // Both versions pass the checks of TestPresetFile, so a case built with this fails on its body
    // and not on the root.
    return std::string("<?xml version=\"1.0\" standalone=\"yes\" ?>\r\n<TestPreset PresetVer=\"3\" PluginVer=\"2100\">") +
           body + "</TestPreset>";
}

TEST(PresetFile, EveryMalformedDocumentGivesItsMessage)
{
    auto slider = [](const char* min, const char* max, const char* def, const char* value) {
        return std::string("<Sliders><Slider Name=\"S\" SliderID=\"1\" Min=\"") + min + "\" Max=\"" + max +
               "\" Default=\"" + def + "\" Value=\"" + value + "\"/></Sliders>";
    };
    // Some cases hold two faults and so fix the order of the checks: version 1.1 is reported
    // although the root lacks its versions too, and Scale 4 is reported before Min x. The params
    // versions -1 and 4294967296, one past the largest 32-bit unsigned value, are reported as 0,
    // outside the supported 2 to 3. A comment whose text is an expected element's name is found by
    // that name and then refused because it is no element.
    const std::vector<std::pair<std::string, MalformedCase>> cases = {
        {"<?xml version=\"1.0\"?><!-- nothing -->", {"Preset::Parse", "Missing root element."}},
        {"<TestPreset PresetVer=\"3\" PluginVer=\"2100\"/>", {"Preset::Parse", "Invalid xml version, . Expected 1.0."}},
        {"<?xml version=\"1.1\"?><TestPreset/>", {"Preset::Parse", "Invalid xml version, 1.1. Expected 1.0."}},
        {"<?xml version=\"1.0\"?><Other PresetVer=\"3\" PluginVer=\"2100\"/>",
         {"Preset::Parse", "Invalid preset file type, Other"}},
        {"<?xml version=\"1.0\"?><TestPreset PresetVer=\"3\" PluginVer=\"3000\"/>",
         {"Preset::Parse", "Invalid plugin version, 3000"}},
        {"<?xml version=\"1.0\"?><TestPreset PresetVer=\"9\" PluginVer=\"2100\"/>",
         {"Preset::Parse", "Invalid params version, 9"}},
        {"<?xml version=\"1.0\"?><TestPreset PresetVer=\"-1\" PluginVer=\"2100\"/>",
         {"Preset::Parse", "Invalid params version, 0"}},
        {"<?xml version=\"1.0\"?><TestPreset PresetVer=\"4294967296\" PluginVer=\"2100\"/>",
         {"Preset::Parse", "Invalid params version, 0"}},
        {"<?xml version=\"1.0\"?><TestPreset Refused=\"1\" PresetVer=\"3\" PluginVer=\"2100\"/>",
         {"Preset::Parse", "Invalid preset file."}},
        {Document("<!--Sliders-->"), {"Preset::Parse", "Sliders was not a valid XML element."}},
        {Document("<Sliders><!--Slider--></Sliders>"), {"Preset::Parse", "Slider was not a valid XML element."}},
        {Document("<Sliders><Slider SliderID=\"-1\"/></Sliders>"), {"Preset::Parse", "Invalid slider ID."}},
        {Document("<Sliders><Slider Scale=\"4\" Min=\"x\"/></Sliders>"), {"Preset::Parse", "Invalid scale type."}},
        {Document(slider("x", "1", "0", "0").c_str()), {"Preset::Value", "Invalid min."}},
        {Document(slider("0", "1,5x", "0", "0").c_str()), {"Preset::Value", "Invalid max."}},
        {Document(slider("0", "1", "", "0").c_str()), {"Preset::Value", "Invalid default."}},
        {Document(slider("0", "1", "0", "nan").c_str()), {"Preset::Value", "Invalid value."}},
        {Document("<!--CheckBoxes-->"), {"Preset::Parse", "CheckBoxes was not a valid XML element."}},
        {Document("<CheckBoxes><!--CheckBox--></CheckBoxes>"),
         {"Preset::Parse", "Checkbox was not a valid XML element."}},
        {Document("<CheckBoxes><CheckBox CheckboxID=\"-3\" Value=\"1\"/></CheckBoxes>"),
         {"Preset::Parse", "Invalid checkbox ID."}},
        {Document("<CheckBoxes><CheckBox Value=\"true\"/></CheckBoxes>"), {"Preset::Value", "Invalid boolean value."}},
        {Document("<CheckBoxes><CheckBox/></CheckBoxes>"), {"Preset::Value", "Invalid boolean value."}},
        {Document("<Dynamics Enabled=\"1\"/><Tone Enabled=\"1\"/>"), {"Preset::Parse", "Missing category: Texts"}},
        {Document("<!--Dynamics--><Texts/><Tone/>"), {"Preset::Parse", "Category was not a valid XML element."}},
        {Document("<Dynamics Enabled=\"1\"><!--Param--></Dynamics><Texts/><Tone/>"),
         {"Preset::Parse", "Parameter was not a valid XML element."}},
        {Document(("<Dynamics/><Texts><!--ExtraBytes--></Texts><Tone/>")),
         {"Preset::Parse", "Extra bytes was not a valid XML element."}},
    };
    XqTest::TempFolder folder;
    for (const auto& [text, c] : cases) {
        SCOPED_TRACE(text);
        const std::string path = folder.Join("Bad.xml");
        WriteText(path, text);
        TestPresetFile file;
        auto loaded = file.Load(Str(path));
        ASSERT_FALSE(loaded);
        EXPECT_EQ(loaded.error().GetCategory().StdString(), c.category);
        EXPECT_EQ(loaded.error().GetCode(), 0);
        EXPECT_EQ(MessageOf(loaded.error()), c.message);
        EXPECT_FALSE(file.IsOnDisk());
    }
}

TEST(PresetFile, ReaderTakesValuesByKindAndLeavesWhatTheFileLacks)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Values.xml");
    // A comment before the root, a category turned off, values of each kind, a text that is no
    // number, an older params version whose renamed parameter is upgraded.
    WriteText(path, "<?xml version=\"1.0\"?>\n<!-- saved by hand -->\n"
                    "<TestPreset PresetVer=\"2\" PluginVer=\"2000\" EnableAnalytics=\"1\">"
                    "<Sliders><Slider Name=\"S\" Min=\"0,5\" Max=\"1.5\" Default=\"1\" Value=\"0.25\"/></Sliders>"
                    "<Dynamics Enabled=\"0\"><Param ElementID=\"Amp\" ParamID=\"Mode\" Value=\" 3 \"/>"
                    "<Param ElementID=\"Amp\" ParamID=\"Enabled\" Value=\"0\"/></Dynamics>"
                    "<Texts Enabled=\"1\"><ExtraBytes ElementID=\"State\" Data=\"not base64!\"/>"
                    "<ExtraBytes ElementID=\"New\" Data=\"AQI=\"/></Texts>"
                    "<Tone Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Volume\" Value=\"-5\"/>"
                    "<Param ElementID=\"Amp\" ParamID=\"Fine\" Value=\"abc\"/>"
                    "<Param ElementID=\"Amp\" ParamID=\"Fine\" Value=\"inf\"/></Tone></TestPreset>");
    TestPresetFile file;
    // The block starts with bytes of its own, so the check below can tell whether text that is not
    // base64 empties the block or leaves it alone.
    file.presetData.extraBytes[Str("State")].bytes = {9, 9};
    // The second Load, in the message, runs only if the first one failed, as gtest evaluates
    // streamed text only on failure.
    ASSERT_TRUE(file.Load(Str(path))) << MessageOf(file.Load(Str(path)).error());
    EXPECT_EQ(file.upgradedFrom, 2u);
    EXPECT_EQ(file.GetFileParamsVersion(), 3u);
    EXPECT_TRUE(file.IsAnalyticsEnabled());
    // The file has only Amp/Volume; UpgradeData moved its -5 to Amp/Gain, where it reaches the
    // float parameter although the text looks like an integer.
    EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Gain"), -5.0f) << "the text -5 is a float";
    EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Fine"), 0.0f);
    EXPECT_EQ(ValueOf<unsigned int>(file.presetData, "Amp", "Mode"), 3u);
    EXPECT_FALSE(ValueOf<bool>(file.presetData, "Amp", "Enabled"));
    EXPECT_FALSE(file.IsCategoryActive(Str("Dynamics")));
    EXPECT_TRUE(file.presetData.extraBytes.at(Str("State")).bytes.empty());
    EXPECT_EQ(file.presetData.extraBytes.at(Str("New")), (Preset::ExtraBytes{{1, 2}, Str("Texts")}));
    ASSERT_EQ(file.presetData.sliders.size(), 1u);
    // Min was written 0,5, so a comma is read as a decimal separator as well. The missing
    // SliderID, Scale and BiDirectional give 0, 0 and false, and the one Value fills both value
    // fields.
    EXPECT_EQ(file.presetData.sliders[0], Preset::HyperSlider(Str("S"), 0u, 0.5f, 1.5f, 1.0f, 0.25f, 0.25f, 0u, false));
}

// A value beyond its parameter's range loads clamped; a non-finite one counts as absent and
// changes nothing; the rest of the file arrives whole either way.
TEST(PresetFile, OutOfRangeValuesLoadClampedAndNonFiniteOnesAsAbsent)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Hostile.xml");
    // 1e30 is a finite float and is clamped to 20; 1e39 is beyond the largest float, about 3.4e38,
    // so it counts as non-finite and is treated as absent.
    const struct {
        const char* text;
        float gain;
    } cases[] = {{"1e30", 20.0f}, {"-1e30", -20.0f}, {"20.5", 20.0f}, {"-7.5", -7.5f},
                 {"nan", 5.0f},   {"inf", 5.0f},     {"-inf", 5.0f}, {"1e39", 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WriteText(path, std::string("<?xml version=\"1.0\"?>\n<TestPreset PresetVer=\"3\" PluginVer=\"2000\">"
                                    "<Dynamics Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Mode\" Value=\"7\"/>"
                                    "<Param ElementID=\"Amp\" ParamID=\"Enabled\" Value=\"0\"/></Dynamics>"
                                    "<Texts Enabled=\"1\"><ExtraBytes ElementID=\"State\" Data=\"AQI=\"/></Texts>"
                                    "<Tone Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Gain\" Value=\"") +
                            c.text +
                            "\"/><Param ElementID=\"Amp\" ParamID=\"Fine\" Value=\"-3\"/></Tone></TestPreset>");
        TestPresetFile file;
        // 5 is neither the default 0 nor a limit of the range, so a Gain still at 5 shows that the
        // text was ignored, not reset or clamped.
        std::get<PresetParam<float>>(file.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue = 5.0f;
        ASSERT_TRUE(file.Load(Str(path)));
        EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Gain"), c.gain);
        EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Fine"), -1.0f) << "clamped to its own range";
        EXPECT_EQ(ValueOf<unsigned int>(file.presetData, "Amp", "Mode"), 7u);
        EXPECT_FALSE(ValueOf<bool>(file.presetData, "Amp", "Enabled"));
        EXPECT_EQ(file.presetData.extraBytes.at(Str("State")).bytes, (std::vector<std::uint8_t>{1, 2}));
    }
}

TEST(PresetFile, DocumentsBeyondTheLimitsAreRefusedBeforeParsing)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Deep.xml");
    std::string deep = "<?xml version=\"1.0\"?><TestPreset PresetVer=\"3\" PluginVer=\"2100\">";
    // A parser that recurses once per open element could run out of stack on this. The error must
    // be of category File rather than Preset::Parse, because the text is turned away before the
    // parser sees it.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    WriteText(path, deep);
    TestPresetFile file;
    auto loaded = file.Load(Str(path));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().GetCategory().StdString(), "File");

    // Texts the parser would recurse too deeply into or read past the end of are refused with
    // the reason; a document in UTF-8 is read.
    struct Refused {
        const char* what;
        std::string text;
        const char* reason;
    };
    const std::string body = "<?xml version=\"1.0\"?><TestPreset PresetVer=\"3\" PluginVer=\"2100\" "
                             "Comments=\"caf\xC3\xA9\"><Dynamics/><Texts/><Tone/></TestPreset>";
    // C3 announces a two-byte sequence and E2 a three-byte one. A reader that went by the lead
    // byte alone would step past the end of the text in the one case and over the closing quote in
    // the other.
    const Refused refused[] = {
        // The parser ends the instruction at its first '>'.
        {"behind a processing instruction", "<?pi >" + deep.substr(deep.find("<a>")), "elements nested more than 64 deep"},
        {"ends inside a UTF-8 sequence", body + "\xC3", "not UTF-8 at byte"},
        {"a lead byte before the quote", "<?xml version=\"1.0\"?><TestPreset Comments=\"\xE2\"/>", "not UTF-8"},
        {"a control character", body + "\x1B", "a control character"},
    };
    for (const Refused& c : refused) {
        WriteText(path, c.text);
        const auto result = file.Load(Str(path));
        ASSERT_FALSE(result) << c.what;
        EXPECT_NE(MessageOf(result.error()).find(c.reason), std::string::npos) << c.what << ": " << MessageOf(result.error());
    }
    WriteText(path, body);
    ASSERT_TRUE(file.Load(Str(path)));
    EXPECT_EQ(file.mapAttributes[Str("Comments")].StdString(), "caf\xC3\xA9");

    // Nesting inside comments and attribute texts is no nesting.
    std::string flat = "<?xml version=\"1.0\"?><TestPreset PresetVer=\"3\" PluginVer=\"2100\" Comments=\"";
    // The 100 repeats here and in the comment below exceed the limit of 64, so a check that
    // counted every opening bracket would refuse this document.
    for (int i = 0; i < 100; ++i)
        flat += "&lt;a&gt;<";
    flat += "\"><!--";
    for (int i = 0; i < 100; ++i)
        flat += "<a>";
    flat += "--><Dynamics/><Texts/><Tone/></TestPreset>";
    WriteText(path, flat);
    EXPECT_TRUE(file.Load(Str(path)));

    // Entities are never substituted: a file cannot pull another file into the preset.
    const std::string secret = folder.Join("secret.txt");
    WriteText(secret, "hidden words");
    WriteText(path, "<?xml version=\"1.0\"?><!DOCTYPE TestPreset [<!ENTITY e SYSTEM \"file://" + secret +
                        "\">]><TestPreset PresetVer=\"3\" PluginVer=\"2100\" Comments=\"&e;\"><Dynamics/>"
                        "<Texts/><Tone/></TestPreset>");
    TestPresetFile entity;
    (void)entity.Load(Str(path)); // refused or read, the secret never arrives
    // The subscript is used rather than at(), because a refused load may leave no Comments entry
    // and at() would then throw.
    EXPECT_EQ(entity.mapAttributes[Str("Comments")].StdString().find("hidden"), std::string::npos);
}

TEST(PresetFile, CompressedContainersAreReadAndNeverWrittenBack)
{
    const std::string xml = "<?xml version=\"1.0\"?><TestPreset PresetVer=\"3\" PluginVer=\"2100\"><Dynamics/>"
                            "<Texts/><Tone Enabled=\"1\"><Param ElementID=\"Amp\" ParamID=\"Gain\" Value=\"2.5\"/>"
                            "</Tone></TestPreset>";
    const std::uint32_t n = static_cast<std::uint32_t>(xml.size());
    // An announced length one short of the text leaves too little room and fails, while 100 too
    // many succeeds. Two bytes cannot hold the four-byte length; (64u << 20) + 1 is 67108865, one
    // byte over 64 MiB; the last entry has a whole length followed by 17 bytes that are no zlib
    // stream. The counts 2 and 21 are given because the literals contain zero bytes.
    const std::vector<std::pair<std::string, const char*>> cases = {
        {Container(xml, n), nullptr},
        {Container(xml, n + 100), nullptr}, // the missing bytes are zeros
        {Container(xml, n - 1), "Could not decompress file."},
        {std::string("\x10\0", 2), "Could not decompress file."},
        {Container(xml, (64u << 20) + 1), "Could not decompress file."},
        {std::string("\x10\0\0\0not a zlib stream", 21), "Could not decompress file."},
    };
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Packed.xml");
    for (const auto& [bytes, message] : cases) {
        SCOPED_TRACE(message ? message : "success");
        WriteText(path, bytes);
        TestPresetFile file;
        file.SetCompressed(true);
        auto loaded = file.Load(Str(path));
        if (!message) {
            ASSERT_TRUE(loaded) << MessageOf(loaded.error());
            EXPECT_EQ(ValueOf<float>(file.presetData, "Amp", "Gain"), 2.5f);
            // A compressed file stays marked as converted even when the mark is cleared, and Save
            // reports success while leaving the bytes as they were.
            file.SetConverted(false);
            EXPECT_TRUE(file.IsConverted());
            EXPECT_TRUE(file.Save(true));
            EXPECT_EQ(ReadText(path), bytes) << "a compressed file is never rewritten";
        } else {
            ASSERT_FALSE(loaded);
            EXPECT_EQ(loaded.error().GetCategory().StdString(), "File");
            EXPECT_EQ(MessageOf(loaded.error()), message);
        }
    }
    TestPresetFile missing;
    missing.SetCompressed(true);
    auto loaded = missing.Load(Str(folder.Join("none.xml")));
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().GetCode(), 2);
    EXPECT_EQ(MessageOf(loaded.error()), "Could not open file.");
}

TEST(PresetFile, SavedIntoAFolderRenamedListedAndRemoved)
{
    XqTest::TempFolder folder;
    const Str user(folder.Join("Presets/User"));
    TestPresetFile file;
    file.strPresetName = Str("A");
    ASSERT_TRUE(file.SaveInFolder(user, true));
    EXPECT_EQ(file.strPath, Str(folder.Join("Presets/User/A.xml")));
    WriteText(folder.Join("Presets/User/notes.txt"), "x");

    for (const char* bad : {"../a", "a/b", "", ".", "..", "a\\b", "tab\there"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(file.Rename(Str(bad)));
    }
    // With .xml added, 252 characters make 256, one more than the 255 bytes a file name may have
    // on the usual Linux file systems.
    EXPECT_FALSE(file.Rename(Str(std::string(252, 'n'))));
    EXPECT_FALSE(file.Rename(Str("nul", 4u)));
    EXPECT_EQ(file.strPresetName, "A");
    ASSERT_TRUE(file.Rename(Str("B")));
    EXPECT_EQ(file.strPath, Str(folder.Join("Presets/User/B.xml")));

    const auto listed = Preset::ListPresetFiles(std::vector<Str>{user, Str(folder.Join("nowhere"))}).value();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].GetRawString(), Str(folder.Join("Presets/User/B.xml")));
    EXPECT_EQ(Preset::GetRootElementNameOfFile(file.strPath), Str("TestPreset"));
    EXPECT_FALSE(Preset::GetRootElementNameOfFile(Str(folder.Join("Presets/User/notes.txt"))));

    TestPresetFile loaded;
    ASSERT_TRUE(loaded.Load(file.strPath));
    EXPECT_EQ(loaded.strPresetName, "B");
    ASSERT_TRUE(file.Remove());
    EXPECT_TRUE(file.IsRemoved());
    EXPECT_TRUE(file.strPath.empty());
    EXPECT_TRUE(Preset::ListPresetFiles(user).value().empty());
    auto again = file.Remove();
    ASSERT_FALSE(again);
    EXPECT_EQ(MessageOf(again.error()), "Error removing preset : -1");

    TestPresetFile outside;
    // Two dots and the suffix would give the file name ...xml, which the file system accepts; the
    // preset name has to be refused all the same and no such file created.
    outside.strPresetName = Str("..");
    EXPECT_FALSE(outside.SaveInFolder(user, false));
    EXPECT_FALSE(std::filesystem::exists(folder.Join("Presets/User/...xml")));
}

TEST(PresetFile, RenamingOntoAnotherPresetIsRefusedAndSavingKeepsPermissions)
{
    XqTest::TempFolder folder;
    const Str user(folder.Join("User"));
    TestPresetFile a, b;
    a.strPresetName = Str("A");
    b.strPresetName = Str("B");
    std::get<PresetParam<float>>(b.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue = 3.0f;
    ASSERT_TRUE(a.SaveInFolder(user, false));
    ASSERT_TRUE(b.SaveInFolder(user, false));
    const std::string pathA = folder.Join("User/A.xml"), pathB = folder.Join("User/B.xml");
    const std::string before = ReadText(pathB);

    const auto renamed = a.Rename(Str("B"));
    ASSERT_FALSE(renamed);
    EXPECT_EQ(MessageOf(renamed.error()), "A preset named B already exists.");
    EXPECT_EQ(a.strPath, Str(pathA));
    EXPECT_EQ(a.strPresetName, "A");
    EXPECT_EQ(ReadText(pathB), before);
    EXPECT_TRUE(std::filesystem::exists(pathA));

    // Saving again goes through a new file, which takes the permissions the user gave the old one.
    ASSERT_EQ(::chmod(pathB.c_str(), 0640), 0);
    // 0640 differs from what a new file commonly gets: a umask of 022 gives 0644, and mkstemp
    // gives 0600. The mask in the check drops the file type bits that st_mode also holds.
    ASSERT_TRUE(b.Save(false));
    struct stat st {};
    ASSERT_EQ(::stat(pathB.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// Saving under a name another preset has is refused as the rename refuses it; the other preset's
// bytes stay unless the caller asks to replace them, and a preset saved again into its own file
// needs no asking.
TEST(PresetFile, SavingOverAnotherPresetAsksToReplaceIt)
{
    XqTest::TempFolder folder;
    const Str user(folder.Join("User"));
    TestPresetFile kept, other;
    kept.strPresetName = Str("Vocal");
    std::get<PresetParam<float>>(kept.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue = 3.0f;
    ASSERT_TRUE(kept.SaveInFolder(user, false));
    const std::string path = folder.Join("User/Vocal.xml");
    const std::string before = ReadText(path);

    other.strPresetName = Str("Vocal");
    const auto refused = other.SaveInFolder(user, true);
    ASSERT_FALSE(refused);
    EXPECT_EQ(MessageOf(refused.error()), "A preset named Vocal already exists.");
    EXPECT_EQ(ReadText(path), before);
    EXPECT_FALSE(other.IsOnDisk());
    EXPECT_TRUE(other.strPath.empty());
    // A single entry means that no temporary file was left beside Vocal.xml; the iterator made
    // without a path is the end.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Join("User")),
                            std::filesystem::directory_iterator()),
              1);

    ASSERT_TRUE(kept.SaveInFolder(user, true));
    EXPECT_NE(ReadText(path), "");

    ASSERT_TRUE(other.SaveInFolder(user, false, true));
    EXPECT_EQ(other.strPath, Str(path));
    TestPresetFile reread;
    ASSERT_TRUE(reread.Load(Str(path)));
    // The object other kept Gain at its default 0, which the writer leaves out, so a reread Gain
    // that is no longer 3 shows that the replacement happened.
    EXPECT_NE(std::get<PresetParam<float>>(reread.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue, 3.0f);
}

TEST(PresetFile, IsInFolderComparesWholeComponents)
{
    // These cases rule out a plain text prefix test: /p/PresetsOld begins with /p/Presets but is
    // another folder. A trailing slash changes nothing, and .. is resolved before comparing, so
    // /p/Presets/../Other counts as /p/Other.
    const struct {
        const char* path;
        const char* folder;
        bool inside;
    } cases[] = {
        {"/p/Presets/User/a.xml", "/p/Presets", true},
        {"/p/Presets/a.xml", "/p/Presets/", true},
        {"/p/Presets/../Other/a.xml", "/p/Presets", false},
        {"/p/PresetsOld/a.xml", "/p/Presets", false},
        {"/q/p/Presets/a.xml", "/p/Presets", false},
        {"/p/a.xml", "/p/Presets", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preset::IsInFolder(FilePath(c.path), Str(c.folder)), c.inside) << c.path << " in " << c.folder;
    EXPECT_FALSE(Preset::IsInFolder(std::nullopt, Str("/p")));
}

TEST(PresetFile, ACrashBetweenWriteAndRenameLeavesTheOldFile)
{
    XqTest::TempFolder folder;
    const std::string path = folder.Join("Keep.xml");
    TestPresetFile file;
    ASSERT_TRUE(file.SaveToFile(Str(path), file.presetData, false));
    const std::string before = ReadText(path);
    std::get<PresetParam<float>>(file.presetData.params.at(ParamKey{"Amp", "Gain"})).tValue = 7.0f;
    // EXPECT_EXIT runs the block in a child process, so setting the flag does not reach the
    // parent's memory. If Save returned without calling rename, the block would end with status 0
    // instead of 7 and the test would fail.
    EXPECT_EXIT(
        {
            g_crashBeforeRename = true;
            (void)file.Save(false);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(ReadText(path), before);
    TestPresetFile reread;
    ASSERT_TRUE(reread.Load(Str(path)));
    // Gain had its default 0 when the file was first saved and 7 was only in memory, so reading 0
    // shows the old content.
    EXPECT_EQ(ValueOf<float>(reread.presetData, "Amp", "Gain"), 0.0f);
}

TEST(PresetFile, ParamValuesByKindAndUnmatchedKeys)
{
    TestPresetFile file;
    file.SetParamValue(Str("Amp"), Str("Gain"), Str("2,5"));
    file.SetParamValue(Str("Amp"), Str("Gain"), true); // wrong kind: no change
    file.SetParamValue(Str("Amp"), Str("Enabled"), Str("yes"));
    file.SetParamValue(Str("Amp"), Str("Mode"), 7u);
    // No parameter has the element Old, so these go to mapUnmatchedParams. The text 1.5 is a
    // number and On is a bool; Junk is neither and is dropped, which leaves two entries.
    file.SetParamValue(Str("Old"), Str("Ratio"), Str("1.5"));
    file.SetParamValue(Str("Old"), Str("On"), true);
    file.SetParamValue(Str("Old"), Str("Junk"), Str("x"));
    const auto& gain = std::get<PresetParam<float>>(file.presetData.params.at(ParamKey{"Amp", "Gain"}));
    EXPECT_EQ(gain.tValue.value, 2.5f);
    EXPECT_TRUE(gain.bAssigned);
    EXPECT_TRUE(ValueOf<bool>(file.presetData, "Amp", "Enabled"));
    EXPECT_EQ(file.mapUnmatchedParams.size(), 2u);

    // The start values differ from what a successful read would give below, so an output still at
    // its start value shows that the getter wrote nothing.
    float f = -1.0f;
    bool b = false;
    std::int32_t i = -1;
    file.GetParamValue(Str("Amp"), Str("Enabled"), f);
    EXPECT_EQ(f, -1.0f) << "a bool parameter gives no float";
    file.GetParamValue(Str("Amp"), Str("Mode"), i);
    EXPECT_EQ(i, 7);
    file.GetParamValue(Str("Old"), Str("Ratio"), i);
    EXPECT_EQ(i, 1);
    file.GetParamValue(Str("Old"), Str("On"), b);
    EXPECT_TRUE(b);
    file.GetParamValue(Str("None"), Str("x"), f);
    EXPECT_EQ(f, -1.0f);
}

TEST(PresetFile, LastModifiedTextIsTheLocalDate)
{
    TestPresetFile file;
    // tm_year counts from 1900 and tm_mon from 0, so 121 and 2 mean March 2021. The -1 lets mktime
    // work out daylight saving time, and noon keeps the date well away from midnight. As mktime
    // reads the parts as local time, the expected date does not depend on the machine's time zone.
    std::tm parts{};
    parts.tm_year = 121;
    parts.tm_mon = 2;
    parts.tm_mday = 2;
    parts.tm_hour = 12;
    parts.tm_isdst = -1;
    file.mapAttributes[Str("LastModified")] = Str::NumberUInt64(static_cast<unsigned long long>(std::mktime(&parts)));
    EXPECT_EQ(file.GetLastModifiedText(), "3/2/2021");
}

TEST(PresetErrors, VariantAnswersAsItsAlternative)
{
    const Util::FileError fileError(Util::FileError::Open, "Could not open %1", Str("/x"), 2);
    // The template keeps %1 until an argument is added, so the copy made afterwards gives "Could
    // not open /x". It also answers with the category and code of the file error it holds.
    Preset::PresetError held(Util::FileError(fileError).AddTextArgument(Str("/x")));
    const Preset::PresetError copy = held;
    EXPECT_EQ(copy.GetCategory(), "File");
    EXPECT_EQ(copy.GetCode(), 2);
    EXPECT_EQ(copy.GetFormattedMessage(), "Could not open /x");
    EXPECT_EQ(Preset::ParseError("Missing category: %1").GetFormattedMessage(), "Missing category: %1");
    const Preset::PresetResult<> ok = XqCore::success();
    // Asking a successful result for its error throws instead of returning an empty one; the cast
    // to void only marks the value as unused on purpose.
    EXPECT_THROW((void)ok.error(), boost::outcome_v2::bad_result_access);
}

} // namespace

} // namespace PresetFileTests
