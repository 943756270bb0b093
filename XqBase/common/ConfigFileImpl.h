#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace XqCore::Private {

// The settings store: typed values below one root key of a settings hive, addressed by
// '/'-separated keys whose last component names the value ("UI/Window/Left"). "\/" stands for
// a literal '/' inside a component; a key ending in a separator names the key's default value.
// Every read falls back from the store's own hive to the machine hive and then to the caller's
// default. Writes and deletes touch the own hive only (the machine hive is read-only).
//
// No cached state: any thread may use a store, several at once. Every operation opens the
// hive's files and may block and allocate, so none is for the audio thread.
class ConfigFileImpl {
public:
    // The hive a store reads first and writes to: the user's, or the read-only machine hive.
    enum class RootKey : std::uint32_t { CurrentUser = 0, LocalMachine = 1 };
    struct MachineTag {};

    // Current user's hive, view flags 0.
    explicit ConfigFileImpl(const String& path);
    // Machine hive, view flags 0.
    ConfigFileImpl(const String& path, MachineTag);
    ConfigFileImpl(const String& path, RootKey rootKey, std::uint32_t viewFlags);

    ConfigFileImpl(const ConfigFileImpl&) = default;
    ConfigFileImpl& operator=(const ConfigFileImpl&) = default;

    virtual RootKey GetRootKey() const;
    // Kept and reported; the file hives have no 32/64-bit views, so they change nothing.
    virtual std::uint32_t GetViewFlags() const;
    // The root path with "\" separators ("SOFTWARE\Korvane").
    virtual String GetPath() const;

    virtual void GetSubKeys(std::vector<String>& names, const String& key) const;
    virtual void GetValueNames(std::vector<String>& names, const String& key) const;

    virtual String GetString(const String& key, const String& defaultValue) const;
    virtual bool SetString(const String& key, const String& value) const;
    virtual float GetFloat(const String& key, float defaultValue) const;
    virtual bool SetFloat(const String& key, float value) const;
    virtual bool GetBool(const String& key, bool defaultValue) const;
    virtual bool SetBool(const String& key, bool value) const;
    virtual std::int32_t GetInt(const String& key, std::int32_t defaultValue) const;
    virtual bool SetInt(const String& key, std::int32_t value) const;
    virtual std::int64_t GetInt64(const String& key, std::int64_t defaultValue) const;
    virtual bool SetInt64(const String& key, std::int64_t value) const;
    virtual std::uint32_t GetUInt(const String& key, std::uint32_t defaultValue) const;
    virtual bool SetUInt(const String& key, std::uint32_t value) const;
    virtual void GetBinary(const String& key, std::vector<char>& bytes) const;
    virtual void GetBinary(const String& key, std::vector<std::uint8_t>& bytes) const;
    virtual bool SetBinaryVector(const String& key, const std::vector<std::uint8_t>& bytes) const;
    virtual bool SetBinary(const String& key, const void* bytes, std::uint32_t size) const;

    virtual bool DeleteValue(const String& key) const;
    // Refused while the key has sub-keys.
    virtual bool DeleteKey(const String& key) const;
    // Copies one value, whatever its type, from the source's own hive into this store's own hive.
    virtual void CopyValueFrom(const String& key, const ConfigFileImpl& source) const;
    virtual bool IsAvailable() const;

    virtual ~ConfigFileImpl();

    // The hive path of a key's registry key (components joined by "\"), and its value name.
    static String MakeSubKeyPath(const String& base, const String& key);
    static String ValueNameOf(const String& key);

private:
    String m_path;
    RootKey m_rootKey;
    std::uint32_t m_viewFlags;
};

} // namespace XqCore::Private

namespace XqCore {

// A new store on the maker-wide key "SOFTWARE\Korvane" of the user's hive; the caller owns it.
std::unique_ptr<Private::ConfigFileImpl> CreateMakerConfigFile();

} // namespace XqCore
