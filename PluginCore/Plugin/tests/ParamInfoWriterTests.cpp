#include "PluginCore/Plugin/ParamInfoWriter.h"
#include "tools/testsupport/Python.h"

#include "HexText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

using PluginTest::Hex;

using namespace PluginCore;
using String = XqCore::Private::String;

DSP::ParamSpec Spec(const char* units, bool flag, std::uint32_t typeCode, std::uint32_t kind = 0)
{
    DSP::ParamSpec display;
    display.kind = kind;
    display.units = String(units);
    display.displaySetting = flag;
    display.typeCode = typeCode;
    return display;
}

DSP::HostParamDescription Enum(const char* name, unsigned int min, unsigned int max, unsigned int def,
                               std::vector<const char*> labels)
{
    DSP::HostEnumParamDescription d;
    d.name = String(name);
    d.minimum = min;
    d.maximum = max;
    d.defaultValue = def;
    for (const char* l : labels)
        d.labels.push_back(String(l));
    d.display = Spec("", false, 25);
    return d;
}

PluginParamEntry Entry(const char* module, const char* param, DSP::HostParamDescription description)
{
    return PluginParamEntry{String(module), String(param), std::move(description)};
}

// The records as Python's struct reads them at their published offsets, one line per record.
const char* kDecode = R"(
import sys, struct, json
size = int(sys.argv[1])
data = bytes.fromhex(sys.stdin.read().strip())
assert len(data) % size == 0
for i in range(len(data) // size):
    r = data[i * size:(i + 1) * size]
    text = lambda a, b: r[a:b].split(b'\0')[0].decode('utf-8')
    fmt = '<IiIIifffII' if size == 6440 else '<IiIIiIfffII'
    words = list(struct.unpack_from(fmt, r, 6400))
    assert r[:256] == bytes(256), 'reserved head written'
    print(json.dumps([text(256, 1280), text(1280, 2304), text(2304, 6400)] + words, ensure_ascii=False))
)";

