/*
 * Checks how a parameter table built from plugin records converts between normalized and plain
 * values, produces display text and fills the info structures a VST3 host reads. Each test builds
 * its records with a shared helper, constructs a table from them and queries it by id, where a
 * record's position in the vector is its id. The two constructor flags select logarithmic mapping
 * and the appending of MIDI controllers after the records. Expected values are worked out by hand
 * or from the formula, so a change to rounding, clamping or id order shows up here.
 */
#include "hook/VST3ParameterTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Hook::VST3ParameterTable;

// Builds a record that is automatable and measured in dB; a test needing otherwise changes the
// field afterwards, before constructing its table.
PluginParamInfo Record(const char* name, std::uint32_t type, float min, float max, float def,
                       const char* labels = "", std::uint32_t kindCode = 1, bool minusInf = false)
{
    PluginParamInfo r;
    // Zeroing first matters twice: strncpy with one byte less than the field leaves the last byte
    // as terminator, and fields not set below hold zero.
    std::memset(&r, 0, sizeof r);
    std::strncpy(r.name, name, sizeof r.name - 1);
    std::strncpy(r.valueLabels, labels, sizeof r.valueLabels - 1);
    std::strcpy(r.units, "dB");
    r.type = type;
    r.minimum = min;
    r.maximum = max;
    r.defaultValue = def;
    r.kindCode = kindCode;
    r.displayFlag = minusInf ? 1 : 0;
    r.automatable = 1;
    return r;
}

std::string Text(const VST3ParameterTable& table, std::uint32_t id, double n)
{
    const auto text = table.Text(id, n);
    return text ? text->StdString() : std::string("<none>");
}

std::u16string Title(const Vst3::ParameterInfo& info)
{
    return std::u16string(info.title);
}

