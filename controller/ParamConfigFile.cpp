/*
 * Builds bool, float, enum and string parameters whose storage is tied to a config file store and
 * a key. Each constructor passes a storage made by MakeStorage to its base class, then sets the
 * default and, where they apply, the range and value names. The default is used twice: as the
 * storage's initial value and as the parameter's own default. The GetConfigFileStorage methods
 * hand out that same storage under its concrete type.
 */
#include "controller/ParamConfigFile.h"

#include <memory>

namespace Controller {

using XqCore::Private::ConfigFileImpl;
using XqCore::Private::String;

namespace {

// Returns the concrete storage as a base pointer, the form the parameter constructors take. The
// store is passed as a plain pointer, so no ownership of it is handed over here.
template <class T>
std::unique_ptr<ParamStorage<T>> MakeStorage(ConfigFileImpl* store, String key, ConfigFileWriteMode mode,
                                             T initial)
{
    return std::make_unique<ParamConfigFileStorage<T>>(store, std::move(key), mode, std::move(initial));
}

} // namespace

BoolParamConfigFile::BoolParamConfigFile(bool defaultValue, ConfigFileImpl* store, String key,
                                         ConfigFileWriteMode writeMode)
    : BoolParam(MakeStorage<bool>(store, std::move(key), writeMode, defaultValue))
{
    SetValueRange({false, true});
    SetDefaultValue(defaultValue);
}

ParamConfigFileStorage<bool>* BoolParamConfigFile::GetConfigFileStorage() const
{
    // The downcast is unchecked and holds because the constructor installs exactly this storage
    // type; a different type there would make it undefined behaviour. The parameter keeps
    // ownership, so callers must not delete the result.
    return static_cast<ParamConfigFileStorage<bool>*>(GetStorage());
}

FloatParamConfigFile::FloatParamConfigFile(float defaultValue, value_range<float> range,
                                           ConfigFileImpl* store, String key, String unit)
    : FloatParam(MakeStorage<float>(store, std::move(key), WriteOnChange, defaultValue), std::move(unit))
{
    SetValueRange(range);
    SetDefaultValue(defaultValue);
}

ParamConfigFileStorage<float>* FloatParamConfigFile::GetConfigFileStorage() const
{
    return static_cast<ParamConfigFileStorage<float>*>(GetStorage());
}

EnumParamConfigFile::EnumParamConfigFile(unsigned int defaultValue, value_range<unsigned int> range,
                                         array_ref<String> names, ConfigFileImpl* store, String key)
    : EnumParam(MakeStorage<unsigned int>(store, std::move(key), WriteOnChange, defaultValue))
{
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    // The names are copied, so the caller's array may go away after construction.
    m_names.assign(names.begin(), names.end());
}

EnumParamConfigFile::EnumParamConfigFile(unsigned int defaultValue, value_range<unsigned int> range,
                                         array_ref<const char*> names, ConfigFileImpl* store, String key,
                                         ConfigFileWriteMode writeMode)
    : EnumParam(MakeStorage<unsigned int>(store, std::move(key), writeMode, defaultValue))
{
    SetValueRange(range);
    SetDefaultValue(defaultValue);
    m_names.reserve(names.size());
    // Each entry must point to a terminated string; its position in the array is the value it
    // names.
    for (const char* name : names)
        m_names.emplace_back(name);
}

String EnumParamConfigFile::GetValueName(unsigned int value) const
{
    // The value indexes the names directly, without subtracting the range minimum: with three
    // names, 2 gives the last and 3 an empty string. A range that starts at 1 therefore still
    // needs an entry for 0.
    return value < m_names.size() ? m_names[value] : String();
}

ParamConfigFileStorage<unsigned int>* EnumParamConfigFile::GetConfigFileStorage() const
{
    return static_cast<ParamConfigFileStorage<unsigned int>*>(GetStorage());
}

StringParamConfigFile::StringParamConfigFile(ConfigFileImpl* store, String key, ConfigFileWriteMode writeMode,
                                             String defaultValue)
    : StringParam(MakeStorage<String>(store, std::move(key), writeMode, defaultValue))
{
    // The base class was initialised with a copy of the default, so the parameter can be moved
    // from here; moving it in the initialiser would leave nothing reliable for this call.
    SetDefaultValue(std::move(defaultValue));
}

ParamConfigFileStorage<String>* StringParamConfigFile::GetConfigFileStorage() const
{
    return static_cast<ParamConfigFileStorage<String>*>(GetStorage());
}

} // namespace Controller
