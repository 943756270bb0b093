/*
 * Checks how a float and its options become readout text, and how float and enumeration parameters
 * are read and changed through one common interface. Two small parameter classes supply a range
 * plus a minus-infinity flag or a list of value names, so each case builds exactly the parameter
 * it needs. Plain number formatting is compared with Python's own output, while signs, units,
 * digit limits and special texts are compared with tables. The later tests turn values into
 * positions between 0 and 1 and apply step, minimum and maximum commands, reading the result back
 * from the parameter.
 */
#include "controller/ParamMemoryStorage.h"
#include "glass/controls/ReadoutFormatter.h"
#include "tools/testsupport/Python.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Glass::ReadoutOptions;

// A float parameter whose range minimum may stand for minus infinity.
class TestFloatParam : public Controller::FloatParam {
public:
    TestFloatParam(float value, value_range<float> range, std::string unit = {}, bool minusInfinity = false)
        : FloatParam(Controller::MakeParamMemoryStorage(value), XqCore::Private::String(std::move(unit))),
          m_minusInfinity(minusInfinity)
    {
        SetValueRange(range);
    }
    // Fixed at construction. With it set, the formatter writes -Inf once the parameter's current
    // value sits at the range minimum.
    bool GetFlag() const override { return m_minusInfinity; }

private:
    bool m_minusInfinity;
};

class TestEnumParam : public Controller::EnumParam {
public:
    TestEnumParam(unsigned int index, value_range<unsigned int> range, std::vector<std::string> names)
        : EnumParam(Controller::MakeParamMemoryStorage(index)), m_names(std::move(names))
    {
        SetValueRange(range);
    }
    // An index past the list gives "?" instead of reading outside the vector, so tests that need
    // no texts can pass an empty list.
    XqCore::Private::String GetValueName(unsigned int value) const override
    {
        return XqCore::Private::String(value < m_names.size() ? m_names[value] : "?");
    }

private:
    std::vector<std::string> m_names;
};

// Fields not set here keep their defaults. Units are off by default, which is why Options(2) shows
// 50 with unit "%" as "50.00".
ReadoutOptions Options(std::int32_t decimals, bool plus = false)
{
    ReadoutOptions options;
    options.decimalPlaces = decimals;
    options.leadingPlus = plus;
    return options;
}

TEST(ReadoutFormatter, FixedNotationMatchesPythonPercentFormatting)
{
    // The fixed values cover both zeros, exact ties and very large and small magnitudes. At zero
    // decimals the ties go to the even digit, so 0.5, 1.5 and 2.5 become 0, 2 and 2, and negative
    // zero keeps its minus sign.
    std::vector<float> values = {0.0f, -0.0f, 0.125f, 2.675f, -0.05f, 1e-7f, 0.5f, 1.5f, 2.5f, -2.5f, 123456.789f,
                                 3.4e38f, -1e10f, 9.9999995f, 0.045f, 1.0f / 3.0f};
    // A fixed seed makes a failure repeatable with the same standard library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-2000.0f, 2000.0f);
    for (int i = 0; i < 40; ++i)
        values.push_back(spread(random));
    // Every float is exactly a double, so Python formats the very number that was formatted here.
    std::ostringstream input;
    // Seventeen significant digits bring a double back unchanged from text. The stream's default
    // of six would send 123456.789 as 123457.
    input.precision(17);
    for (float v : values)
        input << static_cast<double>(v) << "\n";
    // Prints ten tokens per value, for 0 to 9 decimals, in the order the loops below read them.
    // The plus sign is asked for only above zero, because the formatter gives zero no sign.
    const XqTest::PythonResult python = XqTest::RunPython(
        "import sys\n"
        "for line in sys.stdin.read().split():\n"
        "    v = float(line)\n"
        "    print(' '.join(('%+.*f' if v > 0 else '%.*f') % (d, v) for d in range(10)))\n",
        {}, input.str());
    ASSERT_EQ(python.exitCode, 0) << python.err;
    std::istringstream expected(python.out);
    // The flag is off and the range is wide, so the minus-infinity text cannot replace any of the
    // numbers.
    const TestFloatParam param(0.0f, {-1e30f, 1e30f});
    for (float v : values)
        for (int d = 0; d < 10; ++d) {
            // Declared anew on every pass, so if Python printed too few tokens the text stays
            // empty and the comparison fails instead of reusing the previous one.
            std::string want;
            expected >> want;
            EXPECT_EQ(Glass::ReadoutFormatter(Options(d, true), v, param), want) << v << " " << d;
        }
}

