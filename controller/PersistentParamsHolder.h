#pragma once

#include "XqBase/common/String.h"
#include "controller/KeyValueCoding.h"
#include "controller/Object.h"
#include "controller/PersistentParam.h"

#include <map>
#include <memory>
#include <type_traits>
#include <variant>
#include <vector>

namespace Controller {

// The persistent parameters of one DSP module by parameter name: the first binding of a name
// creates its persistent parameter, later ones only re-bind it, so controls bound by key path
// stay bound while the module is re-created. A name keeps the kind it was first bound with;
// binding it with another kind is ignored. Key paths are never split: the whole path is one
// name, which may contain '.'. Names compare byte by byte; a key view ends at its first NUL.
// No lock: binding, look-ups and use of the parameters must not overlap (one thread at a time).
class PersistentParamsHolder : public KeyValueCoding {
public:
    using String = XqCore::Private::String;

    PersistentParamsHolder();
    ~PersistentParamsHolder() override;
    PersistentParamsHolder(const PersistentParamsHolder&) = delete;
    PersistentParamsHolder& operator=(const PersistentParamsHolder&) = delete;

    KVCAny LookupKey(std::string_view key) const override;
    KVCAny LookupKeyPath(std::string_view path) const override;
    std::set<String> ListKeys() const override;

    // A null parameter unbinds: the persistent parameter keeps a value of its own.
    void BindParam(const String& name, BoolParam* param);
    void BindParam(const String& name, FloatParam* param);
    void BindParam(const String& name, EnumParam* param);

    // P is PersistentBoolParam, PersistentFloatParam or PersistentEnumParam.
    template <class P> bool HasParam(const String& name) const { return FindParam<P>(name) != nullptr; }
    template <class P> P* FindParam(const String& name) const
    {
        const auto entry = m_params.find(name);
        if (entry == m_params.end())
            return nullptr;
        P* const* param = std::get_if<P*>(&entry->second);
        return param ? *param : nullptr;
    }

    // The same operations under the names the DSP set's callers use.
    void RegisterBoolParam(const String& name, BoolParam* param) { BindParam(name, param); }
    void RegisterFloatParam(const String& name, FloatParam* param) { BindParam(name, param); }
    void RegisterEnumParam(const String& name, EnumParam* param) { BindParam(name, param); }
    bool HasBoolParam(const String& name) const { return HasParam<PersistentBoolParam>(name); }
    bool HasFloatParam(const String& name) const { return HasParam<PersistentFloatParam>(name); }
    bool HasEnumParam(const String& name) const { return HasParam<PersistentEnumParam>(name); }
    PersistentBoolParam* GetBoolParam(const String& name) const
    {
        return FindParam<PersistentBoolParam>(name);
    }
    PersistentFloatParam* GetFloatParam(const String& name) const
    {
        return FindParam<PersistentFloatParam>(name);
    }
    PersistentEnumParam* GetEnumParam(const String& name) const
    {
        return FindParam<PersistentEnumParam>(name);
    }

private:
    using Entry = std::variant<PersistentBoolParam*, PersistentEnumParam*, PersistentFloatParam*>;

    template <class P, class Inner> void Bind(const String& name, Inner* param);

    // Declared first so that the owners go first.
    std::map<String, Entry> m_params;
    std::vector<std::shared_ptr<Object>> m_owners;
};

} // namespace Controller
