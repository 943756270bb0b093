#pragma once

#include "hook/HookMutex.h"
#include "hook/VST3ObjectRegistry.h"
#include "platform/vst3/Vst3Base.h"

#include <cstdint>
#include <cstring>
#include <mutex>

// The connection between the audio component and its edit controller: each keeps the host's
// connection point of the other and announces its own address in a message that the other looks up
// in the registry of live objects. Threads: the host's UI thread.
namespace Hook::Detail {

inline constexpr const char* kPluginPointerMessage = "VST_PLUGIN_PTR";
inline constexpr const char* kControllerPointerMessage = "VST_EDIT_CONTROLLER_PTR";

// connect: keeps the first peer; a second one is refused (kResultFalse) and the first is kept.
inline Vst3::tresult KeepPeer(Vst3::IPtr<Vst3::IConnectionPoint>& peer, Vst3::IConnectionPoint* other)
{
    if (peer)
        return Vst3::kResultFalse;
    peer = Vst3::IPtr<Vst3::IConnectionPoint>::Share(other);
    return Vst3::kResultOk;
}

// disconnect: forgets the peer when `other` is the one kept.
inline Vst3::tresult ForgetPeer(Vst3::IPtr<Vst3::IConnectionPoint>& peer, Vst3::IConnectionPoint* other)
{
    if (!other || other != peer.get())
        return Vst3::kResultFalse;
    peer.reset();
    return Vst3::kResultOk;
}

// terminate of a host that did not disconnect us: let go of the peer, telling it so.
inline void DropPeer(Vst3::IPtr<Vst3::IConnectionPoint>& peer, Vst3::IConnectionPoint* self)
{
    if (!peer)
        return;
    Vst3::IPtr<Vst3::IConnectionPoint> old = std::move(peer);
    old->disconnect(self);
}

// The live object of `kind` whose address the message `id` carries, with a reference for the caller;
// null for another message or an address that names no live object of this module.
inline VST3RegisteredObject* AcquireAnnouncedObject(Vst3::IMessage* message, const char* id,
                                                    VST3RegisteredObject::Kind kind)
{
    const char* messageId = message->getMessageID();
    if (!messageId || std::strcmp(messageId, id) != 0)
        return nullptr;
    Vst3::IAttributeList* attributes = message->getAttributes();
    Vst3::int64 address = 0;
    if (!attributes || attributes->getInt(id, address) != Vst3::kResultOk || address == 0)
        return nullptr;
    return VST3ObjectRegistry::Acquire(static_cast<std::uint64_t>(address), kind);
}

// The link to the peer's own object is a raw pointer that holds one reference, guarded by `mutex`;
// the mutex is never held while a reference is given back. Any thread.

// The linked object with a reference added for the caller, or null.
template <class Object>
Object* AcquireLinked(HookMutex& mutex, Object* const& link)
{
    std::lock_guard lock(mutex);
    if (link)
        link->AddReference();
    return link;
}

// Clears the link and gives back its reference.
template <class Object>
void Unlink(HookMutex& mutex, Object*& link)
{
    Object* old = nullptr;
    {
        std::lock_guard lock(mutex);
        old = link;
        link = nullptr;
    }
    if (old)
        old->ReleaseReference();
}

// Links `found`, which holds a reference from the look-up; when it is already linked, that reference
// is given back, else the previous link's. True when the link changed.
template <class Object>
bool Relink(HookMutex& mutex, Object*& link, Object* found)
{
    Object* old = nullptr;
    bool changed = false;
    {
        std::lock_guard lock(mutex);
        changed = found != link;
        old = changed ? link : found;
        if (changed)
            link = found;
    }
    if (old)
        old->ReleaseReference();
    return changed;
}

} // namespace Hook::Detail
