#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_set>

namespace Hook {

// The objects of one kind that this module created and that are still alive. An address that
// arrives in a message from outside is used only when it names one of them: Visit looks it up and
// runs the visitor under the registry's lock, so the object cannot be unregistered (and destroyed)
// meanwhile; the visitor typically takes a reference. Any thread; the lock is held briefly.
template <class T>
class LiveObjectRegistry {
public:
    // Called by the object's constructor and destructor.
    void Register(T* object)
    {
        std::lock_guard lock(m_mutex);
        m_objects.insert(object);
    }
    void Unregister(T* object)
    {
        std::lock_guard lock(m_mutex);
        m_objects.erase(object);
    }

    bool Contains(std::uint64_t address) const
    {
        std::lock_guard lock(m_mutex);
        return Find(address) != nullptr;
    }

    // Calls visitor(T&) when `address` names a live registered object; returns whether it did.
    // The visitor must not register or unregister objects of this registry.
    template <class Visitor>
    bool Visit(std::uint64_t address, Visitor&& visitor) const
    {
        std::lock_guard lock(m_mutex);
        T* object = Find(address);
        if (!object)
            return false;
        visitor(*object);
        return true;
    }

private:
    T* Find(std::uint64_t address) const
    {
        // Compared as numbers: the address is never dereferenced unless it is in the set.
        for (T* object : m_objects) {
            if (reinterpret_cast<std::uintptr_t>(object) == address)
                return object;
        }
        return nullptr;
    }

    mutable std::mutex m_mutex;
    std::unordered_set<T*> m_objects;
};

} // namespace Hook
