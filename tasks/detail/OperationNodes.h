#pragma once

// The nodes of operation chains. Nodes live in their chain's arena and are counted with plain
// integers: only the thread that currently runs one of the chain's work items touches them.

#include "tasks/ExecutionContext.h"
#include "tasks/ImmediateExecutor.h"

#include <boost/container/static_vector.hpp>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace OperationChain {

// The two results of a loop body's last step: run the body again, or leave the loop.
template <class T = void, class U = void> struct Loop {
    static_assert(std::is_void_v<T> && std::is_void_v<U>, "loops carry no values");
};
template <class T = void, class U = void> struct Break {
    static_assert(std::is_void_v<T> && std::is_void_v<U>, "loops carry no values");
};
using LoopResult = std::variant<Loop<>, Break<>>;

namespace detail_OperationChain {

class OperationBase;
using LinkedOperations = boost::container::static_vector<OperationBase*, 4>;

class OperationBase {
public:
    OperationBase() = default;
    OperationBase(const OperationBase&) = delete;
    OperationBase& operator=(const OperationBase&) = delete;
    virtual ~OperationBase() = default;
    // The nodes this node leads to: its child, or a loop switch's loop head and exit child.
    virtual LinkedOperations GetLinkedOperations() = 0;
    // Opens the reference cycle a loop switch closes; nothing for other nodes.
    virtual void BreakCycles() {}

