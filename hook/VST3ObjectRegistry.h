#pragma once

#include "platform/vst3/Vst3Types.h"

#include <atomic>
#include <cstdint>

namespace Hook {

// Base of the module's objects that peers may name by address in messages: the audio component and
// the edit controller. It holds the reference count, so that a look-up can take a reference only
// while the object is still alive; an object is listed from construction until its last release.
class VST3RegisteredObject {
public:
    enum class Kind : std::uint32_t { Component = 1, Controller = 2 };

    // Any thread.
    Vst3::uint32 AddReference();
    // Any thread; the object is unlisted and deleted when the count reaches 0.
    Vst3::uint32 ReleaseReference();

protected:
    explicit VST3RegisteredObject(Kind kind);
    virtual ~VST3RegisteredObject();
    VST3RegisteredObject(const VST3RegisteredObject&) = delete;
    VST3RegisteredObject& operator=(const VST3RegisteredObject&) = delete;

private:
    friend class VST3ObjectRegistry;
    bool TryAddReference();

    Kind m_kind;
    std::atomic<Vst3::uint32> m_refCount{1};
};

// The live objects of this module. Addresses that arrive in messages are used only through
// Acquire, which answers an object of the expected kind with a reference added, or null.
class VST3ObjectRegistry {
public:
    // Any thread. The caller owns the reference of a non-null answer.
    static VST3RegisteredObject* Acquire(std::uint64_t address, VST3RegisteredObject::Kind kind);
    // Number of listed objects (for tests).
    static std::size_t LiveCount();

private:
    friend class VST3RegisteredObject;
    static void Add(VST3RegisteredObject* object);
    // Unlists the object when its count is 0; false when a look-up revived it meanwhile.
    static bool RemoveIfDead(VST3RegisteredObject* object);
};

} // namespace Hook
