#include "XqBase/common/MoveOnlyFunction.h"
#include "tools/testsupport/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <utility>

namespace {

using OperationChain::MoveOnlyFunction;

// Counts live bodies so that every construction is matched by exactly one destruction.
struct Census {
    int constructed = 0;
    int destroyed = 0;
    int calls = 0;
    int Alive() const { return constructed - destroyed; }
};

template <std::size_t Payload, std::size_t Align = alignof(void*)> struct Tracked {
    Census* census;
    alignas(Align) unsigned char payload[Payload] = {};

    explicit Tracked(Census* c) : census(c) { ++census->constructed; }
    Tracked(Tracked&& other) : census(other.census) { ++census->constructed; }
    ~Tracked() { ++census->destroyed; }
    void operator()()
    {
        ++census->calls;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(this) % Align, 0u);
    }
};

// A callable whose body (dispatch pointer + callable) plus alignment is exactly 512 bytes.
struct Exact {
    unsigned char bytes[512 - 2 * sizeof(void*)];
    void operator()() {}
};

TEST(MoveOnlyFunction, StoresAnExactFitAndRefusesOneByteOver)
{
    using Body = OperationChain::detail::mo_function_pimpl_impl<Exact, void>;
    static_assert(sizeof(Body) + alignof(Body) == 512);
    MoveOnlyFunction<512, void()> fits{Exact{}};
    EXPECT_TRUE(fits);

    MoveOnlyFunction<511, void()> tooSmall;
    EXPECT_THROW((tooSmall = MoveOnlyFunction<511, void()>(Exact{})), std::bad_alloc);
    EXPECT_FALSE(tooSmall);
    EXPECT_EQ(tooSmall.Get(), nullptr);

    // The refusal is a standard exception, so generic edges catch it.
    try {
        MoveOnlyFunction<511, void()> f{Exact{}};
        ADD_FAILURE() << "stored a callable one byte too large";
    } catch (const std::exception&) {
    }

    // Over-aligned callables need their alignment as slack.
    using Big = Tracked<64, 64>;
    using BigBody = OperationChain::detail::mo_function_pimpl_impl<Big, void>;
    Census census;
    {
        MoveOnlyFunction<sizeof(BigBody) + alignof(BigBody), void()> f{Big(&census)};
        f();
        EXPECT_THROW((MoveOnlyFunction<sizeof(BigBody) + alignof(BigBody) - 1, void()>(Big(&census))),
                     std::bad_alloc);
    }
    EXPECT_EQ(census.calls, 1);
    EXPECT_EQ(census.Alive(), 0);
}

TEST(MoveOnlyFunction, EveryBodyIsDestroyedExactlyOnce)
{
    Census census;
    {
        MoveOnlyFunction<512, void()> a{Tracked<8>(&census)};
        EXPECT_EQ(census.Alive(), 1);

        MoveOnlyFunction<512, void()> b{std::move(a)};
        EXPECT_FALSE(a);
        EXPECT_EQ(a.Get(), nullptr);
        EXPECT_EQ(census.Alive(), 1);
        a.Reset(); // resetting a moved-from function destroys nothing
        EXPECT_EQ(census.Alive(), 1);

        int constructedBefore = census.constructed;
        auto& self = b;
        b = std::move(self); // self-move: neither moved nor destroyed
        EXPECT_TRUE(b);
        EXPECT_EQ(census.Alive(), 1);
        EXPECT_EQ(census.constructed, constructedBefore);

        b();
        EXPECT_TRUE(b); // a call leaves the callable in place
        EXPECT_EQ(census.calls, 1);

        MoveOnlyFunction<512, void()> empty;
        b = std::move(empty); // empty into holding: the held callable goes
        EXPECT_FALSE(b);
        EXPECT_FALSE(empty);
        EXPECT_EQ(census.Alive(), 0);

        MoveOnlyFunction<512, void()> c{Tracked<8>(&census)};
        c.Reset();
        c.Reset();
        EXPECT_EQ(census.Alive(), 0);

        MoveOnlyFunction<512, void()> d{Tracked<8>(&census)};
        MoveOnlyFunction<512, void()> e{Tracked<8>(&census)};
        d = std::move(e); // d's own callable is destroyed first
        EXPECT_EQ(census.Alive(), 1);
        d();
    }
    EXPECT_EQ(census.calls, 2);
    EXPECT_EQ(census.Alive(), 0);
    EXPECT_GT(census.constructed, 0);
}

