/*
 * Keeps the module's list of live component and controller objects, together with the reference
 * counts that decide when each one goes. The base constructor lists an object with a count of 1,
 * and the release that brings the count to 0 unlists it and then deletes it. A look-up by address
 * comes from the other side: it visits the listed object and adds a reference only while the count
 * is above 0.
 */
#include "hook/VST3ObjectRegistry.h"

#include "hook/LiveObjectRegistry.h"

namespace Hook {
namespace {

LiveObjectRegistry<VST3RegisteredObject>& TheRegistry()
{
    // Destroyed when the module is unloaded, after the host has released every object.
    static LiveObjectRegistry<VST3RegisteredObject> registry;
    return registry;
}

std::atomic<std::size_t> g_liveCount{0};

} // namespace

VST3RegisteredObject::VST3RegisteredObject(Kind kind) : m_kind(kind)
{
    VST3ObjectRegistry::Add(this);
}

VST3RegisteredObject::~VST3RegisteredObject() = default;

Vst3::uint32 VST3RegisteredObject::AddReference()
{
    return m_refCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

Vst3::uint32 VST3RegisteredObject::ReleaseReference()
{
    // The acquire-release order lets the deleting thread see what other threads wrote before their
    // own releases.
    const Vst3::uint32 left = m_refCount.fetch_sub(1, std::memory_order_acq_rel) - 1;
    // The object leaves the list before it is deleted, so a later look-up cannot find the address
    // of freed memory.
    if (left == 0 && VST3ObjectRegistry::RemoveIfDead(this)) {
        delete this;
        return 0;
    }
    return left;
}

bool VST3RegisteredObject::TryAddReference()
{
    Vst3::uint32 count = m_refCount.load(std::memory_order_relaxed);
    // A failed exchange reloads `count`, so the loop ends with a reference taken or with 0 seen.
    while (count != 0)
        if (m_refCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return true;
    return false;
}

void VST3ObjectRegistry::Add(VST3RegisteredObject* object)
{
    TheRegistry().Register(object);
    g_liveCount.fetch_add(1, std::memory_order_relaxed);
}

bool VST3ObjectRegistry::RemoveIfDead(VST3RegisteredObject* object)
{
    // A look-up cannot revive a count of 0 (TryAddReference), so the object is dead for good.
    if (object->m_refCount.load(std::memory_order_acquire) != 0)
        return false;
    TheRegistry().Unregister(object);
    g_liveCount.fetch_sub(1, std::memory_order_relaxed);
    return true;
}

VST3RegisteredObject* VST3ObjectRegistry::Acquire(std::uint64_t address, VST3RegisteredObject::Kind kind)
{
    VST3RegisteredObject* result = nullptr;
    // The reference is taken inside the visit, while the object is still listed; a bare pointer
    // carried out of it could be deleted before use.
    TheRegistry().Visit(address, [&](VST3RegisteredObject& object) {
        if (object.m_kind == kind && object.TryAddReference())
            result = &object;
    });
    return result;
}

std::size_t VST3ObjectRegistry::LiveCount()
{
    return g_liveCount.load(std::memory_order_relaxed);
}

} // namespace Hook
