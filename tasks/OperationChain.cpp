#include "tasks/OperationChain.h"

#include "tasks/DiagnosticSink.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>

namespace OperationChain {

detail_OperationChain::Resolution ChannelContinuation::Resolve(const std::weak_ptr<Executor>& current) const
{
    auto map = map_.lock();
    if (!map) {
        return {};
    }
    if (auto route = map->FindRoute(current)) {
        const ChannelRoute step{route->to, channel_};
        std::shared_ptr<Executor> executor = map->Find(step, strategy_);
        const bool queued = executor && !(step.from == step.to && strategy_ == IMMEDIATE);
        return {executor, queued};
    }
    // Outside threads reach only notify channels, whose executors always queue.
    std::shared_ptr<Executor> executor = map->FindExecutorFromOutside(channel_);
    const bool queued = executor != nullptr;
    return {executor, queued};
}

Future<void>::~Future()
{
    if (!starter_) {
        return;
    }
    Starter starter = std::move(starter_);
    try {
        starter(std::move(context_));
    } catch (...) {
        ReportDiagnostic("Starting an operation chain threw");
    }
}

namespace {

// Starts a chain: asks its first step for its work, lets the step go, hands the work on.
struct ChainStarter {
    detail_OperationChain::ChainRef<detail_OperationChain::OperationChild<void>> head;

    void operator()(ExecutionContext context)
    {
        detail_OperationChain::WorkInfo work = head->GetInvoker(std::move(context));
        head.Release();
        work.Dispatch();
    }
};

} // namespace

Future<void> Execute(ExecutionContext context, Chain<void, void> chain)
{
    using Access = detail_OperationChain::ChainAccess;
    detail_OperationChain::ChainRef<detail_OperationChain::OperationChild<void>> head(
        Access::TakeHead(chain));
    ArenaAppend(context.Arena(), Access::TakeArena(chain));
    if (!head) {
        // A consumed chain has nothing to start.
        return Future<void>(std::move(context), Future<void>::Starter());
    }
    return Future<void>(std::move(context), Future<void>::Starter(ChainStarter{std::move(head)}));
}

namespace detail_OperationChain {

void ThrowArenaFull()
{
    throw std::bad_alloc();
}

namespace {
using NodeQueue = boost::container::small_vector<OperationBase*, 10>;
using VisitedNodes = boost::container::small_vector<OperationBase*, 100>;

bool Visited(const VisitedNodes& visited, OperationBase* node)
{
    return std::find(visited.begin(), visited.end(), node) != visited.end();
}
} // namespace

bool IsReachable(OperationBase* start, OperationBase* target, std::optional<Edge> excluded)
{
    NodeQueue queue{start};
    VisitedNodes visited;
    while (!queue.empty()) {
        OperationBase* node = queue.back();
        visited.push_back(node);
        LinkedOperations linked = node->GetLinkedOperations();
        queue.pop_back();
        for (OperationBase* next : linked) {
            if (excluded && excluded->from == node && excluded->to == next) {
                continue;
            }
            if (next == target) {
                return true;
            }
            if (!Visited(visited, next)) {
                queue.insert(queue.begin(), next);
            }
        }
    }
    return false;
}

void BreakCyclesFrom(OperationBase* start)
{
    // Every reachable node is referenced before any cycle is opened: opening one may otherwise
    // destroy a loop body that the walk would still read through the switch's plain head pointer.
    boost::container::small_vector<boost::intrusive_ptr<OperationBase>, 100> held;
    held.emplace_back(start);
    for (std::size_t next = 0; next < held.size(); ++next) {
        for (OperationBase* linked : held[next]->GetLinkedOperations()) {
            if (std::none_of(held.begin(), held.end(),
                             [linked](const auto& h) { return h.get() == linked; })) {
                held.emplace_back(linked);
            }
        }
    }
    for (const auto& node : held) {
        node->BreakCycles();
    }
    held.clear();
}

// LoopSwitch

struct LoopSwitch<void, void>::LoopWork {
    ExecutionContext context;
    ChainRef<LoopSwitch> self;

    void operator()()
    {
        OperationChild<void>* head = self->loopHead_;
        self.Release();
        WorkInfo work = head->GetInvoker(std::move(context));
        work.Dispatch();
    }
};

struct LoopSwitch<void, void>::NestedBreakWork {
    ExecutionContext context;
    ChainRef<LoopSwitch> self;

    void operator()()
    {
        // Opens only this loop's own cycle; its head stays alive through the outer loop.
        self->loopHeadOwner_.reset();
        WorkInfo work = self->exitChild_->GetInvoker(std::move(context));
        self.Release();
        work.Dispatch();
    }
};

struct LoopSwitch<void, void>::FinalBreakWork {
    ExecutionContext context;
    ChainRef<OperationChild<void>> exitChild;
    ChainRef<OperationChild<void>> loopHeadOwner;

    void operator()()
    {
        // The loop's nodes go before anything after the loop runs.
        loopHeadOwner.Release();
        if (exitChild) {
            WorkInfo work = exitChild->GetInvoker(std::move(context));
            exitChild.Release();
            work.Dispatch();
        }
    }
};

LinkedOperations LoopSwitch<void, void>::GetLinkedOperations()
{
    LinkedOperations linked;
    linked.push_back(loopHead_);
    if (exitChild_) {
        linked.push_back(exitChild_.get());
    }
    return linked;
}

void LoopSwitch<void, void>::BreakCycles()
{
    loopHeadOwner_.reset();
}

WorkInfo LoopSwitch<void, void>::GetInvoker(LoopResult result, ExecutionContext context)
{
    static_assert(FitsWorkItem<LoopWork>() && FitsWorkItem<NestedBreakWork>() &&
                  FitsWorkItem<FinalBreakWork>());
    const std::weak_ptr<Executor> immediate = ProcessImmediateExecutor();
    if (result.valueless_by_exception()) {
        // Unreachable with empty alternatives; the caller checks before it gives up the context.
        throw std::bad_variant_access();
    }
    if (result.index() == 0) {
        // A round that never went through a queue ran inline on the stack of the previous one
        // (the map is gone, or every hop was inline): end the chain rather than recurse without bound.
        const std::uint64_t hops = context.QueuedHops();
        const bool unwound = hopsAtLastDecision_ == kNoDecisionYet || hops != hopsAtLastDecision_;
        hopsAtLastDecision_ = hops;
        if (!unwound) {
            ReportDiagnostic("Operation chain loop ended: a round ran without a queued step");
            BreakCyclesFrom(this);
            return EndOfChain(std::move(context));
        }
        return WorkInfo{immediate, WorkItem(LoopWork{std::move(context), ChainRef<LoopSwitch>(this)})};
    }
    const bool nested = IsReachable(this, this, Edge{this, loopHead_});
    if (nested) {
        return WorkInfo{immediate, WorkItem(NestedBreakWork{std::move(context), ChainRef<LoopSwitch>(this)})};
    }
    return WorkInfo{immediate, WorkItem(FinalBreakWork{
                                   std::move(context), ChainRef<OperationChild<void>>(std::move(exitChild_)),
                                   ChainRef<OperationChild<void>>(std::move(loopHeadOwner_))})};
}

} // namespace detail_OperationChain

} // namespace OperationChain