    std::uint64_t referenceCount = 0;
};

// The count reaching 0 destroys the node in place; its memory stays in the arena.
inline void intrusive_ptr_add_ref(OperationBase* node) noexcept
{
    ++node->referenceCount;
}
inline void intrusive_ptr_release(OperationBase* node) noexcept
{
    if (--node->referenceCount == 0) {
        node->~OperationBase();
    }
}

struct Edge {
    OperationBase* from = nullptr;
    OperationBase* to = nullptr;
};

// Breadth-first: whether `target` can be reached from `start`, skipping the excluded edge.
bool IsReachable(OperationBase* start, OperationBase* target, std::optional<Edge> excluded = std::nullopt);
// Calls BreakCycles on every node reachable from `start`. Holds a reference to every node it
// reaches until the walk is over, so that no node is destroyed while it is being walked.
void BreakCyclesFrom(OperationBase* start);

// A node that consumes a T and prepares the work that processes it.
template <class T> class OperationChild : public OperationBase {
public:
    virtual WorkInfo GetInvoker(T value, ExecutionContext context) = 0;
};
template <> class OperationChild<void> : public OperationBase {
public:
    virtual WorkInfo GetInvoker(ExecutionContext context) = 0;
};

// The side of a node that produces a T for its child.
template <class T> class OperationParent {
public:
    virtual ~OperationParent() = default;
    virtual void SetChild(boost::intrusive_ptr<OperationChild<T>> child) = 0;
};

// A node reference held by a work item. Dropped normally once the work has run; a work item
// destroyed unrun (its executor is gone, its queue was destroyed, an exception passed through it)
// first opens every cycle behind the node, so that the whole chain is freed.
template <class T> class ChainRef {
public:
    ChainRef() = default;
    explicit ChainRef(boost::intrusive_ptr<T> node) noexcept : node_(std::move(node)) {}
    ChainRef(ChainRef&&) noexcept = default;
    ChainRef& operator=(ChainRef&&) = delete;
    ~ChainRef() { GiveUp(); }

    T* operator->() const noexcept { return node_.get(); }
    T* get() const noexcept { return node_.get(); }
    explicit operator bool() const noexcept { return static_cast<bool>(node_); }
    void Release() noexcept { node_.reset(); }

private:
    void GiveUp() noexcept
    {
        if (node_) {
            BreakCyclesFrom(node_.get());
            node_.reset();
        }
    }

    boost::intrusive_ptr<T> node_;
};

template <class T> struct ValueSlot {
    T value;
};
template <> struct ValueSlot<void> {
};

template <class T> inline constexpr bool kIsLoopResult = std::is_same_v<std::remove_cvref_t<T>, LoopResult>;

// Every work item a chain makes must fit the work item's inline storage.
template <class Work> constexpr bool FitsWorkItem()
{
    using Body = detail::mo_function_pimpl_impl<Work, void>;
    return sizeof(Body) + alignof(Body) <= WorkItem::capacity();
}

// The last work of a chain: holds only the context, so destroying it frees the chain's arena.
struct EndWork {
    ExecutionContext context;
    void operator()() noexcept {}
};

inline WorkInfo EndOfChain(ExecutionContext context)
{
    return WorkInfo{ProcessImmediateExecutor(), WorkItem(EndWork{std::move(context)})};
}

// A continuation's choice of executor and whether that executor queues the step.
struct Resolution {
    std::weak_ptr<Executor> executor;
    bool queued = false;
};

// Resolves a step's executor: the continuation's choice, or the process-wide immediate executor
// when it has none. Counts hops onto queues for the loops' inline-round guard; a continuation
// that cannot say whether it queues is asked through the executor itself.
template <class C> std::weak_ptr<Executor> ResolveExecutor(C& continuation, ExecutionContext& context)
{
    Resolution resolved;
    if constexpr (requires { continuation.Resolve(context.CurrentExecutor()); }) {
        resolved = continuation.Resolve(context.CurrentExecutor());
    } else {
        resolved.executor = continuation(context.CurrentExecutor());
        auto executor = resolved.executor.lock();
        resolved.queued = executor && dynamic_cast<WorkConsumer*>(executor.get()) != nullptr;
    }
    const std::weak_ptr<Executor> none;
    if (!resolved.executor.owner_before(none) && !none.owner_before(resolved.executor)) {
        return ProcessImmediateExecutor();
    }
    if (resolved.queued) {
        context.NoteQueuedHop();
    }
    return std::move(resolved.executor);
}

template <class Self, class In> class InvokerFor : public OperationChild<In> {
public:
    WorkInfo GetInvoker(In value, ExecutionContext context) final
    {
        return static_cast<Self*>(this)->Prepare(ValueSlot<In>{std::move(value)}, std::move(context));
    }
};
template <class Self> class InvokerFor<Self, void> : public OperationChild<void> {
public:
    WorkInfo GetInvoker(ExecutionContext context) final
    {
        return static_cast<Self*>(this)->Prepare(ValueSlot<void>{}, std::move(context));
    }
};

// One step: the step function F, its continuation C (which picks the executor), the input In and
// the result R that goes to the child.
template <class F, class C, class In, class R, class Out = R>
class Operation final : public InvokerFor<Operation<F, C, In, R, Out>, In>, public OperationParent<Out> {
    static_assert(std::is_same_v<R, Out>);
    using Child = OperationChild<Out>;

public:
    Operation(F function, C continuation)
        : function_(std::move(function)), continuation_(std::move(continuation))
    {
    }
    ~Operation() override = default;

    LinkedOperations GetLinkedOperations() override
    {
        LinkedOperations linked;
        if (child_) {
            linked.push_back(child_.get());
        }
        return linked;
    }

    void SetChild(boost::intrusive_ptr<Child> child) override { child_ = std::move(child); }

    WorkInfo Prepare(ValueSlot<In> value, ExecutionContext context)
    {
        std::weak_ptr<Executor> executor = ResolveExecutor(continuation_, context);
        boost::intrusive_ptr<Operation> self(this);
        if (IsReachable(this, this)) {
            // In a loop body: the node must survive for the next round, so the work refers to it.
            return WorkInfo{executor, WorkItem(CycleWork{std::move(context), executor, std::move(value),
                                                         ChainRef<Operation>(std::move(self))})};
        }
        // Off every loop: the work takes the function and the child, and this node goes as soon as
        // its predecessor lets it go.
        return WorkInfo{executor,
                        WorkItem(StraightWork{std::move(context), executor, std::move(function_),
                                              std::move(value), ChainRef<Child>(std::move(child_))})};
    }

