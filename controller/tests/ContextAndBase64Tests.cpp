#include "controller/Base64Text.h"
#include "controller/ContextBase.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using XqCore::Private::String;

struct Recording : Context::ContextBase {
    Recording() : ContextBase(nullptr) {}
    std::vector<Context::StateTree> received;
    void SetUIState(Context::StateTree tree) override { received.push_back(std::move(tree)); }
};

TEST(ContextBase, DefaultsAreNeutralAndHostDefaultForwardsACopy)
{
    Recording context;
    EXPECT_TRUE(context.GetUIState().empty());
    EXPECT_TRUE(context.GetDefaultUIState().empty());
    Context::StateTree tree;
    tree["Plumb Line UI"] = Util::DictionaryValue(1u);
    context.SetUIStateFromHostDefault(tree);
    ASSERT_EQ(1u, context.received.size());
    EXPECT_EQ(1u, context.received[0].count("Plumb Line UI"));
    context.OnIdle();
    context.OnPostInit(nullptr, nullptr);
    EXPECT_TRUE(context.GetHost().empty());
    int owner = 0;
    context.SetHost(&owner);
    EXPECT_EQ(&owner, boost::any_cast<int*>(context.GetHost()));
}

TEST(Base64Text, EncodesGroupsWithFill)
{
    const std::uint8_t three[] = {'M', 'a', 'n'};
    EXPECT_EQ(String("TWFu"), Util::Base64Encode(three, 3));
    EXPECT_EQ(String("TQ=="), Util::Base64Encode(three, 1));
    EXPECT_EQ(String(""), Util::Base64Encode(std::vector<std::uint8_t>{}));
    EXPECT_EQ(String(""), Util::Base64Encode(nullptr, 4u));
    EXPECT_EQ((std::vector<char>{'T', 'W', 'F', 'u'}),
              Util::Base64Encode(std::span<const std::uint8_t>(three, 3)));
}

TEST(Base64Text, InPlaceDecodeToleratesLineFeedsAndEmptiesOnError)
{
    std::vector<std::uint8_t> out{1, 2, 3};
    Util::Base64Decode(String("TW\nFu"), out);
    EXPECT_EQ((std::vector<std::uint8_t>{'M', 'a', 'n'}), out);
    Util::Base64Decode(String("T!=="), out);
    EXPECT_TRUE(out.empty());
    out = {7};
    Util::Base64Decode(String(""), out);
    EXPECT_TRUE(out.empty());
}

TEST(Base64Text, RandomBuffersMatchPython)
{
    std::mt19937 rng(11);
    std::string script = "import base64,sys\nfor line in sys.stdin:\n    "
                         "print(base64.b64encode(bytes.fromhex(line.strip())).decode())\n";
    std::string input;
    std::vector<std::vector<std::uint8_t>> buffers;
    for (int n = 0; n < 40; ++n) {
        std::vector<std::uint8_t> b(static_cast<std::size_t>(n * 7 % 61));
        for (auto& x : b)
            x = static_cast<std::uint8_t>(rng());
        static const char* hex = "0123456789abcdef";
        for (auto x : b) {
            input += hex[x >> 4];
            input += hex[x & 15];
        }
        input += '\n';
        buffers.push_back(std::move(b));
    }
    const auto result = XqTest::RunPython(script, {}, input);
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::istringstream lines(result.out);
    for (const auto& b : buffers) {
        std::string expected;
        std::getline(lines, expected);
        const String mine = Util::Base64Encode(b);
        EXPECT_EQ(expected, mine.StdString());
        std::vector<std::uint8_t> back;
        Util::Base64Decode(mine, back);
        EXPECT_EQ(b, back);
    }
}

} // namespace