TEST(ReadoutFormatter, SignUnitsDigitsAndMinusInfinity)
{
    // The unit belongs to the parameter and the rest of the formatting to the options. The flag
    // column also picks the parameter's current value further down.
    struct Case {
        ReadoutOptions options;
        float value;
        std::string unit;
        bool minusInfinityAtMinimum;
        std::string text;
    };
    auto units = [](std::int32_t decimals, bool space) {
        ReadoutOptions o = Options(decimals);
        o.showUnits = true;
        o.spaceBeforeUnits = space;
        return o;
    };
    // The digit limit counts digits before the point too and can only lower the decimals. With
    // three decimals and three digits, 12.3456 has two digits before the point, so one decimal is
    // left: "12.3".
    auto digits = [](std::int32_t decimals, std::int32_t significant) {
        ReadoutOptions o = Options(decimals);
        o.significantDigits = significant;
        return o;
    };
    // Whole digits are never cut: 98765.4 limited to three digits still shows "98765". The -Inf
    // rows carry the unit even where showUnits is off, and with a space even where
    // spaceBeforeUnits is off.
    const Case cases[] = {
        {Options(2), 3.14159f, "", false, "3.14"},
        {Options(1, true), 3.0f, "", false, "+3.0"},
        {Options(1, true), 0.0f, "", false, "0.0"},
        {Options(1, true), -2.5f, "", false, "-2.5"},
        {units(2, true), -6.0f, "dB", false, "-6.00 dB"},
        {units(2, false), 50.0f, "%", false, "50.00%"},
        {units(2, true), 50.0f, "", false, "50.00"},
        {Options(2), 50.0f, "%", false, "50.00"},
        {digits(3, 3), 123.456f, "", false, "123"},
        {digits(3, 3), 12.3456f, "", false, "12.3"},
        {digits(1, 4), 0.5f, "", false, "0.5"},
        {digits(3, 3), -12.3456f, "", false, "-12.3"},
        {digits(2, 3), 98765.4f, "", false, "98765"},
        // Decimals beyond what any float shows are cut to 9, and none below 0.
        {Options(40), 0.5f, "", false, "0.500000000"},
        {Options(-3), 2.5f, "", false, "2"},
        {Options(1), -60.0f, "dB", true, "-Inf dB"},
        {units(1, false), -60.0f, "dB", true, "-Inf dB"},
        {Options(1), -60.0f, "", true, "-Inf"},
    };
    for (const Case& c : cases) {
        // The parameter sits at its minimum of -60 just for the -Inf rows and at 0 otherwise. The
        // formatted value is passed separately and isn't clamped to the range, so 50 prints as it
        // is although the maximum is 6.
        const TestFloatParam param(c.minusInfinityAtMinimum ? -60.0f : 0.0f, {-60.0f, 6.0f}, c.unit,
                                   c.minusInfinityAtMinimum);
        EXPECT_EQ(Glass::ReadoutFormatter(c.options, c.value, param), c.text) << c.text;
    }
}

TEST(ReadoutFormatter, MinusInfinityFollowsTheParametersCurrentValueNotThePreview)
{
    // The parameter is at its minimum, so a preview of 3 still reads "-Inf dB". Once it moves to
    // -59, a preview of -60 prints as an ordinary number.
    TestFloatParam param(-60.0f, {-60.0f, 6.0f}, "dB", true);
    EXPECT_EQ(Glass::ReadoutFormatter(Options(1), 3.0f, param), "-Inf dB");
    param.SetValue(-59.0f);
    EXPECT_EQ(Glass::ReadoutFormatter(Options(1), -60.0f, param), "-60.0");
}

TEST(ReadoutFormatter, CustomFormatterGetsTheUnitsTextAndTheLimitedDecimals)
{
    ReadoutOptions options = Options(3);
    options.showUnits = true;
    options.spaceBeforeUnits = true;
    options.significantDigits = 3;
    // The units text arrives with its leading space already joined on. The decimals arrive after
    // the digit limit: 12.5 uses two of three digits, so 3 decimals become 1.
    options.customFormatter = [](float value, const std::string& units, std::int32_t decimals) {
        return fmt::format("<{}|{}|{}>", value, units, decimals);
    };
    // The custom text also replaces the minus-infinity text.
    const TestFloatParam param(-60.0f, {-60.0f, 6.0f}, "Hz", true);
    EXPECT_EQ(Glass::ReadoutFormatter(options, 12.5f, param), "<12.5| Hz|1>");
}

