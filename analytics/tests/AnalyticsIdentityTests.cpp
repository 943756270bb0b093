/*
 * The tests check how ids are made, stored and chosen, with Python's hashlib, hmac and uuid as an
 * independent second calculation. An id is looked up in a settings store first and created only
 * when it is missing, so most tests call a function twice and then read the store directly. The
 * distinct id has three sources in falling order: the installer's user name, the shared id, and a
 * random value when the shared store cannot be written. SetUp clears the stored values so that
 * each test begins without any.
 */
#include "XqBase/common/SystemInfo.h"
#include "analytics/AnalyticsIdentity.h"
#include "platform/sysinfo/SystemInfo.h"
#include "tools/testsupport/EnvScope.h"
#include "tools/testsupport/IsolatedRegistry.h"
#include "tools/testsupport/Python.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

using namespace Analytics;
using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

class AnalyticsIdentity : public ::testing::Test {
protected:
    void SetUp() override
    {
        XqTest::IsolatedRegistryRoots();
        // All four values feed the functions under test. One left behind would be returned instead
        // of a new id, or would win over the source that a test wants to see.
        maker.DeleteValue("UserID");
        shared.DeleteValue("qlam-distinct-id");
        shared.DeleteValue("qlam-machine-id");
        installer.DeleteValue("LastLoggedInUsername");
    }

    const ConfigFileImpl maker{String("SOFTWARE/Korvane")};
    const ConfigFileImpl shared{String("SOFTWARE/Halvorn/Shared")};
    const ConfigFileImpl installer{String("SOFTWARE/Halvorn/Keystead")};
};

// The text goes through standard input and is read as raw bytes, so NUL and bytes that are not
// UTF-8 arrive unchanged. The cut at 64 characters drops the line end that print adds.
std::string PythonSha256(const std::string& text)
{
    const auto result = XqTest::RunPython(
        "import hashlib, sys; print(hashlib.sha256(sys.stdin.buffer.read()).hexdigest())", {}, text);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, 64);
}

bool IsLowerHex(std::string_view text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isdigit(c) || (c >= 'a' && c <= 'f'); });
}

// The hyphens are checked at their places and then removed. Of the 32 digits left, number 12 is
// the version (text position 14, after two hyphens) and number 16 the variant (position 19, after
// three); 8, 9, a and b are the digits whose top two bits are 10. A fifth hyphen would leave fewer
// than 32 digits and fail.
bool IsUuidV4Text(const std::string& text)
{
    if (text.size() != 36 || text[8] != '-' || text[13] != '-' || text[18] != '-' || text[23] != '-')
        return false;
    std::string digits = text;
    std::erase(digits, '-');
    return digits.size() == 32 && IsLowerHex(digits) && digits[12] == '4' &&
           std::string_view("89ab").find(digits[16]) != std::string_view::npos;
}

} // namespace

TEST_F(AnalyticsIdentity, UuidTextsAreVersion4WithTheRfcVariant)
{
    std::set<std::string> seen;
    for (int i = 0; i < 64; ++i) {
        const std::string id = MakeRandomUuidText();
        EXPECT_TRUE(IsUuidV4Text(id)) << id;
        seen.insert(id);
    }
    // A set keeps equal texts once, so 64 entries mean that no id was repeated.
    EXPECT_EQ(seen.size(), 64u);
}

TEST_F(AnalyticsIdentity, UserIdIsCreatedOnceAndAnEmptyOneCountsAsMissing)
{
    const std::string first = GetOrCreateUserId();
    EXPECT_TRUE(IsUuidV4Text(first));
    EXPECT_EQ(maker.GetString("UserID", "").StdString(), first);
    EXPECT_EQ(GetOrCreateUserId(), first);

    // The key now exists but holds an empty text, a different case from the deleted key above.
    maker.SetString("UserID", "");
    const std::string second = GetOrCreateUserId();
    EXPECT_TRUE(IsUuidV4Text(second));
    EXPECT_NE(second, first);
    // Reads through the library's own store object, which shows that both open the same settings.
    EXPECT_EQ(XqCore::CreateMakerConfigFile()->GetString("UserID", "").StdString(), second);
}

