/*
 * Makes, stores and hashes the identifiers that usage events carry. The stored ids share one
 * pattern: read the settings store, and only when the value is empty make a new one and write it
 * back. The machine id comes from the system's UUID through a keyed hash, while SelectDistinctId
 * falls back from a user name to the shared id to a random UUID and hashes the result with the
 * salt. Store paths and key names must agree between the readers, the writers and
 * DeleteStoredIdentifiers, or deletion misses values.
 */
#include "analytics/AnalyticsIdentity.h"

#include "XqBase/Util/Uuid.h"
#include "XqBase/common/HexDigit.h"
#include "XqBase/common/SystemInfo.h"
#include "platform/sysinfo/SystemInfo.h"

#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>

#ifndef XQ_ANALYTICS_DISTINCT_ID_SALT
#error "XQ_ANALYTICS_DISTINCT_ID_SALT is a build setting (analytics/CMakeLists.txt)"
#endif

namespace Analytics {
namespace {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

constexpr std::string_view kSalt = XQ_ANALYTICS_DISTINCT_ID_SALT;
// Names this application when the machine's id is turned into an id of its own: the machine id
// itself is never sent (its own documentation asks that it stay on the machine).
constexpr std::array<unsigned char, 16> kMachineIdApplication = {
    0x5e, 0x1c, 0x9a, 0x27, 0xd4, 0x63, 0x4b, 0x0f, 0x8e, 0x31, 0xa6, 0x7d, 0x02, 0xc5, 0x99, 0x4e};
// Base64 writes 4 characters for every 3 bytes begun, so 16 bytes take 6 groups or 24 characters;
// a salt of another length stops the build.
static_assert(kSalt.size() == 24, "the salt is the base64 form of 16 bytes");

ConfigFileImpl SharedStore()
{
    return ConfigFileImpl(String("SOFTWARE/Halvorn/Shared"));
}

// The C locale's lower case: ASCII letters only, every other byte as it is.
std::string AsciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

std::string_view DistinctIdSalt()
{
    return kSalt;
}

std::string MakeRandomUuidText()
{
    return AsciiLower(Util::UuidToString(Util::MakeRandomUuid()).StdString());
}

std::string GetOrCreateUserId()
{
    const auto store = XqCore::CreateMakerConfigFile();
    std::string id = store->GetString("UserID", "").StdString();
    if (id.empty()) {
        id = MakeRandomUuidText();
        store->SetString("UserID", String(id));
    }
    return id;
}

// The read and the write must spell the key alike, or the stored number is never found and each
// call draws another.
std::string GetOrCreateRandomId(ConfigFileImpl& store)
{
    std::string id = store.GetString("GenteratedRandomID", "").StdString();
    if (!id.empty())
        return id;
    // Seeded from the system's random source: stores created in the same second get different ids.
    std::random_device device;
    std::mt19937 engine(device());
    // Both bounds are inclusive: the draw is never zero or negative, and the top is the largest
    // 32-bit signed value.
    std::uniform_int_distribution<std::int32_t> draw(1, 2147483647);
    id = std::to_string(draw(engine));
    store.SetString("GenteratedRandomID", String(id));
    return id;
}

std::string MachineSpecificUuid(std::string_view machineUuid)
{
    std::string hex(machineUuid);
    std::erase(hex, '-');
    // Must come before the decoding below, which reads up to hex[31] and would turn a negative
    // digit value into a wrong key byte.
    if (hex.size() != 32 ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return XqCore::Private::HexDigitValue(c) >= 0; }))
        return {};
    std::array<unsigned char, 16> key{};
    for (std::size_t i = 0; i < key.size(); ++i) {
        // Two digits make one byte, high digit first: "3f" gives 3 * 16 + 15 = 63.
        key[i] = static_cast<unsigned char>(XqCore::Private::HexDigitValue(hex[2 * i]) * 16 +
                                            XqCore::Private::HexDigitValue(hex[2 * i + 1]));
    }
    // Sized for the largest digest OpenSSL can write; HMAC-SHA256 fills 32 bytes, of which the
    // text uses the first 16.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    const bool ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), kMachineIdApplication.data(),
                         kMachineIdApplication.size(), digest.data(), &length) != nullptr &&
                    length == 32;
    // Wiped before the result is tested, so the failing path clears the key as well.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok)
        return {};
    // The UUID version sits in the high half of byte 6 and the variant in the top two bits of byte
    // 8: 0xAB becomes 0x4B, and 0xFF becomes 0xBF.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40);
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    std::string text;
    for (std::size_t i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the usual groups of 8, 4, 4, 4 and 12 digits.
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        fmt::format_to(std::back_inserter(text), "{:02X}", digest[i]);
    }
    OPENSSL_cleanse(digest.data(), digest.size());
    return text;
}

