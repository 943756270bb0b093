#include "XqBase/common/GeneratedSourceText.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

using XqCore::Private::String;

TEST(GeneratedSourceText, Identifiers)
{
    EXPECT_EQ(Util::MakeIdentifier("band gain (dB)", "eq.params").StdString(), "EQ_PARAMS__BAND_GAIN__DB_");
    EXPECT_EQ(Util::MakeIdentifier("band gain (dB)", "").StdString(), "BAND_GAIN__DB_");
    EXPECT_EQ(Util::MakeIdentifier("1a:b-c/d#e[f];g+h", "").StdString(), "1A_B_C_D_E_F__G+H");
}

TEST(GeneratedSourceText, FormatTableAlignsColumnsOnTabStops)
{
    const std::vector<std::vector<String>> rows{{"a", "bb"}, {"ccccc", "d"}};
    EXPECT_EQ(Util::FormatTable(rows, "  ", ",\n", "", 4, 4).StdString(), "  a\t\tbb\t,\n  ccccc\td\t,\n");
    EXPECT_EQ(Util::FormatTable(rows, "  ", ",\n", "// ", 4, 4).StdString(), "// a\t\tbb\t\n  ccccc\td\t,\n");
    EXPECT_EQ(Util::FormatTable({}, "x", "y", "z", 4, 4).StdString(), "");
    // Extra cells beyond the first row's count are ignored.
    EXPECT_EQ(Util::FormatTable({{"a"}, {"b", "ignored"}}, "", "\n", "", 0, 8).StdString(), "a\nb\n");
}

TEST(GeneratedSourceText, Words)
{
    EXPECT_EQ(Util::PickLongestWord("Gain Reduction Amount", 6, ' ').StdString(), "Amount");
    EXPECT_EQ(Util::PickLongestWord("Gain Reduction Amount", 0, ' ').StdString(), "Reduction");
    EXPECT_EQ(Util::PickLongestWord("Equalization", 5, ' ').StdString(), "Equal");
    EXPECT_EQ(Util::PickLongestWord("ab cd", 2, ' ').StdString(), "ab");
    EXPECT_EQ(Util::PickLongestWord("  ", 0, ' ').StdString(), "");
    EXPECT_EQ(Util::AbbreviateWords("Band Solo Enabled", 3).StdString(), "BanSolEna");
    EXPECT_EQ(Util::AbbreviateWords("Band  Go", -1).StdString(), "BandGo");
    EXPECT_EQ(Util::AbbreviateWords("", 2).StdString(), "");
}

TEST(GeneratedSourceText, HeaderAndSourceText)
{
    const String header = Util::GenerateHeaderText("Params.h", "parameter table", "");
    const std::string h = header.StdString();
    EXPECT_EQ(h.rfind("// Auto-generated header Params.h: parameter table\n// Copyright", 0), 0u);
    EXPECT_TRUE(h.ends_with("// clang-format off\n#pragma once\n\n// clang-format on\n")) << h;

    const std::string s = Util::GenerateSourceText("Table.cpp", "d", "int x;\n", true).StdString();
    EXPECT_EQ(s.rfind("// Auto-generated source Table.cpp: d\n", 0), 0u);
    EXPECT_TRUE(s.ends_with("// clang-format off\n#include \"XqBase/common/common.h\"\n#include \"Table.h\"\n"
                            "int x;\n"))
        << s;
    EXPECT_EQ(s.find("clang-format on"), std::string::npos);
    const std::string bare = Util::GenerateSourceText("NoDot", "d", "", true).StdString();
    EXPECT_TRUE(bare.ends_with("#include \".h\"\n")) << bare;
    const std::string without = Util::GenerateSourceText("Table.cpp", "d", "", false).StdString();
    EXPECT_TRUE(without.ends_with("common.h\"\n")) << without;
}

TEST(GeneratedSourceText, TimestampHasTheCLibraryForm)
{
    const std::time_t before = std::time(nullptr);
    const std::string stamp = Util::GetTimestampText().StdString();
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(stamp.size(), 24u) << stamp;
    // The C library's own text of the same second (checked in this thread only). time() reads a
    // coarse clock that can trail the precise one by a tick, so the second after counts too.
    std::string expected;
    for (std::time_t t = before; t <= after + 1; ++t) {
        std::string c = std::asctime(std::localtime(&t));
        c.pop_back();
        if (c == stamp)
            expected = c;
    }
    EXPECT_EQ(stamp, expected);
}