    // Runs the step function on the work's context and prepares the child's work (or the end of
    // the chain). The context stays in the work until the function has returned, so a throwing
    // step leaves the work able to give the chain up in order.
    static WorkInfo InvokeFunctionAndGetChildInvoker(ExecutionContext& context, F& function,
                                                     boost::intrusive_ptr<Child>& child, ValueSlot<In>& value,
                                                     const std::weak_ptr<Executor>& executor)
    {
        context.SetExecutor(executor);
        if constexpr (std::is_void_v<R>) {
            Call(function, value);
            if (child) {
                return child->GetInvoker(std::move(context));
            }
        } else {
            R result = Call(function, value);
            if (child) {
                if constexpr (kIsLoopResult<R>) {
                    if (result.valueless_by_exception()) {
                        throw std::bad_variant_access();
                    }
                }
                return child->GetInvoker(std::move(result), std::move(context));
            }
        }
        return EndOfChain(std::move(context));
    }

private:
    static R Call(F& function, ValueSlot<In>& value)
    {
        if constexpr (std::is_void_v<In>) {
            return std::invoke(function);
        } else {
            return std::invoke(function, std::move(value.value));
        }
    }

    struct CycleWork {
        ExecutionContext context; // declared first: freed after the node references
        std::weak_ptr<Executor> executor;
        ValueSlot<In> value;
        ChainRef<Operation> node;

        void operator()()
        {
            WorkInfo next =
                InvokeFunctionAndGetChildInvoker(context, node->function_, node->child_, value, executor);
            node.Release();
            next.Dispatch();
        }
    };

    struct StraightWork {
        ExecutionContext context;
        std::weak_ptr<Executor> executor;
        F function;
        ValueSlot<In> value;
        ChainRef<Child> child;

        void operator()()
        {
            boost::intrusive_ptr<Child> next(child.get());
            WorkInfo work = InvokeFunctionAndGetChildInvoker(context, function, next, value, executor);
            next.reset();
            child.Release();
            work.Dispatch();
        }
    };

    static_assert(FitsWorkItem<CycleWork>() && FitsWorkItem<StraightWork>(),
                  "a chain step's function, input and context must fit a work item's 512 bytes");

    F function_;
    C continuation_;
    boost::intrusive_ptr<Child> child_;
};

template <class T = void, class U = void> class LoopSwitch;

// Closes a loop: on Loop runs the body again from its head, on Break goes on with the exit child.
template <>
class LoopSwitch<void, void> final : public OperationChild<LoopResult>, public OperationParent<void> {
public:
    explicit LoopSwitch(OperationChild<void>* loopHead) : loopHead_(loopHead), loopHeadOwner_(loopHead) {}
    ~LoopSwitch() override = default;

    LinkedOperations GetLinkedOperations() override;
    void BreakCycles() override;
    WorkInfo GetInvoker(LoopResult result, ExecutionContext context) override;
    void SetChild(boost::intrusive_ptr<OperationChild<void>> child) override
    {
        exitChild_ = std::move(child);
    }

private:
    struct LoopWork;
    struct NestedBreakWork;
    struct FinalBreakWork;

    static constexpr std::uint64_t kNoDecisionYet = ~std::uint64_t{0};

    OperationChild<void>* loopHead_;
    boost::intrusive_ptr<OperationChild<void>> loopHeadOwner_;
    boost::intrusive_ptr<OperationChild<void>> exitChild_;
    // Queued hops of the context at this switch's previous Loop decision.
    std::uint64_t hopsAtLastDecision_ = kNoDecisionYet;
};

} // namespace detail_OperationChain

} // namespace OperationChain
