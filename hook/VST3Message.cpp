#include "hook/VST3Message.h"

#include "hook/vst3/Vst3Controller.h"

#include <cstring>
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

Vst3::tresult VST3AttributeList::setInt(AttrID id, Vst3::int64 value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    try {
        m_values[id] = value;
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::getInt(AttrID id, Vst3::int64& value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    const auto it = m_values.find(id);
    if (it == m_values.end() || !std::holds_alternative<Vst3::int64>(it->second))
        return Vst3::kResultFalse;
    value = std::get<Vst3::int64>(it->second);
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::setFloat(AttrID id, double value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    try {
        m_values[id] = value;
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::getFloat(AttrID id, double& value)
{
    if (!id)
        return Vst3::kInvalidArgument;
    const auto it = m_values.find(id);
    if (it == m_values.end() || !std::holds_alternative<double>(it->second))
        return Vst3::kResultFalse;
    value = std::get<double>(it->second);
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::setString(AttrID id, const Vst3::TChar* string)
{
    if (!id || !string)
        return Vst3::kInvalidArgument;
    try {
        m_values[id] = std::u16string(string);
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::getString(AttrID id, Vst3::TChar* string, Vst3::uint32 sizeInBytes)
{
    if (!id || !string)
        return Vst3::kInvalidArgument;
    const auto it = m_values.find(id);
    if (it == m_values.end() || !std::holds_alternative<std::u16string>(it->second))
        return Vst3::kResultFalse;
    Vst3::CopyString16(string, sizeInBytes / sizeof(Vst3::TChar), std::get<std::u16string>(it->second).c_str());
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::setBinary(AttrID id, const void* data, Vst3::uint32 sizeInBytes)
{
    if (!id || (!data && sizeInBytes != 0))
        return Vst3::kInvalidArgument;
    try {
        const char* bytes = static_cast<const char*>(data);
        m_values[id] = std::vector<char>(bytes, bytes + sizeInBytes);
    } catch (...) {
        return Vst3::kOutOfMemory;
    }
    return Vst3::kResultOk;
}

Vst3::tresult VST3AttributeList::getBinary(AttrID id, const void*& data, Vst3::uint32& sizeInBytes)
{
    if (!id)
        return Vst3::kInvalidArgument;
    const auto it = m_values.find(id);
    if (it == m_values.end() || !std::holds_alternative<std::vector<char>>(it->second))
        return Vst3::kResultFalse;
    const std::vector<char>& bytes = std::get<std::vector<char>>(it->second);
    data = bytes.data();
    sizeInBytes = static_cast<Vst3::uint32>(bytes.size());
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
