/*
 * Checks that ConfigFileImpl maps slash-separated keys to registry keys and values, and how it
 * reads, writes, lists, deletes and copies them. Reads try the user hive, then the machine hive,
 * then the caller's default; writes and deletes stay in the store's own hive. The tests plant raw
 * bytes through Registry::Store and read them through the class, or go the other way round, so
 * each side checks the other. Both reach the same folders: the raw stores by path, the class
 * through environment variables.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "platform/registry/Registry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
namespace Reg = XqPlatform::Registry;
using namespace std::literals;

namespace {

// Takes a string_view so that embedded zeros survive; the callers use sv literals because a plain
// literal would end at its first zero byte.
std::vector<std::uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Each test gets its own pair of hives; `user` and `machine` write them directly.
class ConfigFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
    }
    // A failed assertion leaves just this helper: the test is marked as failed but runs on with
    // the value missing.
    void Put(const Reg::Store& hive, const Reg::KeyPath& key, const char* name, std::uint32_t type,
             std::string_view data)
    {
        ASSERT_TRUE(hive.SetValue(key, name, type, Bytes(data)));
    }

    // Must stay the first member, since user and machine build their paths from it in their
    // initialisers.
    XqTest::TempFolder folder;
    Reg::Store user{folder.Join("user"), true};
    Reg::Store machine{folder.Join("machine"), true};
    const Reg::KeyPath root{"SOFTWARE", "Korvane"};
    // Knows just its key path. It is built before SetUp sets the variables, so it must resolve the
    // hives at the time of each access.
    ConfigFileImpl store{"SOFTWARE/Korvane"};
};

} // namespace

TEST_F(ConfigFileTest, KeysSplitIntoRegistryKeyAndValueName)
{
    EXPECT_EQ(store.GetPath(), String("SOFTWARE\\Korvane"));
    EXPECT_EQ(store.GetRootKey(), ConfigFileImpl::RootKey::CurrentUser);
    EXPECT_EQ(store.GetViewFlags(), 0u);
    EXPECT_TRUE(store.IsAvailable());

    // Both separators split a key, and the last part is the value name. A backslash directly
    // before a slash keeps that slash as part of a name: in Group\/A/Left the first slash belongs
    // to the key Group/A and the second one splits. A trailing separator leaves an empty value
    // name, which is the key's default value.
    struct Case {
        const char* key;
        const char* path;
        const char* name;
    } cases[] = {
        {"Left", "SOFTWARE\\Korvane", "Left"},
        {"UI/Window/Left", "SOFTWARE\\Korvane\\UI\\Window", "Left"},
        {"UI\\Window\\Left", "SOFTWARE\\Korvane\\UI\\Window", "Left"},
        {"Tools\\/Zoom", "SOFTWARE\\Korvane", "Tools/Zoom"},
        {"Group\\/A/Left", "SOFTWARE\\Korvane\\Group/A", "Left"},
        {"UI/", "SOFTWARE\\Korvane\\UI", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ConfigFileImpl::MakeSubKeyPath(store.GetPath(), c.key), String(c.path)) << c.key;
        EXPECT_EQ(ConfigFileImpl::ValueNameOf(c.key), String(c.name)) << c.key;
    }
    // A separator at the end of the base path is dropped, so no doubled backslash appears.
    EXPECT_EQ(ConfigFileImpl::MakeSubKeyPath("Base/", "A/B"), String("Base\\A"));

    // The same value through both separators; escaped names land where the table says.
    ASSERT_TRUE(store.SetInt("A/B", 42));
    EXPECT_EQ(store.GetInt("A\\B", 0), 42);
    ASSERT_TRUE(store.SetInt("Tools\\/Zoom", 3));
    EXPECT_TRUE(user.QueryValue(root, "Tools/Zoom"));
    ASSERT_TRUE(store.SetInt("Group\\/A/Left", 4));
    EXPECT_TRUE(user.QueryValue({"SOFTWARE", "Korvane", "Group/A"}, "Left"));
    ASSERT_TRUE(store.SetString("UI/", "default"));
    EXPECT_TRUE(user.QueryValue({"SOFTWARE", "Korvane", "UI"}, ""));
    EXPECT_EQ(store.GetString("UI/", "x"), String("default"));
    // Writing creates every missing key on the way.
    ASSERT_TRUE(store.SetUInt("Deep/Er/Still/Value", 9));
    EXPECT_TRUE(user.KeyExists({"SOFTWARE", "Korvane", "Deep", "Er", "Still"}));
}

TEST_F(ConfigFileTest, ReadsFallBackFromUserToMachineToDefault)
{
    // The numbers are little-endian, so the bytes 07 00 00 00 are 7, and the text is UTF-16LE with
    // two bytes for each of these characters.
    Put(machine, root, "OnlyMachine", Reg::Type::Dword, "\x07\0\0\0"sv);
    Put(machine, root, "Both", Reg::Type::Dword, "\x07\0\0\0"sv);
    Put(user, root, "Both", Reg::Type::Dword, "\x03\0\0\0"sv);
    Put(machine, root, "EmptyText", Reg::Type::String, "a\0\0\0"sv);
    Put(user, root, "EmptyText", Reg::Type::String, "\0\0"sv);
    Put(user, root, "ZeroSizeText", Reg::Type::String, "");
    Put(user, root, "WrongType", Reg::Type::Binary, "\x05\0\0\0"sv);
    Put(machine, root, "WrongType", Reg::Type::Dword, "\x07\0\0\0"sv);
    Put(user, root, "BinaryInt", Reg::Type::Binary, "\x05\0\0\0"sv);
    Put(user, root, "LongDword", Reg::Type::Dword, "\x05\0\0\0\0\0\0\0"sv);
    Put(user, root, "ShortQword", Reg::Type::Qword, "\x05\0\0\0"sv);
    Put(user, root, "Two", Reg::Type::Dword, "\x02\0\0\0"sv);
    Put(user, root, "Cut", Reg::Type::String, "a\0b\0\0\0c\0\0\0"sv);
    Put(user, root, "Odd", Reg::Type::String, "h\0i\0!"sv);
    Put(user, root, "Expand", Reg::Type::ExpandString, "a\0\0\0"sv);

    EXPECT_EQ(store.GetInt("Missing", -9), -9);
    EXPECT_EQ(store.GetInt("OnlyMachine", -9), 7);
    EXPECT_EQ(store.GetInt("Both", -9), 3);
    // The user's empty string ends the search: the result is the default, not the machine's "a".
    EXPECT_EQ(store.GetString("EmptyText", "dflt"), String("dflt"));
    EXPECT_EQ(store.GetString("ZeroSizeText", "dflt"), String("dflt"));
    // A value of the wrong type counts as absent, so the search moves on to the machine hive and
    // finds 7.
    EXPECT_EQ(store.GetInt("WrongType", -9), 7);
    EXPECT_EQ(store.GetInt("BinaryInt", -9), -9);
    // The size must fit the type exactly: eight bytes marked as DWORD and four bytes marked as
    // QWORD are both refused.
    EXPECT_EQ(store.GetInt("LongDword", -9), -9);
    EXPECT_EQ(store.GetInt64("ShortQword", -9), -9);
    EXPECT_EQ(store.GetUInt("Two", 0), 2u);
    // Any nonzero number reads as true, here 2.
    EXPECT_TRUE(store.GetBool("Two", false));
    EXPECT_FALSE(store.GetBool("Missing", false));
    // Text ends at the first UTF-16 zero, so the "c" stored behind it is not read.
    EXPECT_EQ(store.GetString("Cut", ""), String("ab"));
    // Five bytes make two whole characters; the odd last byte is dropped, and a missing terminator
    // does no harm.
    EXPECT_EQ(store.GetString("Odd", ""), String("hi"));
    EXPECT_EQ(store.GetString("Expand", "dflt"), String("dflt"));
    EXPECT_FLOAT_EQ(store.GetFloat("Two", 1.25f), 1.25f); // a DWORD is not a float

    // A machine store reads the machine hive (twice) and cannot write.
    ConfigFileImpl machineStore("SOFTWARE/Korvane", ConfigFileImpl::MachineTag{});
    EXPECT_EQ(machineStore.GetRootKey(), ConfigFileImpl::RootKey::LocalMachine);
    EXPECT_EQ(machineStore.GetInt("Both", -9), 7);
    // "Two" exists in the user hive alone, which a machine store does not consult.
    EXPECT_EQ(machineStore.GetInt("Two", -9), -9);
    EXPECT_FALSE(machineStore.SetInt("Both", 1));
    EXPECT_FALSE(machineStore.DeleteValue("Both"));
    // Confirms that the refused write and delete did not land in the user hive instead.
    EXPECT_EQ(store.GetInt("Both", -9), 3);
}

TEST_F(ConfigFileTest, FloatsTakeTheFirstFourBytes)
{
    float f = -3.75f;
    // The filler bytes after the float would change the result if more than the first four were
    // used.
    std::string eight(8, '\xAA');
    std::memcpy(eight.data(), &f, 4);
    Put(user, root, "Eight", Reg::Type::Binary, eight);
    Put(user, root, "TwoBytes", Reg::Type::Binary, "\x12\x34"sv);
    Put(user, root, "Empty", Reg::Type::Binary, "");
    EXPECT_EQ(store.GetFloat("Eight", 0.0f), -3.75f);
    // Short data fills the low bytes and the rest is zero: 12 34 becomes the bit pattern
    // 0x00003412.
    const std::uint32_t lowBits = 0x3412;
    float expected;
    std::memcpy(&expected, &lowBits, 4);
    EXPECT_EQ(store.GetFloat("TwoBytes", 9.0f), expected);
    // An empty binary value still counts as found and gives zero bits, so the result is 0.0 and
    // not the default. Empty strings behave differently, as they yield the default.
    EXPECT_EQ(store.GetFloat("Empty", 9.0f), 0.0f);
    EXPECT_EQ(store.GetFloat("Missing", 9.0f), 9.0f);
    ASSERT_TRUE(store.SetFloat("Round", 0.1f));
    EXPECT_EQ(store.GetFloat("Round", 0.0f), 0.1f);
}

TEST_F(ConfigFileTest, BinaryValues)
{
    // Both vectors start with contents to show that reading a missing value clears them.
    std::vector<char> chars = {'x'};
    std::vector<std::uint8_t> bytes = {1, 2};
    store.GetBinary("Missing", chars);
    store.GetBinary("Missing", bytes);
    EXPECT_TRUE(chars.empty());
    EXPECT_TRUE(bytes.empty());

    ASSERT_TRUE(store.SetBinaryVector("Blob", {0, 255, 7}));
    store.GetBinary("Blob", bytes);
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0, 255, 7}));
    store.GetBinary("Blob", chars);
    EXPECT_EQ(chars, (std::vector<char>{0, '\xFF', 7}));
    ASSERT_TRUE(store.SetBinaryVector("EmptyBlob", {}));
    bytes = {9};
    store.GetBinary("EmptyBlob", bytes);
    EXPECT_TRUE(bytes.empty());
    // GetBinary gives an empty vector for a missing value and for an empty one; the raw store
    // shows that the empty one was really written.
    auto stored = user.QueryValue(root, "EmptyBlob");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->type, Reg::Type::Binary);
    // A null pointer is refused when bytes are promised and accepted with size 0.
    EXPECT_FALSE(store.SetBinary("Null", nullptr, 4));
    EXPECT_TRUE(store.SetBinary("Null", nullptr, 0));
}

TEST_F(ConfigFileTest, EnumerationsFallBackWhenTheUserHiveHasNoNames)
{
    Put(machine, {"SOFTWARE", "Korvane", "Targets", "M1"}, "v", Reg::Type::Dword, "\0\0\0\0"sv);
    Put(machine, {"SOFTWARE", "Korvane", "Targets"}, "mv", Reg::Type::Dword, "\0\0\0\0"sv);
    // The user key exists but holds no names. This shows that the fall-back depends on finding no
    // names, not on the key being absent.
    ASSERT_TRUE(user.CreateKey({"SOFTWARE", "Korvane", "Targets"}));

    std::vector<String> names = {"stale"};
    store.GetSubKeys(names, "Targets");
    EXPECT_EQ(names, (std::vector<String>{"M1"}));
    store.GetValueNames(names, "Targets");
    EXPECT_EQ(names, (std::vector<String>{"mv"}));

    // Adds one subkey and one value to the user hive. From here on the machine's names disappear
    // from both lists, because the hives are not merged.
    ASSERT_TRUE(store.SetInt("Targets/U1/x", 1));
    ASSERT_TRUE(store.SetInt("Targets/uv", 1));
    store.GetSubKeys(names, "Targets");
    EXPECT_EQ(names, (std::vector<String>{"U1"}));
    store.GetValueNames(names, "Targets");
    EXPECT_EQ(names, (std::vector<String>{"uv"}));
    // An empty path lists the store's own root key.
    store.GetSubKeys(names, "");
    EXPECT_EQ(names, (std::vector<String>{"Targets"}));
    ASSERT_TRUE(store.SetInt("Group\\/A/Left", 1));
    // Here the whole argument is a key path with no value name at its end, yet the escaped slash
    // works as it does in reads and writes.
    store.GetValueNames(names, "Group\\/A");
    EXPECT_EQ(names, (std::vector<String>{"Left"}));
    store.GetSubKeys(names, "Nowhere");
    EXPECT_TRUE(names.empty());
}

TEST_F(ConfigFileTest, DeletesTouchTheOwnHiveOnly)
{
    ASSERT_TRUE(store.SetInt("K/Sub/v", 1));
    ASSERT_TRUE(store.SetInt("K/w", 1));
    Put(machine, {"SOFTWARE", "Korvane", "K"}, "w", Reg::Type::Dword, "\x05\0\0\0"sv);
    // A key with subkeys is not deleted, and nothing below it is lost. Values do not stand in the
    // way: K/Sub goes later while it still holds v, but it has to go before K.
    EXPECT_FALSE(store.DeleteKey("K"));
    EXPECT_EQ(store.GetInt("K/Sub/v", 0), 1);
    EXPECT_FALSE(store.DeleteValue("K/missing"));
    EXPECT_TRUE(store.DeleteValue("K/w"));
    EXPECT_EQ(store.GetInt("K/w", 0), 5); // the machine's value shows through again
    // Fails although a read still finds the machine's value, since the user hive has nothing left
    // to delete.
    EXPECT_FALSE(store.DeleteValue("K/w"));
    EXPECT_TRUE(store.DeleteKey("K/Sub"));
    EXPECT_TRUE(store.DeleteKey("K"));
    EXPECT_FALSE(user.KeyExists({"SOFTWARE", "Korvane", "K"}));
    EXPECT_TRUE(machine.KeyExists({"SOFTWARE", "Korvane", "K"}));
}

TEST_F(ConfigFileTest, CopyValueFromKeepsTypeAndBytes)
{
    ConfigFileImpl source("SOFTWARE/Other");
    const Reg::KeyPath other{"SOFTWARE", "Other"};
    Put(user, other, "Multi", Reg::Type::MultiString, "a\0\0\0\0\0"sv);
    // A type number without a named constant here, to show that copying carries the type over
    // without interpreting it.
    Put(user, other, "Odd", 0x99, "\x01\x02\x03"sv);
    Put(machine, other, "MachineOnly", Reg::Type::Dword, "\x01\0\0\0"sv);

    store.CopyValueFrom("Missing", source);
    // Copying looks at the source's own hive and does not fall back, so a value found in the
    // machine hive alone is not copied.
    store.CopyValueFrom("MachineOnly", source);
    auto names = user.ValueNames(root);
    // Either outcome is fine: the key was never created, or it exists without values.
    EXPECT_TRUE(!names || names->empty());

    store.CopyValueFrom("Multi", source);
    store.CopyValueFrom("Odd", source);
    auto multi = user.QueryValue(root, "Multi");
    ASSERT_TRUE(multi);
    EXPECT_EQ(multi->type, Reg::Type::MultiString);
    EXPECT_EQ(multi->data, Bytes("a\0\0\0\0\0"sv));
    auto odd = user.QueryValue(root, "Odd");
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->type, 0x99u);
    EXPECT_EQ(odd->data, Bytes("\x01\x02\x03"sv));
}

// The stored file, read back by an independent reader, holds the documented encodings.
TEST_F(ConfigFileTest, StoredEncodingsReadBackInPython)
{
    // The characters take one to four bytes in UTF-8, and the last one needs a surrogate pair in
    // UTF-16, so the conversion is tested beyond the simple range.
    ASSERT_TRUE(store.SetString("Text", "h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x8E\xB5"));
    ASSERT_TRUE(store.SetFloat("Float", 1.5f));
    ASSERT_TRUE(store.SetBool("True", true));
    ASSERT_TRUE(store.SetBool("False", false));
    ASSERT_TRUE(store.SetInt("Int", -2));
    ASSERT_TRUE(store.SetUInt("UInt", 0xFFFFFFFFu));
    // Too large for 32 bits, so a cut to DWORD size would show.
    ASSERT_TRUE(store.SetInt64("Int64", -5000000000LL));
    ASSERT_TRUE(store.SetBinaryVector("Bin", {1, 2, 3}));
    // Walks the file by hand. Four magic bytes, the version and the record count make 12 bytes, so
    // records start at offset 12. Each one holds the name length, the UTF-8 name, the type, the
    // data size and the data, with little-endian 32-bit numbers. The last record must end exactly
    // at the end of the file, and the set of names must match, so stray bytes or extra values fail
    // as well.
    const char* script = R"PY(
import struct, sys
data = open(sys.argv[1], 'rb').read()
assert data[:4] == b'XQRG', data[:4]
version, count = struct.unpack_from('<II', data, 4)
pos, values = 12, {}
for _ in range(count):
    (n,) = struct.unpack_from('<I', data, pos); pos += 4
    name = data[pos:pos + n].decode('utf-8'); pos += n
    t, size = struct.unpack_from('<II', data, pos); pos += 8
    values[name] = (t, data[pos:pos + size]); pos += size
assert pos == len(data) and version == 1
REG_SZ, REG_BINARY, REG_DWORD, REG_QWORD = 1, 3, 4, 11
expected = {
    'Text': (REG_SZ, 'h\u00e9llo \u20ac \U0001f3b5'.encode('utf-16-le') + b'\0\0'),
    'Float': (REG_BINARY, struct.pack('<f', 1.5)),
    'True': (REG_DWORD, struct.pack('<I', 1)),
    'False': (REG_DWORD, struct.pack('<I', 0)),
    'Int': (REG_DWORD, struct.pack('<i', -2)),
    'UInt': (REG_DWORD, struct.pack('<I', 0xFFFFFFFF)),
    'Int64': (REG_QWORD, struct.pack('<q', -5000000000)),
    'Bin': (REG_BINARY, bytes([1, 2, 3])),
}
for k, v in expected.items():
    assert values.get(k) == v, (k, values.get(k), v)
assert set(values) == set(expected), sorted(values)
print('ok')
)PY";
    // Each key is a folder below the hive root, and its values share one file named .values.
    const auto r = XqTest::RunPython(script, {folder.Join("user/SOFTWARE/Korvane/.values")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "ok\n");
    EXPECT_EQ(store.GetString("Text", ""), String("h\xC3\xA9llo \xE2\x82\xAC \xF0\x9F\x8E\xB5"));
    EXPECT_EQ(store.GetInt64("Int64", 0), -5000000000LL);
    EXPECT_EQ(store.GetUInt("UInt", 0), 0xFFFFFFFFu);
    EXPECT_EQ(store.GetInt("Int", 0), -2);
}
