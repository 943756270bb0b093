/*
 * Checks the parser of packed resource archives and the functions that load them from a module, a
 * file or memory. An archive starts with a directory of entries, each a path, a NUL, and a 32-bit
 * little-endian offset and size; one more NUL ends the directory and the contents follow. Offsets
 * count from the start of the blob. The parser returns views into that blob, so the blob has to
 * outlive the index. A Python writer supplies the expected answers, and random damage to good
 * archives tests the bounds.
 */
#include "XqBase/Util/ResourceEmbed.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

namespace ResourceEmbedTests {

namespace {

// Turns two digits at a time into a byte. A lone last digit is ignored and an empty string gives
// no bytes.
std::vector<std::byte> FromHex(const std::string& hex)
{
    std::vector<std::byte> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<std::byte>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// Copies the bytes, so the string stays usable after the blob is gone, and keeps NULs because the
// length is passed.
std::string Text(std::span<const std::byte> bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// An independent writer of archive blobs, one case per line: name, blob in hex, and the expected
// answer: "invalid", or the path=content pairs that lookups must give (content in hex).
const char* kCases = R"PY(
import struct
def entry(path, off, size): return path + b'\0' + struct.pack('<II', off, size)
def archive(files, pad=True):
    d = b''.join(entry(p, 0, 0) for p, _ in files) + b'\0'
    off = len(d); out = []; data = b''
    for p, c in files:
        out.append(entry(p, off + len(data), len(c))); data += c
    return b''.join(out) + b'\0' + data
cases = []
def case(name, blob, expect): cases.append((name, blob, expect))
case('single_nul', b'\0', {})
case('two', archive([(b'a', b'xy'), (b'dir/b.txt', b'hello')]), {b'a': b'xy', b'dir/b.txt': b'hello'})
# duplicates: the first occurrence wins
d = entry(b'p', 0, 0) * 2 + b'\0'
dup = entry(b'p', len(d), 1) + entry(b'p', len(d) + 1, 1) + b'\0' + b'AB'
case('duplicate', dup, {b'p': b'A'})
# size 0 entry pointing into the blob
z = entry(b'z', 0, 0) + b'\0'
case('size_zero', entry(b'z', len(z), 0) + b'\0' + b'tail', {b'z': b''})
# offset + size exactly at the end, then one byte beyond
base = entry(b'e', 0, 0) + b'\0'
case('end_exact', entry(b'e', len(base), 3) + b'\0' + b'123', {b'e': b'123'})
d = entry(b'ok', 0, 0) + entry(b'e', 0, 0) + b'\0'
case('one_beyond', entry(b'ok', len(d), 1) + entry(b'e', len(d), 4) + b'\0' + b'123', 'invalid')
# the path's NUL among the last 8 bytes
case('nul_in_last8', b'abc\0' + b'\0' * 7, 'invalid')
case('no_nul', b'abcdefghijkl', 'invalid')
# last entry ends exactly at the end with no terminator
case('no_terminator', entry(b'a', 0, 0), 'invalid')
# offset + size beyond 2**32 (would wrap in 32-bit arithmetic to a small number)
w = entry(b'w', 0xFFFFFFF0, 0x20) + b'\0' + b'x' * 16
case('wrap32', w, 'invalid')
case('empty', b'', 'invalid')
for name, blob, expect in cases:
    if expect == 'invalid':
        print(name, blob.hex() or '-', 'invalid')
    else:
        print(name, blob.hex(), ' '.join(p.hex() + '=' + c.hex() for p, c in expect.items()) or 'valid')
)PY";

TEST(ResourceEmbed, ParsesBlobsOfAnIndependentWriter)
{
    // Some cases sit right at a limit. In end_exact the directory takes 11 bytes, so offset 11
    // plus size 3 equals the blob's 14. In wrap32, 0xFFFFFFF0 + 0x20 is 0x100000010, which cut to
    // 32 bits would be 16 and seem to fit the 27 bytes. In one_beyond a single bad entry makes the
    // whole archive invalid, although the entry before it is good.
    auto result = XqTest::RunPython(kCases);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    std::istringstream lines(result.out);
    std::string line;
    int cases = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, hex, expect;
        fields >> name >> hex;
        // An empty blob is printed as "-", because an empty field would be skipped as white space
        // and the next word read as hex.
        auto blob = FromHex(hex == "-" ? "" : hex);
        auto index = XqBase::ParseResembedDirectory(blob);
        ++cases;
        std::vector<std::string> pairs;
        while (fields >> expect)
            pairs.push_back(expect);
        if (pairs == std::vector<std::string>{"invalid"}) {
            EXPECT_FALSE(index.has_value()) << name;
            continue;
        }
        ASSERT_TRUE(index.has_value()) << name;
        // Stands for a good archive with no entries, where the list of pairs would otherwise be
        // blank.
        if (pairs == std::vector<std::string>{"valid"})
            pairs.clear();
        // Catches entries that the lookups below would not notice. A path stored twice counts
        // once, so the duplicate case expects a size of 1.
        EXPECT_EQ(index->size(), pairs.size()) << name;
        for (const auto& pair : pairs) {
            // The split works because hex never contains "=". An empty content leaves nothing
            // after it, as in "7a=" for the path z with size 0.
            auto eq = pair.find('=');
            auto path = Text(FromHex(pair.substr(0, eq)));
            auto content = Text(FromHex(pair.substr(eq + 1)));
            auto found = index->find(path);
            ASSERT_NE(found, index->end()) << name << " " << path;
            EXPECT_EQ(Text(found->second), content) << name;
            // Views point into the blob: nothing is copied.
            EXPECT_GE(found->second.data(), blob.data()) << name;
            EXPECT_LE(found->second.data() + found->second.size(), blob.data() + blob.size()) << name;
        }
    }
    // Guards against a script that prints too few lines, which the loop alone would accept.
    EXPECT_EQ(cases, 11);
}

// Builds a good archive of three entries with random contents of 0 to 39 bytes each. The
// directory's size must be known before the first offset is written: 1 for the terminator, plus
// each path's length and 9 for its NUL, offset and size. With paths of 18, 1 and 9 characters that
// is 1 + 27 + 10 + 18 = 56, so the first content starts at 56.
std::vector<std::byte> ValidArchive(std::mt19937& random)
{
    // Entries written by hand here (the oracle above covers the format); used as fuzz seeds.
    std::vector<std::string> paths = {"UI/StyleSheet.json", "a", "DSP/x.bin"};
    std::vector<std::byte> dir;
    std::size_t dirSize = 1;
    for (auto& p : paths)
        dirSize += p.size() + 9;
    std::vector<std::byte> data;
    for (auto& p : paths) {
        for (char c : p)
            dir.push_back(static_cast<std::byte>(c));
        dir.push_back(std::byte{0});
        // Taken before this entry's bytes are added, so it points at where they will begin.
        std::uint32_t off = static_cast<std::uint32_t>(dirSize + data.size());
        std::uint32_t size = random() % 40;
        for (int i = 0; i < 4; ++i)
            dir.push_back(static_cast<std::byte>(off >> (8 * i)));
        for (int i = 0; i < 4; ++i)
            dir.push_back(static_cast<std::byte>(size >> (8 * i)));
        for (std::uint32_t i = 0; i < size; ++i)
            data.push_back(static_cast<std::byte>(random()));
    }
    dir.push_back(std::byte{0});
    dir.insert(dir.end(), data.begin(), data.end());
    return dir;
}

TEST(ResourceEmbed, MutatedArchivesNeverReadOutsideTheBlob)
{
    // A fixed seed gives the same archives and the same damage on every run, so a failure can be
    // repeated.
    std::mt19937 random(1234);
    int valid = 0;
    for (int iteration = 0; iteration < 20000; ++iteration) {
        auto blob = ValidArchive(random);
        // The undamaged archive must parse, or the mutations would start from something already
        // broken.
        ASSERT_TRUE(XqBase::ParseResembedDirectory(blob).has_value());
        const int mutations = 1 + random() % 4;
        for (int m = 0; m < mutations; ++m) {
            switch (random() % 3) {
            case 0:
                blob[random() % blob.size()] = static_cast<std::byte>(random());
                break;
            case 1:
                // Cuts the blob to any length from 0 to its present size.
                blob.resize(random() % (blob.size() + 1));
                break;
            default:
                // Inserts a byte from 0 to 3 anywhere, the end included. This shifts all that
                // follows away from its stored offset, and a 0 can end a path or the directory
                // early.
                blob.insert(blob.begin() + random() % (blob.size() + 1),
                            static_cast<std::byte>(random() % 4));
                break;
            }
            // Ends the mutations, not the iteration: an empty blob is still parsed, but picking a
            // byte from it would divide by zero.
            if (blob.empty())
                break;
        }
        // An exact-size heap copy, so that ASan sees any read beyond the end.
        auto exact = std::make_unique<std::byte[]>(blob.size());
        std::copy(blob.begin(), blob.end(), exact.get());
        std::span<const std::byte> view(exact.get(), blob.size());
        auto index = XqBase::ParseResembedDirectory(view);
        if (!index)
            continue;
        ++valid;
        for (const auto& [path, bytes] : *index) {
            // An empty path would be the NUL that ends the directory, so it can never be an entry.
            ASSERT_FALSE(path.empty());
            ASSERT_GE(bytes.data(), view.data());
            ASSERT_LE(bytes.data() + bytes.size(), view.data() + view.size());
            // Writing to a volatile keeps the compiler from dropping the loop, so each byte of
            // each view is really read.
            volatile std::byte sink{};
            for (auto b : bytes)
                sink = b;
            (void)sink;
        }
    }
    // Some damaged archives must still parse, for instance when only content bytes changed;
    // otherwise the checks on the views would never run.
    EXPECT_GT(valid, 0);
}

TEST(ResourceEmbed, ModuleArchiveIsFoundByNameAndPathsCompareExactly)
{
    auto source = XqBase::LoadModuleResourceEmbedSource(nullptr, "XqResEmbed");
    ASSERT_TRUE(source.has_value());
    auto style = (*source)("UI/StyleSheet.json");
    ASSERT_TRUE(style.has_value());
    EXPECT_EQ(Text(*style), "{\"style\": 1}\n");
    // Resources are named without regard to case.
    EXPECT_TRUE(XqBase::LoadModuleResourceEmbedSource(nullptr, "XQRESEMBED").has_value());
    // Paths inside an archive are compared as they stand: no change of case, no leading slash
    // removed, no backslash turned round and no "./" dropped.
    for (const char* miss :
         {"ui/stylesheet.json", "/UI/StyleSheet.json", "UI\\StyleSheet.json", "./UI/StyleSheet.json"})
        EXPECT_FALSE((*source)(miss).has_value()) << miss;
    EXPECT_FALSE(XqBase::LoadModuleResourceEmbedSource(nullptr, "NoSuchBlob").has_value());
}

TEST(ResourceEmbed, FileArchiveIsMapped)
{
    XqTest::TempFolder folder;
    const std::string good = folder.Join("good.xqres");
    {
        std::ofstream out(good, std::ios::binary);
        // The lengths are given because the literals contain NULs. The directory takes 2 + 8 + 1 =
        // 11 bytes, hence the offset 0x0b, and the 3 bytes of "abc" follow. The enclosing block
        // closes the stream, so the data is on disk before the load.
        std::string blob = std::string("k\0", 2) + std::string("\x0b\0\0\0\x03\0\0\0", 8) + '\0' + "abc";
        out << blob;
    }
    auto source = XqBase::LoadFileResourceEmbedSource(good);
    ASSERT_TRUE(source.has_value());
    ASSERT_TRUE((*source)("k").has_value());
    EXPECT_EQ(Text(*(*source)("k")), "abc");

    std::ofstream(folder.Join("empty.xqres")).close();
    EXPECT_FALSE(XqBase::LoadFileResourceEmbedSource(folder.Join("empty.xqres")).has_value());
    EXPECT_FALSE(XqBase::LoadFileResourceEmbedSource(folder.Join("missing.xqres")).has_value());
    // The temporary stream closes at the end of the statement. Its 7 bytes contain no NUL, so no
    // path can end.
    std::ofstream(folder.Join("bad.xqres")) << "garbage";
    EXPECT_FALSE(XqBase::LoadFileResourceEmbedSource(folder.Join("bad.xqres")).has_value());
}

TEST(ResourceEmbed, FailedLoadLeavesTheBackingWithTheCaller)
{
    struct Probe : XqBase::LoadResourceEmbedSourceDetail::MoveOnlyBase {};
    XqBase::ResembedBlobBacking backing(std::make_unique<Probe>());
    std::vector<std::byte> invalid = {std::byte{'x'}};
    // std::move only permits the move. A failed load leaves the backing filled, so the same object
    // can be passed again below; a successful one takes it over.
    EXPECT_FALSE(XqBase::LoadResourceEmbedSource(invalid, std::move(backing)).has_value());
    EXPECT_FALSE(backing.IsEmpty());
    // A single NUL is the smallest good archive: an empty directory.
    std::vector<std::byte> valid = {std::byte{0}};
    EXPECT_TRUE(XqBase::LoadResourceEmbedSource(valid, std::move(backing)).has_value());
    EXPECT_TRUE(backing.IsEmpty());
}

} // namespace

} // namespace ResourceEmbedTests
