#include "controller/SerializedParamsHolder.h"

#include "controller/ParamConfigFile.h"
#include "controller/ParamMemoryStorage.h"
#include "controller/PersistentParam.h"

namespace Controller {

using XqCore::Private::String;

namespace {

std::shared_ptr<StringParam> MakeStringParam(String defaultValue)
{
    auto param = std::make_shared<StringParam>(MakeParamMemoryStorage<String>(defaultValue));
    param->SetDefaultValue(std::move(defaultValue));
    return param;
}

// The storage writes float and enumeration values itself already; writing again is harmless and
// keeps the bool form (written on destruction) current in the store.
template <class P> void ConnectWriteBack(const Trackable& tracker, P* param)
{
    using T = typename P::ValueType;
    param->GetValueChangedSignal().Connect(tracker, [param](const T&) {
        auto* storage = param->GetConfigFileStorage();
        storage->WriteToConfigFile(storage->GetValue());
    });
}

template <class P, class V> void Reload(const std::vector<std::shared_ptr<V>>& params)
{
    for (const auto& param : params)
        if (auto* configFile = dynamic_cast<P*>(param.get())) {
            auto* storage = configFile->GetConfigFileStorage();
            storage->SetValue(storage->ReadFromConfigFile());
        }
}

template <class P, class T>
void Restore(const std::map<String, std::shared_ptr<P>>& params, const Util::Dictionary& state,
             const T* (Util::DictionaryValue::*get)() const)
{
    for (const auto& [key, param] : params) {
        const auto entry = state.find(key);
        const T* value = entry != state.end() ? (entry->second.*get)() : nullptr;
        if (value)
            param->SetValue(*value);
        else
            param->ResetToDefault();
    }
}

} // namespace

SerializedParamsHolder::SerializedParamsHolder(String name) : m_name(std::move(name)) {}

SerializedParamsHolder::~SerializedParamsHolder() = default;

KVCAny SerializedParamsHolder::LookupKey(std::string_view key) const
{
    return m_keyValueMap.LookupKey(key);
}

std::set<String> SerializedParamsHolder::ListKeys() const
{
    return m_keyValueMap.ListKeys();
}

bool SerializedParamsHolder::IsKeyTaken(const String& key) const
{
    return m_keyValueMap.count(key) || m_savedBool.count(key) || m_transientBool.count(key) ||
           m_savedFloat.count(key) || m_transientFloat.count(key) || m_savedEnum.count(key) ||
           m_transientEnum.count(key) || m_savedString.count(key) || m_transientString.count(key);
}

template <class P>
void SerializedParamsHolder::Add(ParamMap<P>& map, const String& key, std::shared_ptr<P> param)
{
    KVCObject* object = param.get();
    map.emplace(key, std::move(param));
    m_keyValueMap.emplace(key, KVCAny(object));
}

void SerializedParamsHolder::RegisterBoolParam(const String& key, bool defaultValue)
{
    if (!IsKeyTaken(key))
        Add<BoolParam>(m_savedBool, key, std::make_shared<PersistentBoolParam>(defaultValue));
}

void SerializedParamsHolder::RegisterBoolParam(const String& key, BoolParam* param)
{
    if (!IsKeyTaken(key))
        Add<BoolParam>(m_savedBool, key, std::make_shared<PersistentBoolParam>(param));
}

void SerializedParamsHolder::RegisterFloatParam(const String& key, float defaultValue,
                                                value_range<float> range)
{
    if (!IsKeyTaken(key))
        Add<FloatParam>(m_savedFloat, key, std::make_shared<PersistentFloatParam>(defaultValue, range));
}

void SerializedParamsHolder::RegisterFloatParam(const String& key, FloatParam* param)
{
    if (!IsKeyTaken(key))
        Add<FloatParam>(m_savedFloat, key, std::make_shared<PersistentFloatParam>(param));
}

void SerializedParamsHolder::RegisterEnumParam(const String& key, unsigned int defaultValue,
                                               std::vector<String> names)
{
    if (!IsKeyTaken(key))
        Add<EnumParam>(m_savedEnum, key,
                       std::make_shared<PersistentEnumParam>(defaultValue, std::move(names)));
}

void SerializedParamsHolder::RegisterEnumParam(const String& key, EnumParam* param)
{
    if (!IsKeyTaken(key))
        Add<EnumParam>(m_savedEnum, key, std::make_shared<PersistentEnumParam>(param));
}

void SerializedParamsHolder::RegisterStringParam(const String& key, String defaultValue)
{
    if (!IsKeyTaken(key))
        Add<StringParam>(m_savedString, key, MakeStringParam(std::move(defaultValue)));
}

void SerializedParamsHolder::RegisterTransientBoolParam(const String& key)
{
    if (!IsKeyTaken(key))
        Add<BoolParam>(m_transientBool, key, std::make_shared<PersistentBoolParam>(false));
}

void SerializedParamsHolder::RegisterTransientFloatParam(const String& key, float defaultValue,
                                                         value_range<float> range)
{
    if (!IsKeyTaken(key))
        Add<FloatParam>(m_transientFloat, key, std::make_shared<PersistentFloatParam>(defaultValue, range));
}

void SerializedParamsHolder::RegisterTransientEnumParam(const String& key, unsigned int defaultValue,
                                                        std::vector<String> names)
{
    if (!IsKeyTaken(key))
        Add<EnumParam>(m_transientEnum, key,
                       std::make_shared<PersistentEnumParam>(defaultValue, std::move(names)));
}

void SerializedParamsHolder::RegisterTransientEnumParam(const String& key, EnumParam* param)
{
    if (!IsKeyTaken(key))
        Add<EnumParam>(m_transientEnum, key, std::make_shared<PersistentEnumParam>(param));
}

void SerializedParamsHolder::RegisterTransientStringParam(const String& key, String defaultValue)
{
    if (!IsKeyTaken(key))
        Add<StringParam>(m_transientString, key, MakeStringParam(std::move(defaultValue)));
}

void SerializedParamsHolder::RegisterBoolParamConfigFile(const String& key, bool defaultValue,
                                                         ConfigFileImpl* store)
{
    if (IsKeyTaken(key))
        return;
    auto param = std::make_shared<BoolParamConfigFile>(defaultValue, store, key, WriteOnDestruction);
    m_configFileBool.push_back(param);
    ConnectWriteBack(*this, param.get());
    Add<BoolParam>(m_savedBool, key, std::move(param));
}

void SerializedParamsHolder::RegisterFloatParamConfigFile(const String& key, float defaultValue,
                                                          value_range<float> range, ConfigFileImpl* store)
{
    if (IsKeyTaken(key))
        return;
    auto param = std::make_shared<FloatParamConfigFile>(defaultValue, range, store, key);
    m_configFileFloat.push_back(param);
    ConnectWriteBack(*this, param.get());
    Add<FloatParam>(m_savedFloat, key, std::move(param));
}

void SerializedParamsHolder::RegisterEnumParamConfigFile(const String& key, unsigned int defaultValue,
                                                         value_range<unsigned int> range,
                                                         array_ref<String> names, ConfigFileImpl* store)
{
    if (IsKeyTaken(key))
        return;
    auto param = std::make_shared<EnumParamConfigFile>(defaultValue, range, names, store, key);
    m_configFileEnum.push_back(param);
    ConnectWriteBack(*this, param.get());
    Add<EnumParam>(m_savedEnum, key, std::move(param));
}

void SerializedParamsHolder::ReloadConfigFileParams()
{
    Reload<BoolParamConfigFile>(m_configFileBool);
    Reload<EnumParamConfigFile>(m_configFileEnum);
    Reload<FloatParamConfigFile>(m_configFileFloat);
}

Util::Dictionary SerializedParamsHolder::GetSerializedState()
{
    m_preSave.Emit();
    Util::Dictionary state;
    for (const auto& [key, param] : m_savedBool)
        state[key] = Util::DictionaryValue(param->GetValue());
    for (const auto& [key, param] : m_savedFloat)
        state[key] = Util::DictionaryValue(param->GetValue());
    for (const auto& [key, param] : m_savedEnum)
        state[key] = Util::DictionaryValue(static_cast<std::uint32_t>(param->GetValue()));
    for (const auto& [key, param] : m_savedString)
        state[key] = Util::DictionaryValue(param->GetValue());
    return state;
}

Util::Dictionary SerializedParamsHolder::GetDefaultSerializedState() const
{
    Util::Dictionary state;
    for (const auto& [key, param] : m_savedBool)
        state[key] = Util::DictionaryValue(param->GetDefaultValue());
    for (const auto& [key, param] : m_savedFloat)
        state[key] = Util::DictionaryValue(param->GetDefaultValue());
    for (const auto& [key, param] : m_savedEnum)
        state[key] = Util::DictionaryValue(static_cast<std::uint32_t>(param->GetDefaultValue()));
    for (const auto& [key, param] : m_savedString)
        state[key] = Util::DictionaryValue(param->GetDefaultValue());
    return state;
}

void SerializedParamsHolder::SetSerializedState(Util::Dictionary state)
{
    Restore(m_savedBool, state, &Util::DictionaryValue::GetBool);
    Restore(m_savedFloat, state, &Util::DictionaryValue::GetFloat);
    Restore(m_savedEnum, state, &Util::DictionaryValue::GetUInt);
    Restore(m_savedString, state, &Util::DictionaryValue::GetString);
}

void SerializedParamsHolder::ApplySerializedState(const Util::Dictionary& state)
{
    Util::Dictionary merged = GetSerializedState();
    for (const auto& [key, value] : state) {
        const auto current = merged.find(key);
        // A value of another kind than the parameter's is ignored, not turned into its default.
        if (current != merged.end() && current->second.GetKind() == value.GetKind())
            current->second = value;
    }
    SetSerializedState(std::move(merged));
}

} // namespace Controller
