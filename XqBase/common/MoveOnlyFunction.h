#pragma once

#include "XqBase/common/TypeErasedFixedSizeContainer.h"

#include <cassert>
#include <cstddef>
#include <functional>
#include <type_traits>
#include <utility>

namespace OperationChain {

namespace detail {

template <class R, class... Args> class mo_function_pimpl {
public:
    virtual R operator()(Args... args) = 0;
    virtual ~mo_function_pimpl() = default;
};

template <class F, class R, class... Args>
class mo_function_pimpl_impl final : public mo_function_pimpl<R, Args...> {
public:
    template <class G> explicit mo_function_pimpl_impl(G&& f) : f_(std::forward<G>(f)) {}
    mo_function_pimpl_impl(mo_function_pimpl_impl&&) = default;

    R operator()(Args... args) override { return std::invoke(f_, std::forward<Args>(args)...); }

private:
    F f_;
};

} // namespace detail

template <std::size_t Capacity, class Signature> class MoveOnlyFunction;

// A move-only callable whose callable object lives in `Capacity` bytes of inline storage: it never
// touches the heap, so work items can be made and queued on the audio thread. A callable whose
// size plus alignment (with the body's dispatch pointer) exceeds the capacity is refused with
// std::bad_alloc. Not synchronised; functions cross threads only
// by being moved through executor queues.
template <std::size_t Capacity, class R, class... Args> class MoveOnlyFunction<Capacity, R(Args...)> {
    using Body = detail::mo_function_pimpl<R, Args...>;

public:
    MoveOnlyFunction() noexcept = default;
    MoveOnlyFunction(std::nullptr_t) noexcept {}

    template <
        class F, class D = std::decay_t<F>,
        class = std::enable_if_t<!std::is_same_v<D, MoveOnlyFunction> && !std::is_same_v<D, std::nullptr_t> &&
                                 std::is_invocable_r_v<R, D&, Args...>>>
    MoveOnlyFunction(F&& f)
    {
        container_.template Emplace<detail::mo_function_pimpl_impl<D, R, Args...>>(std::forward<F>(f));
    }

    MoveOnlyFunction(MoveOnlyFunction&&) = default;
    MoveOnlyFunction& operator=(MoveOnlyFunction&&) = default;
    MoveOnlyFunction(const MoveOnlyFunction&) = delete;
    MoveOnlyFunction& operator=(const MoveOnlyFunction&) = delete;

    R operator()(Args... args)
    {
        Body* body = container_.Get();
        assert(body != nullptr && "call of an empty MoveOnlyFunction");
        return (*body)(std::forward<Args>(args)...);
    }

    explicit operator bool() const noexcept { return container_.HasObject(); }
    Body* Get() const noexcept { return container_.Get(); }
    void Reset() noexcept { container_.Reset(); }

    static constexpr std::size_t capacity() noexcept { return Capacity; }

private:
    TypeErasedFixedSizeContainer<Body, Capacity> container_;
};

} // namespace OperationChain

namespace XqBase {

// The same function for the lower layers, signature first.
template <class Signature, std::size_t Capacity = 256>
using MoveOnlyFunction = OperationChain::MoveOnlyFunction<Capacity, Signature>;

} // namespace XqBase
