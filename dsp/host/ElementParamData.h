#pragma once

#include "XqBase/Util/Dictionary.h"
#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <string_view>
#include <variant>
#include <vector>

namespace DSP {

// A parameter value with its type: 0 float, 1 bool, 2 unsigned (an enumeration index). The same
// union as the element framework's get and set by name.
using ElementParamValue = std::variant<float, bool, std::uint32_t>;

// Where a parameter is saved: with the plug-in state, in the user's settings store, or nowhere.
enum class ParamStorageKind : std::uint32_t { Param = 0, Config = 1, None = 2 };

// "param", "config", "none"; "" for values outside the enumeration.
const char* GetParamStorageKindText(ParamStorageKind kind);

// The saved parameter state of one element: its name, parameter-layout version, one value per
// saved parameter (by name, byte-wise order) and extra bytes only the element interprets.
// No lock: one thread at a time.
class ElementParamData {
public:
    using String = XqCore::Private::String;
    template <typename T> using Optional = XqCore::Private::checked_value<T>;
    using ParamMap = std::map<String, ElementParamValue>;

    ElementParamData() = default;
    ElementParamData(String elementName, Optional<std::uint32_t> version);
    // From one element's entry of the plug-in state; the tree is consumed. Entries of unexpected
    // types are ignored, non-finite floats included.
    explicit ElementParamData(Util::Dictionary&& tree);
    ElementParamData(const ElementParamData&) = default;
    ElementParamData& operator=(const ElementParamData&) = default;
    virtual ~ElementParamData() = default;

    // Setters insert the name or replace its value together with its type.
    virtual void SetBool(const String& name, bool value);
    // Typed reads: empty for an absent name; boost::bad_get when the name holds another type.
    virtual Optional<bool> GetBool(const String& name) const;
    virtual void SetFloat(const String& name, float value);
    virtual Optional<float> GetFloat(const String& name) const;
    virtual void SetEnum(const String& name, std::uint32_t value);
    virtual Optional<std::uint32_t> GetEnum(const String& name) const;
    virtual void SetParam(std::string_view name, const ElementParamValue& value);
    virtual Optional<ElementParamValue> GetParam(std::string_view name) const;
    virtual void SetExtraBytes(const std::vector<std::uint8_t>& bytes);
    virtual void GetExtraBytes(std::vector<std::uint8_t>& bytes) const;
    virtual void RemoveParam(const String& name);
    virtual ParamMap GetParams() const;

    const String& GetElementName() const { return m_elementName; }
    void SetElementName(const String& name) { m_elementName = name; }
    Optional<std::uint32_t> GetParamVersion() const { return m_version; }
    void SetParamVersion(Optional<std::uint32_t> version) { m_version = version; }

    // Reference access for callers that need no copy.
    const ParamMap& Params() const { return m_params; }
    const std::vector<std::uint8_t>& ExtraBytes() const { return m_extraBytes; }

private:
    ParamMap m_params;
    String m_elementName;
    Optional<std::uint32_t> m_version;
    std::vector<std::uint8_t> m_extraBytes;
};

// Reserved keys of an element's state tree.
inline constexpr const char* kElementNameKey = "Element Name";
inline constexpr const char* kParamVersionKey = "Param Version";
inline constexpr const char* kExtraBytesKey = "Extra Bytes";

// A fresh state tree from a record: name, version (0 when absent), every parameter, and the extra
// bytes when there are any.
Util::Dictionary WriteElementParamDataStateTree(const ElementParamData& record);
void WriteElementParamDataStateTree(const ElementParamData& record, Util::DictionaryWriter& writer);

} // namespace DSP