TEST(VST3ParameterTable, TextsOfEveryKind)
{
    std::vector<PluginParamInfo> records = {
        Record("Gain", 0, -60.0f, 12.0f, 0.0f, "", 1, true),
        Record("Switch", 1, 0.0f, 1.0f, 0.0f, "Off\tOn"),
        Record("Steps", 2, 0.0f, 3.0f, 0.0f),
        Record("Many", 2, 0.0f, 150.0f, 0.0f),
        Record("Mode", 2, 1.0f, 3.0f, 1.0f, "A\tB\tC"),
        Record("Plain switch", 1, 0.0f, 1.0f, 0.0f),
        Record("Odd kind", 7, 0.0f, 1.0f, 0.0f),
    };
    const VST3ParameterTable table(records, false, false);
    struct Case {
        std::uint32_t id;
        double n;
        const char* text;
    };
    // Gain at 0.5 is -60 + 0.5 * 72 = -24, while its minimum reads -Inf because the record sets
    // the display flag. Steps at 0.5 is 1.5, which rounds up to 2. Mode starts at 1, so its plain
    // value 2 must pick the second label, B, not the third.
    const Case cases[] = {
        {0, 0.0, "-Inf"},   {0, 1.0, "12.00"},  {0, 0.5, "-24.00"},
        {1, 0.5, "On"},     {1, 0.49, "Off"},   {5, 0.7, "On"},    {5, 0.2, "Off"},
        {2, 0.0, "0"},      {2, 1.0, "3"},      {2, 0.5, "2"},     // generated labels 0..3
        {3, 1.0, "150"},    {3, 0.5, "75"},                        // too many for labels
        {4, 0.0, "A"},      {4, 1.0, "C"},      {4, 0.5, "B"},
        {6, 0.5, "<none>"}, {99, 0.5, "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Text(table, c.id, c.n), c.text) << c.id << " at " << c.n;
    // Labels made for a small stepped range are also exposed as one tab-separated string; with 151
    // values the string stays empty and numbers are formatted instead.
    EXPECT_EQ(table.Find(2)->valueTexts.StdString(), "0\t1\t2\t3");
    EXPECT_TRUE(table.Find(3)->valueTexts.empty());
}

TEST(VST3ParameterTable, LinearAndLogarithmicMappingsAgreeWithTheirFormulas)
{
    std::vector<PluginParamInfo> records = {
        Record("Freq", 0, 20.0f, 20000.0f, 1000.0f, "", 16),
        Record("Lin", 0, -10.0f, 10.0f, 0.0f, "", 16),
        Record("Flat", 0, 5.0f, 5.0f, 5.0f, "", 16),
    };
    // Both tables share the same records, so any difference between them comes from the
    // logarithmic flag alone.
    const VST3ParameterTable log(records, true, false);
    const VST3ParameterTable lin(records, false, false);
    for (double n : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0}) {
        // The +1 and -1 cancel at the ends: n = 0 gives 20 + 1 - 1 = 20, and n = 1 gives 20 +
        // 19981 - 1 = 20000.
        const double expected = 20.0 + std::pow(20000.0 - 20.0 + 1.0, n) - 1.0;
        EXPECT_NEAR(log.NormalizedToPlain(0, n), expected, 1e-9 * expected);
        EXPECT_NEAR(log.PlainToNormalized(0, expected), n, 1e-12);
        EXPECT_NEAR(lin.NormalizedToPlain(1, n), -10.0 + 20.0 * n, 1e-12);
    }
    // Type codes outside 15..22 stay linear under the logarithmic flag.
    records[0].kindCode = 3;
    const VST3ParameterTable other(records, true, false);
    EXPECT_NEAR(other.NormalizedToPlain(0, 0.5), 10010.0, 1e-9);
    // A range of zero width would mean dividing by zero, so both mappings must answer 0.
    EXPECT_EQ(lin.PlainToNormalized(2, 5.0), 0.0);
    EXPECT_EQ(log.PlainToNormalized(2, 5.0), 0.0);
    // Out of range and non-finite inputs are clamped or read as 0; unknown ids give 1.
    EXPECT_EQ(lin.PlainToNormalized(1, 50.0), 1.0);
    EXPECT_EQ(lin.NormalizedToPlain(1, -3.0), -10.0);
    EXPECT_EQ(lin.NormalizedToPlain(1, std::nan("")), -10.0);
    EXPECT_EQ(lin.NormalizedToPlain(7, 0.5), 1.0);
    // A logarithmic range given reversed still maps to numbers inside it, and shows one.
    std::vector<PluginParamInfo> reversed = {Record("Back", 0, 100.0f, 10.0f, 50.0f, "", 16)};
    // Put straight into the formula, 10 - 100 + 1 = -89 is a negative base, and pow of that with a
    // fractional exponent is NaN.
    const VST3ParameterTable back(reversed, true, false);
    for (double n : {0.0, 0.3, 0.5, 1.0}) {
        const double p = back.NormalizedToPlain(0, n);
        EXPECT_TRUE(std::isfinite(p)) << n;
        EXPECT_GE(p, 10.0);
        EXPECT_LE(p, 100.0);
        EXPECT_EQ(Text(back, 0, n).find("nan"), std::string::npos) << n;
    }
    EXPECT_EQ(lin.PlainToNormalized(7, 0.5), 1.0);
}

TEST(VST3ParameterTable, DefaultsReadBackExactlyFromTheHostsDoubleOrFloat)
{
    std::vector<PluginParamInfo> records = {
        Record("Gain", 0, -30.0f, 15.0f, 0.0f),
        Record("Freq", 0, 20.0f, 20000.0f, 100.0f, "", 16),
        Record("Q", 0, 0.2f, 12.0f, 0.707f, "", 22),
        Record("Outside", 0, -10.0f, 10.0f, 20.0f),
    };
    const VST3ParameterTable table(records, true, false);
    // Stops before the fourth record, whose default lies outside its range and cannot be read
    // back.
    for (std::uint32_t id = 0; id < 3; ++id) {
        const double def = records[id].defaultValue;
        const double normal = table.PlainToNormalized(id, def);
        EXPECT_EQ(table.NormalizedToPlain(id, normal), def) << id;
        // Narrowing to float moves the normalized value slightly, yet the exact default must still
        // come back, hence EXPECT_EQ rather than a tolerance.
        EXPECT_EQ(table.NormalizedToPlain(id, static_cast<float>(normal)), def) << id;
        // A value the host moved, however little, is not taken for the default.
        EXPECT_NE(table.NormalizedToPlain(id, normal + 1e-6), def) << id;
    }
    // A default outside the range is never given back for a value inside it.
    EXPECT_EQ(table.NormalizedToPlain(3, 1.0), 10.0);
}

TEST(VST3ParameterTable, InfoFlagsStepsAndBypass)
{
    std::vector<PluginParamInfo> records = {
        Record("Bypass", 1, 0.0f, 1.0f, 0.0f, "", 0),
        Record("Mode", 2, 0.0f, 4.0f, 2.0f),
        Record("Gain", 0, -12.0f, 12.0f, 6.0f),
    };
    records[2].automatable = 0;
    const VST3ParameterTable table(records, false, true);
    // With the controller flag set, 130 entries follow the three records, taking ids 3 to 132.
    ASSERT_EQ(table.Size(), 3u + 130u);

    // A host's info structure arrives filled with leftovers: every field the host reads is written.
    for (std::uint32_t id = 0; id < table.Size(); ++id) {
        Vst3::ParameterInfo dirty;
        // A nonzero fill exposes a field that FillInfo leaves alone, which a zeroed structure
        // would hide.
        std::memset(&dirty, 0x5A, sizeof dirty);
        ASSERT_TRUE(table.FillInfo(id, dirty));
        EXPECT_EQ(dirty.unitId, Vst3::kRootUnitId) << id;
        EXPECT_EQ(dirty.id, id);
    }
    ASSERT_TRUE(table.BypassId());
    EXPECT_EQ(*table.BypassId(), 0u);

    Vst3::ParameterInfo info{};
    ASSERT_TRUE(table.FillInfo(0, info));
    EXPECT_EQ(info.flags, Vst3::ParameterInfo::kCanAutomate | Vst3::ParameterInfo::kIsBypass);
    EXPECT_EQ(info.stepCount, 1);
    ASSERT_TRUE(table.FillInfo(1, info));
    EXPECT_EQ(info.stepCount, 4);
    // The default is normalized too: 2 in 0..4 gives 0.5, and below, 6 in -12..12 gives 18 / 24 =
    // 0.75.
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.5);
    ASSERT_TRUE(table.FillInfo(2, info));
    EXPECT_EQ(info.flags, 0);
    EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, 0.75);
    EXPECT_EQ(Title(info), u"Gain");

    // MIDI controllers follow the core's parameters.
    ASSERT_TRUE(table.FillInfo(3 + 64, info));
    EXPECT_EQ(Title(info), u"Controller 64");
    EXPECT_EQ(std::u16string(info.units), u"cc");
    EXPECT_EQ(info.flags, 0);
    // Controller 129 has a 14-bit range, whereas 127 keeps the 7-bit one.
    EXPECT_EQ(table.Find(3 + 129)->max, 16383.0f);
    EXPECT_EQ(table.Find(3 + 127)->max, 127.0f);
    EXPECT_TRUE(table.IsMidiController(3));
    EXPECT_FALSE(table.FillInfo(3 + 130, info));

    // Stepped ranges the core got wrong still give a count a host can use.
    std::vector<PluginParamInfo> odd = {Record("Reversed", 2, 4.0f, 0.0f, 0.0f), Record("Huge", 2, 0.0f, 1e12f, 0.0f)};
    const VST3ParameterTable oddTable(odd, false, false);
    ASSERT_TRUE(oddTable.FillInfo(0, info));
    EXPECT_EQ(info.stepCount, 0);
    ASSERT_TRUE(oddTable.FillInfo(1, info));
    EXPECT_EQ(info.stepCount, INT32_MAX);
}

TEST(VST3ParameterTable, TitlesAreOneLineAndTextsFitTheirFields)
{
    const std::string longLine(200, 'x');
    // The longest line that still fits is chosen, not the first; if none fits, the text is cut to
    // 128 characters.
    EXPECT_EQ(VST3ParameterTable::OneLine("short\nlonger line\nmid").StdString(), "longer line");
    EXPECT_EQ(VST3ParameterTable::OneLine((longLine + "\nfits").c_str()).StdString(), "fits");
    EXPECT_EQ(VST3ParameterTable::OneLine(longLine.c_str()).StdString(), std::string(128, 'x'));

    // An unterminated core text is cut at its field.
    PluginParamInfo r = Record("", 0, 0.0f, 1.0f, 0.0f);
    // Overwrites the terminator as well, so reading the name must stop at the field's size.
    std::memset(r.name, 'n', sizeof r.name);
    std::vector<PluginParamInfo> records = {r};
    const VST3ParameterTable table(records, false, false);
    Vst3::ParameterInfo info{};
    ASSERT_TRUE(table.FillInfo(0, info));
    // The title keeps 127 characters, leaving the last of its 128 places for the terminator.
    EXPECT_EQ(std::u16string(info.title), std::u16string(127, u'n'));
}

} // namespace
