#include "controller/HierarchyProvider.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>
#include <msgpack.hpp>

#include <sstream>

using namespace XqBase::Hierarchy;

namespace {

std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (std::uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::vector<std::uint8_t> Bytes(const std::string& hex)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

std::optional<LeafPath> Decode(const std::vector<std::uint8_t>& bytes)
{
    return DecodeLeafPath(bytes.data(), bytes.size());
}

LeafPath Path(std::initializer_list<const char*> names, const char* leaf)
{
    LeafPath p;
    for (const char* n : names)
        p.path.emplace_back(n);
    p.leafName = leaf;
    return p;
}

// Runs python3-msgpack over "name<TAB>name...<NL>" lines (names hex-encoded, the last one the
// leaf), printing packb of each as hex.
const char* const kPackScript = R"(
import msgpack, sys
for line in sys.stdin.read().splitlines():
    names = [bytes.fromhex(n).decode('utf-8') for n in line.split('\t')]
    print(msgpack.packb({'path': names[:-1], 'leafName': names[-1]}).hex())
)";

} // namespace

TEST(HierarchyLeafPath, EncodingMatchesPythonMsgpackByteForByte)
{
    EXPECT_EQ(Hex(EncodeLeafPath(Path({"a"}, "b"))), "82a470617468"
                                                     "91a161"
                                                     "a86c6561664e616d65"
                                                     "a162");
    EXPECT_EQ(EncodeLeafPath(Path({"a"}, "b")).size(), 20u);

    // Every header size boundary of str and array.
    std::vector<LeafPath> cases = {Path({}, ""), Path({"a"}, "b"), Path({"Gain", "Band \xc3\x9c"}, "Q")};
    for (std::size_t length : {31u, 32u, 255u, 256u, 65535u, 65536u}) {
        LeafPath p;
        p.path.push_back(std::string(length, 'x'));
        p.leafName = std::string(length, 'y');
        cases.push_back(p);
    }
    for (std::size_t count : {5u, 6u, 15u, 16u, 65535u, 65536u}) {
        LeafPath p;
        for (std::size_t i = 0; i < count; ++i)
            p.path.push_back(std::to_string(i));
        p.leafName = "leaf";
        cases.push_back(p);
    }

    std::string input;
    std::vector<std::string> ours;
    for (const LeafPath& c : cases) {
        for (const std::string& n : c.path)
            input += Hex({n.begin(), n.end()}) + "\t";
        input += Hex({c.leafName.begin(), c.leafName.end()}) + "\n";
        ours.push_back(Hex(EncodeLeafPath(c)));
        // Decoding gives back an equal leaf path.
        EXPECT_EQ(Decode(EncodeLeafPath(c)), c) << c.path.size() << " " << c.leafName.size();
    }
    const auto py = XqTest::RunPython(kPackScript, {}, input);
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream lines(py.out);
    std::string line;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(line, ours[i]) << i;
    }
}

TEST(HierarchyLeafPath, DecodingFollowsTheMapRules)
{
    // Inputs made by python3-msgpack (and raw bytes where it cannot make them).
    const auto py = XqTest::RunPython(R"(
import msgpack
p = msgpack.packb
cases = [
    p(['path', 'leafName']),
    p({1: 'x'}),
    p({'leafName': 'only'}),
    p({'path': 'a/b', 'leafName': 'x'}),
    p({'path': [b'bin\x00dir', 'str'], 'leafName': b'\xffbin'}),
    p({'extra': 7, 'path': ['a'], 'leafName': 'b', 'more': [1, 2]}),
    p({'path': ['a'], 'leafName': 'b'}) + b'\xc1\xc1 trailing',
    p({'path': ['a', 1], 'leafName': 'b'}),
    p({'path': ['a'], 'leafName': 3}),
    p({b'path': ['a'], 'leafName': 'b'}),
    bytes.fromhex('82a86c6561664e616d65a178a86c6561664e616d65a179'),
    bytes.fromhex('82a470617468dd7fffffffa86c6561664e616d65a162'),
    bytes.fromhex('df7fffffff'),
    p({}),
]
for c in cases: print(c.hex())
)");
    ASSERT_EQ(py.exitCode, 0) << py.err;
    std::istringstream lines(py.out);
    std::vector<std::vector<std::uint8_t>> in;
    for (std::string line; std::getline(lines, line);)
        in.push_back(Bytes(line));
    ASSERT_EQ(in.size(), 14u);

    LeafPath binNames;
    binNames.path = {std::string("bin\0dir", 7), "str"};
    binNames.leafName = "\xff"
                        "bin";
    const std::optional<LeafPath> expected[] = {
        std::nullopt,     // an array
        std::nullopt,     // an integer key
        Path({}, "only"), // the root as directory
        std::nullopt,     // "path" as a str
        binNames,         // bin names accepted
        Path({"a"}, "b"), // other keys ignored
        Path({"a"}, "b"), // trailing bytes ignored
        std::nullopt,     // an integer name
        std::nullopt,     // an integer leaf name
        std::nullopt,     // a bin key
        Path({}, "x"),    // the first of two "leafName" keys
        std::nullopt,     // an array header far beyond the input
        std::nullopt,     // a map header far beyond the input
        Path({}, ""),     // the empty map
    };
    for (std::size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(Decode(in[i]), expected[i]) << i;

    // Empty and truncated buffers.
    EXPECT_EQ(DecodeLeafPath(nullptr, 0), std::nullopt);
    const std::vector<std::uint8_t> whole = EncodeLeafPath(Path({"Gain", "Band"}, "Q"));
    for (std::size_t n = 0; n < whole.size(); ++n)
        EXPECT_EQ(DecodeLeafPath(whole.data(), n), std::nullopt) << n;
}

TEST(HierarchyLeafPath, PathsCompareByteForByte)
{
    EXPECT_NE(Path({"Gain"}, "x"), Path({"gain"}, "x"));
    EXPECT_NE(Path({"a", "b"}, "x"), Path({"a"}, "x"));
    EXPECT_NE(Path({"a"}, "Leaf"), Path({"a"}, "leaf"));
    LeafPath withNul = Path({"a"}, "x");
    withNul.path[0] = std::string("a\0b", 3);
    EXPECT_NE(withNul, Path({"a"}, "x"));
    EXPECT_EQ(Path({"1", "2", "3", "4", "5", "6", "7"}, "x"), Path({"1", "2", "3", "4", "5", "6", "7"}, "x"));
    EXPECT_EQ(std::optional<LeafPath>(), std::optional<LeafPath>());
    EXPECT_NE(std::optional<LeafPath>(), std::optional<LeafPath>(LeafPath()));

    // Items are visited by kind.
    ItemList items{Leaf{"Gain"}, Directory{"Band 1"}};
    EXPECT_EQ(items[0].which(), 0);
    EXPECT_EQ(boost::get<Directory>(items[1]).name, "Band 1");
}
