/*
 * Checks how the property types used by plots and sliders turn text into values and back. Most
 * tests go through a serializer loaded from the process-wide type table: a text is read, the value
 * is written again, and the result is compared with the expected spelling. The number and
 * enumeration tests take their expected results from a Python script, fed through standard input
 * and answering one line per case, so the C++ readers and writers are judged by an independent
 * implementation. The remaining tests cover registration, property holders and bindings. Plot
 * types must be in the global table before a serializer is filled from it or a binding names them.
 */
#include "PluginCore/ViewEnumerations.h"
#include "controller/Properties/PropertyHolder.h"
#include "controller/Properties/PropertySerializer.h"
#include "dsp/meters/SmoothSpectrumCalculator.h"
#include "glass/controls/SliderPropertyTypes.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/core/PropertyTypes.h"
#include "glass/plot/DirectionalFloatInterval.h"
#include "glass/plot/PlotPropertyTypes.h"
#include "tools/testsupport/Python.h"

#include "glass/controls/tests/PropertyTypeTestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace PlotPropertyTypesTest {

using namespace Glass;
using PropertyTypeTest::CheckBinding;
using Util::PropertySerializer;
using XqCore::Private::String;
using Interval = DirectionalFloatInterval;
using Direction = DirectionalFloatInterval::Direction;
using Point = Geometry::PointType<float>;
namespace Spectrum = DSP::SmoothSpectrumCalculatorConstants;
namespace GlobalPropertyData = Private::GlobalPropertyData;

// Stands for a failed read or write in the comparisons below. It must not equal any text a type
// can write, or a refusal would pass for a value.
constexpr const char* kRefused = "<refused>";

// A serializer that knows the plot types from construction on. Each test makes its own, while the
// global table behind them is shared by the whole process, so the constructor's registration is
// repeated from test to test.
struct Serializer : PropertySerializer {
    Serializer()
    {
        // The plot types go into the global table first, because the next call fills this
        // serializer from that table. In the opposite order their names could be missing here.
        RegisterPlotPropertyTypes();
        GlobalPropertyData::RegisterAllTypes(*this);
    }
    // The text a read of `text` writes back as, or kRefused.
    std::string RoundTrip(const char* type, const std::string& text)
    {
        // The result carries the value together with its scratch space, and both are handed on to
        // the writer below, so the result has to stay alive until the text is made.
        const auto read = Deserialize(type, String(text));
        if (!read)
            return kRefused;
        const auto written = SerializeValue(type, read->value, read->scratchSpace);
        // A value that was read but cannot be written gives "<no text>" and not kRefused, so a row
        // expecting a refusal fails if only the writing went wrong.
        return written.valid ? written.value.StdString() : "<no text>";
    }
};

