#include "hook/VST3Message.h"

#include "platform/vst3/Vst3Controller.h"

#include <cstring>
#include <string_view>
#include <new>

namespace Hook {

Vst3::IPtr<VST3AttributeList> VST3AttributeList::Create()
{
    return Vst3::IPtr<VST3AttributeList>::Adopt(new (std::nothrow) VST3AttributeList);
}

Vst3::tresult VST3AttributeList::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    const bool offered = Vst3::FUnknown::iid.Matches(iid) || Vst3::IAttributeList::iid.Matches(iid);
    return Detail::AnswerQuery(*this, offered ? static_cast<Vst3::IAttributeList*>(this) : nullptr, obj);
}

template <class Make>
Vst3::tresult VST3AttributeList::Store(AttrID id, Make make)
{
    try {
        m_values[id] = make();
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
    return Vst3::kResultOk;
}

template <class T>
const T* VST3AttributeList::Find(AttrID id) const
{
    const auto it = m_values.find(std::string_view(id));
    return it == m_values.end() ? nullptr : std::get_if<T>(&it->second);
}

template <class T>
Vst3::tresult VST3AttributeList::Load(AttrID id, T& value) const
{
    if (!id)
        return Vst3::kInvalidArgument;
    const T* found = Find<T>(id);
    if (!found)
        return Vst3::kResultFalse;
    value = *found;
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::setInt(AttrID id, Vst3::int64 value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    return Store(id, [&] { return Value(value); });
}

Vst3::tresult VST3AttributeList::getInt(AttrID id, Vst3::int64& value)
{
    return Load(id, value);
}

Vst3::tresult VST3AttributeList::setFloat(AttrID id, double value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    return Store(id, [&] { return Value(value); });
}

Vst3::tresult VST3AttributeList::getFloat(AttrID id, double& value)
{
    return Load(id, value);
}

Vst3::tresult VST3AttributeList::setString(AttrID id, const Vst3::TChar* string)
{
    if (!id || !string)
        return Vst3::kInvalidArgument;
    return Store(id, [&] { return Value(std::u16string(string)); });
}

Vst3::tresult VST3AttributeList::getString(AttrID id, Vst3::TChar* string, Vst3::uint32 sizeInBytes)
{
    if (!id || !string)
        return Vst3::kInvalidArgument;
    const std::u16string* found = Find<std::u16string>(id);
    if (!found)
        return Vst3::kResultFalse;
    Vst3::CopyString16(string, sizeInBytes / sizeof(Vst3::TChar), found->c_str());
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::setBinary(AttrID id, const void* data, Vst3::uint32 sizeInBytes)
{
    if (!id || (!data && sizeInBytes != 0))
        return Vst3::kInvalidArgument;
    const char* bytes = static_cast<const char*>(data);
    return Store(id, [&] { return Value(std::vector<char>(bytes, bytes + sizeInBytes)); });
}

Vst3::tresult VST3AttributeList::getBinary(AttrID id, const void*& data, Vst3::uint32& sizeInBytes)
{
    if (!id)
        return Vst3::kInvalidArgument;
    const std::vector<char>* found = Find<std::vector<char>>(id);
    if (!found)
        return Vst3::kResultFalse;
    data = found->data();
    sizeInBytes = static_cast<Vst3::uint32>(found->size());
    return Vst3::kResultOk;
}

VST3Message::VST3Message() : m_attributes(VST3AttributeList::Create()) {}

Vst3::IPtr<VST3Message> VST3Message::Create()
{
    auto message = Vst3::IPtr<VST3Message>::Adopt(new (std::nothrow) VST3Message);
    if (message && !message->m_attributes)
        return {};
    return message;
}

Vst3::tresult VST3Message::queryInterface(const Vst3::TUID iid, void** obj)
{
    if (!obj)
        return Vst3::kInvalidArgument;
    const bool offered = Vst3::FUnknown::iid.Matches(iid) || Vst3::IMessage::iid.Matches(iid);
    return Detail::AnswerQuery(*this, offered ? static_cast<Vst3::IMessage*>(this) : nullptr, obj);
}

Vst3::FIDString VST3Message::getMessageID()
{
    return m_id.c_str();
}

void VST3Message::setMessageID(Vst3::FIDString id)
{
    try {
        m_id = id ? id : "";
    } catch (...) {
        m_id.clear();
    }
}

Vst3::IAttributeList* VST3Message::getAttributes()
{
    return m_attributes.get();
}

void SendAddressMessage(Vst3::FUnknown* hostContext, Vst3::IConnectionPoint* peer, const char* id,
                        std::uint64_t address)
{
    if (!peer)
        return;
    Vst3::IPtr<Vst3::IMessage> message;
    if (auto host = Vst3::QueryInterface<Vst3::IHostApplication>(hostContext)) {
        Vst3::TUID cid, iid;
        std::memcpy(cid, Vst3::IMessage::iid.data(), 16);
        std::memcpy(iid, Vst3::IMessage::iid.data(), 16);
        void* obj = nullptr;
        if (host->createInstance(cid, iid, &obj) == Vst3::kResultOk && obj)
            message = Vst3::IPtr<Vst3::IMessage>::Adopt(static_cast<Vst3::IMessage*>(obj));
    }
    if (!message) {
        auto own = VST3Message::Create();
        if (own)
            message = Vst3::IPtr<Vst3::IMessage>::Share(own.get());
    }
    if (!message)
        return;
    message->setMessageID(id);
    if (Vst3::IAttributeList* attributes = message->getAttributes())
        attributes->setInt(id, static_cast<Vst3::int64>(address));
    peer->notify(message.get());
}

} // namespace Hook
