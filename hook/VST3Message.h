#pragma once

#include "hook/detail/VST3RefCounted.h"
#include "platform/vst3/Vst3Base.h"

#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace Hook {

// The module's own message with its attribute list, used when the host context does not create
// messages. UI thread; allocates.
class VST3AttributeList final : public Detail::VST3RefCounted<VST3AttributeList, Vst3::IAttributeList> {
public:
    static Vst3::IPtr<VST3AttributeList> Create();

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;

    Vst3::tresult setInt(AttrID id, Vst3::int64 value) override;
    Vst3::tresult getInt(AttrID id, Vst3::int64& value) override;
    Vst3::tresult setFloat(AttrID id, double value) override;
    Vst3::tresult getFloat(AttrID id, double& value) override;
    Vst3::tresult setString(AttrID id, const Vst3::TChar* string) override;
    Vst3::tresult getString(AttrID id, Vst3::TChar* string, Vst3::uint32 sizeInBytes) override;
    Vst3::tresult setBinary(AttrID id, const void* data, Vst3::uint32 sizeInBytes) override;
    Vst3::tresult getBinary(AttrID id, const void*& data, Vst3::uint32& sizeInBytes) override;

private:
    friend VST3RefCounted;
    VST3AttributeList() = default;
    ~VST3AttributeList() = default;

    using Value = std::variant<Vst3::int64, double, std::u16string, std::vector<char>>;
    // Stores make() under `id`; kOutOfMemory (and no change) when that cannot allocate.
    template <class Make>
    Vst3::tresult Store(AttrID id, Make make);
    // The value under `id` when it holds a T, else null.
    template <class T>
    const T* Find(AttrID id) const;
    template <class T>
    Vst3::tresult Load(AttrID id, T& value) const;

    // Looked up by the caller's text as it is: a read allocates nothing, so it cannot throw.
    std::map<std::string, Value, std::less<>> m_values;
};

class VST3Message final : public Detail::VST3RefCounted<VST3Message, Vst3::IMessage> {
public:
    static Vst3::IPtr<VST3Message> Create();

    Vst3::tresult queryInterface(const Vst3::TUID iid, void** obj) override;

    Vst3::FIDString getMessageID() override;
    void setMessageID(Vst3::FIDString id) override;
    Vst3::IAttributeList* getAttributes() override;

private:
    friend VST3RefCounted;
    VST3Message();
    ~VST3Message() = default;

    std::string m_id;
    Vst3::IPtr<VST3AttributeList> m_attributes;
};

// A message named `id` with one 64-bit integer attribute of the same name, made by the host
// context when it can, else by the module; null when neither can. Then sent to `peer`.
void SendAddressMessage(Vst3::FUnknown* hostContext, Vst3::IConnectionPoint* peer, const char* id,
                        std::uint64_t address);

} // namespace Hook