// The interval splits at a space or '#', and blanks left around a piece are trimmed: "0 \t1" gives
// the pieces "0" and "\t1" and reads. "0  1" has an empty piece in the middle and "0\t1" is a
// single piece, so both are refused. A comma is a decimal point in an interval but a separator in
// a point, hence "0,1" is refused while "3,4" reads as two coordinates.
TEST(PlotPropertyTypes, ReadAndWriteBackByTheirRules)
{
    Serializer s;
    // The second text is the normal form, not a copy of the input. Five decimals are kept, so
    // "0.123456 2" returns as "0.12346 2", and -0.000001 rounds to -0.00000, which loses its zeros
    // and point but keeps its sign as "-0". A list ignores what follows its closing bracket, and
    // "vector()" is an empty list whereas "vector( )" holds one blank element and is refused.
    const struct {
        const char* type;
        std::vector<std::pair<std::string, std::string>> rows; // text, written back
    } tables[] = {
        {"DirectionalFloatInterval",
         {{"0 1", "0 1"}, {"1 0", "1 0"}, {"5 5", "5 5"}, {" 0 1 ", "0 1"}, {"0#1", "0 1"}, {"0 \t1", "0 1"},
          {"0,5 1", "0.5 1"}, {"-1e3 1e3", "-1000 1000"}, {"0.123456 2", "0.12346 2"}, {"2 -0.000001", "2 -0"},
          // Two pieces exactly, each a finite number.
          {"0  1", kRefused}, {"0", kRefused}, {"0 1 2", kRefused}, {"0,1", kRefused}, {"", kRefused},
          {"0\t1", kRefused}, {"nan 1", kRefused}, {"0 inf", kRefused}, {"0x1p3 9", kRefused},
          {"1e39 0", kRefused}}},
        {"Optional: DirectionalFloatInterval",
         {{"nullopt", "nullopt"}, {"2 1", "2 1"}, {"Nullopt", kRefused}, {" nullopt", kRefused}, {"", kRefused}}},
        {"Glass::Point",
         {{"3#4", "3 4"}, {"3, 4", "3 4"}, {"3,4", "3 4"}, {" 3 4 ", "3 4"}, {"1.5 -0.25", "1.5 -0.25"},
          {"0.1234567 100", "0.12346 100"}, {"-0.000001 0", "-0 0"},
          {"3  4", kRefused}, {"1 2 3", kRefused}, {"1", kRefused}, {"1 2,3", kRefused}, {"nan 0", kRefused},
          {"", kRefused}}},
        {"vector<Float>",
         {{"vector(1, 2.5, -3)", "vector(1, 2.5, -3)"}, {"vector(1,2)", "vector(1, 2)"},
          {"vector( 1,  2 )", "vector(1, 2)"}, {"vector(2.5f, 3f)", "vector(2.5, 3)"},
          {"vector(1) and more", "vector(1)"}, {"vector()", "vector()"}, {"vector(1.000004)", "vector(1)"},
          {"vector(-0.25, 1e-06)", "vector(-0.25, 0)"}, {"vector(44100)", "vector(44100)"},
          {"vector(1,,2)", kRefused}, {"vector(1, x)", kRefused}, {"list vector(1)", kRefused},
          {"vector(1", kRefused}, {"1, 2", kRefused}, {"vector(nan)", kRefused}, {"vector(1e39)", kRefused},
          {"vector(0x10)", kRefused}, {"vector( )", kRefused}}},
        {"Enum: RulerViewOrientation",
         {{"left", "Left"}, {"LEFT", "Left"}, {"Bottom", "Bottom"}, {" Left", kRefused}, {"Left ", kRefused},
          {"Lef", kRefused}, {"2", kRefused}, {"", kRefused}}},
        {"Optional: Enum: RulerViewAxisUnitPlacement",
         {{"nullopt", "nullopt"}, {"end", "End"}, {"Nullopt", kRefused}, {"NULLOPT", kRefused}, {"", kRefused}}},
        {"Enum: SpectrumType",
         {{"linear", "LINEAR"}, {"third_octave", "THIRD_OCTAVE"}, {" LINEAR", kRefused}, {"LINEAR ", kRefused},
          {"", kRefused}}},
        {"Enum: AverageWindowSize",
         {{"SIZE_1", "SIZE_1"}, {"size_10", "SIZE_10"}, {"size_infinite", "SIZE_INFINITE"}, {"3", kRefused},
          {"SIZE_", kRefused}}},
        {"Enum: CurveViewFillDirection",
         {{"BOTH", "Both"}, {"both", "Both"}, {"above", "Above"}, {" Both", kRefused}, {"Both ", kRefused},
          {"Left", kRefused}, {"", kRefused}}},
        {"Enum: CurveViewGradientMode",
         {{"proportional", "Proportional"}, {"MASK", "Mask"}, {"GradientColors", kRefused}, {"", kRefused}}},
        {"Optional: vector<Float>",
         {{"nullopt", "nullopt"}, {"vector(4, 2)", "vector(4, 2)"}, {"NULLOPT", kRefused}, {"4, 2", kRefused}}},
        {"Enum: SpectrumViewSpectraType", {{"preandpost", "PreAndPost"}}},
        {"Enum: DifferenceCurveViewType", {{"showcurve", "ShowCurve"}}},
        {"Enum: SliderControlDirection",
         {{"inverted", "Inverted"}, {"INVERTED", "Inverted"}, {"Inverted ", kRefused}, {"1", kRefused},
          {"", kRefused}}},
        {"Enum: LabelAndReadoutDisplayMode",
         {{"onlyreadout", "OnlyReadout"}, {"Only Readout", kRefused}, {"Only", kRefused}, {"Readout", kRefused}}},
        {"Enum: Orientation",
         {{"HORIZONTAL", "horizontal"}, {"Vertical", "vertical"}, {" vertical", kRefused}, {"vert", kRefused},
          {"", kRefused}}},
        // This serializer has no image loader, so only colours and "nullopt" read.
        {"Optional: Image Or Color",
         {{"nullopt", "nullopt"}, {"ff8000", "ff8000"}, {"Nullopt", kRefused}, {"a.png", kRefused}}},
    };
    // The type and the quoted text are added to a failure, since rows of different types share
    // inputs such as "" and "nullopt".
    for (const auto& table : tables) {
        for (const auto& [text, written] : table.rows)
            EXPECT_EQ(s.RoundTrip(table.type, text), written) << table.type << " \"" << text << '"';
    }

    // Reads the values themselves, because the text cannot show how they are held: "1 0" is kept
    // as the ends 0 and 1 with the direction Decreasing, not as 1 and 0. Equal ends count as
    // Decreasing.
    const struct {
        const char* text;
        std::optional<Interval> value;
    } intervals[] = {
        {"0 1", Interval{Direction::Increasing, 0, 1}},
        {"1 0", Interval{Direction::Decreasing, 0, 1}},
        {"5 5", Interval{Direction::Decreasing, 5, 5}},
        {"-1e3 1e3", Interval{Direction::Increasing, -1000, 1000}},
    };
    for (const auto& c : intervals)
        EXPECT_EQ(DirectionalFloatIntervalPropertyType::deserialize(c.text), c.value) << c.text;
    // Equal ends write the same text in both directions. An increasing interval from 5 to 5
    // therefore becomes "5 5" and would come back as Decreasing.
    EXPECT_EQ(DirectionalFloatIntervalPropertyType::serialize({Direction::Increasing, 5, 5}), "5 5");
    EXPECT_EQ(PointPropertyType::deserialize("3#4"), (Point{3, 4}));
    using Axis = OptionalProperty<PropertyType<RulerViewAxisUnitPlacement>>;
    // The outer optional tells whether the text was readable, the inner one is the value.
    // std::in_place builds a filled outer optional around an empty inner one, whereas a bare
    // std::nullopt would mean a refusal.
    EXPECT_EQ(Axis::deserialize("nullopt"), std::optional<std::optional<RulerViewAxisUnitPlacement>>(std::in_place));

    // Writers given another type, or a value outside the table.
    for (const char* type : {"DirectionalFloatInterval", "Glass::Point", "vector<Float>", "Enum: SpectrumType"})
        EXPECT_FALSE(s.SerializeValue(type, boost::any(std::string("x"))).valid) << type;
    // The held type must be exactly the interval. An empty holder does not match, and neither does
    // an optional interval, even one with a value in it: that belongs to the type with the
    // "Optional: " prefix.
    EXPECT_FALSE(s.SerializeValue("DirectionalFloatInterval", boost::any()).valid);
    EXPECT_FALSE(s.SerializeValue("DirectionalFloatInterval", std::optional<Interval>(Interval{})).valid);
    // Keeps two outcomes apart that both look like nothing: a successful write of an empty text
    // gives "", a failed write gives kRefused.
    const auto outside = [&](const char* type, const boost::any& value) {
        const auto written = s.SerializeValue(type, value);
        return written.valid ? written.value.StdString() : kRefused;
    };
    // An enumeration value without a name is still written successfully, as an empty text. Two
    // names exist here, for 0 and 1, so 2 is the first value past the end.
    EXPECT_EQ(outside("Enum: SliderControlDirection", Primitive::SliderControlDirection(2)), "");
    EXPECT_EQ(outside("Enum: LabelAndReadoutDisplayMode", SliderProperties::LabelAndReadoutDisplayMode(4)), "");
    // Of the four names, "Both" is the last and belongs to 3. Together with the 4 above, this pins
    // the upper bound from both sides.
    EXPECT_EQ(outside("Enum: LabelAndReadoutDisplayMode", SliderProperties::LabelAndReadoutDisplayMode(3)), "Both");
    // The lower bound matters too: a negative value must give the empty text and not be used as a
    // position in the names.
    EXPECT_EQ(outside("Enum: Orientation", Orientation(-1)), "");
    EXPECT_EQ(outside("Enum: AverageWindowSize", Spectrum::AverageWindowSize::SIZE_REALTIME), "SIZE_REALTIME");
    EXPECT_EQ(outside("Enum: SliderControlDirection", 1), kRefused) << "an int is no enumeration";
}

