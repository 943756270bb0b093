/*
 * Pins down the text form of the property types a canvas registers: which texts are read, which
 * are refused and how a value is written. The main test runs a table of texts through the
 * serializer, from text to value to text and once more, under both a point and a comma as the
 * user's decimal separator. The tests after it compare the values themselves, since a reader and a
 * writer with matching mistakes would still agree on the text. Stored text has to stay the same
 * whatever the user's separator is, or a file saved on one machine could not be read on another.
 */
#include "canvas/core/Canvas.h"
#include "canvas/core/Color.h"
#include "canvas/draw/Geometry.h"
#include "controller/ValueRange.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

namespace {

using UI::Point;
using UI::Rect;
using XqCore::Private::checked_value;
using XqCore::Private::String;

// Reads the text as the type and writes the value back: the canonical text, or nullptr when the
// text does not read. The canonical text itself must then read back to the same text.
struct Case {
    const char* type;
    const char* text;
    const char* written;
};

// Some rows look alike but differ on purpose. An empty text is 0 for Int but refused for UInt, and
// blanks alone are refused even for Int. Float allows a space in front but not behind. A checked
// type answers an unreadable text with an invalid value where its plain type refuses. A comma can
// be a decimal point in Float, but in lists it separates, so "0,5, 1" has three parts. Rect is x,
// y, width, height: 2147483647 with width 2 would put the right edge at 2147483648.
const Case kCases[] = {
    {"Int", " -42 ", "-42"},
    {"Int", "", "0"},
    {"Int", "+7", "7"},
    {"Int", "-2147483648", "-2147483648"},
    {"Int", "2147483647", "2147483647"},
    {"Int", "2147483648", nullptr},
    {"Int", "4x", nullptr},
    {"Int", " \t ", nullptr},
    {"Int", "\xEF\xBC\x8D\xEF\xBC\x93", "-3"}, // full-width minus and digit
    {"UInt", "", nullptr},
    {"UInt", "\t12 ", "12"},
    {"UInt", "+5", "5"},
    {"UInt", "4294967295", "4294967295"},
    {"UInt", "-1", nullptr},
    {"UInt", "4294967296", nullptr},
    {"Float", "0,5", "0.500000"},
    {"Float", "2.5e1", "25.000000"},
    {"Float", " -1.25", "-1.250000"},
    {"Float", "1.5 ", nullptr},
    {"Float", "", nullptr},
    {"Float", "1.5x", nullptr},
    {"Float", "0x10", nullptr},
    {"Float", "inf", nullptr},
    {"Float", "nan", nullptr},
    {"Float", "1e", nullptr},
    {"Float", "3.4e38", "339999995214436424907732413799364296704.000000"},
    {"Float", "1e39", nullptr},
    {"Float", "-1e39", nullptr},
    {"Float", "-.5", "-0.500000"},
    {"Float", "\xEF\xBC\x91\xE3\x80\x82\xEF\xBC\x95", "1.500000"}, // full-width digits and point
    {"Point", "3,4", "3, 4"},
    {"Point", "3, 4", "3, 4"},
    {"Point", ",5", "0, 5"},
    {"Point", "3", nullptr},
    {"Point", "1, 2, 3", nullptr},
    {"Point", "1, y", nullptr},
    {"Size", "640 , 480", "640, 480"},
    {"Size", "640", nullptr},
    {"Rect", "10, 20, 100, 50", "10, 20, 100, 50"},
    {"Rect", "0, 0, 0, 0", "0, 0, 0, 0"},
    {"Rect", "1, 2, 3", nullptr},
    {"Rect", "2147483647, 0, 2, 1", nullptr}, // right edge beyond the int range
    {"Checked Rect", "10,20,100,50", "10, 20, 100, 50"},
    {"Checked Rect", "invalid", "invalid"},
    {"Checked Rect", "1, 2", "invalid"},
    {"Checked Int", "abc", "invalid"},
    {"Checked Int", "invalid", "invalid"},
    {"Checked Int", "Invalid", "invalid"},
    {"Checked Int", " -9", "-9"},
    {"Checked UInt", "-1", "invalid"},
    {"Checked UInt", "17", "17"},
    {"Checked Point", "1, 2", "1, 2"},
    {"Checked Point", "1", "invalid"},
    {"Checked Float", "0.25", "0.250000"},
    {"Checked Float", "0.25 ", "invalid"},
    {"Bool", "TRUE", "true"},
    {"Bool", "False", "false"},
    {"Bool", "yes", nullptr},
    {"Bool", "1", nullptr},
    {"Bool", " true", nullptr},
    {"Float Range", "5, 1", "1.000000, 5.000000"},
    {"Float Range", "0,5, 1", nullptr}, // three parts
    {"Float Range", "1", nullptr},
    {"Float Range", "0, 1e39", nullptr},
    {"Checked Float", "-1e39", "invalid"},
    {"UInt Range", "3000000000, 1", "1, 3000000000"},
    {"UInt Range", "1, -2", nullptr},
    {"Color", "336699", "336699"},
    {"Color", " #336699\n", "336699"},
    {"Color", "336699.80", "336699.80"},
    {"Color", "336699x80", "336699.80"},
    {"Color", "#ff0000.80", "FF0000.80"},
    {"Color", "#ff000080", nullptr},
    {"Color", "000000", "000000"},
    {"Color", "3366", nullptr},
    {"Color", "33669G", nullptr},
    {"Color", "336699.8", nullptr},
    {"Color", "##336699", nullptr},
    {"Checked Color", "336699", "336699"},
    {"Checked Color", "red", "invalid"},
    {"Checked Color", "invalid", "invalid"},
    {"String", "", ""},
    {"String", " any, text ", " any, text "},
    {"KeyPath", "band.gain", "band.gain"},
    {"Image", "icons/knob.svg", "icons/knob.svg"},
    {"CommandID", "Edit.Undo", "Edit.Undo"},
};

// The user's decimal separator for one test; stored texts must not depend on it.
class UserSeparator {
public:
    // The separator is a static setting of String, shared with the other tests, so the old one is
    // kept and put back by the destructor.
    explicit UserSeparator(char separator) : m_saved(String::DecimalSeparator())
    {
        String::SetDecimalSeparator(separator);
    }
    ~UserSeparator() { String::SetDecimalSeparator(m_saved); }
    // A copy would restore the separator a second time, possibly while the original is still meant
    // to be in force.
    UserSeparator(const UserSeparator&) = delete;
    UserSeparator& operator=(const UserSeparator&) = delete;

private:
    char m_saved;
};

class CanvasPropertyTexts : public ::testing::TestWithParam<char> {};

TEST_P(CanvasPropertyTexts, EveryTypeReadsAndWritesItsTexts)
{
    // Declared first and so destroyed last: the separator stays in force for the canvas's whole
    // life.
    const UserSeparator separator(GetParam());
    UI::Canvas canvas;
    const Util::PropertySerializer& serializer = canvas.GetPropertySerializer();
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.type) + " \"" + c.text + "\"");
        const boost::any value = serializer.DeserializeValue(c.type, c.text);
        // A null expected text means that reading must fail, which shows as an empty any. There is
        // then no value to write back.
        if (!c.written) {
            EXPECT_TRUE(value.empty());
            continue;
        }
        // A failing ASSERT ends the whole test, so later rows are not tried. The trace above names
        // the row that stopped it.
        ASSERT_FALSE(value.empty());
        const checked_value<String> text = serializer.SerializeValue(c.type, value);
        ASSERT_TRUE(text.valid);
        EXPECT_EQ(text.value.StdString(), c.written);
        const boost::any again = serializer.DeserializeValue(c.type, c.written);
        ASSERT_FALSE(again.empty());
        EXPECT_EQ(serializer.SerializeValue(c.type, again).value.StdString(), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(UserSeparators, CanvasPropertyTexts, ::testing::Values('.', ','));

TEST(CanvasPropertyTypes, ValuesOfAnotherTypeHaveNoTextAndNamesRegisterOnce)
{
    UI::Canvas canvas;
    Util::PropertySerializer& s = canvas.GetPropertySerializer();
    // The type held must match exactly: 5u is unsigned and so has no text as Int, although the
    // number would fit. A color and a checked color are kept apart in the same way.
    EXPECT_FALSE(s.SerializeValue("Int", boost::any(5u)).valid);
    EXPECT_FALSE(s.SerializeValue("Color", boost::any(checked_value<unsigned int>(5u))).valid);
    EXPECT_FALSE(s.SerializeValue("Checked Color", boost::any(5u)).valid);
    EXPECT_FALSE(s.SerializeValue("Rect", boost::any()).valid);
    EXPECT_EQ(s.SerializeValue("Int", boost::any(-5)).value.StdString(), "-5");

    // A name already taken is refused and the first converters stay. Had these replaced them, "12"
    // would read as 1 and 12 would be written as "x" below.
    EXPECT_FALSE(s.RegisterType<int>(
        "Int", [](const int&) { return String("x"); }, [](const String&) { return checked_value<int>(1); }));
    EXPECT_EQ(boost::any_cast<int>(s.DeserializeValue("Int", "12")), 12);
    EXPECT_EQ(s.SerializeValue("Int", boost::any(12)).value.StdString(), "12");
}

TEST(CanvasPropertyTypes, ReadValuesAreTheWrittenOnes)
{
    UI::Canvas canvas;
    const Util::PropertySerializer& s = canvas.GetPropertySerializer();
    auto read = [&](const char* type, const char* text) { return s.DeserializeValue(type, text); };

    // The text gives position and size, the value inclusive edges: 10 + 100 - 1 = 109 and 20 + 50
    // - 1 = 69.
    EXPECT_EQ(boost::any_cast<Rect>(read("Rect", "10, 20, 100, 50")), (Rect{10, 109, 20, 69}));
    EXPECT_EQ(boost::any_cast<UI::Size>(read("Size", "640, 480")), (UI::Size{640, 480}));
    EXPECT_EQ(boost::any_cast<Point>(read("Point", "-3, 4")), (Point{-3, 4}));
    // The bounds are put in order on reading, so the smaller one becomes min whichever comes
    // first.
    const auto range = boost::any_cast<value_range<unsigned int>>(read("UInt Range", "3000000000, 1"));
    EXPECT_EQ(range.min, 1u);
    EXPECT_EQ(range.max, 3000000000u);
    EXPECT_EQ(boost::any_cast<float>(read("Float", "0,5")), 0.5f);
    // Six digits mean an opaque colour, so FF is added as alpha. In the next text the two digits
    // after the point are the alpha and go to the top byte: FF0000.80 gives 0x80FF0000.
    EXPECT_EQ(boost::any_cast<unsigned int>(read("Color", "336699")), 0xFF336699u);
    EXPECT_EQ(boost::any_cast<unsigned int>(read("Color", "FF0000.80")), 0x80FF0000u);
    EXPECT_EQ(boost::any_cast<checked_value<unsigned int>>(read("Checked Color", "336699")),
              checked_value<unsigned int>(0xFF336699u));
    // Reading succeeds here: the any holds a checked_value that is invalid. An empty any would
    // make the cast throw.
    EXPECT_FALSE(boost::any_cast<checked_value<int>>(read("Checked Int", "abc")).valid);
    EXPECT_TRUE(boost::any_cast<bool>(read("Bool", "tRuE")));

    // The empty rectangle survives the trip through its width and height.
    const Rect empty{};
    // With inclusive edges a width of 0 puts the right edge one below the left, at 0 + 0 - 1 = -1.
    // Rect{0, 0, 0, 0} is a different value, one pixel wide and high.
    const String text = s.SerializeValue("Rect", boost::any(empty)).value;
    EXPECT_EQ(text.StdString(), "0, 0, 0, 0");
    EXPECT_EQ(boost::any_cast<Rect>(read("Rect", text.StdString().c_str())), empty);
    // A width beyond the int range is written exactly rather than wrapped.
    EXPECT_EQ(s.SerializeValue("Rect", boost::any(Rect{-2147483647 - 1, 2147483647, 0, 0})).value.StdString(),
              "-2147483648, 0, 4294967296, 1");
}

TEST(CanvasPropertyTypes, FloatsAreStoredWithAPointWhateverTheUsersSeparator)
{
    const UserSeparator separator(',');
    UI::Canvas canvas;
    const Util::PropertySerializer& s = canvas.GetPropertySerializer();
    EXPECT_EQ(s.SerializeValue("Float", boost::any(0.5f)).value.StdString(), "0.500000");
    EXPECT_EQ(s.SerializeValue("Checked Float", boost::any(checked_value<float>(-2.25f))).value.StdString(),
              "-2.250000");
    // Reading takes both separators, so a value typed with a comma and one stored with a point
    // give the same number.
    EXPECT_EQ(boost::any_cast<float>(s.DeserializeValue("Float", "0,25")), 0.25f);
    EXPECT_EQ(boost::any_cast<float>(s.DeserializeValue("Float", "0.25")), 0.25f);
    value_range<float> r;
    r.min = 0.5f;
    r.max = 1.5f;
    // Here the point matters most. Written with commas, the range would be "0,500000, 1,500000",
    // which splits into four parts and could not be read back.
    const String text = s.SerializeValue("Float Range", boost::any(r)).value;
    EXPECT_EQ(text.StdString(), "0.500000, 1.500000");
    EXPECT_EQ(boost::any_cast<value_range<float>>(s.DeserializeValue("Float Range", text)), r);
}

TEST(CanvasPropertyTypes, ColorTextWithHash)
{
    // Alpha is left out only when it is FF. Any other is written after the point, even 00, because
    // a text without it reads as opaque: 0x0A0B0C0D gives 0B0C0D.0A.
    EXPECT_EQ(UI::Color::ToString(0xFF336699u, true).StdString(), "#336699");
    EXPECT_EQ(UI::Color::ToString(0x00000000u, true).StdString(), "#000000.00");
    EXPECT_EQ(UI::Color::ToString(0x0A0B0C0Du, false).StdString(), "0B0C0D.0A");
}

} // namespace