std::vector<std::string> Decode(const std::string& hex, std::size_t size)
{
    const auto result = XqTest::RunPython(kDecode, {std::to_string(size)}, hex);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < result.out.size()) {
        const std::size_t end = result.out.find('\n', start);
        lines.push_back(result.out.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

TEST(ParamInfoWriter, RecordsReadBackAtTheirOffsets)
{
    DSP::HostFloatParamDescription gain;
    gain.name = String("Gain");
    gain.minimum = -24.0f;
    gain.maximum = 24.0f;
    gain.defaultValue = 0.0f;
    gain.display = Spec("dB", true, 30, 1);
    DSP::HostBoolParamDescription on;
    on.name = String("On");
    on.defaultValue = true;
    on.display = Spec("", false, 24);
    DSP::HostBoolParamDescription off = on;
    off.name = String("Off");
    off.defaultValue = false;
    off.display.typeCode = 0;

    const std::vector<PluginParamEntry> entries = {
        Entry("EQ", "Gain", gain),
        Entry("EQ", "On", on),
        Entry("EQ", "Off", off),
        Entry("EQ", "Mode", Enum("Mode", 0, 2, 1, {"Low", "Mid", "High"})),
        Entry("EQ", "Short", Enum("Short", 0, 2, 1, {"Low", "Mid"})),
        Entry("EQ", "Upside", Enum("Upside", 3, 1, 2, {"A", "B", "C"})),
        Entry("EQ", "Unlabelled", Enum("Unlabelled", 0, 2, 0, {})),
        Entry("EQ", "Gap", Enum("Gap", 0, 2, 0, {"A", "", "C"})),
        Entry("EQ", "Tail", Enum("Tail", 0, 2, 0, {"A", "B", ""})),
        Entry("EQ", "High", Enum("High", 5, 7, 6, {"five", "six", "seven"})),
    };
    std::vector<PluginParamInfo> records(entries.size());
    std::memset(records.data(), 0, records.size() * sizeof(PluginParamInfo));
    ASSERT_TRUE(WriteParamInfos(entries, records, nullptr));

    const std::vector<std::string> expected = {
        R"(["Gain", "dB", "", 0, 1, 1, 1, 0, -24.0, 24.0, 0.0, 1, 25])",
        R"(["On", "", "", 1, 0, 1, 1, 0, 0.0, 1.0, 1.0, 0, 24])",
        R"(["Off", "", "", 1, 0, 1, 1, 0, 0.0, 1.0, 0.0, 0, 0])",
        R"(["Mode", "", "Low\tMid\tHigh", 2, 0, 1, 1, 0, 0.0, 2.0, 1.0, 0, 25])",
        R"(["Short", "", "", 2, 0, 1, 1, 0, 0.0, 2.0, 1.0, 0, 25])",
        R"(["Upside", "", "", 2, 0, 1, 1, 0, 3.0, 1.0, 2.0, 0, 25])",
        R"(["Unlabelled", "", "", 2, 0, 1, 1, 0, 0.0, 2.0, 0.0, 0, 25])",
        R"(["Gap", "", "A\t\tC", 2, 0, 1, 1, 0, 0.0, 2.0, 0.0, 0, 25])",
        R"(["Tail", "", "A\tB\t", 2, 0, 1, 1, 0, 0.0, 2.0, 0.0, 0, 25])",
        R"(["High", "", "five\tsix\tseven", 2, 0, 1, 1, 0, 5.0, 7.0, 6.0, 0, 25])",
    };
    EXPECT_EQ(Decode(Hex(records), sizeof(PluginParamInfo)), expected);
}

TEST(ParamInfoWriter, CountMismatchWritesNothing)
{
    const std::vector<PluginParamEntry> entries = {Entry("EQ", "A", Enum("A", 0, 1, 0, {})),
                                                   Entry("EQ", "B", Enum("B", 0, 1, 0, {}))};
    std::vector<PluginParamInfo> records(1);
    std::memset(records.data(), 0, sizeof(PluginParamInfo));
    EXPECT_FALSE(WriteParamInfos(entries, records, nullptr));
    EXPECT_EQ(records[0].name[0], '\0');
    std::vector<PluginAuxParamInfo> aux(3);
    EXPECT_FALSE(WriteAuxParamInfos(entries, entries, aux, nullptr));
}

TEST(ParamInfoWriter, AuxRecordsCarryQualifiedNamesAndTheirAutomatableIndex)
{
    DSP::HostFloatParamDescription freq;
    freq.name = String("EQ B1 Freq");
    freq.minimum = 20.0f;
    freq.maximum = 20000.0f;
    freq.defaultValue = 1000.0f;
    freq.display = Spec("Hz", false, 17);
    const std::vector<PluginParamEntry> automatable = {
        Entry("EQ", "Bypass", Enum("x", 0, 1, 0, {})), Entry("EQ", "Band 0 Enable", Enum("x", 0, 1, 0, {})),
        Entry("EQ", "Band 0 Gain", Enum("x", 0, 1, 0, {})), Entry("EQ", "Band 0 Frequency", freq),
        Entry("EQ", "Band 0 Frequency", freq)};
    const std::vector<PluginParamEntry> full = {Entry("EQ", "Band 0 Frequency", freq),
                                                Entry("Simple Gain", "Band 0 Frequency", freq)};
    std::vector<PluginAuxParamInfo> records(2);
    std::memset(records.data(), 0, records.size() * sizeof(PluginAuxParamInfo));
    records[1].automatableIndex = 77; // left as the caller supplied it
    ASSERT_TRUE(WriteAuxParamInfos(full, automatable, records, nullptr));
    const std::vector<std::string> expected = {
        R"(["EQ Band 0 Frequency", "Hz", "", 0, 0, 1, 1, 0, 3, 20.0, 20000.0, 1000.0, 0, 17])",
        R"(["Simple Gain Band 0 Frequency", "Hz", "", 0, 0, 0, 0, 0, 77, 20.0, 20000.0, 1000.0, 0, 17])",
    };
    EXPECT_EQ(Decode(Hex(records), sizeof(PluginAuxParamInfo)), expected);
}

TEST(ParamInfoWriter, LongTextsAreCutOnACharacterBoundary)
{
    char field[16];
    std::memset(field, 'x', sizeof field);
    // 14 ASCII bytes, then a two-byte character that would end at byte 16.
    WriteRecordText(field, sizeof field, String("abcdefghijklmn\xc3\xa9"));
    EXPECT_STREQ(field, "abcdefghijklmn");
    WriteRecordText(field, sizeof field, String("abcdefghijklm\xc3\xa9z"));
    EXPECT_STREQ(field, "abcdefghijklm\xc3\xa9");

    PluginParamInfo record{};
    DSP::HostFloatParamDescription d;
    d.name = String(std::string(1030, 'n'));
    ParamInfoWriter<PluginParamInfo>(record, nullptr).Write(d);
    EXPECT_EQ(std::strlen(record.name), 1023u);
}

class Uppercase : public ParamTextTranslation {
public:
    explicit Uppercase(bool on) : m_on(on) {}
    bool IsOn() const override { return m_on; }
    String Translate(const String& text) const override { return text == String("Mid") ? String("MITTE") : text.ToUpper(); }

private:
    bool m_on;
};

TEST(ParamInfoWriter, TranslationCoversNamesAndLabelsButNotUnits)
{
    DSP::HostEnumParamDescription mode = std::get<2>(Enum("Mode", 0, 2, 1, {"Low", "Mid", "High"}));
    mode.display.units = String("steps");
    for (bool on : {true, false}) {
        SCOPED_TRACE(on);
        const Uppercase translation(on);
        PluginParamInfo record{};
        ParamInfoWriter<PluginParamInfo>(record, &translation).Write(mode);
        EXPECT_STREQ(record.name, on ? "MODE" : "Mode");
        EXPECT_STREQ(record.valueLabels, on ? "LOW\tMITTE\tHIGH" : "Low\tMid\tHigh");
        EXPECT_STREQ(record.units, "steps");
    }
}

} // namespace
