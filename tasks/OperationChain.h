#pragma once

// Operation chains: small programs of steps that hop between execution channels. A chain is built
// completely (MakeChain, Then, Join, Repeat), then started with an execution context (Execute);
// from then on every step runs as one work item on the executor its continuation picks, without
// locks or heap allocation. Nothing waits for a chain; it ends when its last step has run.
//
// Threads: a chain is built on one thread; once started, only the thread running its current
// work item touches it. The executor map may go away at any time; the chain then degrades (steps
// run inline, or the chain is given up when a step's executor is gone).

#include "tasks/ExecutionChannel.h"
#include "tasks/ExecutionContext.h"
#include "tasks/ExecutorMap.h"
#include "tasks/detail/OperationNodes.h"

#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace OperationChain {

// Picks the executor of a step on `channel`: from the channel the chain is on, IMMEDIATE runs a
// same-channel step inline and DEFERRED in the channel's next round; another channel is reached
// through its queue. Without a live map the result is empty (the step then runs inline).
class ChannelContinuation {
public:
    ChannelContinuation(std::weak_ptr<ExecutorMap> map, std::int32_t channel, TraversalStrategy strategy)
        : map_(std::move(map)), channel_(channel), strategy_(strategy)
    {
    }
    std::weak_ptr<Executor> operator()(const std::weak_ptr<Executor>& current) const
    {
        return Resolve(current).executor;
    }
    // The same choice, and whether the chosen executor queues the step (so the stack unwinds).
    detail_OperationChain::Resolution Resolve(const std::weak_ptr<Executor>& current) const;

private:
    std::weak_ptr<ExecutorMap> map_;
    std::int32_t channel_;
    TraversalStrategy strategy_;
};

inline ChannelContinuation ContinueOn(std::weak_ptr<ExecutorMap> map, int channel)
{
    return {std::move(map), channel, IMMEDIATE};
}
inline ChannelContinuation ContinueOnDeferred(std::weak_ptr<ExecutorMap> map, int channel)
{
    return {std::move(map), channel, DEFERRED};
}
inline ChannelContinuation ContinueOn(std::weak_ptr<ExecutorMap> map, ExecutionChannel channel)
{
    return ContinueOn(std::move(map), static_cast<int>(channel));
}
inline ChannelContinuation ContinueOnDeferred(std::weak_ptr<ExecutorMap> map, ExecutionChannel channel)
{
    return ContinueOnDeferred(std::move(map), static_cast<int>(channel));
}

template <class In, class Out> class Chain;

namespace detail_OperationChain {

struct DeduceInput {};

template <class F> struct CallOperatorInput;
template <class C, class R, class A> struct CallOperatorInput<R (C::*)(A)> {
    using type = std::remove_cvref_t<A>;
};
template <class C, class R, class A> struct CallOperatorInput<R (C::*)(A) const> {
    using type = std::remove_cvref_t<A>;
};

template <class F, class In> struct StepInput {
    using type = In;
};
// A step function that takes nothing has no input; otherwise the input is its one parameter.
template <class F> struct StepInput<F, DeduceInput> {
    static auto Pick()
    {
        if constexpr (std::is_invocable_v<F&>) {
            return std::type_identity<void>{};
        } else {
            return std::type_identity<typename CallOperatorInput<decltype(&F::operator())>::type>{};
        }
    }
    using type = typename decltype(Pick())::type;
};

template <class F, class In> struct StepResult {
    using type = std::invoke_result_t<F&, In&&>;
};
template <class F> struct StepResult<F, void> {
    using type = std::invoke_result_t<F&>;
};

[[noreturn]] void ThrowArenaFull();

// The builders' and Execute's access to a chain's parts.
struct ChainAccess {
    template <class In, class Out>
    static Chain<In, Out> Make(ArenaList arena, boost::intrusive_ptr<OperationChild<In>> head,
                               OperationParent<Out>* tail) noexcept
    {
        return Chain<In, Out>(std::move(arena), std::move(head), tail);
    }
    template <class In, class Out>
    static boost::intrusive_ptr<OperationChild<In>> TakeHead(Chain<In, Out>& chain) noexcept
    {
        chain.tail_ = nullptr;
        return std::move(chain.head_);
    }
    template <class In, class Out> static ArenaList TakeArena(Chain<In, Out>& chain) noexcept
    {
        return std::move(chain.arena_);
    }
};

} // namespace detail_OperationChain

template <class In, class Out> class Chain;

template <class T> class Future;

// A started chain: destroying the future starts the chain on the calling thread.
template <> class Future<void> {
public:
    using Starter = MoveOnlyFunction<264, void(ExecutionContext)>;

    Future(ExecutionContext context, Starter starter) noexcept
        : context_(std::move(context)), starter_(std::move(starter))
    {
    }
    Future(Future&&) noexcept = default;
    Future& operator=(Future&&) = delete;
    ~Future();

private:
    ExecutionContext context_;
    Starter starter_;
};

// Starts `chain` with `context`: the chain runs when the returned future is destroyed.
Future<void> Execute(ExecutionContext context, Chain<void, void> chain);

