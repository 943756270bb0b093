/*
 * Checks how UUIDs are written as text, read back and made at random. Random bytes go to Python's
 * uuid module, and its text serves both as the expected output and as input for the parser.
 * Malformed text must give the nil value.
 */
#include "XqBase/Util/Uuid.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>

namespace UuidTests {

namespace {

TEST(Uuid, TextMatchesPythonOnRandomBytes)
{
    std::mt19937 random(99);
    std::vector<Util::Uuid> values;
    std::string input;
    // The same bytes are kept as values and sent as hex, one per line, so output line and value
    // pair up by position.
    for (int i = 0; i < 200; ++i) {
        Util::Uuid u{};
        for (auto& b : u.data)
            b = static_cast<std::uint8_t>(random());
        values.push_back(u);
        for (auto b : u.data) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02x", b);
            input += hex;
        }
        input += "\n";
    }
    auto result = XqTest::RunPython(R"PY(
import sys, uuid
for line in sys.stdin.read().split():
    print(str(uuid.UUID(bytes=bytes.fromhex(line))).upper())
)PY",
                                    {}, input);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    for (const auto& u : values) {
        std::string expected;
        std::getline(lines, expected);
        EXPECT_EQ(Util::UuidToString(u).StdString(), expected);
        EXPECT_EQ(Util::ParseUuid(expected), u);
        std::string lower = expected;
        for (auto& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(Util::ParseUuid(lower), u);
    }
}

TEST(Uuid, MalformedTextsGiveNil)
{
    EXPECT_EQ(Util::UuidToString(Util::Uuid{}).StdString(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(Util::UuidToString(Util::ParseUuid("00112233-4455-6677-8899-aabbccddeeff")).StdString(),
              "00112233-4455-6677-8899-AABBCCDDEEFF");
    // One fault per text: braces, a digit short, a digit over, a hyphen one place late, a G, a
    // plus for a hyphen, and nothing at all.
    for (const char* bad :
         {"{00112233-4455-6677-8899-AABBCCDDEEFF}", "00112233-4455-6677-8899-AABBCCDDEEF",
          "00112233-4455-6677-8899-AABBCCDDEEFF0", "001122334-455-6677-8899-AABBCCDDEEFF",
          "00112233-4455-6677-8899-AABBCCDDEEFG", "00112233+4455-6677-8899-AABBCCDDEEFF", ""})
        EXPECT_TRUE(Util::ParseUuid(bad).is_nil()) << bad;
}

TEST(Uuid, RandomOnesAreVersionFour)
{
    auto a = Util::MakeRandomUuid();
    auto b = Util::MakeRandomUuid();
    EXPECT_NE(a, b);
    for (const auto& u : {a, b}) {
        auto text = Util::UuidToString(u).StdString();
        // Position 14 starts the third group (8 + 1 + 4 + 1) and holds the version. Position 19
        // starts the fourth, whose top two bits are 10, which leaves 8, 9, A or B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
    }
}

} // namespace

} // namespace UuidTests