// Numbers are written as Python's f"{x:.5f}" with the zeros and a final point stripped, for the
// float32 values the properties hold.
TEST(PlotPropertyTypes, NumbersAreWrittenWithFiveDecimalsStripped)
{
    // Picked for the edges of five-decimal rounding: both zeros, values close to half of the last
    // decimal (4.9e-6 and 5e-6), numbers that vanish to "0" or "-0", and FLT_MAX, whose digits all
    // stand before the point.
    std::vector<float> values = {0.0f,     -0.0f,    1.0f,        1000.0f,   0.5f,      0.1f,    0.123456f,
                                 1e-6f,    -2.5f,    5e-6f,       4.9e-6f,   -4.9e-6f,  44100.0f, 1.000004f,
                                 1e10f,    FLT_MAX,  -FLT_MAX,    FLT_MIN,   12345.678f, 0.000015f, 2.675f};
    // The fixed seed repeats the same values on every run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) {
        const int exponent = std::uniform_int_distribution<int>(-8, 9)(random);
        // The exponent runs from -24 to 27 in steps of 3. Sizes thus reach from far below the
        // fifth decimal up to 2^27, about 134 million, in place of clustering near 1.
        values.push_back(std::ldexp(std::uniform_real_distribution<float>(-1.0f, 1.0f)(random), exponent * 3));
    }
    std::string input;
    for (const float v : values) {
        char hex[64];
        // "%a" writes the value in hexadecimal without rounding, so Python starts from exactly the
        // same number. A decimal text of limited length could already differ before the rounding
        // under test.
        std::snprintf(hex, sizeof hex, "%a\n", static_cast<double>(v));
        input += hex;
    }
    // Zeros are stripped before the point, in that order: 1000 becomes "1000.00000", then "1000.",
    // then "1000". As five decimals are always printed, the point shields the zeros of the whole
    // part.
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys, numpy
for line in sys.stdin:
    x = float(numpy.float32(float.fromhex(line.strip())))
    t = f"{x:.5f}".rstrip("0")
    print(t[:-1] if t.endswith(".") else t)
)PY",
                                                     {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = XqTest::OutputLines(r.out);
    // Must stop the test and not merely report, because the loop below uses one index for both
    // lists.
    ASSERT_EQ(expected.size(), values.size());

    // Gathers every expected number while the loop runs, so that the list writer can be checked
    // with a single call on all values at once.
    std::string list = "vector(";
    for (std::size_t i = 0; i < values.size(); ++i) {
        const float v = values[i];
        SCOPED_TRACE(expected[i]);
        // The writer does not sort the ends. For v = 1000 the increasing interval is written "1000
        // 7", its first end first, although 1000 is the larger.
        EXPECT_EQ(DirectionalFloatIntervalPropertyType::serialize({Direction::Increasing, v, 7.0f}),
                  expected[i] + " 7");
        // A decreasing interval is written with its second end first, so v stands in the last
        // place here and yet leads the text.
        EXPECT_EQ(DirectionalFloatIntervalPropertyType::serialize({Direction::Decreasing, 7.0f, v}),
                  expected[i] + " 7");
        EXPECT_EQ(PointPropertyType::serialize({-3.0f, v}), "-3 " + expected[i]);
        list += (i ? ", " : "") + expected[i];
    }
    EXPECT_EQ(VectorProperty<FloatPropertyType>::serialize(values), list + ")");
}

