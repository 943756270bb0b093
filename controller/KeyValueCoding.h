#pragma once

#include "XqBase/common/String.h"

#include <boost/any.hpp>

#include <map>
#include <set>
#include <string_view>

// Key-value coding trees: every value of an instance reached by a '.'-separated key path. Built
// and read on one thread at a time (the UI thread once the editor exists); nothing locks. Every
// failed look-up gives an empty value or null, never an exception.
namespace Controller {

class KVCObject {
public:
    virtual ~KVCObject() = default;
};

class KeyValueCoding;

// An empty value means nothing is stored at the key.
class KVCAny {
public:
    KVCAny() = default;
    template <class V>
    requires(!std::is_same_v<std::decay_t<V>, KVCAny>) KVCAny(V&& value) : m_value(std::forward<V>(value)) {}

    bool IsEmpty() const { return m_value.empty(); }
    const boost::any& Any() const { return m_value; }

    // A held KVCObject pointer, cast at run time to T; else a held pointer of exactly T; else null.
    template <class T> T* GetAs() const
    {
        if (m_value.type() == typeid(KVCObject*)) {
            KVCObject* object = boost::any_cast<KVCObject*>(m_value);
            return object ? dynamic_cast<T*>(object) : nullptr;
        }
        if (m_value.type() == typeid(T*))
            return boost::any_cast<T*>(m_value);
        return nullptr;
    }

private:
    boost::any m_value;
};

template <class T> T* GetAs(const KVCAny* value)
{
    return value ? value->template GetAs<T>() : nullptr;
}

class KeyValueCoding : public KVCObject {
public:
    ~KeyValueCoding() override = default;
    virtual KVCAny LookupKey(std::string_view key) const = 0;
    // Splits at the first '.', descends into the node under the head and looks the rest up there.
    virtual KVCAny LookupKeyPath(std::string_view path) const;
    virtual std::set<XqCore::Private::String> ListKeys() const = 0;

    // The names some callers use for the same operations.
    KVCAny ValueForKey(std::string_view key) const { return LookupKey(key); }
    KVCAny ValueForKeyPath(std::string_view path) const { return LookupKeyPath(path); }
    std::set<XqCore::Private::String> GetKeys() const { return ListKeys(); }
};

using KeyValueCodingMapBase = std::map<XqCore::Private::String, KVCAny>;

// The plain node: filled through the map interface, it never owns what it lists.
class KeyValueCodingMap : public KeyValueCodingMapBase, public KeyValueCoding {
public:
    KVCAny LookupKey(std::string_view key) const override;
    std::set<XqCore::Private::String> ListKeys() const override;
};

template <class T> T* GetParam(const KeyValueCoding& node, const XqCore::Private::String& path)
{
    const KVCAny value = node.LookupKeyPath(path.View());
    return GetAs<T>(&value);
}

inline KeyValueCoding* FindKeyValueCoding(const KeyValueCoding& node, const XqCore::Private::String& path)
{
    return GetParam<KeyValueCoding>(node, path);
}

} // namespace Controller
