#include "XqBase/common/ConfigFileImpl.h"

#include "platform/registry/Registry.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace XqCore::Private {
namespace {

namespace Reg = XqPlatform::Registry;

constexpr char kPlaceholder = '\x07';
// Listed names are limited to 1023 UTF-16 units: a listing ends at the first longer name.
constexpr std::size_t kMaxListedNameUnits = 1024;

// Steps shared by key splitting: protect "\/" and make every separator '/'.
std::string Normalised(const String& text)
{
    std::string s = text.Replace(String("\\/"), String(std::string(1, kPlaceholder))).StdString();
    std::ranges::replace(s, '\\', '/');
    return s;
}

Reg::KeyPath ToKeyPath(const String& hivePath)
{
    Reg::KeyPath components;
    std::string_view rest = hivePath.View();
    while (true) {
        const std::size_t sep = rest.find('\\');
        components.emplace_back(rest.substr(0, sep));
        if (sep == std::string_view::npos)
            break;
        rest.remove_prefix(sep + 1);
    }
    return components;
}

Reg::Hive HiveOf(ConfigFileImpl::RootKey rootKey)
{
    return rootKey == ConfigFileImpl::RootKey::LocalMachine ? Reg::Hive::Machine : Reg::Hive::User;
}

std::size_t Utf16Units(std::string_view utf8)
{
    std::size_t units = 0;
    for (unsigned char c : utf8) {
        if ((c & 0xC0) != 0x80)
            units += (c >= 0xF0) ? 2 : 1;
    }
    return units;
}

struct Location {
    Reg::KeyPath key;
    std::string valueName;
};

Location LocationOf(const String& path, const String& key)
{
    return {ToKeyPath(ConfigFileImpl::MakeSubKeyPath(path, key)),
            ConfigFileImpl::ValueNameOf(key).StdString()};
}

// One hive's value of the expected type (and size, when one is required).
std::optional<std::vector<std::uint8_t>> ReadOne(Reg::Hive hive, const Location& at, std::uint32_t type,
                                                 std::optional<std::size_t> size)
{
    auto value = Reg::Open(hive).QueryValue(at.key, at.valueName);
    if (!value || value->type != type || (size && value->data.size() != *size))
        return std::nullopt;
    return std::move(value->data);
}

// Own hive, then the machine hive.
std::optional<std::vector<std::uint8_t>> Read(ConfigFileImpl::RootKey rootKey, const Location& at,
                                              std::uint32_t type, std::optional<std::size_t> size = {})
{
    if (auto own = ReadOne(HiveOf(rootKey), at, type, size))
        return own;
    return ReadOne(Reg::Hive::Machine, at, type, size);
}

std::uint64_t LittleEndian(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t v = 0;
    for (std::size_t i = bytes.size(); i-- > 0;)
        v = (v << 8) | bytes[i];
    return v;
}

std::vector<std::uint8_t> LittleEndianBytes(std::uint64_t v, std::size_t width)
{
    std::vector<std::uint8_t> bytes(width);
    for (std::size_t i = 0; i < width; ++i)
        bytes[i] = static_cast<std::uint8_t>(v >> (8 * i));
    return bytes;
}

bool Write(ConfigFileImpl::RootKey rootKey, const Location& at, std::uint32_t type,
           std::span<const std::uint8_t> data)
{
    return Reg::Open(HiveOf(rootKey)).SetValue(at.key, at.valueName, type, data);
}

template <typename Bytes> void ReadBinary(ConfigFileImpl::RootKey rootKey, const Location& at, Bytes& out)
{
    out.clear();
    if (auto data = Read(rootKey, at, Reg::Type::Binary))
        out.assign(data->begin(), data->end());
}

void List(std::vector<String>& names, ConfigFileImpl::RootKey rootKey, const String& path, const String& key,
          bool subKeys)
{
    names.clear();
    std::string base = path.StdString();
    if (!key.IsEmpty()) {
        base += '/';
        base += key.View();
    }
    const Reg::KeyPath keyPath = ToKeyPath(ConfigFileImpl::MakeSubKeyPath(String(std::move(base)), String()));
    for (const Reg::Hive hive : {HiveOf(rootKey), Reg::Hive::Machine}) {
        const Reg::Store store = Reg::Open(hive);
        auto listed = subKeys ? store.SubKeyNames(keyPath) : store.ValueNames(keyPath);
        if (!listed)
            continue;
        for (std::string& name : *listed) {
            if (Utf16Units(name) >= kMaxListedNameUnits)
                break;
            names.emplace_back(std::move(name));
        }
        if (!names.empty())
            return;
    }
}

} // namespace