// Numbers are read as the C library's strtod reads the whole piece (',' for '.', blanks around it
// trimmed), narrowed to float; non-finite results and hexadecimal forms are refused.
TEST(PlotPropertyTypes, NumbersAreReadAsStrtodReadsThemAndMustBeFinite)
{
    // Mixes forms strtod takes whole, forms it takes only in part ("1e", "1..2", "2x"), forms it
    // takes but the readers refuse ("nan", "inf", hexadecimal), and texts around the largest
    // float. "1e-50" is too small for a float, but narrows to 0, which is finite and therefore
    // readable.
    const std::vector<std::string> pieces = {
        "0",       "1",      "-1e3",  "+4",        ".5",      "5.",        "1e",          "e1",
        "1.5e2",   "1..2",   "abc",   "nan",       "NaN",     "-nan",      "inf",         "-Infinity",
        "0x1p3",   "0X10",   "1e39",  "-1e39",     "3.4028235e38", "3.4028236e38", "1e-50", "\t3",
        "3\n",     "\v2\f",  "1,5",   "1,5e2",     "0.1",     "-0",        "1e-7",        "99999999999",
        "1_000",   "١",      "2x",    "\xc4\xb0"};
    // Pieces are ended by the control character 0x1e and not by a line break, since some of them
    // contain line breaks. The empty remainder after the last one is dropped by the script.
    std::string input;
    for (const std::string& p : pieces)
        input += p + '\x1e';
    // A piece counts as read only if strtod consumed all of it. The limit 2^128 - 2^103, about
    // 3.40282357e38, is halfway between the largest float and the next power of two: 3.4028235e38
    // lies below it and narrows to the largest float, 3.4028236e38 lies above it and would become
    // infinite. The answer is "-" for a refusal, otherwise the narrowed number in hexadecimal.
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import ctypes, math, sys, numpy
libc = ctypes.CDLL(None)
libc.strtod.restype = ctypes.c_double
libc.strtod.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_char_p)]
for piece in sys.stdin.buffer.read().split(b"\x1e")[:-1]:
    text = piece.replace(b",", b".").strip(b" \t\n\v\f\r")
    end = ctypes.c_char_p()
    buffer = ctypes.create_string_buffer(text)
    value = libc.strtod(buffer, ctypes.byref(end))
    consumed = ctypes.cast(end, ctypes.c_void_p).value - ctypes.addressof(buffer)
    narrowed = float(numpy.float32(value)) if abs(value) < 2 ** 128 - 2 ** 103 else math.inf
    if not text or consumed != len(text) or b"x" in text.lower() or not math.isfinite(narrowed):
        print("-")
    else:
        print(narrowed.hex())
)PY",
                                                     {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = XqTest::OutputLines(r.out);
    ASSERT_EQ(expected.size(), pieces.size());
    int readCount = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const std::string& piece = pieces[i];
        SCOPED_TRACE("\"" + piece + "\" -> " + expected[i]);
        std::optional<float> want;
        if (expected[i] != "-") {
            // The script has already narrowed the number and printed it exactly, so this cast does
            // not round a second time.
            want = static_cast<float>(std::strtod(expected[i].c_str(), nullptr));
            ++readCount;
        }
        // The interval takes ',' as the decimal point, so every piece goes there.
        const float other = 1e30f;
        // The direction follows from the comparison with the second end. "0.1 1e30" rises and is
        // held as 0.1 to 1e30. "3.4028235e38 1e30" falls, so its ends are swapped and it is held
        // as 1e30 up to the larger number.
        EXPECT_EQ(DirectionalFloatIntervalPropertyType::deserialize(piece + " 1e30"),
                  want ? std::optional<Interval>(other > *want ? Interval{Direction::Increasing, *want, other}
                                                               : Interval{Direction::Decreasing, other, *want})
                       : std::nullopt);
        // The list splits at commas and cuts at 'f', the point at commas and blanks.
        if (piece.find(',') != std::string::npos || piece.find('f') != std::string::npos)
            continue;
        // A list of one element: if its only piece is unreadable the whole list is refused, not
        // returned empty.
        EXPECT_EQ(VectorProperty<FloatPropertyType>::deserialize("vector(" + piece + ")"),
                  want ? std::optional<std::vector<float>>(std::vector<float>{*want}) : std::nullopt);
        // Blanks inside a piece could split it and change the number of coordinates, so such
        // pieces are left out for the point.
        if (piece.find_first_of(" \t\n\v\r") == std::string::npos) {
            const auto point = PointPropertyType::deserialize(piece + "#2");
            EXPECT_EQ(point.has_value(), want.has_value());
            // The expectation above only reports a mismatch and goes on, so both sides are checked
            // before they are dereferenced.
            if (point && want) {
                EXPECT_EQ(point->x, *want);
            }
        }
    }
    // Guards against an empty success: if the script answered "-" to everything and the readers
    // refused everything, each comparison above would still hold.
    EXPECT_GT(readCount, 10);
}

