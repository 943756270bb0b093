/*
 * Keeps one element's saved parameters as a map from name to typed value and converts the record
 * to and from a state dictionary. The typed setters and getters all work on that one map, and the
 * tree constructor fills it through the same setters. On reading, the dictionary's value kind
 * decides the stored type; on writing, the stored type decides the kind, so finite values come
 * back with the type they had.
 */
#include "dsp/host/ElementParamData.h"

#include <boost/variant/get.hpp>

#include <cmath>

namespace DSP {

using XqCore::Private::String;

const char* GetParamStorageKindText(ParamStorageKind kind)
{
    switch (kind) {
    case ParamStorageKind::Param:
        return "param";
    case ParamStorageKind::Config:
        return "config";
    case ParamStorageKind::None:
        return "none";
    }
    // Reached when a number outside the enumeration was cast to the type. The switch has no
    // default, so a compiler can warn when a new enumerator is left out.
    return "";
}

namespace {

// Keeps two failures apart: a name that is not in the map gives an empty result, while a name held
// with another type throws. After SetEnum("Mode", 2), reading "Mode" as a float throws, and
// reading an unknown name does not.
template <typename T>
XqCore::Private::checked_value<T> TypedRead(const ElementParamData::ParamMap& params, const String& name)
{
    const auto it = params.find(name);
    if (it == params.end())
        return {};
    const T* value = std::get_if<T>(&it->second);
    if (!value)
        throw boost::bad_get();
    return *value;
}

} // namespace

ElementParamData::ElementParamData(String elementName, Optional<std::uint32_t> version)
    : m_elementName(std::move(elementName)), m_version(version)
{
}

ElementParamData::ElementParamData(Util::Dictionary&& tree)
{
    using Kind = Util::DictionaryValue::Kind;
    Util::Dictionary source = std::move(tree);
    // The setters are virtual, but inside this constructor they resolve to this class's versions,
    // so an override in a derived class does not see these values.
    for (auto& [key, value] : source) {
        switch (value.GetKind()) {
        // The layout version and enumeration indices share this kind, so only the reserved key
        // tells them apart.
        case Kind::UInt:
            if (key == kParamVersionKey)
                m_version = *value.GetUInt();
            else
                SetEnum(key, *value.GetUInt());
            break;
        case Kind::Float:
            // Session state is outside input: a non-finite value counts as absent.
            if (std::isfinite(*value.GetFloat()))
                SetFloat(key, *value.GetFloat());
            break;
        case Kind::Bool:
            SetBool(key, *value.GetBool());
            break;
        // No parameter type is stored as a string, so a string under any other key is dropped.
        case Kind::String:
            if (key == kElementNameKey)
                m_elementName = *value.GetString();
            break;
        case Kind::Data:
            if (key == kExtraBytesKey)
                m_extraBytes = *value.GetData();
            break;
        default:
            break;
        }
    }
}

void ElementParamData::SetBool(const String& name, bool value)
{
    m_params[name] = ElementParamValue(value);
}

XqCore::Private::checked_value<bool> ElementParamData::GetBool(const String& name) const
{
    return TypedRead<bool>(m_params, name);
}

void ElementParamData::SetFloat(const String& name, float value)
{
    m_params[name] = ElementParamValue(value);
}

XqCore::Private::checked_value<float> ElementParamData::GetFloat(const String& name) const
{
    return TypedRead<float>(m_params, name);
}

void ElementParamData::SetEnum(const String& name, std::uint32_t value)
{
    m_params[name] = ElementParamValue(value);
}

XqCore::Private::checked_value<std::uint32_t> ElementParamData::GetEnum(const String& name) const
{
    return TypedRead<std::uint32_t>(m_params, name);
}

void ElementParamData::SetParam(std::string_view name, const ElementParamValue& value)
{
    m_params[String(name)] = value;
}

// Returns the value whatever its type, so unlike the typed reads it does not throw on a mismatch;
// the caller has to look at which alternative is held.
XqCore::Private::checked_value<ElementParamValue> ElementParamData::GetParam(std::string_view name) const
{
    const auto it = m_params.find(String(name));
    if (it == m_params.end())
        return {};
    return it->second;
}

void ElementParamData::SetExtraBytes(const std::vector<std::uint8_t>& bytes)
{
    m_extraBytes = bytes;
}

void ElementParamData::GetExtraBytes(std::vector<std::uint8_t>& bytes) const
{
    bytes = m_extraBytes;
}

void ElementParamData::RemoveParam(const String& name)
{
    m_params.erase(name);
}

ElementParamData::ParamMap ElementParamData::GetParams() const
{
    return m_params;
}

Util::Dictionary WriteElementParamDataStateTree(const ElementParamData& record)
{
    Util::Dictionary tree;
    tree[String(kElementNameKey)] = Util::DictionaryValue(record.GetElementName());
    // An absent version is written as 0, and the tree constructor takes that as a present 0, so
    // the difference is lost in a round trip.
    tree[String(kParamVersionKey)] = Util::DictionaryValue(record.GetParamVersion().value);
    for (const auto& [name, value] : record.Params()) {
        if (const float* f = std::get_if<float>(&value)) {
            tree[name] = Util::DictionaryValue(*f);
        } else if (const bool* b = std::get_if<bool>(&value)) {
            tree[name] = Util::DictionaryValue(*b);
        } else {
            tree[name] = Util::DictionaryValue(std::get<std::uint32_t>(value));
        }
    }
    // Leaving the key out loses nothing: a record read from such a tree keeps its empty byte
    // vector.
    if (!record.ExtraBytes().empty())
        tree[String(kExtraBytesKey)] = Util::DictionaryValue(record.ExtraBytes());
    return tree;
}

void WriteElementParamDataStateTree(const ElementParamData& record, Util::DictionaryWriter& writer)
{
    Util::WriteDictionary(WriteElementParamDataStateTree(record), writer);
}

} // namespace DSP
