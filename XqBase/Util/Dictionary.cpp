/*
 * Implements a tree of typed values, its deep copy and comparison, and the ways to walk, build and
 * read it. DeepBox puts nested arrays and dictionaries on the heap, so copying a value copies the
 * whole subtree. WriteDictionary and ReplayDictionary recurse over a tree in key order and push
 * its entries into a writer or a visitor. SerializableDictionaryWriter does the reverse and
 * assembles a tree from such calls, with begin and end calls that must pair up by key.
 * ReadDictionary joins a reader to a collecting visitor.
 */
#include "XqBase/Util/Dictionary.h"

#include "XqBase/Util/detail/ReadDictionaryActions.h"

#include <cstring>

namespace Util {

namespace detail {

// Allocates at once, so a box holds a T from construction until it is moved from.
template <typename T> DeepBox<T>::DeepBox() : m_ptr(std::make_unique<T>()) {}
template <typename T> DeepBox<T>::DeepBox(T value) : m_ptr(std::make_unique<T>(std::move(value))) {}
template <typename T> DeepBox<T>::DeepBox(const DeepBox& other) : m_ptr(std::make_unique<T>(*other.m_ptr)) {}
// Leaves the source without an object. It may then be destroyed or assigned to, but dereferencing
// or copying it would follow a null pointer.
template <typename T> DeepBox<T>::DeepBox(DeepBox&& other) noexcept : m_ptr(std::move(other.m_ptr)) {}
template <typename T> DeepBox<T>& DeepBox<T>::operator=(const DeepBox& other)
{
    if (this != &other) {
        // The copy is complete before the old object is released. If copying throws, the old
        // content stays, and `other` may even live inside the tree being replaced.
        m_ptr = std::make_unique<T>(*other.m_ptr);
    }
    return *this;
}
template <typename T> DeepBox<T>& DeepBox<T>::operator=(DeepBox&& other) noexcept
{
    m_ptr = std::move(other.m_ptr);
    return *this;
}
template <typename T> DeepBox<T>::~DeepBox() = default;

// The members are defined in this file, so other files can link only against the types
// instantiated here. A box of another type needs its own line.
template class DeepBox<DictionaryArray>;
template class DeepBox<Dictionary>;

} // namespace detail

// Defined here rather than in the header, where Dictionary is still an incomplete type at this
// point of the class.
DictionaryValue::DictionaryValue(DictionaryArray v) : m_value(detail::DeepBox<DictionaryArray>(std::move(v)))
{
}
DictionaryValue::DictionaryValue(Dictionary v) : m_value(detail::DeepBox<Dictionary>(std::move(v))) {}

const DictionaryArray* DictionaryValue::GetArray() const
{
    const auto* box = std::get_if<detail::DeepBox<DictionaryArray>>(&m_value);
    // Goes from the variant's pointer to the box, then to the object inside, and returns that
    // object's address. The pointer is valid only while the value keeps this box's content.
    return box ? &**box : nullptr;
}
DictionaryArray* DictionaryValue::GetArray()
{
    auto* box = std::get_if<detail::DeepBox<DictionaryArray>>(&m_value);
    return box ? &**box : nullptr;
}
const Dictionary* DictionaryValue::GetDictionary() const
{
    const auto* box = std::get_if<detail::DeepBox<Dictionary>>(&m_value);
    return box ? &**box : nullptr;
}
Dictionary* DictionaryValue::GetDictionary()
{
    auto* box = std::get_if<detail::DeepBox<Dictionary>>(&m_value);
    return box ? &**box : nullptr;
}

bool operator==(const DictionaryValue& a, const DictionaryValue& b)
{
    // Kinds are never converted for comparison, so UInt 1 and Int 1 differ. After this check the
    // getters for the shared kind cannot return null.
    if (a.GetKind() != b.GetKind()) {
        return false;
    }
    switch (a.GetKind()) {
    case DictionaryValue::Kind::UInt:
        return *a.GetUInt() == *b.GetUInt();
    case DictionaryValue::Kind::Int:
        return *a.GetInt() == *b.GetInt();
    case DictionaryValue::Kind::Float:
        // By bits, 0.0f and -0.0f differ, and a NaN equals a NaN with the same bits.
        return std::memcmp(a.GetFloat(), b.GetFloat(), sizeof(float)) == 0;
    case DictionaryValue::Kind::Bool:
        return *a.GetBool() == *b.GetBool();
    case DictionaryValue::Kind::String:
        // All bytes, not the C-string comparison of the text type.
        return a.GetString()->StdString() == b.GetString()->StdString();
    case DictionaryValue::Kind::Data:
        return *a.GetData() == *b.GetData();
    case DictionaryValue::Kind::Array:
        return *a.GetArray() == *b.GetArray();
    case DictionaryValue::Kind::Dictionary: {
        const Dictionary& x = *a.GetDictionary();
        const Dictionary& y = *b.GetDictionary();
        if (x.size() != y.size()) {
            return false;
        }
        // Both maps are sorted by key, so equal dictionaries match pair by pair. The size check
        // above keeps j from running past its end.
        for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
            if (i->first.StdString() != j->first.StdString() || !(i->second == j->second)) {
                return false;
            }
        }
        return true;
    }
    }
    // Reached only when no case matches, as for two variants left valueless by an exception.
    return false;
}

DictionaryWriter::~DictionaryWriter() = default;
DictionaryActions::~DictionaryActions() = default;
DictionaryReader::~DictionaryReader() = default;