// Every enumeration reader folds the 26 ASCII capitals only, matches the whole text and trims
// nothing, as Python's bytes.lower() compares them.
TEST(PlotPropertyTypes, EnumerationsFoldAsciiLettersOnlyAndMatchWholeTexts)
{
    Serializer s;
    // The order counts. The name tables sent to the script and the columns of each result row both
    // follow this list.
    const std::vector<const char*> types = {
        "Enum: Orientation",       "Enum: SliderControlDirection", "Enum: LabelAndReadoutDisplayMode",
        "Enum: RulerViewOrientation", "Enum: RulerViewUnitMode",  "Enum: RulerViewBackgroundMode",
        "Enum: SpectrumViewSpectraType", "Enum: DifferenceCurveViewType", "Enum: SpectrumType",
        "Enum: AverageWindowSize"};
    std::vector<std::string> corpus;
    std::string tables;
    for (const char* type : types) {
        // The names come from the serializer itself, so new enumerators enter the corpus by
        // themselves. A type without names has to stop the test: script and reader would both
        // refuse every text, and the type would pass untested.
        const std::vector<String> names = s.GetEnumValueNames(type);
        ASSERT_FALSE(names.empty()) << type;
        for (const String& name : names) {
            // One line per type with the names parted by blanks, which is how the script splits
            // them again. This relies on names without blanks.
            tables += name.StdString() + ' ';
            const std::string n = name.StdString();
            std::string upper = n, lower = n;
            // The cast to unsigned char is required, as std::toupper and std::tolower are
            // undefined for negative values other than EOF.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // The changed forms are not simply assumed to be refused. "SIZE_10" without its last
            // character is "SIZE_1", a name in its own right, so the script decides for each text.
            // The appended zero byte shows whether a reader compares the full length or stops at
            // the terminator.
            corpus.insert(corpus.end(), {n, upper, lower, n + " ", " " + n, n.substr(0, n.size() - 1), n + n,
                                         n + std::string(1, '\0')});
            // A dotted capital I, a dotless small i and the Kelvin sign fold to nothing.
            for (const char* foreign : {"\xc4\xb0", "\xc4\xb1", "\xe2\x84\xaa"}) {
                std::string swapped = n;
                // Replaces one letter at most, the first one found in the order i, I, k, K.
                // "Inverted" has no small i, so its capital is swapped. A name with none of these
                // letters, such as "Both", enters the corpus unchanged and still matches.
                for (const char letter : {'i', 'I', 'k', 'K'}) {
                    if (const std::size_t at = swapped.find(letter); at != std::string::npos) {
                        swapped.replace(at, 1, foreign);
                        break;
                    }
                }
                corpus.push_back(swapped);
            }
        }
        tables += '\n';
    }
    // Numbers must not be taken for enumerators, and "nullopt" belongs to the optional types only.
    corpus.insert(corpus.end(), {"", " ", "0", "1", "2", "nullopt"});

    // The byte 0x1d parts the tables from the texts and 0x1e ends each text. Blanks, line breaks
    // and zero bytes are then free to occur as data.
    std::string input = tables + '\x1d';
    for (const std::string& text : corpus)
        input += text + '\x1e';
    // bytes.lower() changes ASCII letters only, which is the folding expected of the readers. The
    // script prints the name as the table spells it, not as the text does, because the C++ side
    // writes the value back in that spelling.
    const XqTest::PythonResult r = XqTest::RunPython(R"PY(
import sys
data = sys.stdin.buffer.read()
head, texts = data.split(b"\x1d", 1)
tables = [line.split() for line in head.split(b"\n")[:-1]]
for text in texts.split(b"\x1e")[:-1]:
    row = []
    for names in tables:
        hit = [n for n in names if n.lower() == text.lower()]
        row.append(hit[0].decode() if hit else "-")
    print(" ".join(row))
)PY",
                                                     {}, input);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> expected = XqTest::OutputLines(r.out);
    ASSERT_EQ(expected.size(), corpus.size());
    int matches = 0;
    // Each text goes to all ten types and the row is compared as a whole, so a name accepted by a
    // foreign type also fails. "HORIZONTAL" should give "horizontal" in the first column and "-"
    // in the other nine.
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        std::string row;
        for (const char* type : types) {
            const std::string written = s.RoundTrip(type, corpus[i]);
            row += (row.empty() ? "" : " ") + (written == kRefused ? std::string("-") : written);
            matches += written != kRefused;
        }
        EXPECT_EQ(row, expected[i]) << '"' << corpus[i] << '"';
    }
    // The ten types have 31 names, and three spellings of each must be readable, which makes at
    // least 93 matches. The bound only rules out a run in which nearly everything was refused.
    EXPECT_GT(matches, 50);
}

