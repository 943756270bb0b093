#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Typed settings values in two hives, kept as files so that several processes can share them.
//
// Layout on disk: every key is a folder below the hive's root folder; its values live in one
// file ".values" inside that folder (format in RegistryFile.cpp). Key and value names are
// matched without regard to ASCII case and keep the case they were created with.
// Writes take the hive's lock file (flock) and replace the values file atomically (temporary
// file made with O_EXCL and mode 0600, fsync, rename), so readers never see a torn file.
//
// Every function may be called from any thread; they block on file I/O and the hive's lock and
// allocate, so they are not for the audio thread.
namespace XqPlatform::Registry {

enum class Hive { User, Machine };

// Value types, numbered as the stored files number them. Any other number is kept as it is.
namespace Type {
inline constexpr std::uint32_t None = 0;
inline constexpr std::uint32_t String = 1;
inline constexpr std::uint32_t ExpandString = 2;
inline constexpr std::uint32_t Binary = 3;
inline constexpr std::uint32_t Dword = 4;
inline constexpr std::uint32_t MultiString = 7;
inline constexpr std::uint32_t Qword = 11;
} // namespace Type

struct Value {
    std::uint32_t type = Type::None;
    std::vector<std::uint8_t> data;
};

// The components of a key below the hive's root; an empty list names the root itself.
// A component may hold any byte but NUL and '\\'; empty components are ignored.
using KeyPath = std::vector<std::string>;

// Root folders. User: $XQ_REGISTRY_USER_ROOT, else $XDG_CONFIG_HOME (or ~/.config) followed by
// "/korvane-registry". Machine: $XQ_REGISTRY_MACHINE_ROOT, else the first folder of
// $XDG_CONFIG_DIRS (or /etc/xdg) followed by "/korvane-registry". Only absolute paths count.
// Read from the environment on every call.
std::string HiveRoot(Hive hive);

// One hive at one root folder. A store made by Open(Hive::Machine) is read-only; tests make
// writable stores on any root to prepare a machine hive.
class Store {
public:
    Store(std::string root, bool writable);

    const std::string& Root() const { return m_root; }
    bool Writable() const { return m_writable; }

    bool KeyExists(const KeyPath& key) const;
    // The value and its type, or nothing when the key or value is missing or unreadable.
    std::optional<Value> QueryValue(const KeyPath& key, std::string_view name) const;
    // Sub-key names sorted without regard to ASCII case; value names in the order they were
    // first set. Nothing when the key is missing.
    std::optional<std::vector<std::string>> SubKeyNames(const KeyPath& key) const;
    std::optional<std::vector<std::string>> ValueNames(const KeyPath& key) const;

    // Creates the key and every missing key above it.
    bool CreateKey(const KeyPath& key) const;
    // Creates the key as needed and sets the value (replacing any value of that name). A values
    // file that cannot be read (damaged, truncated, empty, not ours to read) is first renamed to
    // ".values.unreadable-<UTC time>" in its folder, which standard error names once; the new
    // file then holds this value alone.
    bool SetValue(const KeyPath& key, std::string_view name, std::uint32_t type,
                  std::span<const std::uint8_t> data) const;
    // False when the value (or its key) is missing.
    bool DeleteValue(const KeyPath& key, std::string_view name) const;
    // Refused (false) while the key has sub-keys, and for the root.
    bool DeleteKey(const KeyPath& key) const;

private:
    std::string m_root;
    bool m_writable;
};

// The store of a hive at its current root folder.
Store Open(Hive hive);

} // namespace XqPlatform::Registry