TEST_F(AnalyticsIdentity, DistinctIdHashesTheSaltedLowerCaseNameOfTheBestSource)
{
    // An installer user name wins; letter case does not change the id.
    installer.SetString("LastLoggedInUsername", "Ada.Lovelace@Example.ORG");
    const auto user = SelectDistinctId();
    EXPECT_EQ(user.first, "user");
    // The hash covers the salt followed by the lower-case name, and "UID" is put in front
    // afterwards. The first half of the pair tells which source was used.
    EXPECT_EQ(user.second, "UID" + PythonSha256(std::string(DistinctIdSalt()) + "ada.lovelace@example.org"));
    installer.SetString("LastLoggedInUsername", "ADA.LOVELACE@example.org");
    EXPECT_EQ(SelectDistinctId(), user);

    // Without one, the shared distinct id, created on the first call and kept.
    installer.DeleteValue("LastLoggedInUsername");
    const auto machine = SelectDistinctId();
    // Read only after SelectDistinctId, because that call creates the value.
    const std::string shared_id = shared.GetString("qlam-distinct-id", "").StdString();
    EXPECT_TRUE(IsUuidV4Text(shared_id));
    EXPECT_EQ(machine.first, "machine");
    EXPECT_EQ(machine.second, "UID" + PythonSha256(std::string(DistinctIdSalt()) + shared_id));
    EXPECT_EQ(SelectDistinctId(), machine);
    EXPECT_EQ(GetOrCreateSharedDistinctId(), shared_id);
}

TEST_F(AnalyticsIdentity, AnUnwritableSharedStoreGivesAFreshRandomIdEachTime)
{
    // A settings root below a file cannot be written (even by root).
    const XqTest::EnvScope root("XQ_REGISTRY_USER_ROOT", "/dev/null/settings");
    // The empty result marks the failure to store. SelectDistinctId then falls back to a random
    // value, as SetUp has also removed the user name that would come first.
    EXPECT_EQ(GetOrCreateSharedDistinctId(), "");
    const auto a = SelectDistinctId();
    const auto b = SelectDistinctId();
    EXPECT_EQ(a.first, "random");
    EXPECT_EQ(b.first, "random");
    EXPECT_NE(a.second, b.second);
    // 3 characters of "UID" and 64 hex digits, the same form as the hashed ids.
    EXPECT_EQ(a.second.size(), 67u);
    EXPECT_EQ(a.second.substr(0, 3), "UID");
    EXPECT_TRUE(IsLowerHex(a.second.substr(3)));
}

TEST_F(AnalyticsIdentity, RandomIdsArePositiveDecimalsKeptPerStore)
{
    // Two stores filled in the same second still get different ids.
    const ConfigFileImpl first(String("SOFTWARE/Korvane/RandomIdA"));
    const ConfigFileImpl second(String("SOFTWARE/Korvane/RandomIdB"));
    // The key must keep this spelling: it is the one the id is stored under, as the last check of
    // this test shows.
    first.DeleteValue("GenteratedRandomID");
    second.DeleteValue("GenteratedRandomID");
    ConfigFileImpl a = first, b = second;
    const std::string idA = GetOrCreateRandomId(a);
    const std::string idB = GetOrCreateRandomId(b);
    EXPECT_NE(idA, idB);
    for (const std::string& id : {idA, idB}) {
        // These conditions come first and end the test on failure, since std::stoll throws on text
        // without a number. Ten digits is the length of 2147483647, the largest signed 32-bit
        // value; a first digit other than 0 rules out zero and leading zeros.
        ASSERT_TRUE(!id.empty() && id.size() <= 10 && id[0] != '0' &&
                    std::all_of(id.begin(), id.end(), [](char c) { return std::isdigit(c); }))
            << id;
        EXPECT_LE(std::stoll(id), 2147483647LL);
    }
    EXPECT_EQ(GetOrCreateRandomId(a), idA);
    // Read through another object than the one that created the id, so the value is in the store
    // and not just in that object.
    EXPECT_EQ(first.GetString("GenteratedRandomID", "").StdString(), idA);
}