// Covers what a serializer offers about its types, and that adding a type again leaves the global
// table as it was.
TEST(PlotPropertyTypes, RegisteredOnceWithNamesInValueOrder)
{
    Serializer s;
    const struct {
        const char* type;
        std::vector<String> names;
    } aids[] = {
        {"Enum: Orientation", {"vertical", "horizontal"}},
        {"Enum: SliderControlDirection", {"Standard", "Inverted"}},
        {"Enum: LabelAndReadoutDisplayMode", {"Hidden", "Dynamic", "OnlyReadout", "Both"}},
        {"Enum: RulerViewOrientation", {"Bottom", "Top", "Left", "Right"}},
        {"Enum: RulerViewUnitMode", {"PerLabel", "Axis"}},
        {"Enum: RulerViewBackgroundMode", {"None", "Solid", "Gradient"}},
        {"Enum: SpectrumViewSpectraType", {"PreAndPost", "Difference"}},
        {"Enum: DifferenceCurveViewType", {"HideCurve", "ShowCurve"}},
        {"Enum: SpectrumType", {"LINEAR", "THIRD_OCTAVE", "CRITICAL", "FULL_OCTAVE"}},
        {"Enum: AverageWindowSize", {"SIZE_REALTIME", "SIZE_1", "SIZE_3", "SIZE_5", "SIZE_10", "SIZE_INFINITE"}},
    };
    // Whole lists are compared, so the order is checked too. A name's position is its value:
    // "Both" stands at position 3, the value that is written as "Both" in the first test.
    for (const auto& aid : aids)
        EXPECT_EQ(s.GetEnumValueNames(aid.type), aid.names) << aid.type;
    for (const char* type : {"DirectionalFloatInterval", "Optional: DirectionalFloatInterval", "Glass::Point",
                             "vector<Float>", "Optional: Enum: RulerViewAxisUnitPlacement", "Optional: Image Or Color"}) {
        // Registration is asserted first, so that an absent type is reported as such and not as
        // one that merely has no design aid.
        ASSERT_TRUE(s.IsTypeRegistered(type)) << type;
        EXPECT_TRUE(std::holds_alternative<PropertySerializer::NoDesignAidInfo>(s.GetDesignAidInfo(type))) << type;
    }
    EXPECT_FALSE(s.IsTypeRegistered("Enum: RulerViewAxisUnitPlacement")) << "only its optional form";
    EXPECT_FALSE(s.IsTypeRegistered("Image Or Color"));

    // A repeated call, since the serializer above has already registered these types. The size
    // taken afterwards is the baseline for the additions that follow.
    RegisterPlotPropertyTypes();
    // Held by reference on purpose: a copy would keep its old size and the last check could not
    // notice an addition.
    const auto& table = GlobalPropertyData::GetPropertyTypeDataMap();
    const std::size_t size = table.size();
    // The null pointers only select the type through the template argument. The null result,
    // together with the unchanged size at the end, shows that a type already present is not added
    // again.
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<DirectionalFloatIntervalPropertyType*>(nullptr)),
              nullptr);
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<PointPropertyType*>(nullptr)), nullptr);
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<VectorProperty<FloatPropertyType>*>(nullptr)),
              nullptr);
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(static_cast<PropertyType<Spectrum::AverageWindowSize>*>(nullptr)),
              nullptr);
    EXPECT_EQ(GlobalPropertyData::AddPropertyTypeData(
                  static_cast<PropertyType<Primitive::SliderControlDirection>*>(nullptr)),
              nullptr);
    EXPECT_EQ(table.size(), size);
}

