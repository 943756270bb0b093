/*
 * Checks parameters whose values are kept in a configuration file: when they write, what they read
 * at construction, and how odd values survive. Each test redirects the registry roots to a
 * temporary folder, then works through a store that counts writes. Results are checked from
 * outside the parameter, by reading the stored bytes directly and letting Python decode them. Many
 * checks build a second storage on the same key, which shows what a later run would load.
 */
#include "XqBase/common/ConfigFileImpl.h"
#include "controller/ParamConfigFile.h"
#include "platform/registry/Registry.h"
#include "tools/testsupport/Python.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>

namespace ParamConfigFileTests {

using namespace Controller;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;
namespace Reg = XqPlatform::Registry;

namespace {

// Counts the writes that reach the store.
class CountingStore : public ConfigFileImpl {
public:
    using ConfigFileImpl::ConfigFileImpl;
    // Counts the attempt before passing it on, so a write that fails in the base class is counted
    // too.
    bool SetBool(const String& key, bool value) const override
    {
        ++writes;
        return ConfigFileImpl::SetBool(key, value);
    }
    bool SetFloat(const String& key, float value) const override
    {
        ++writes;
        return ConfigFileImpl::SetFloat(key, value);
    }
    bool SetInt(const String& key, std::int32_t value) const override
    {
        ++writes;
        return ConfigFileImpl::SetInt(key, value);
    }
    bool SetString(const String& key, const String& value) const override
    {
        ++writes;
        return ConfigFileImpl::SetString(key, value);
    }
    // Mutable because the setters it counts are const.
    mutable int writes = 0;
};

// Each test runs on hives of its own; `user` and `machine` reach the files directly.
class ConfigFileParamTest : public ::testing::Test {
protected:
    // Runs after the members are constructed, so the temporary folder already exists when its
    // paths are put into the environment.
    void SetUp() override
    {
        ::setenv("XQ_REGISTRY_USER_ROOT", folder.Join("user").c_str(), 1);
        ::setenv("XQ_REGISTRY_MACHINE_ROOT", folder.Join("machine").c_str(), 1);
    }
    // The environment belongs to the whole process, so the variables are removed to keep later
    // tests from using a deleted folder.
    void TearDown() override
    {
        ::unsetenv("XQ_REGISTRY_USER_ROOT");
        ::unsetenv("XQ_REGISTRY_MACHINE_ROOT");
    }

    // Reads the user's hive without going through the store, so neither its read logic nor a
    // machine value can hide a missing write.
    std::optional<Reg::Value> Stored(const char* name) const { return user.QueryValue(key, name); }

    // The stored bytes as Python's struct module reads them with the given format.
    std::string Unpack(const char* name, const char* format) const
    {
        const auto value = Stored(name);
        if (!value)
            return "absent";
        // The bytes travel as hex text because they go to Python as a command-line argument, where
        // a zero byte could not pass.
        std::string hex;
        for (std::uint8_t b : value->data) {
            char digits[3];
            std::snprintf(digits, sizeof digits, "%02x", b);
            hex += digits;
        }
        // Prints the registry type first and the decoded value after it, so "4 1" means type 4
        // with value 1 and a wrong type fails the same comparison.
        const auto py = XqTest::RunPython("import struct,sys\n"
                                          "v = struct.unpack(sys.argv[1], bytes.fromhex(sys.argv[2]))[0]\n"
                                          "print(sys.argv[3], repr(v))\n",
                                          {format, hex, std::to_string(value->type)});
        EXPECT_EQ(py.exitCode, 0) << py.err;
        return py.out.substr(0, py.out.find('\n'));
    }