TEST_F(AnalyticsIdentity, Sha256MatchesHashlib)
{
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The length 10 is needed because the constructor without it would stop at the NUL after three
    // characters. The last input has 1002 bytes and so spans several of the hash's 64-byte blocks.
    const std::string inputs[] = {"abc", std::string("nul\0inside", 10), std::string(1000, 'x') + "\xff\xfe"};
    for (const std::string& input : inputs)
        EXPECT_EQ(Sha256Hex(input), PythonSha256(input));
}

TEST_F(AnalyticsIdentity, MachineIdIsTheStoredValueElseTheHardwareUuid)
{
    const std::string hardware = GetHardwareUUID();
    EXPECT_EQ(GetMachineId(), hardware);
    EXPECT_EQ(shared.GetString("qlam-machine-id", "").StdString(), hardware); // stays unset when empty

    shared.SetString("qlam-machine-id", "stored-by-the-other-software");
    // A value that is already stored wins over the hardware id and is returned as it is, whatever
    // its form.
    EXPECT_EQ(GetMachineId(), "stored-by-the-other-software");
}

TEST_F(AnalyticsIdentity, TheHardwareUuidIsAKeyedHashOfTheMachineIdNeverTheIdItself)
{
    const std::string machine = "0123456789abcdef0123456789ABCDEF";
    // The machine id, turned into 16 bytes, is the HMAC key and the fixed application id the
    // message. The first 16 bytes of the digest become the UUID after two bytes are adjusted: byte
    // 6 gets the version (0xAB becomes 0x4B) and byte 8 the variant (0xFF becomes 0xBF).
    const auto oracle = XqTest::RunPython("import hmac, hashlib, sys, uuid\n"
                                          "key = bytes.fromhex(sys.argv[1])\n"
                                          "app = bytes.fromhex('5e1c9a27d4634b0f8e31a67d02c5994e')\n"
                                          "d = bytearray(hmac.new(key, app, hashlib.sha256).digest()[:16])\n"
                                          "d[6] = (d[6] & 0x0F) | 0x40\n"
                                          "d[8] = (d[8] & 0x3F) | 0x80\n"
                                          "print(str(uuid.UUID(bytes=bytes(d))).upper())\n",
                                          {machine});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err;
    const std::string expected = oracle.out.substr(0, 36);
    EXPECT_EQ(MachineSpecificUuid(machine), expected);
    // The same id with hyphens and in lower case gives the same result, so neither affects the
    // key.
    EXPECT_EQ(MachineSpecificUuid("01234567-89ab-cdef-0123-456789abcdef"), expected);
    // Empty, too short, and of the right length but with a "g" as its last digit: each gives an
    // empty text instead of a hash.
    for (const char* malformed : {"", "0123", "0123456789abcdef0123456789abcdeg"})
        EXPECT_EQ(MachineSpecificUuid(malformed), "") << malformed;

    const std::string live = XqPlatform::SysInfo::MachineUuid();
    EXPECT_EQ(GetHardwareUUID(), MachineSpecificUuid(live));
    // With no machine id both sides are empty, and the inequality would fail without cause.
    if (!live.empty()) {
        EXPECT_NE(GetHardwareUUID(), live);
    }
}

TEST_F(AnalyticsIdentity, HostSessionIdIsProcessIdAndStartTime)
{
    // The process id is converted to a signed 32-bit number before it is printed, so the expected
    // text has to do the same.
    EXPECT_EQ(GetHostSessionId(), std::to_string(static_cast<std::int32_t>(Util::GetProcessId())) + "-" +
                                      std::to_string(Util::GetProcessStartTime()));
}
