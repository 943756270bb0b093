#pragma once

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/String.h"
#include "controller/ParamMemoryStorage.h"

#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Controller {

// When a settings-file storage writes its value back to the store.
using ConfigFileWriteMode = std::int32_t;
inline constexpr ConfigFileWriteMode WriteOnChange = 0;
inline constexpr ConfigFileWriteMode WriteOnDestruction = 1;
// Any other mode only reads the key.

// A memory storage whose value also lives under one key of the settings store: read once when
// created, written on each change (WriteOnChange) or once when destroyed (WriteOnDestruction).
// T is bool, float, unsigned int or XqCore::Private::String. UI thread; every store access runs
// synchronously, opens the store's files and may block and allocate. The store must outlive the
// storage.
template <class T> class ParamConfigFileStorage : public ParamMemoryStorage<T> {
public:
    ParamConfigFileStorage(XqCore::Private::ConfigFileImpl* store, XqCore::Private::String key,
                           ConfigFileWriteMode writeMode, T initial)
        : ParamMemoryStorage<T>(std::move(initial)), m_store(store), m_writeMode(writeMode),
          m_key(std::move(key))
    {
        // A value found only in the machine hive is copied into the user's hive here.
        SetValue(ReadFromConfigFile());
    }

    ~ParamConfigFileStorage() override
    {
        if (m_writeMode == WriteOnDestruction)
            ParamConfigFileStorage::WriteToConfigFile(this->GetValue());
    }

    // Writes before the memory value changes and before any listener hears of it.
    void SetValue(T value) override
    {
        if (Changed(value, this->GetValue()) && m_writeMode == WriteOnChange)
            WriteToConfigFile(value);
        ParamMemoryStorage<T>::SetValue(std::move(value));
    }

    // The store's success result is not used: a failed write leaves the memory value as set.
    virtual void WriteToConfigFile(T value)
    {
        if (!m_store)
            return;
        if constexpr (std::is_same_v<T, bool>)
            (void)m_store->SetBool(m_key, value);
        else if constexpr (std::is_same_v<T, float>)
            (void)m_store->SetFloat(m_key, value);
        else if constexpr (std::is_same_v<T, unsigned int>)
            (void)m_store->SetInt(m_key, static_cast<std::int32_t>(value));
        else
            (void)m_store->SetString(m_key, value);
    }

    // The stored value, or the current one when the key is absent or unreadable. A non-finite
    // stored float counts as absent. Changes nothing.
    virtual T ReadFromConfigFile()
    {
        const T current = this->GetValue();
        if (!m_store)
            return current;
        if constexpr (std::is_same_v<T, bool>) {
            return m_store->GetBool(m_key, current);
        } else if constexpr (std::is_same_v<T, float>) {
            const float stored = m_store->GetFloat(m_key, current);
            return std::isfinite(stored) ? stored : current;
        } else if constexpr (std::is_same_v<T, unsigned int>) {
            return static_cast<unsigned int>(m_store->GetInt(m_key, static_cast<std::int32_t>(current)));
        } else {
            return m_store->GetString(m_key, current);
        }
    }

    const XqCore::Private::String& GetKey() const { return m_key; }
    ConfigFileWriteMode GetWriteMode() const { return m_writeMode; }

private:
    // Unequal or unordered: a NaN always counts as a change.
    static bool Changed(const T& a, const T& b) { return !(a == b); }

    XqCore::Private::ConfigFileImpl* m_store;
    ConfigFileWriteMode m_writeMode;
    XqCore::Private::String m_key;
};

} // namespace Controller
