/*
 * Checks how slider enum types turn into property text and back through a PropertySerializer. Each
 * test builds its own serializer, so names registered in one cannot affect the other. Registration
 * has to come before any read or write, and a table row is read to a slot number first, then that
 * slot is written back and compared with the table's spelling.
 */
#include "canvas/widgets/SliderPropertyTypes.h"

#include "controller/Properties/PropertySerializer.h"

#include <gtest/gtest.h>

#include <boost/any.hpp>

namespace {

using XqCore::Private::String;

template <class E> std::optional<int> Read(const Util::PropertySerializer& s, const char* type, const char* text)
{
    const boost::any value = s.DeserializeValue(String(type), String(text));
    // The pointer form of any_cast gives null instead of throwing, so refused text and a value of
    // another type both end as nullopt.
    if (const E* held = boost::any_cast<E>(&value))
        return static_cast<int>(*held);
    return std::nullopt;
}

} // namespace

TEST(SliderPropertyTypes, NamesReadInAnyCaseAndWriteAsInTheTable)
{
    Util::PropertySerializer s;
    UI::RegisterSliderPropertyTypes(s);
    struct Case {
        const char* type;
        const char* text;
        std::optional<int> value;
        const char* written;
    };
    // Only letter case is forgiven: "ratio - log" gives slot 3, but "Ratio-Log" without its
    // spaces, a stray leading or trailing space, or a slot number such as "3" gives no value.
    const Case cases[] = {
        {"Orientation", "VERTICAL", 1, "Vertical"},
        {"Orientation", "horizontal", 0, "Horizontal"},
        {"Orientation", "1", std::nullopt, ""},
        {"Scale Type", "Mirrored Log", 7, "Mirrored Log"},
        {"Scale Type", "ratio - log", 3, "Ratio - Log"},
        {"Scale Type", "Ratio-Log", std::nullopt, ""},
        {"Scale Type", " Log", std::nullopt, ""},
        {"Scale Type", "3", std::nullopt, ""},
        {"Font", "defaultfont_monospace", 16, "DEFAULTFONT_MONOSPACE"},
        {"Font", "DEFAULTFONT_NORMAL", 0, "DEFAULTFONT_NORMAL"},
        {"Font", "defaultfont_normal", 0, "DEFAULTFONT_NORMAL"},
        {"Font", "DEFAULTFONT_LARGE ", std::nullopt, ""},
        {"Font", " DEFAULTFONT_LARGE", std::nullopt, ""},
        {"Font", "LARGE", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        std::optional<int> got;
        const std::string type = c.type;
        boost::any held;
        if (type == "Orientation") {
            got = Read<UI::Orientation>(s, c.type, c.text);
            // Refused text falls back to slot 0 just so that held can be built; the write check
            // below skips those rows.
            held = UI::Orientation(got.value_or(0));
        } else if (type == "Scale Type") {
            got = Read<UI::SliderScaleType>(s, c.type, c.text);
            held = UI::SliderScaleType(got.value_or(0));
        } else {
            got = Read<UI::DefaultFont>(s, c.type, c.text);
            held = UI::DefaultFont(got.value_or(0));
        }
        EXPECT_EQ(got, c.value) << c.type << " " << c.text;
        if (c.value) {
            EXPECT_EQ(s.SerializeValue(String(c.type), held).value.StdString(), c.written) << c.text;
        }
    }
    // A slot outside the table has no text.
    EXPECT_FALSE(s.SerializeValue(String("Font"), boost::any(UI::DefaultFont(17))).valid);
    const std::vector<String> choices = s.GetEnumValueNames(String("Scale Type"));
    // Stops the test here on a wrong count, since front() and back() need a non-empty vector.
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices.front().StdString(), "Linear");
    EXPECT_EQ(choices.back().StdString(), "Mirrored Log");
}

TEST(SliderPropertyTypes, ANameAlreadyRegisteredKeepsItsFirstTable)
{
    Util::PropertySerializer s;
    const char* other[] = {"Across", "Down"};
    // Must run before the slider registration, because the first table under a name wins.
    s.RegisterNamedEnumType<UI::Orientation>(String("Orientation"), array_ref<const char*>(other));
    UI::RegisterSliderPropertyTypes(s);
    UI::RegisterSliderPropertyTypes(s);
    EXPECT_EQ(Read<UI::Orientation>(s, "Orientation", "Down"), 1);
    // The tables are not merged, so "Vertical" stays unknown while "Down" reads as 1, its index in
    // other.
    EXPECT_EQ(Read<UI::Orientation>(s, "Orientation", "Vertical"), std::nullopt);
    EXPECT_EQ(Read<UI::SliderScaleType>(s, "Scale Type", "Log"), 1);
}
