#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace OperationChain {

namespace TypeErasedFixedSizeContainer_detail {

// Relocates the held object into another container; the only code that knows the concrete type
// once the object has been built.
template <class Base> class MoveConstructableBase {
public:
    virtual ~MoveConstructableBase() = default;
    // Move-constructs `source` at the first suitably aligned address from `destination` and builds
    // the matching mover in `moverSlot`; returns both new addresses.
    virtual std::pair<Base*, MoveConstructableBase*> MoveConstruct(Base& source, unsigned char* destination,
                                                                   void* moverSlot) const = 0;
};

template <class Base, class Impl> class MoveConstructableImpl final : public MoveConstructableBase<Base> {
public:
    static constexpr std::size_t kRoom = sizeof(Impl) + alignof(Impl);

    static Impl* Place(unsigned char* start)
    {
        void* place = start;
        std::size_t room = kRoom;
        // Always succeeds: the room includes one alignment's worth of slack.
        return static_cast<Impl*>(std::align(alignof(Impl), sizeof(Impl), place, room));
    }

    std::pair<Base*, MoveConstructableBase<Base>*> MoveConstruct(Base& source, unsigned char* destination,
                                                                 void* moverSlot) const override
    {
        Impl* moved =
            ::new (static_cast<void*>(Place(destination))) Impl(std::move(static_cast<Impl&>(source)));
        auto* mover = ::new (moverSlot) MoveConstructableImpl();
        return {moved, mover};
    }
};

// Inline bytes and the count of bytes in use; growing zero-fills, and growing past the
// capacity throws std::bad_alloc (the overflow error a Boost static vector gives).
template <std::size_t Capacity> class FixedByteStore {
public:
    unsigned char* data() noexcept { return bytes_; }
    std::size_t size() const noexcept { return count_; }
    bool empty() const noexcept { return count_ == 0; }
    void clear() noexcept { count_ = 0; }
    void resize(std::size_t count)
    {
        if (count > Capacity) {
            throw std::bad_alloc();
        }
        if (count > count_) {
            std::memset(bytes_ + count_, 0, count - count_);
        }
        count_ = count;
    }

private:
    unsigned char bytes_[Capacity];
    std::uint64_t count_ = 0;
};

} // namespace TypeErasedFixedSizeContainer_detail

// Holds one object derived from Base inside `Capacity` bytes of inline storage; never allocates.
// An object whose size plus alignment exceeds the capacity is refused with
// std::bad_alloc. Not synchronised: one thread uses a container
// at a time.
template <class Base, std::size_t Capacity> class TypeErasedFixedSizeContainer {
    using Mover = TypeErasedFixedSizeContainer_detail::MoveConstructableBase<Base>;

public:
    TypeErasedFixedSizeContainer() noexcept = default;
    TypeErasedFixedSizeContainer(const TypeErasedFixedSizeContainer&) = delete;
    TypeErasedFixedSizeContainer& operator=(const TypeErasedFixedSizeContainer&) = delete;

    TypeErasedFixedSizeContainer(TypeErasedFixedSizeContainer&& other) { *this = std::move(other); }

    TypeErasedFixedSizeContainer& operator=(TypeErasedFixedSizeContainer&& other)
    {
        if (&other == this) {
            return *this;
        }
        Reset();
        if (!other.HasObject()) {
            return *this;
        }
        storage_.resize(other.storage_.size());
        try {
            auto [object, mover] = other.mover_->MoveConstruct(*other.object_, storage_.data(), moverSlot_);
            mover_ = mover;
            object_ = object;
        } catch (...) {
            storage_.clear();
            throw;
        }
        other.Reset();
        return *this;
    }

    ~TypeErasedFixedSizeContainer() { Reset(); }

    // Builds an Impl in place. Throws std::bad_alloc when it does
    // not fit; the container is then empty, as it is when Impl's constructor throws.
    template <class Impl, class... Args> Impl& Emplace(Args&&... args)
    {
        static_assert(std::is_base_of_v<Base, Impl>);
        using ImplMover = TypeErasedFixedSizeContainer_detail::MoveConstructableImpl<Base, Impl>;
        static_assert(sizeof(ImplMover) <= sizeof(moverSlot_) && alignof(ImplMover) <= alignof(void*));
        Reset();
        storage_.resize(ImplMover::kRoom);
        Impl* object = nullptr;
        try {
            object = ::new (static_cast<void*>(ImplMover::Place(storage_.data())))
                Impl(std::forward<Args>(args)...);
        } catch (...) {
            storage_.clear();
            throw;
        }
        mover_ = ::new (static_cast<void*>(moverSlot_)) ImplMover();
        object_ = object;
        return *object;
    }

    void Reset() noexcept
    {
        if (!storage_.empty() && object_ != nullptr) {
            object_->~Base();
        }
        storage_.clear();
        object_ = nullptr;
        if (mover_ != nullptr) {
            mover_->~Mover();
            mover_ = nullptr;
        }
    }

    Base* Get() const noexcept { return storage_.empty() ? nullptr : object_; }
    bool HasObject() const noexcept { return !storage_.empty() && object_ != nullptr; }
    explicit operator bool() const noexcept { return HasObject(); }

    static constexpr std::size_t capacity() noexcept { return Capacity; }

private:
    TypeErasedFixedSizeContainer_detail::FixedByteStore<Capacity> storage_;
    Base* object_ = nullptr;
    alignas(void*) unsigned char moverSlot_[sizeof(void*)];
    Mover* mover_ = nullptr;
};

} // namespace OperationChain