ConfigFileImpl::ConfigFileImpl(const String& path) : ConfigFileImpl(path, RootKey::CurrentUser, 0) {}

ConfigFileImpl::ConfigFileImpl(const String& path, MachineTag)
    : ConfigFileImpl(path, RootKey::LocalMachine, 0)
{
}

ConfigFileImpl::ConfigFileImpl(const String& path, RootKey rootKey, std::uint32_t viewFlags)
    : m_rootKey(rootKey), m_viewFlags(viewFlags)
{
    std::string p = path.StdString();
    std::ranges::replace(p, '/', '\\');
    m_path = String(std::move(p));
}

ConfigFileImpl::~ConfigFileImpl() = default;

ConfigFileImpl::RootKey ConfigFileImpl::GetRootKey() const
{
    return m_rootKey;
}

std::uint32_t ConfigFileImpl::GetViewFlags() const
{
    return m_viewFlags;
}

String ConfigFileImpl::GetPath() const
{
    return m_path;
}

String ConfigFileImpl::MakeSubKeyPath(const String& base, const String& key)
{
    std::string result = Normalised(base);
    const std::string k = Normalised(key);
    const std::size_t p = k.rfind('/');
    if (p != std::string::npos) {
        if (result.empty() || result.back() != '/')
            result += '/';
        result.append(k, 0, p);
    }
    std::ranges::replace(result, '/', '\\');
    std::ranges::replace(result, kPlaceholder, '/');
    return String(std::move(result));
}

String ConfigFileImpl::ValueNameOf(const String& key)
{
    std::string k = Normalised(key);
    const std::size_t p = k.rfind('/');
    if (p != std::string::npos)
        k.erase(0, p + 1);
    std::ranges::replace(k, kPlaceholder, '/');
    return String(std::move(k));
}

void ConfigFileImpl::GetSubKeys(std::vector<String>& names, const String& key) const
{
    List(names, m_rootKey, m_path, key, true);
}

void ConfigFileImpl::GetValueNames(std::vector<String>& names, const String& key) const
{
    List(names, m_rootKey, m_path, key, false);
}

String ConfigFileImpl::GetString(const String& key, const String& defaultValue) const
{
    const auto data = Read(m_rootKey, LocationOf(m_path, key), Reg::Type::String);
    if (!data)
        return defaultValue;
    std::u16string units(data->size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i)
        units[i] = static_cast<char16_t>((*data)[2 * i] | ((*data)[2 * i + 1] << 8));
    const std::size_t end = units.find(u'\0');
    if (end != std::u16string::npos)
        units.resize(end);
    String text = String::FromWide(std::u16string_view(units), 1);
    return text.IsEmpty() ? defaultValue : text;
}