// A built chain that has not been started: its arena, first step and the place where the next step
// is attached. Move-only; every builder consumes the chain it is called on. Building throws
// std::bad_alloc when a step does not fit the chain's arena; the chain is then destroyed whole.
template <class In, class Out> class Chain {
    using Head = detail_OperationChain::OperationChild<In>;
    using Tail = detail_OperationChain::OperationParent<Out>;

public:
    Chain(Chain&& other) noexcept
        : arena_(std::move(other.arena_)), head_(std::move(other.head_)),
          tail_(std::exchange(other.tail_, nullptr))
    {
    }
    Chain& operator=(Chain&& other) noexcept
    {
        if (this != &other) {
            Destroy();
            arena_ = std::move(other.arena_);
            head_ = std::move(other.head_);
            tail_ = std::exchange(other.tail_, nullptr);
        }
        return *this;
    }
    ~Chain() { Destroy(); }

    explicit operator bool() const noexcept { return static_cast<bool>(head_); }

    // Appends a step that takes this chain's result.
    template <class C, class F> auto Then(C continuation, F function) &&
    {
        using R = typename detail_OperationChain::StepResult<F, Out>::type;
        using Node = detail_OperationChain::Operation<F, C, Out, R>;
        Node* node = Place<Node>(std::move(function), std::move(continuation));
        tail_->SetChild(boost::intrusive_ptr<detail_OperationChain::OperationChild<Out>>(node));
        return Chain<In, R>(std::move(arena_), std::move(head_),
                            static_cast<detail_OperationChain::OperationParent<R>*>(node));
    }

    // Appends another chain whose first step takes this chain's result.
    template <class Out2> Chain<In, Out2> Join(Chain<Out, Out2> other) &&
    {
        ArenaAppend(arena_, std::move(other.arena_));
        tail_->SetChild(std::move(other.head_));
        auto* tail = std::exchange(other.tail_, nullptr);
        return Chain<In, Out2>(std::move(arena_), std::move(head_), tail);
    }

    // Closes the chain into a loop: its last step returns Loop to run the chain again or Break to
    // go on with what is appended after the loop.
    Chain<void, void> Repeat() &&
    {
        static_assert(std::is_void_v<In> && detail_OperationChain::kIsLoopResult<Out>,
                      "a loop body takes nothing and its last step returns LoopResult");
        using Switch = detail_OperationChain::LoopSwitch<>;
        Switch* loopSwitch = Place<Switch>(head_.get());
        // The switch's first reference goes straight to the body's last step, closing the cycle.
        loopSwitch->referenceCount = 1;
        tail_->SetChild(
            boost::intrusive_ptr<detail_OperationChain::OperationChild<LoopResult>>(loopSwitch, false));
        return Chain<void, void>(std::move(arena_), std::move(head_),
                                 static_cast<detail_OperationChain::OperationParent<void>*>(loopSwitch));
    }

private:
    template <class, class> friend class Chain;
    friend struct detail_OperationChain::ChainAccess;

    Chain(ArenaList arena, boost::intrusive_ptr<Head> head, Tail* tail) noexcept
        : arena_(std::move(arena)), head_(std::move(head)), tail_(tail)
    {
    }

    template <class Node, class... Args> Node* Place(Args&&... args)
    {
        void* place = ArenaAllocate(arena_.get(), sizeof(Node), alignof(Node));
        if (place == nullptr) {
            Destroy();
            detail_OperationChain::ThrowArenaFull();
        }
        try {
            return ::new (place) Node(std::forward<Args>(args)...);
        } catch (...) {
            Destroy();
            throw;
        }
    }

    // Opens the loops, releases the first step (and with it every node) and frees the arena.
    void Destroy() noexcept
    {
        if (head_) {
            detail_OperationChain::BreakCyclesFrom(head_.get());
            head_.reset();
        }
        tail_ = nullptr;
        ArenaFree(arena_);
    }

    ArenaList arena_;
    boost::intrusive_ptr<Head> head_;
    Tail* tail_ = nullptr;
};

// Places the first step of a new chain in `arena` (a block list the chain takes over).
template <class In, class C, class F> auto MakeChainIn(ArenaList arena, C continuation, F function)
{
    using I = typename detail_OperationChain::StepInput<F, In>::type;
    using R = typename detail_OperationChain::StepResult<F, I>::type;
    using Node = detail_OperationChain::Operation<F, C, I, R>;
    void* place = ArenaAllocate(arena.get(), sizeof(Node), alignof(Node));
    if (place == nullptr) {
        ArenaFree(arena);
        detail_OperationChain::ThrowArenaFull();
    }
    Node* node = nullptr;
    try {
        node = ::new (place) Node(std::move(function), std::move(continuation));
    } catch (...) {
        ArenaFree(arena);
        throw;
    }
    return detail_OperationChain::ChainAccess::Make<I, R>(
        std::move(arena), boost::intrusive_ptr<detail_OperationChain::OperationChild<I>>(node),
        static_cast<detail_OperationChain::OperationParent<R>*>(node));
}

// A new chain of one step in a fresh arena of one block. The step's input is deduced from the
// function (nothing, or its one parameter); give In explicitly for generic functions.
template <class In = detail_OperationChain::DeduceInput, class C, class F>
auto MakeChain(C continuation, F function)
{
    return MakeChainIn<In>(ArenaBlock::Make(), std::move(continuation), std::move(function));
}

} // namespace OperationChain