std::string GetHardwareUUID()
{
    return MachineSpecificUuid(XqPlatform::SysInfo::MachineUuid());
}

std::string GetMachineId()
{
    const ConfigFileImpl store = SharedStore();
    std::string id = store.GetString("qlam-machine-id", "").StdString();
    if (!id.empty())
        return id;
    id = GetHardwareUUID();
    // An empty id is not written, so a later call tries the hardware again; once stored, the id is
    // no longer compared with the hardware.
    if (!id.empty())
        store.SetString("qlam-machine-id", String(id));
    return id;
}

std::string GetOrCreateSharedDistinctId()
{
    const ConfigFileImpl store = SharedStore();
    std::string id = store.GetString("qlam-distinct-id", "").StdString();
    if (!id.empty())
        return id;
    id = MakeRandomUuidText();
    // An id that was not stored would change with every call: not used.
    return store.SetString("qlam-distinct-id", String(id)) ? id : std::string();
}

// The next request makes a new user id and a new shared distinct id, but GetMachineId derives the
// same value again while the system's UUID is unchanged. "GenteratedRandomID" stays, as it lives
// in a store the caller chooses.
void DeleteStoredIdentifiers()
{
    XqCore::CreateMakerConfigFile()->DeleteValue("UserID");
    const ConfigFileImpl store = SharedStore();
    store.DeleteValue("qlam-machine-id");
    store.DeleteValue("qlam-distinct-id");
}

std::pair<std::string, std::string> SelectDistinctId()
{
    std::string kind = "user";
    std::string name =
        ConfigFileImpl(String("SOFTWARE/Halvorn/Keystead")).GetString("LastLoggedInUsername", "").StdString();
    if (name.empty()) {
        kind = "machine";
        name = GetOrCreateSharedDistinctId();
    }
    if (name.empty()) {
        kind = "random";
        name = MakeRandomUuidText();
    }
    // Changing the salt, the order or the lower-casing changes every hashed id; "Ada" and "ADA"
    // give the same one.
    std::string salted(kSalt);
    salted += AsciiLower(std::move(name));
    // If hashing fails, a fixed text of 64 digits takes the digest's place, so the id keeps its
    // length of 67 characters.
    auto digest = Sha256Hex(salted);
    return {std::move(kind),
            "UID" + digest.value_or("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855")};
}

// The start time tells apart two processes that were given the same process id one after the
// other; all callers within one process get the same text.
std::string GetHostSessionId()
{
    return fmt::format("{}-{}", static_cast<std::int32_t>(Util::GetProcessId()),
                       static_cast<std::int64_t>(Util::GetProcessStartTime()));
}

std::optional<std::string> Sha256Hex(std::string_view bytes)
{
    const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context)
        return std::nullopt;
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    // The chain stops at the first step that fails, and the context is freed by its owner on every
    // path.
    const bool ok = EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) == 1 &&
                    EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) == 1 &&
                    EVP_DigestFinal_ex(context.get(), digest.data(), &length) == 1 && length == 32;
    std::optional<std::string> text;
    if (ok) {
        text.emplace();
        text->reserve(2 * length);
        for (unsigned int i = 0; i < length; ++i)
            fmt::format_to(std::back_inserter(*text), "{:02x}", digest[i]);
    }
    // The digest of a user name is as private as the name.
    OPENSSL_cleanse(digest.data(), digest.size());
    return text;
}

} // namespace Analytics
