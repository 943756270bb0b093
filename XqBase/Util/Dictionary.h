#pragma once

#include "XqBase/common/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

namespace Util {

class DictionaryValue;
class Dictionary;
using DictionaryArray = std::vector<DictionaryValue>;
using DictionaryData = std::vector<uint8_t>;

namespace detail {

// Owning pointer with value semantics: lets a value hold arrays and dictionaries of itself.
template <typename T> class DeepBox {
public:
    DeepBox();
    explicit DeepBox(T value);
    DeepBox(const DeepBox& other);
    DeepBox(DeepBox&& other) noexcept;
    DeepBox& operator=(const DeepBox& other);
    DeepBox& operator=(DeepBox&& other) noexcept;
    ~DeepBox();
    T& operator*() { return *m_ptr; }
    const T& operator*() const { return *m_ptr; }

private:
    std::unique_ptr<T> m_ptr;
};

} // namespace detail

// One value of eight kinds; the kind index is the position in this list. Default: UInt 0.
class DictionaryValue {
public:
    using String = XqCore::Private::String;
    enum class Kind : uint8_t { UInt = 0, Int, Float, Bool, String, Data, Array, Dictionary };

    DictionaryValue() : m_value(uint32_t{0}) {}
    DictionaryValue(uint32_t v) : m_value(v) {}
    DictionaryValue(int32_t v) : m_value(v) {}
    DictionaryValue(float v) : m_value(v) {}
    DictionaryValue(bool v) : m_value(v) {}
    DictionaryValue(String v) : m_value(std::move(v)) {}
    DictionaryValue(const char* v) : m_value(String(v)) {}
    DictionaryValue(DictionaryData v) : m_value(std::move(v)) {}
    DictionaryValue(DictionaryArray v);
    DictionaryValue(Dictionary v);

    Kind GetKind() const { return static_cast<Kind>(m_value.index()); }

    // The payload when the value is of that kind, else null.
    const uint32_t* GetUInt() const { return std::get_if<uint32_t>(&m_value); }
    const int32_t* GetInt() const { return std::get_if<int32_t>(&m_value); }
    const float* GetFloat() const { return std::get_if<float>(&m_value); }
    const bool* GetBool() const { return std::get_if<bool>(&m_value); }
    const String* GetString() const { return std::get_if<String>(&m_value); }
    const DictionaryData* GetData() const { return std::get_if<DictionaryData>(&m_value); }
    const DictionaryArray* GetArray() const;
    DictionaryArray* GetArray();
    const Dictionary* GetDictionary() const;
    Dictionary* GetDictionary();

    // Deep comparison; floats compare by bit pattern, so a value always equals its own copy.
    friend bool operator==(const DictionaryValue& a, const DictionaryValue& b);

private:
    std::variant<uint32_t, int32_t, float, bool, String, DictionaryData, detail::DeepBox<DictionaryArray>,
                 detail::DeepBox<Dictionary>>
        m_value;
};

// Ordered map from keys to values; keys order by their bytes, a prefix first. Indexing a missing key
// inserts UInt 0.
class Dictionary : public std::map<XqCore::Private::String, DictionaryValue> {
public:
    using std::map<XqCore::Private::String, DictionaryValue>::map;
};

// A sink into which a dictionary is written value by value. Arrays never pass through a writer.
class DictionaryWriter {
public:
    using String = XqCore::Private::String;
    virtual ~DictionaryWriter();
    virtual void WriteBool(const String& key, bool value) = 0;
    virtual void WriteFloat(const String& key, float value) = 0;
    virtual void WriteUInt(const String& key, uint32_t value) = 0;
    virtual void WriteInt(const String& key, int32_t value) = 0;
    virtual void WriteString(const String& key, const String& value) = 0;
    // `bytes` is null when `length` is 0.
    virtual void WriteData(const String& key, const uint8_t* bytes, uint32_t length) = 0;
    virtual void BeginDictionary(const String& key) = 0;
    virtual void EndDictionary(const String& key) = 0;
    virtual String Serialize() = 0;
};

// The visitor a reader reports to. Nested dictionaries may get a visitor of their own.
class DictionaryActions {
public:
    using String = XqCore::Private::String;
    virtual void OnFloat(const String& key, float value) = 0;
    virtual void OnBool(const String& key, bool value) = 0;
    virtual void OnUInt(const String& key, uint32_t value) = 0;
    virtual void OnInt(const String& key, int32_t value) = 0;
    virtual void OnString(const String& key, const String& value) = 0;
    virtual void OnData(const String& key, const DictionaryData& value) = 0;
    // The visitor of the nested dictionary, or empty to receive its values directly.
    virtual std::shared_ptr<DictionaryActions> OnBeginDictionary(const String& key) = 0;
    virtual void OnEndDictionary(const String& key) = 0;
    virtual void OnDictionaryDone(const std::shared_ptr<DictionaryActions>& child) = 0;
    virtual ~DictionaryActions();
};

// A source that reports a document to a visitor.
class DictionaryReader {
public:
    virtual void Read(const std::shared_ptr<DictionaryActions>& actions) = 0;
    virtual void Parse(const std::shared_ptr<DictionaryActions>& actions, std::span<const uint8_t> bytes) = 0;
    virtual ~DictionaryReader();
    // Four hooks kept for interface compatibility; no caller gives them a role.
    virtual void AttachContext(std::shared_ptr<void> context) = 0;
    virtual void Reset() = 0;
    virtual int32_t GetErrorLine() = 0;
    virtual bool HasError() = 0;
};

// In-memory writer: builds a Dictionary. A matching EndDictionary closes the innermost open one; any
// other EndDictionary is ignored.
class SerializableDictionaryWriter : public DictionaryWriter {
public:
    SerializableDictionaryWriter();
    ~SerializableDictionaryWriter() override;

    void WriteBool(const String& key, bool value) override;
    void WriteFloat(const String& key, float value) override;
    void WriteUInt(const String& key, uint32_t value) override;
    void WriteInt(const String& key, int32_t value) override;
    void WriteString(const String& key, const String& value) override;
    void WriteData(const String& key, const uint8_t* bytes, uint32_t length) override;
    void BeginDictionary(const String& key) override;
    void EndDictionary(const String& key) override;

    const Dictionary& GetRoot() const { return m_root; }

protected:
    Dictionary m_root;

private:
    Dictionary* m_current;
    std::vector<String> m_openPath;
};

// Writes every entry but arrays into the writer, in key order.
void WriteDictionary(const Dictionary& dictionary, DictionaryWriter& writer);
// Reports every entry but arrays to the visitor, in key order.
void ReplayDictionary(const Dictionary& dictionary, const std::shared_ptr<DictionaryActions>& actions);
// Parses the bytes with the reader; empty when the reader reports nothing.
Dictionary ReadDictionary(DictionaryReader& reader, std::span<const uint8_t> bytes);

} // namespace Util
