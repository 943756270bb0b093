#include "canvas/draw/DIBits.h"
#include "canvas/native/DragSource.h"
#include "controller/Trackable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using UI::Native::DragSource;
using XqCore::Private::String;

std::vector<std::string> Names(const DragSource& source)
{
    std::vector<std::string> names;
    for (const String& n : source.GetDataTypeNames())
        names.push_back(n.StdString());
    return names;
}

TEST(DragSource, StartsEmptyAndKeepsImageOffsetAndTag)
{
    DragSource source;
    EXPECT_TRUE(source.GetDataTypeNames().empty());
    EXPECT_EQ(source.GetTag(), 0);
    EXPECT_EQ(source.GetImageOffset(), (UI::Point{0, 0}));
    EXPECT_EQ(source.GetImage(), nullptr);
    EXPECT_TRUE(source.RenderOffers().empty());

    auto image = UI::DIBits::Create({4, 3}, 0xFF102030u);
    source.SetImage(image);
    source.SetImageOffset({2, -1});
    source.SetTag(-7);
    EXPECT_EQ(source.GetImage(), image);
    EXPECT_EQ(image.use_count(), 2); // shared, not copied
    EXPECT_EQ(source.GetImageOffset(), (UI::Point{2, -1}));
    EXPECT_EQ(source.GetTag(), -7);
    source.SetImage(nullptr);
    EXPECT_EQ(image.use_count(), 1);

    // The signals connect and emit like any other.
    Trackable listener;
    UI::Point seen;
    unsigned int value = 0;
    source.pointValueSignal.Connect(listener, [&](UI::Point p, unsigned int v) {
        seen = p;
        value = v;
    });
    source.pointValueSignal.Emit({3, 4}, 9u);
    EXPECT_EQ(seen, (UI::Point{3, 4}));
    EXPECT_EQ(value, 9u);
}

TEST(DragSource, NamesAreListedOnceInByteOrderAndLookUpsAddNothing)
{
    DragSource source;
    for (const char* name : {"b", "B", "String", "FilePaths", "a"})
        source.SetTextProvider(String(name), [] { return String("x"); });
    source.SetDataProvider(String("a"), [](std::vector<std::uint8_t>& b) { b.push_back(1); });
    source.SetDataProvider(String("ab"), {});
    source.SetDataProvider(String("\xC3\xA9"), {}); // above every ASCII name
    EXPECT_EQ(Names(source), (std::vector<std::string>{"B", "FilePaths", "String", "a", "ab", "b", "\xC3\xA9"}));

    EXPECT_FALSE(source.GetTextProvider(String("missing")));
    EXPECT_FALSE(source.GetDataProvider(String("b")));
    EXPECT_EQ(Names(source).size(), 7u);
}

TEST(DragSource, OffersTextBeforeBytesAndSkipsEmptyProviders)
{
    DragSource source;
    int calls = 0;
    source.SetTextProvider(String("String"), [&] {
        ++calls;
        return String("first");
    });
    source.SetTextProvider(String("String"), [&] {
        ++calls;
        return String("gr\xC3\xBC\xC3\x9F" "e");
    });
    source.SetDataProvider(String("String"), [&](std::vector<std::uint8_t>&) { ADD_FAILURE() << "text wins"; });
    source.SetDataProvider(String("Bytes"), [&](std::vector<std::uint8_t>& b) {
        EXPECT_TRUE(b.empty());
        b = {0, 255, 7};
    });
    source.SetDataProvider(String("NoBytes"), [](std::vector<std::uint8_t>&) {});
    source.SetTextProvider(String("NoText"), [] { return String(""); });
    source.SetTextProvider(String("Empty"), {});
    // Setting text leaves the byte provider of the same name alone.
    source.SetDataProvider(String("Both"), [](std::vector<std::uint8_t>& b) { b = {42}; });
    source.SetTextProvider(String("Both"), {});

    const std::vector<DragSource::Offer> offers = source.RenderOffers();
    ASSERT_EQ(offers.size(), 5u);
    const struct {
        const char* name;
        bool text;
        std::vector<std::uint8_t> bytes;
    } expected[] = {
        {"Both", false, {42}},
        {"Bytes", false, {0, 255, 7}},
        {"NoBytes", false, {}},
        {"NoText", true, {}},
        {"String", true, {'g', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e'}},
    };
    for (std::size_t i = 0; i < offers.size(); ++i) {
        EXPECT_EQ(offers[i].name.StdString(), expected[i].name);
        EXPECT_EQ(offers[i].isText, expected[i].text) << expected[i].name;
        EXPECT_EQ(offers[i].bytes, expected[i].bytes) << expected[i].name;
    }
    EXPECT_EQ(calls, 1);
    // Providers stay for another drag.
    EXPECT_EQ(source.RenderOffers().size(), 5u);
    EXPECT_EQ(calls, 2);
}

} // namespace