// A bad text is refused with the serializer's message and leaves the property alone; in a batch
// of texts, as a preset carries them, only the good ones change their properties.
TEST(PlotPropertyTypes, BadTextsChangeNothingAndBatchesApplyTheGoodOnes)
{
    Serializer s;
    Util::PropertyHolder holder;
    // The starting values differ from those in the preset further down, so both a change and the
    // lack of one can be seen.
    holder.AddProperty<Interval>("Range", "DirectionalFloatInterval", Interval{Direction::Increasing, 0, 1});
    holder.AddProperty<Point>("Offset", "Glass::Point", Point{1, 2});
    holder.AddProperty<std::vector<float>>("Ticks", "vector<Float>", std::vector<float>{60});
    holder.AddProperty<Spectrum::AverageWindowSize>("Average Time", "Enum: AverageWindowSize",
                                                    Spectrum::AverageWindowSize::SIZE_1);
    holder.AddProperty<Orientation>("Orientation", "Enum: Orientation", Orientation::vertical);

    const struct {
        const char* name;
        const char* type;
        const char* text;
    } bad[] = {
        {"Range", "DirectionalFloatInterval", "nan 1"},
        {"Offset", "Glass::Point", "1 2 3"},
        {"Ticks", "vector<Float>", "vector(1,,2)"},
        {"Average Time", "Enum: AverageWindowSize", "SIZE_2"},
        {"Orientation", "Enum: Orientation", "horizontal "},
    };
    // Writes the held value as text, so properties of different types can be compared in one loop.
    // The lookup is dereferenced unchecked, so the name must be one of those added above.
    const auto current = [&](const char* name, const char* type) {
        return s.SerializeValue(type, holder.FindProperty(name)->second.value).value.StdString();
    };
    for (const auto& b : bad) {
        const std::string before = current(b.name, b.type);
        EXPECT_FALSE(s.DeserializeProperty(holder, b.name, b.type, b.text).IsValid()) << b.text;
        // The placeholders are filled in the order name, type, text. The refused text appears as
        // it was given, so for "horizontal " the trailing blank is part of the message.
        EXPECT_EQ(s.LastDiagnostic(), String("Deserializing property \"%1\" of type \"%2\" and value \"%3\" failed.")
                                          .Arg(b.name)
                                          .Arg(b.type)
                                          .Arg(b.text));
        EXPECT_EQ(current(b.name, b.type), before) << b.text;
    }

    // The unreadable point comes second, with three good entries after it, so the test also shows
    // that one failure does not hold up the rest of the batch.
    const std::vector<PropertySerializer::SerializedProperty> preset = {
        {"Average Time", "Enum: AverageWindowSize", "size_infinite"},
        {"Offset", "Glass::Point", "3, x"},
        {"Orientation", "Enum: Orientation", "Horizontal"},
        {"Range", "DirectionalFloatInterval", "-60 6"},
        {"Ticks", "vector<Float>", "vector(1, 2)"},
    };
    int applied = 0;
    // Each valid result adds 1, so five entries with one refusal give 4.
    for (const auto& [name, type, text] : preset)
        applied += s.DeserializeProperty(holder, name, type, text).IsValid();
    EXPECT_EQ(applied, 4);
    EXPECT_EQ(holder.GetValue<Spectrum::AverageWindowSize>("Average Time").value,
              Spectrum::AverageWindowSize::SIZE_INFINITE);
    // Not even the first coordinate of "3, x" may arrive: the point keeps 1 and 2, and does not
    // become 3 and 2.
    EXPECT_EQ(holder.GetValue<Point>("Offset").value, (Point{1, 2}));
    EXPECT_EQ(holder.GetValue<Orientation>("Orientation").value, Orientation::horizontal);
    EXPECT_EQ(holder.GetValue<Interval>("Range").value, (Interval{Direction::Increasing, -60, 6}));
    EXPECT_EQ(holder.GetValue<std::vector<float>>("Ticks").value, (std::vector<float>{1, 2}));
}