SerializableDictionaryWriter::SerializableDictionaryWriter() : m_current(&m_root) {}
SerializableDictionaryWriter::~SerializableDictionaryWriter() = default;

// The static type of `value` selects the stored kind, here and in the writers below. Writing a key
// again replaces its earlier value.
void SerializableDictionaryWriter::WriteBool(const String& key, bool value)
{
    (*m_current)[key] = value;
}
void SerializableDictionaryWriter::WriteFloat(const String& key, float value)
{
    (*m_current)[key] = value;
}
void SerializableDictionaryWriter::WriteUInt(const String& key, uint32_t value)
{
    (*m_current)[key] = value;
}
void SerializableDictionaryWriter::WriteInt(const String& key, int32_t value)
{
    (*m_current)[key] = value;
}
void SerializableDictionaryWriter::WriteString(const String& key, const String& value)
{
    (*m_current)[key] = value;
}

// With length 0 an empty block is stored and `bytes`, which may then be null, is not used.
void SerializableDictionaryWriter::WriteData(const String& key, const uint8_t* bytes, uint32_t length)
{
    (*m_current)[key] = length == 0 ? DictionaryData() : DictionaryData(bytes, bytes + length);
}

void SerializableDictionaryWriter::BeginDictionary(const String& key)
{
    DictionaryValue& slot = (*m_current)[key];
    // Drops whatever the key held, so opening the same key twice starts again from empty. This
    // must come before GetDictionary, which returns null for any other kind.
    slot = Dictionary();
    m_current = slot.GetDictionary();
    m_openPath.push_back(key);
}

void SerializableDictionaryWriter::EndDictionary(const String& key)
{
    if (m_openPath.empty() || m_openPath.back().StdString() != key.StdString()) {
        return;
    }
    m_openPath.pop_back();
    // Finds the parent by walking down from the root again: with a, b, c open, closing c leads
    // through a to b. The lookups cannot give null, because writes go only to the innermost
    // dictionary and so cannot replace an open ancestor.
    m_current = &m_root;
    for (const String& k : m_openPath) {
        m_current = (*m_current)[k].GetDictionary();
    }
}

void WriteDictionary(const Dictionary& dictionary, DictionaryWriter& writer)
{
    for (const auto& [key, value] : dictionary) {
        switch (value.GetKind()) {
        case DictionaryValue::Kind::UInt:
            writer.WriteUInt(key, *value.GetUInt());
            break;
        case DictionaryValue::Kind::Int:
            writer.WriteInt(key, *value.GetInt());
            break;
        case DictionaryValue::Kind::Float:
            writer.WriteFloat(key, *value.GetFloat());
            break;
        case DictionaryValue::Kind::Bool:
            writer.WriteBool(key, *value.GetBool());
            break;
        case DictionaryValue::Kind::String:
            writer.WriteString(key, *value.GetString());
            break;
        case DictionaryValue::Kind::Data: {
            const DictionaryData& data = *value.GetData();
            // Passes null for an empty block, as the writer interface promises, whatever data()
            // would return.
            writer.WriteData(key, data.empty() ? nullptr : data.data(), static_cast<uint32_t>(data.size()));
            break;
        }
        // The writer interface has no call for arrays, so they are left out of the output without
        // notice.
        case DictionaryValue::Kind::Array:
            break;
        case DictionaryValue::Kind::Dictionary:
            // Begin and end get the same key, since a writer may match them by it, as
            // SerializableDictionaryWriter does.
            writer.BeginDictionary(key);
            WriteDictionary(*value.GetDictionary(), writer);
            writer.EndDictionary(key);
            break;
        }
    }
}

void ReplayDictionary(const Dictionary& dictionary, const std::shared_ptr<DictionaryActions>& actions)
{
    for (const auto& [key, value] : dictionary) {
        switch (value.GetKind()) {
        case DictionaryValue::Kind::UInt:
            actions->OnUInt(key, *value.GetUInt());
            break;
        case DictionaryValue::Kind::Int:
            actions->OnInt(key, *value.GetInt());
            break;
        case DictionaryValue::Kind::Float:
            actions->OnFloat(key, *value.GetFloat());
            break;
        case DictionaryValue::Kind::Bool:
            actions->OnBool(key, *value.GetBool());
            break;
        case DictionaryValue::Kind::String:
            actions->OnString(key, *value.GetString());
            break;
        case DictionaryValue::Kind::Data:
            actions->OnData(key, *value.GetData());
            break;
        case DictionaryValue::Kind::Array:
            break;
        case DictionaryValue::Kind::Dictionary: {
            const std::shared_ptr<DictionaryActions> child = actions->OnBeginDictionary(key);
            // Without a child visitor the nested values go to the same visitor, which must track
            // the nesting itself from the begin and end calls.
            const std::shared_ptr<DictionaryActions>& target = child ? child : actions;
            ReplayDictionary(*value.GetDictionary(), target);
            // The end goes to whoever received the values. Only then is a separate child handed
            // back to its parent, so the parent sees it complete.
            target->OnEndDictionary(key);
            if (child) {
                actions->OnDictionaryDone(child);
            }
            break;
        }
        }
    }
}

Dictionary ReadDictionary(DictionaryReader& reader, std::span<const uint8_t> bytes)
{
    // Shared ownership is what the reader interface asks for; the local pointer keeps the
    // collector alive so its values can be fetched after Parse returns.
    auto actions = std::make_shared<detail::ReadDictionaryActions>();
    reader.Parse(actions, bytes);
    return actions->GetValues();
}

} // namespace Util