bool ConfigFileImpl::SetString(const String& key, const String& value) const
{
    const String::WideText wide = String::ToWide(value, 1);
    const unsigned int length = wide ? String::WideLength(wide.get()) : 0;
    std::vector<std::uint8_t> bytes(2 * (static_cast<std::size_t>(length) + 1), 0);
    for (unsigned int i = 0; i < length; ++i) {
        bytes[2 * i] = static_cast<std::uint8_t>(wide[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::uint8_t>(wide[i] >> 8);
    }
    return Write(m_rootKey, LocationOf(m_path, key), Reg::Type::String, bytes);
}

float ConfigFileImpl::GetFloat(const String& key, float defaultValue) const
{
    const auto data = Read(m_rootKey, LocationOf(m_path, key), Reg::Type::Binary);
    if (!data)
        return defaultValue;
    std::uint8_t bytes[4] = {};
    std::copy_n(data->begin(), std::min<std::size_t>(4, data->size()), bytes);
    const std::uint32_t bits =
        static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
        static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

bool ConfigFileImpl::SetFloat(const String& key, float value) const
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, 4);
    return Write(m_rootKey, LocationOf(m_path, key), Reg::Type::Binary, LittleEndianBytes(bits, 4));
}

bool ConfigFileImpl::GetBool(const String& key, bool defaultValue) const
{
    const auto data = Read(m_rootKey, LocationOf(m_path, key), Reg::Type::Dword, 4);
    return data ? LittleEndian(*data) != 0 : defaultValue;
}

bool ConfigFileImpl::SetBool(const String& key, bool value) const
{
    return SetUInt(key, value ? 1u : 0u);
}

std::int32_t ConfigFileImpl::GetInt(const String& key, std::int32_t defaultValue) const
{
    return static_cast<std::int32_t>(GetUInt(key, static_cast<std::uint32_t>(defaultValue)));
}

bool ConfigFileImpl::SetInt(const String& key, std::int32_t value) const
{
    return SetUInt(key, static_cast<std::uint32_t>(value));
}

std::int64_t ConfigFileImpl::GetInt64(const String& key, std::int64_t defaultValue) const
{
    const auto data = Read(m_rootKey, LocationOf(m_path, key), Reg::Type::Qword, 8);
    return data ? static_cast<std::int64_t>(LittleEndian(*data)) : defaultValue;
}

bool ConfigFileImpl::SetInt64(const String& key, std::int64_t value) const
{
    return Write(m_rootKey, LocationOf(m_path, key), Reg::Type::Qword,
                 LittleEndianBytes(static_cast<std::uint64_t>(value), 8));
}

std::uint32_t ConfigFileImpl::GetUInt(const String& key, std::uint32_t defaultValue) const
{
    const auto data = Read(m_rootKey, LocationOf(m_path, key), Reg::Type::Dword, 4);
    return data ? static_cast<std::uint32_t>(LittleEndian(*data)) : defaultValue;
}

bool ConfigFileImpl::SetUInt(const String& key, std::uint32_t value) const
{
    return Write(m_rootKey, LocationOf(m_path, key), Reg::Type::Dword, LittleEndianBytes(value, 4));
}

void ConfigFileImpl::GetBinary(const String& key, std::vector<char>& bytes) const
{
    ReadBinary(m_rootKey, LocationOf(m_path, key), bytes);
}

void ConfigFileImpl::GetBinary(const String& key, std::vector<std::uint8_t>& bytes) const
{
    ReadBinary(m_rootKey, LocationOf(m_path, key), bytes);
}

bool ConfigFileImpl::SetBinaryVector(const String& key, const std::vector<std::uint8_t>& bytes) const
{
    return SetBinary(key, bytes.empty() ? nullptr : bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

bool ConfigFileImpl::SetBinary(const String& key, const void* bytes, std::uint32_t size) const
{
    if (!bytes && size != 0)
        return false;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    return Write(m_rootKey, LocationOf(m_path, key), Reg::Type::Binary,
                 std::span<const std::uint8_t>(first, first ? size : 0));
}

bool ConfigFileImpl::DeleteValue(const String& key) const
{
    const Location at = LocationOf(m_path, key);
    return Reg::Open(HiveOf(m_rootKey)).DeleteValue(at.key, at.valueName);
}

bool ConfigFileImpl::DeleteKey(const String& key) const
{
    Location at = LocationOf(m_path, key);
    at.key.push_back(at.valueName);
    return Reg::Open(HiveOf(m_rootKey)).DeleteKey(at.key);
}

void ConfigFileImpl::CopyValueFrom(const String& key, const ConfigFileImpl& source) const
{
    const Location from = LocationOf(source.m_path, key);
    auto value = Reg::Open(HiveOf(source.m_rootKey)).QueryValue(from.key, from.valueName);
    if (!value)
        return;
    Write(m_rootKey, LocationOf(m_path, key), value->type, value->data);
}

bool ConfigFileImpl::IsAvailable() const
{
    return true;
}

} // namespace XqCore::Private

namespace XqCore {

std::unique_ptr<Private::ConfigFileImpl> CreateMakerConfigFile()
{
    return std::make_unique<Private::ConfigFileImpl>(Private::String("SOFTWARE/Korvane"));
}

} // namespace XqCore