    XqTest::TempFolder folder;
    Reg::Store user{folder.Join("user"), true};
    Reg::Store machine{folder.Join("machine"), true};
    // The store's root plus the "Editor/" that starts the parameter paths; the two must agree or
    // Stored finds nothing.
    const Reg::KeyPath key{"SOFTWARE", "Veltrane", "Editor"};
    CountingStore store{"SOFTWARE/Veltrane"};
};

} // namespace

TEST_F(ConfigFileParamTest, WriteModesDecideWhenTheValueReachesTheStore)
{
    // The sequence below makes three real changes: false to true, true to false, and false to
    // true. Writing on change therefore gives 3 writes, writing on destruction gives one at the
    // end, and the other two modes give none.
    struct Case {
        ConfigFileWriteMode mode;
        int writesWhileAlive;
        int writesOnDestruction;
    } cases[] = {{WriteOnChange, 3, 0}, {WriteOnDestruction, 0, 1}, {2, 0, 0}, {-1, 0, 0}};
    for (const Case& c : cases) {
        const char* name = c.mode == WriteOnChange        ? "Mode0"
                           : c.mode == WriteOnDestruction ? "Mode1"
                                                          : "Never";
        const String path = String("Editor/") + name;
        // The store is shared by all cases, so the count starts again for each.
        store.writes = 0;
        auto param = std::make_unique<BoolParamConfigFile>(false, &store, path, c.mode);
        int notifications = 0;
        param->GetValueChangedSignal().Connect(*param, [&](const bool&) { ++notifications; });
        param->SetValue(true);
        param->SetValue(true); // unchanged: neither written nor announced
        param->SetValue(false);
        param->SetValue(true);
        EXPECT_EQ(store.writes, c.writesWhileAlive) << c.mode;
        // Announcements do not depend on the write mode: modes that never write still tell their
        // listeners.
        EXPECT_EQ(notifications, 3) << c.mode;
        // Destroys the parameter here so that the write on destruction can be counted apart from
        // those made while it lived.
        param.reset();
        EXPECT_EQ(store.writes, c.writesWhileAlive + c.writesOnDestruction) << c.mode;
        // Both modes that never write use the same name, and it must still be absent after each of
        // them.
        if (c.writesWhileAlive + c.writesOnDestruction == 0)
            EXPECT_FALSE(Stored(name)) << c.mode;
        else
            EXPECT_EQ(Unpack(name, "<I"), "4 1") << c.mode;
    }

    // Destruction writes the default too when nothing ever changed.
    store.writes = 0;
    std::make_unique<BoolParamConfigFile>(true, &store, "Editor/Untouched", WriteOnDestruction).reset();
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(Unpack("Untouched", "<I"), "4 1");
}

TEST_F(ConfigFileParamTest, ConstructionReadsTheStoreAndCopiesMachineValuesToTheUser)
{
    // Goes through the store and so is counted as well; the counter is reset further down, before
    // the parameters are built.
    ASSERT_TRUE(store.SetInt("Editor/Same", 2));
    // The four bytes 1, 0, 0, 0 are the number 1 in little-endian order. Writing to the machine
    // hive directly leaves the user's hive without this value.
    ASSERT_TRUE(
        machine.SetValue(key, "FromMachine", Reg::Type::Dword, std::vector<std::uint8_t>{1, 0, 0, 0}));
    const String names[] = {"A", "B", "C"};
    store.writes = 0;

    // Equal to the default: no write.
    EnumParamConfigFile same(2, {0, 2}, names, &store, "Editor/Same");
    EXPECT_EQ(same.GetValue(), 2u);
    // The stored 2 equals the initial 2, so loading it is no change and causes no write.
    EXPECT_EQ(store.writes, 0);

    // Found only in the machine hive: taken, and written into the user's hive.
    EnumParamConfigFile copied(0, {0, 2}, names, &store, "Editor/FromMachine");
    EXPECT_EQ(copied.GetValue(), 1u);
    // The loaded 1 differs from the initial 0, and that change is written in the default mode,
    // which puts the value into the user's hive.
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(Unpack("FromMachine", "<I"), "4 1");
    // Loading changes the value only; the default stays what the constructor was given.
    EXPECT_EQ(copied.GetDefaultValue(), 0u);

    // Absent: the default, nothing written.
    BoolParamConfigFile absent(true, &store, "Editor/Absent", WriteOnChange);
    EXPECT_TRUE(absent.GetValue());
    EXPECT_TRUE(absent.GetDefaultValue());
    // Still the one write from the copied value above, so the missing key added none.
    EXPECT_EQ(store.writes, 1);
    EXPECT_FALSE(Stored("Absent"));
}

TEST_F(ConfigFileParamTest, FloatNaNAlwaysWritesAndNonFiniteStoredValuesCountAsAbsent)
{
    // Uses the storage without a parameter around it, so that no range check stands between the
    // NaN and the store.
    ParamConfigFileStorage<float> storage(&store, "Editor/Gain", WriteOnChange, 0.5f);
    int notifications = 0;
    Trackable tracker;
    storage.ChangedSignal().Connect(tracker, [&](const float&) { ++notifications; });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    storage.SetValue(nan);
    // NaN is unequal to itself, so setting it twice counts as two changes, with a write and an
    // announcement each.
    storage.SetValue(nan);
    EXPECT_EQ(store.writes, 2);
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(Unpack("Gain", "<f"), "3 nan");

    // A stored NaN (or infinity) leaves a new storage on its initial value and writes nothing.
    store.writes = 0;
    ParamConfigFileStorage<float> reread(&store, "Editor/Gain", WriteOnChange, 0.25f);
    EXPECT_EQ(reread.GetValue(), 0.25f);
    EXPECT_EQ(store.writes, 0);
    ASSERT_TRUE(store.SetFloat("Editor/Gain", -std::numeric_limits<float>::infinity()));
    // Mode 2 never writes, so this temporary reads the key without altering what the next check
    // finds. The stored infinity is ignored and the initial 0.75 stays.
    EXPECT_EQ(ParamConfigFileStorage<float>(&store, "Editor/Gain", 2, 0.75f).GetValue(), 0.75f);

    // A finite value goes out as the four raw bytes of the IEEE single.
    storage.SetValue(0.3f);
    char expected[64];
    // The float is widened to double because Python also holds the unpacked single as a double; 17
    // digits give the same text as its repr for this value.
    std::snprintf(expected, sizeof expected, "3 %.17g", static_cast<double>(0.3f));
    EXPECT_EQ(Unpack("Gain", "<f"), expected);
    EXPECT_EQ(ParamConfigFileStorage<float>(&store, "Editor/Gain", 2, 0.0f).GetValue(), 0.3f);
}

TEST_F(ConfigFileParamTest, LargestUnsignedValueRoundTripsAsThirtyTwoBits)
{
    ParamConfigFileStorage<unsigned int> storage(&store, "Editor/Mode", WriteOnChange, 0u);
    // This value has all 32 bits set, while the store's SetInt takes a signed 32-bit number, in
    // which the same bits mean -1. The top bit has to survive both directions.
    storage.SetValue(4294967295u);
    EXPECT_EQ(Unpack("Mode", "<I"), "4 4294967295");
    EXPECT_EQ(ParamConfigFileStorage<unsigned int>(&store, "Editor/Mode", 2, 0u).GetValue(), 4294967295u);
}

TEST_F(ConfigFileParamTest, StoredValuesOutsideTheRangeStayUntilTheNextSet)
{
    // Placed in the store directly, because a parameter would clamp 5 to its range before writing.
    ASSERT_TRUE(store.SetFloat("Editor/Level", 5.0f));
    FloatParamConfigFile level(0.5f, {0.0f, 1.0f}, &store, "Editor/Level");
    // Loading does not clamp: the 5 is reported as it was stored, although the range ends at 1.
    EXPECT_EQ(level.GetValue(), 5.0f);
    level.SetValue(3.0f);
    EXPECT_EQ(level.GetValue(), 1.0f);
    // The clamped 1 is what was written, not the 3 that was asked for.
    EXPECT_EQ(ParamConfigFileStorage<float>(&store, "Editor/Level", 2, 0.0f).GetValue(), 1.0f);

    // An enumeration value beyond the names gets no name, whatever the store held.
    ASSERT_TRUE(store.SetInt("Editor/Choice", 7));
    const String names[] = {"A", "B", "C"};
    EnumParamConfigFile choice(0, {0, 2}, names, &store, "Editor/Choice");
    EXPECT_EQ(choice.GetValue(), 7u);
    EXPECT_EQ(choice.GetValueName(1), String("B"));
    EXPECT_EQ(choice.GetValueName(3), String());
    // The value is 7 and there are three names, so the lookup must check the index against the
    // names and not trust the stored number.
    EXPECT_EQ(choice.GetValueName(choice.GetValue()), String());
    EXPECT_EQ(choice.GetValueName(4294967295u), String());
    // Setting the value to itself is enough to bring it back into range: 7 is clamped to 2.
    choice.SetValue(choice.GetValue());
    EXPECT_EQ(choice.GetValue(), 2u);

    // The value is the position in the names; the range's minimum is not subtracted.
    const char* texts[] = {"Zero", "One", "Two"};
    // Three names for a range of two values: value 1 gives "One", the entry at index 1, and "Zero"
    // at index 0 lies outside the range.
    EnumParamConfigFile offset(1, {1, 2}, texts, &store, "Editor/Offset", 2);
    EXPECT_EQ(offset.GetValueName(1), String("One"));
    EXPECT_EQ(offset.GetValueRange().min, 1u);
}

TEST_F(ConfigFileParamTest, TextParametersTreatAnEmptyStoredTextAsAbsent)
{
    {
        StringParamConfigFile text(&store, "Editor/Title", WriteOnChange, "Default");
        EXPECT_EQ(text.GetValue(), String("Default"));
        text.SetValue("Mix");
        // A second parameter on the same key reads "Mix" and not its own default; mode 2 keeps it
        // from writing.
        EXPECT_EQ(StringParamConfigFile(&store, "Editor/Title", 2, "Other").GetValue(), String("Mix"));
        text.SetValue("");
        const auto stored = Stored("Title");
        // The empty text was really written, so the fallback below comes from how it is read and
        // not from a missing entry.
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->type, Reg::Type::String);
    }
    // Built after the first parameter is gone, so it can only know what the store holds.
    StringParamConfigFile fresh(&store, "Editor/Title", WriteOnChange, "Default");
    EXPECT_EQ(fresh.GetValue(), String("Default"));
    EXPECT_EQ(fresh.GetDefaultValue(), String("Default"));
}

TEST_F(ConfigFileParamTest, ReadingChangesNothingAndAReloadAnnounces)
{
    BoolParamConfigFile flag(false, &store, "Editor/Flag", WriteOnChange);
    int notifications = 0;
    flag.GetValueChangedSignal().Connect(flag, [&](const bool&) { ++notifications; });
    // Changes the stored value behind the parameter's back, as another program might.
    ASSERT_TRUE(store.SetBool("Editor/Flag", true));
    auto* storage = flag.GetConfigFileStorage();
    EXPECT_TRUE(storage->ReadFromConfigFile());
    // ReadFromConfigFile returned true, but it only returns the value; the parameter still holds
    // false.
    EXPECT_FALSE(flag.GetValue());
    store.writes = 0;
    // A reload is made of two steps, reading and then setting the result, and it is the set that
    // stores and announces the change.
    storage->SetValue(storage->ReadFromConfigFile());
    EXPECT_TRUE(flag.GetValue());
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(store.writes, 1); // the same value written back in this mode
}

} // namespace ParamConfigFileTests