// Two containers whose storage starts at different offsets from a 32-byte boundary.
struct Shifted {
    unsigned char pad[8];
    MoveOnlyFunction<512, void()> f;
};

TEST(MoveOnlyFunction, MoveRealignsTheCallableForItsNewStorage)
{
    Census census;
    {
        alignas(64) MoveOnlyFunction<512, void()> plain{Tracked<24, 32>(&census)};
        alignas(64) Shifted shifted;
        shifted.f = std::move(plain);
        shifted.f();
        plain = std::move(shifted.f);
        plain();
    }
    EXPECT_EQ(census.calls, 2);
    EXPECT_EQ(census.Alive(), 0);
}

TEST(MoveOnlyFunction, ThrowingMoveLeavesTargetEmptyAndSourceHolding)
{
    Census census;
    struct MoveThrows {
        Census* census;
        bool armed;
        explicit MoveThrows(Census* c) : census(c), armed(false) { ++census->constructed; }
        MoveThrows(MoveThrows&& o) : census(o.census), armed(o.armed)
        {
            if (armed) {
                throw std::runtime_error("move");
            }
            ++census->constructed;
        }
        ~MoveThrows() { ++census->destroyed; }
        void operator()() { armed = true; }
    };
    {
        MoveOnlyFunction<512, void()> source{MoveThrows(&census)};
        source(); // arms the stored callable
        MoveOnlyFunction<512, void()> target{Tracked<8>(&census)};
        EXPECT_THROW(target = std::move(source), std::runtime_error);
        EXPECT_FALSE(target);
        EXPECT_TRUE(source);
        EXPECT_EQ(census.Alive(), 1);
    }
    EXPECT_EQ(census.Alive(), 0);
}

TEST(MoveOnlyFunction, CallableThatThrowsStaysHeld)
{
    MoveOnlyFunction<512, int(int)> f{[](int x) -> int {
        if (x < 0) {
            throw std::invalid_argument("negative");
        }
        return x * 2;
    }};
    EXPECT_EQ(f(21), 42);
    EXPECT_THROW(f(-1), std::invalid_argument);
    EXPECT_TRUE(f);
    EXPECT_EQ(f(1), 2);
}

// A move-only argument like the execution context a chain starter receives.
struct Context {
    Census* census;
    bool live = true;
    explicit Context(Census* c) : census(c) { ++census->constructed; }
    Context(Context&& o) noexcept : census(o.census), live(o.live)
    {
        o.live = false;
        ++census->constructed;
    }
    Context(const Context&) = delete;
    ~Context() { ++census->destroyed; }
};

TEST(MoveOnlyFunction, ArgumentIsMovedInAndDestroyedAfterTheCallEvenWhenItThrows)
{
    Census census;
    bool received = false;
    MoveOnlyFunction<264, void(Context)> starter{[&](Context ctx) {
        received = ctx.live;
        if (!received) {
            return;
        }
        throw std::runtime_error("step");
    }};
    Context outer(&census);
    EXPECT_THROW(starter(std::move(outer)), std::runtime_error);
    EXPECT_TRUE(received);
    EXPECT_FALSE(outer.live); // the callee got the context by move
    // outer plus the by-value parameters; all but `outer` are gone again.
    EXPECT_EQ(census.Alive(), 1);
}

TEST(MoveOnlyFunction, NoOperationAllocates)
{
    Census census;
    XqTest::AllocationCounter counter;
    {
        MoveOnlyFunction<512, void()> a{Tracked<200>(&census)};
        MoveOnlyFunction<512, void()> b{std::move(a)};
        b();
        a = std::move(b);
        a();
        auto shared = std::make_unique<int>(0); // the counter itself must see allocations
        (void)shared;
        EXPECT_EQ(counter.Count(), 1u);
        a.Reset();
    }
    EXPECT_EQ(counter.Count(), 1u);
    EXPECT_EQ(census.Alive(), 0);
}

TEST(MoveOnlyFunction, XqBaseAliasIsTheSameType)
{
    static_assert(std::is_same_v<XqBase::MoveOnlyFunction<int(), 128>, MoveOnlyFunction<128, int()>>);
    XqBase::MoveOnlyFunction<int()> f{[] { return 7; }};
    EXPECT_EQ(f(), 7);
}

} // namespace