TEST(PlotPropertyTypes, EveryTypeFollowsReportersOfExactlyItsValueType)
{
    // No serializer is built in this test, so the types have to be registered here before they are
    // looked up by name.
    RegisterPlotPropertyTypes();
    // The value type is spelled out wherever the arguments are braced lists or std::nullopt, from
    // which a template parameter cannot be deduced. The enumerations below need no such help.
    CheckBinding<Interval>("DirectionalFloatInterval", {Direction::Increasing, 0, 1}, {Direction::Decreasing, 2, 3},
                           {Direction::Increasing, -60, 6}, "0 1");
    CheckBinding<std::optional<Interval>>("Optional: DirectionalFloatInterval", std::nullopt,
                                          Interval{Direction::Increasing, 0, 1}, std::nullopt, "nullopt");
    CheckBinding<Point>("Glass::Point", {0, 0}, {3, 4}, {1.5f, -0.25f}, "0 0");
    CheckBinding<std::vector<float>>("vector<Float>", {}, {1, 2}, {1, 2, 3}, "vector()");
    CheckBinding("Enum: RulerViewOrientation", RulerViewOrientation::Bottom, RulerViewOrientation::Left,
                 RulerViewOrientation::Right, "Top");
    // With only two enumerators there is no third value to pass, so the first is used again. The
    // other two-valued enumerations do the same.
    CheckBinding("Enum: RulerViewUnitMode", RulerViewUnitMode::PerLabel, RulerViewUnitMode::Axis,
                 RulerViewUnitMode::PerLabel, "Axis");
    CheckBinding("Enum: RulerViewBackgroundMode", RulerViewBackgroundMode::None, RulerViewBackgroundMode::Solid,
                 RulerViewBackgroundMode::Gradient, "None");
    CheckBinding<std::optional<RulerViewAxisUnitPlacement>>("Optional: Enum: RulerViewAxisUnitPlacement",
                                                            std::nullopt, RulerViewAxisUnitPlacement::End,
                                                            RulerViewAxisUnitPlacement::Beginning, "nullopt");
    CheckBinding("Enum: CurveViewFillDirection", CurveViewFillDirection::Both, CurveViewFillDirection::Above,
                 CurveViewFillDirection::Below, "Both");
    CheckBinding("Enum: CurveViewGradientMode", CurveViewGradientMode::Off, CurveViewGradientMode::Mask,
                 CurveViewGradientMode::Proportional, "Off");
    CheckBinding<std::optional<std::vector<float>>>("Optional: vector<Float>", std::nullopt,
                                                    std::vector<float>{4, 2}, std::nullopt, "nullopt");
    CheckBinding("Enum: SpectrumViewSpectraType", SpectrumViewSpectraType::PreAndPost,
                 SpectrumViewSpectraType::Difference, SpectrumViewSpectraType::PreAndPost, "Difference");
    CheckBinding("Enum: DifferenceCurveViewType", DifferenceCurveViewType::HideCurve,
                 DifferenceCurveViewType::ShowCurve, DifferenceCurveViewType::HideCurve, "HideCurve");
    CheckBinding("Enum: SpectrumType", Spectrum::SpectrumType::LINEAR, Spectrum::SpectrumType::CRITICAL,
                 Spectrum::SpectrumType::FULL_OCTAVE, "linear");
    CheckBinding("Enum: AverageWindowSize", Spectrum::AverageWindowSize::SIZE_1,
                 Spectrum::AverageWindowSize::SIZE_10, Spectrum::AverageWindowSize::SIZE_INFINITE, "SIZE_3");
    CheckBinding("Enum: Orientation", Orientation::vertical, Orientation::horizontal, Orientation::vertical,
                 "vertical");
    CheckBinding("Enum: SliderControlDirection", Primitive::SliderControlDirection::Standard,
                 Primitive::SliderControlDirection::Inverted, Primitive::SliderControlDirection::Standard,
                 "Standard");
    using Mode = SliderProperties::LabelAndReadoutDisplayMode;
    CheckBinding("Enum: LabelAndReadoutDisplayMode", Mode::Dynamic, Mode::Both, Mode::Hidden, "Dynamic");
    using Paint = std::optional<ImageOrColorPropertyType::ValueType>;
    // Gives the colour of a paint, or nothing if the paint is unset or holds something other than
    // a colour. The pointer form of boost::get returns null on another type, where the reference
    // form would throw.
    const auto colorOf = [](const Paint& p) {
        const Color* c = p ? boost::get<Color>(&*p) : nullptr;
        return c ? std::optional<Color>(*c) : std::nullopt;
    };
    CheckBinding<Paint>("Optional: Image Or Color", std::nullopt, Paint(Color{1, 0, 0, 1}), Paint(Color{0, 0, 1, 0.5f}),
                        "nullopt", [&](const Paint& x, const Paint& y) {
                            // Both conditions are needed: colorOf gives nothing for an unset paint
                            // and also for one without a colour, so the colours alone could not
                            // tell these two apart.
                            return x.has_value() == y.has_value() && colorOf(x) == colorOf(y);
                        });
}

} // namespace PlotPropertyTypesTest