TEST(ControllerReadout, EnumerationShowsTheTextOfTheTruncatedIndex)
{
    TestEnumParam param(0, {0, 2}, {"Low", "High", "Max"});
    TestFloatParam gain(0.0f, {-1.0f, 1.0f}, "dB");
    ReadoutOptions options = Options(1);
    options.showUnits = true;
    // Truncation goes toward zero, so -0.5 still gives index 0 and "Low", while -1 and NaN name no
    // entry and give an empty text. No unit is added to a name, though showUnits is on.
    const struct {
        float value;
        std::string text;
    } cases[] = {{1.7f, "High"}, {0.0f, "Low"}, {2.99f, "Max"}, {-0.5f, "Low"}, {-1.0f, ""}, {NAN, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(Glass::FormatControllerReadout(options, c.value, Glass::EnumOrFloatController(&param)), c.text)
            << c.value;
    EXPECT_EQ(Glass::FormatControllerReadout(options, 0.25f, Glass::EnumOrFloatController(&gain)), "0.2dB");
}

// Linear positions are the distance from the minimum over the width of the range: (6 + 12) / 24
// and (4 - 1) / (5 - 1) both give 0.75. A range of one value has no width and gives 0. With the
// power scale, the halfway position 0.5 becomes its square root.
TEST(ControllerAccess, ValuesAndPositionsOfBothKinds)
{
    TestFloatParam gain(-3.0f, {-12.0f, 12.0f});
    TestEnumParam mode(3, {1, 5}, {});
    TestEnumParam single(2, {2, 2}, {});
    const Glass::FloatScale linear;
    EXPECT_FLOAT_EQ(Glass::ControllerValue(&gain), -3.0f);
    EXPECT_FLOAT_EQ(Glass::ControllerValue(&mode), 3.0f);
    EXPECT_FLOAT_EQ(Glass::ControllerNormalizedValue(&gain, 6.0f, linear), 0.75f);
    EXPECT_FLOAT_EQ(Glass::ControllerNormalizedValue(&mode, 4.0f, linear), 0.75f);
    EXPECT_FLOAT_EQ(Glass::ControllerNormalizedValue(&single, 2.0f, linear), 0.0f);
    // The float scale is the control's: a power scale moves the position, not the enumeration's.
    EXPECT_FLOAT_EQ(Glass::ControllerNormalizedValue(&gain, 0.0f, Glass::FloatScale::PowerScale(2.0f)),
                    std::sqrt(0.5f));
}

TEST(ControllerAccess, StepsClampAtBothEndsWithoutWrapping)
{
    const Glass::FloatScale linear;
    TestFloatParam gain(0.95f, {0.0f, 1.0f});
    // One unit of a step is a hundredth of the range, so ten units from 0.95 would reach 1.05 and
    // stop at 1.
    Glass::ApplyControllerCommand(&gain, Glass::ControllerStep{10}, linear);
    EXPECT_EQ(gain.GetValue(), 1.0f);
    // Counts from the clamped 1.0, not from the overshoot, hence 0.75.
    Glass::ApplyControllerCommand(&gain, Glass::ControllerStep{-25}, linear);
    EXPECT_FLOAT_EQ(gain.GetValue(), 0.75f);
    Glass::ApplyControllerCommand(&gain, Glass::ControllerStep{-200}, linear);
    EXPECT_EQ(gain.GetValue(), 0.0f);
    Glass::ApplyControllerCommand(&gain, Glass::ControllerToMaximum{}, linear);
    EXPECT_EQ(gain.GetValue(), 1.0f);
    Glass::ApplyControllerCommand(&gain, Glass::ControllerToMinimum{}, linear);
    EXPECT_EQ(gain.GetValue(), 0.0f);

    // A step of a scale that maps to no number leaves the value alone.
    const Glass::FloatScale broken([](float, value_range<float>) { return 0.5f; },
                                   [](float, value_range<float>) { return NAN; }, "broken");
    gain.SetValue(0.3f);
    Glass::ApplyControllerCommand(&gain, Glass::ControllerStep{1}, broken);
    EXPECT_FLOAT_EQ(gain.GetValue(), 0.3f);

    TestEnumParam mode(3, {0, 3}, {});
    // The second member moves an enumeration by whole entries. Going down 5 from 1 must end at 0;
    // plain unsigned arithmetic would wrap to a huge index.
    Glass::ApplyControllerCommand(&mode, Glass::ControllerStep{0, 1}, linear);
    EXPECT_EQ(mode.GetValue(), 3u);
    Glass::ApplyControllerCommand(&mode, Glass::ControllerStep{0, -2}, linear);
    EXPECT_EQ(mode.GetValue(), 1u);
    Glass::ApplyControllerCommand(&mode, Glass::ControllerStep{0, -5}, linear);
    EXPECT_EQ(mode.GetValue(), 0u);
    Glass::ApplyControllerCommand(&mode, Glass::ControllerToMaximum{}, linear);
    EXPECT_EQ(mode.GetValue(), 3u);
    Glass::ApplyControllerCommand(&mode, Glass::ControllerToMinimum{}, linear);
    EXPECT_EQ(mode.GetValue(), 0u);
}

TEST(ControllerAccess, AScaleWithoutFunctionsIsTheCallersError)
{
    // The functions now belong to the other scale. Calling an empty std::function throws
    // std::bad_function_call, and the test expects that to reach the caller of
    // ApplyControllerCommand.
    Glass::FloatScale moved;
    const Glass::FloatScale taken(std::move(moved));
    TestFloatParam gain(0.5f, {0.0f, 1.0f});
    EXPECT_THROW(Glass::ApplyControllerCommand(&gain, Glass::ControllerStep{1}, moved), std::bad_function_call);
}

} // namespace
