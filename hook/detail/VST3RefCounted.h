#pragma once

#include "platform/vst3/Vst3Types.h"

#include <atomic>

namespace Hook::Detail {

// Ends a queryInterface: hands out `found` (the object seen as the asked interface) with a reference
// added, or answers that the interface is not offered. `object` is the implementing object.
// Any thread.
template <class Object>
Vst3::tresult AnswerQuery(Object& object, void* found, void** obj)
{
    if (!found) {
        *obj = nullptr;
        return Vst3::kNoInterface;
    }
    object.addRef();
    *obj = found;
    return Vst3::kResultOk;
}

// Atomic reference counting of the module's plain FUnknown implementers: the object starts with one
// reference and deletes itself on the last release. `Derived` names the implementing class (it
// befriends this base when its destructor is private), so no virtual destructor joins the vtables.
template <class Derived, class... Interfaces>
class VST3RefCounted : public Interfaces... {
public:
    // Any thread.
    Vst3::uint32 addRef() override { return ++m_refCount; }
    // Any thread; deletes the object when the count reaches 0.
    Vst3::uint32 release() override
    {
        const Vst3::uint32 left = --m_refCount;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }
    Vst3::uint32 ReferenceCount() const { return m_refCount.load(); }

protected:
    VST3RefCounted() = default;
    ~VST3RefCounted() = default;
    VST3RefCounted(const VST3RefCounted&) = delete;
    VST3RefCounted& operator=(const VST3RefCounted&) = delete;

private:
    std::atomic<Vst3::uint32> m_refCount{1};
};

} // namespace Hook::Detail
