#include "controller/PersistentParamsHolder.h"

#include <algorithm>

namespace Controller {

using XqCore::Private::String;

namespace {

String NameOf(std::string_view key)
{
    return String::FromCharArray(key.data(),
                                 static_cast<unsigned int>(std::min<std::size_t>(key.size(), ~0u)));
}

} // namespace

PersistentParamsHolder::PersistentParamsHolder() = default;

PersistentParamsHolder::~PersistentParamsHolder()
{
    // Each persistent parameter ends its connections to the module's parameters as it goes.
    m_owners.clear();
}

KVCAny PersistentParamsHolder::LookupKey(std::string_view key) const
{
    const auto entry = m_params.find(NameOf(key));
    if (entry == m_params.end())
        return {};
    KVCObject* object = std::visit([](auto* param) -> KVCObject* { return param; }, entry->second);
    return KVCAny(object);
}

KVCAny PersistentParamsHolder::LookupKeyPath(std::string_view path) const
{
    return LookupKey(path);
}

std::set<String> PersistentParamsHolder::ListKeys() const
{
    std::set<String> keys;
    for (const auto& entry : m_params)
        keys.insert(keys.end(), entry.first);
    return keys;
}

template <class P, class Inner> void PersistentParamsHolder::Bind(const String& name, Inner* param)
{
    const auto entry = m_params.find(name);
    if (entry != m_params.end()) {
        if (P** existing = std::get_if<P*>(&entry->second))
            (*existing)->setParam(param);
        return;
    }
    auto created = std::make_shared<P>(param);
    P* raw = created.get();
    // Should the name fail to enter the map, the parameter stays owned without a name.
    m_owners.push_back(std::shared_ptr<Object>(std::move(created)));
    m_params.emplace(name, Entry(raw));
}

void PersistentParamsHolder::BindParam(const String& name, BoolParam* param)
{
    Bind<PersistentBoolParam>(name, param);
}

void PersistentParamsHolder::BindParam(const String& name, FloatParam* param)
{
    Bind<PersistentFloatParam>(name, param);
}

void PersistentParamsHolder::BindParam(const String& name, EnumParam* param)
{
    Bind<PersistentEnumParam>(name, param);
}

} // namespace Controller
