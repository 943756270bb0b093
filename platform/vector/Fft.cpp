#include "platform/vector/Fft.h"

#include "platform/threadpool/ThreadPool.h"
#include "platform/vector/detail/FftWisdom.h"

#include <fftw3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace XqPlatform::Vector {
namespace {

constexpr std::uint32_t kMagic = 0x58514654; // "XQFT"

template <typename T> struct Fftw;

template <> struct Fftw<float> {
    using Plan = fftwf_plan;
    using Cpx = fftwf_complex;
    static void* Malloc(std::size_t bytes) { return fftwf_malloc(bytes); }
    static void Free(void* p) { fftwf_free(p); }
    static Plan R2C(int n, float* in, Cpx* out, unsigned flags)
    {
        return fftwf_plan_dft_r2c_1d(n, in, out, flags);
    }
    static Plan C2R(int n, Cpx* in, float* out, unsigned flags)
    {
        return fftwf_plan_dft_c2r_1d(n, in, out, flags);
    }
    static Plan C2C(int n, Cpx* in, Cpx* out, int sign, unsigned flags)
    {
        return fftwf_plan_dft_1d(n, in, out, sign, flags);
    }
    static void Destroy(Plan p) { fftwf_destroy_plan(p); }
    static void ExecR2C(Plan p, float* in, Cpx* out) { fftwf_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Cpx* in, float* out) { fftwf_execute_dft_c2r(p, in, out); }
    static void ExecC2C(Plan p, Cpx* in, Cpx* out) { fftwf_execute_dft(p, in, out); }
    static int AlignmentOf(const float* p) { return fftwf_alignment_of(const_cast<float*>(p)); }
};

template <> struct Fftw<double> {
    using Plan = fftw_plan;
    using Cpx = fftw_complex;
    static void* Malloc(std::size_t bytes) { return fftw_malloc(bytes); }
    static void Free(void* p) { fftw_free(p); }
    static Plan R2C(int n, double* in, Cpx* out, unsigned flags)
    {
        return fftw_plan_dft_r2c_1d(n, in, out, flags);
    }
    static Plan C2R(int n, Cpx* in, double* out, unsigned flags)
    {
        return fftw_plan_dft_c2r_1d(n, in, out, flags);
    }
    static Plan C2C(int n, Cpx* in, Cpx* out, int sign, unsigned flags)
    {
        return fftw_plan_dft_1d(n, in, out, sign, flags);
    }
    static void Destroy(Plan p) { fftw_destroy_plan(p); }
    static void ExecR2C(Plan p, double* in, Cpx* out) { fftw_execute_dft_r2c(p, in, out); }
    static void ExecC2R(Plan p, Cpx* in, double* out) { fftw_execute_dft_c2r(p, in, out); }
    static void ExecC2C(Plan p, Cpx* in, Cpx* out) { fftw_execute_dft(p, in, out); }
    static int AlignmentOf(const double* p) { return fftw_alignment_of(const_cast<double*>(p)); }
};

bool IsReal(FftKind kind)
{
    return kind == FftKind::RealFloat || kind == FftKind::RealDouble;
}

bool IsDouble(FftKind kind)
{
    return kind == FftKind::RealDouble || kind == FftKind::ComplexDouble;
}

// Values of a CCS spectrum: bins 0..N/2 as pairs (N + 2 for every N but 1).
std::size_t CcsValues(std::size_t n)
{
    return 2 * (n / 2 + 1);
}

// Values (of the kind's precision) of the larger side of one transform.
std::size_t WorkValues(FftKind kind, std::size_t n)
{
    return IsReal(kind) ? CcsValues(n) : 2 * n;
}

constexpr std::size_t kWorkAlignment = 64;

// The work buffer holds two aligned areas of WorkValues each: an input and an output stage.
std::size_t AreaBytes(FftKind kind, std::size_t n, std::size_t valueBytes)
{
    return (WorkValues(kind, n) * valueBytes + kWorkAlignment - 1) & ~(kWorkAlignment - 1);
}

template <typename T> T* AlignedWork(void* work)
{
    const auto address = reinterpret_cast<std::uintptr_t>(work);
    return reinterpret_cast<T*>((address + kWorkAlignment - 1) & ~(kWorkAlignment - 1));
}

bool Overlap(const void* a, std::size_t aBytes, const void* b, std::size_t bBytes)
{
    const auto a0 = reinterpret_cast<std::uintptr_t>(a);
    const auto b0 = reinterpret_cast<std::uintptr_t>(b);
    return a0 < b0 + bBytes && b0 < a0 + aBytes;
}

} // namespace

// Lives inside the caller's set-up memory. One plan per direction, for arrays with FFTW's SIMD
// alignment: FFTW's plans for any alignment run 1.6 to 3 times slower, so arrays off that alignment
// (pool memory is packed) go through aligned stages in the work buffer instead, and the results do
// not depend on where the caller's arrays lie.
class FftSpec {
public:
    std::uint32_t magic = kMagic;
    FftKind kind = FftKind::RealFloat;
    int order = 0;
    int n = 1;
    std::size_t areaBytes = 0;
    // The plans transforms run; measured ones replace estimated ones while transforms may run.
    std::atomic<void*> forward{nullptr};
    std::atomic<void*> inverse{nullptr};
    std::atomic<bool> measured{false};
    // Replaced estimated plans live until release: a transform on another thread may still use them.
    void* oldForward = nullptr;
    void* oldInverse = nullptr;
    // Guarded by the measuring state's lock.
    bool waiting = false;
    bool tried = false;
};

namespace {

std::size_t SpecFootprint()
{
    return sizeof(FftSpec) + alignof(FftSpec);
}

template <typename T> void DestroyPlan(void* plan)
{
    if (plan != nullptr) {
        std::lock_guard<std::mutex> guard(detail::PlannerLock());
        Fftw<T>::Destroy(static_cast<typename Fftw<T>::Plan>(plan));
    }
}

// Both directions' plans of one problem, or none. Each planner call holds the planner lock on its
// own, so a measurement keeps other set-up threads waiting for one plan at most.
template <typename T> bool MakePlans(FftKind kind, int n, unsigned flags, void*& forward, void*& inverse)
{
    using F = Fftw<T>;
    const std::size_t values = WorkValues(kind, static_cast<std::size_t>(n));
    T* a = static_cast<T*>(F::Malloc(values * sizeof(T)));
    T* b = static_cast<T*>(F::Malloc(values * sizeof(T)));
    typename F::Plan fwd{};
    typename F::Plan inv{};
    if (a != nullptr && b != nullptr) {
        auto* ca = reinterpret_cast<typename F::Cpx*>(a);
        auto* cb = reinterpret_cast<typename F::Cpx*>(b);
        if (IsReal(kind)) {
            {
                std::lock_guard<std::mutex> guard(detail::PlannerLock());
                fwd = F::R2C(n, a, cb, flags);
            }
            std::lock_guard<std::mutex> guard(detail::PlannerLock());
            inv = F::C2R(n, ca, b, flags | FFTW_DESTROY_INPUT);
        } else {
            {
                std::lock_guard<std::mutex> guard(detail::PlannerLock());
                fwd = F::C2C(n, ca, cb, FFTW_FORWARD, flags);
            }
            // Not input-destroying: the estimate then picks as fast a plan as FFTW's own
            // default, where with the flag it picks slower ones (by up to 1.8 times).
            std::lock_guard<std::mutex> guard(detail::PlannerLock());
            inv = F::C2C(n, ca, cb, FFTW_BACKWARD, flags);
        }
    }
    F::Free(a);
    F::Free(b);
    if (fwd == nullptr || inv == nullptr) {
        DestroyPlan<T>(fwd);
        DestroyPlan<T>(inv);
        return false;
    }
    forward = fwd;
    inverse = inv;
    return true;
}

bool MakePlansOf(FftKind kind, int n, unsigned flags, void*& forward, void*& inverse)
{
    return IsDouble(kind) ? MakePlans<double>(kind, n, flags, forward, inverse)
                          : MakePlans<float>(kind, n, flags, forward, inverse);
}

void DestroyPlanOf(FftKind kind, void* plan)
{
    IsDouble(kind) ? DestroyPlan<double>(plan) : DestroyPlan<float>(plan);
}

constexpr unsigned kEstimated = FFTW_ESTIMATE;
constexpr unsigned kMeasured = FFTW_MEASURE;

// Measured plans from wisdom alone (never measuring): what FFTW holds, else what was read from
// the cache file or measured in this process, imported again (others may have made FFTW forget).
bool PlansFromWisdom(FftKind kind, int n, void*& forward, void*& inverse)
{
    if (MakePlansOf(kind, n, kMeasured | FFTW_WISDOM_ONLY, forward, inverse)) {
        return true;
    }
    detail::ImportKnownWisdom();
    return MakePlansOf(kind, n, kMeasured | FFTW_WISDOM_ONLY, forward, inverse);
}

// Set-ups that run estimated plans while their measured ones are found, and the one background
// job (at most) that finds them.
struct Measuring {
    std::mutex lock;
    std::condition_variable idle;
    std::vector<FftSpec*> waiting;
    bool jobQueued = false;
    bool wisdomRead = false;
    std::atomic<bool> enabled{false};
};

Measuring& MeasuringState()
{
    // Never destroyed: instances that a host ends from an exit handler still reach it.
    static auto* const state = new Measuring;
    return *state;
}

struct MeasuringWorker {
    Platform::ThreadPool::Group group{Platform::ThreadPool::Priority::Low, true};
};

MeasuringWorker& Worker()
{
    // Never destroyed: instances that a host ends from an exit handler still make plans, which
    // queue their measuring; a job that still runs at exit uses only state that stays.
    static auto* const worker = new MeasuringWorker;
    return *worker;
}

// Takes the measured plans for `fftSetUp` when it still waits for them (the measuring state's lock
// held); false when it was released meanwhile.
bool Install(Measuring& state, FftSpec* fftSetUp, FftKind kind, int n, void* forward, void* inverse)
{
    const auto it = std::find(state.waiting.begin(), state.waiting.end(), fftSetUp);
    if (it == state.waiting.end() || fftSetUp->kind != kind || fftSetUp->n != n) {
        return false;
    }
    fftSetUp->oldForward = fftSetUp->forward.exchange(forward, std::memory_order_acq_rel);
    fftSetUp->oldInverse = fftSetUp->inverse.exchange(inverse, std::memory_order_acq_rel);
    fftSetUp->measured.store(true, std::memory_order_release);
    fftSetUp->waiting = false;
    state.waiting.erase(it);
    return true;
}

// Swaps measured plans into the waiting set-ups that wisdom now covers. Measuring state's lock held.
void InstallFromWisdom(Measuring& state)
{
    for (std::size_t i = 0; i < state.waiting.size();) {
        FftSpec* fftSetUp = state.waiting[i];
        void* forward = nullptr;
        void* inverse = nullptr;
        if (!PlansFromWisdom(fftSetUp->kind, fftSetUp->n, forward, inverse)) {
            ++i;
        } else if (!Install(state, fftSetUp, fftSetUp->kind, fftSetUp->n, forward, inverse)) {
            DestroyPlanOf(fftSetUp->kind, forward);
            DestroyPlanOf(fftSetUp->kind, inverse);
            ++i;
        }
    }
}

void MeasureJob()
{
    Measuring& state = MeasuringState();
    bool readNow = false;
    {
        std::lock_guard<std::mutex> guard(state.lock);
        readNow = !state.wisdomRead;
        state.wisdomRead = true;
    }
    if (readNow) {
        detail::ReadCachedWisdom();
    }
    bool unsaved = false;
    for (;;) {
        FftSpec* fftSetUp = nullptr;
        FftKind kind = FftKind::RealFloat;
        int n = 0;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            InstallFromWisdom(state);
            for (FftSpec* waiting : state.waiting) {
                if (!waiting->tried) {
                    fftSetUp = waiting;
                    break;
                }
            }
            if (fftSetUp == nullptr && !unsaved) {
                state.jobQueued = false;
                state.idle.notify_all();
                return;
            }
            if (fftSetUp != nullptr) {
                fftSetUp->tried = true;
                kind = fftSetUp->kind;
                n = fftSetUp->n;
            }
        }
        if (fftSetUp == nullptr) {
            detail::KeepMeasuredWisdom();
            unsaved = false;
            continue;
        }
        // Planned afresh with measuring rather than from wisdom alone: FFTW cannot always rebuild
        // a measured plan from its wisdom, and what it has it reuses without measuring again.
        void* forward = nullptr;
        void* inverse = nullptr;
        if (!MakePlansOf(kind, n, kMeasured, forward, inverse)) {
            continue;
        }
        unsaved = true;
        bool installed = false;
        {
            std::lock_guard<std::mutex> guard(state.lock);
            installed = Install(state, fftSetUp, kind, n, forward, inverse);
        }
        if (!installed) {
            DestroyPlanOf(kind, forward);
            DestroyPlanOf(kind, inverse);
        }
    }
}

// Set-up thread. Queues the set-up for measured plans and starts the job when none runs.
void AwaitMeasuredPlans(FftSpec& fftSetUp)
{
    Measuring& state = MeasuringState();
    std::lock_guard<std::mutex> guard(state.lock);
    fftSetUp.waiting = true;
    state.waiting.push_back(&fftSetUp);
    if (state.jobQueued) {
        return;
    }
    std::function<void()> job = &MeasureJob;
    state.jobQueued = Worker().group.Submit(job);
}

void StopAwaiting(FftSpec& fftSetUp)
{
    Measuring& state = MeasuringState();
    std::lock_guard<std::mutex> guard(state.lock);
    if (fftSetUp.waiting) {
        state.waiting.erase(std::find(state.waiting.begin(), state.waiting.end(), &fftSetUp));
        fftSetUp.waiting = false;
    }
}

template <typename T> bool Aligned(const T* p)
{
    return Fftw<T>::AlignmentOf(p) == 0;
}

template <typename T>
Status CheckSpec(const FftSpec* fftSpec, bool real, const void* src, const void* dst, const void* work)
{
    if (fftSpec == nullptr || src == nullptr || dst == nullptr || work == nullptr) {
        return Status::NullPointerError;
    }
    if (fftSpec->magic != kMagic || IsReal(fftSpec->kind) != real ||
        IsDouble(fftSpec->kind) != std::is_same_v<T, double>) {
        return Status::BadArgumentError;
    }
    return Status::Ok;
}

// The input stage is the work buffer's first area, the output stage its second.
template <typename T> T* InputStage(void* work)
{
    return AlignedWork<T>(work);
}

template <typename T> T* OutputStage(const FftSpec* fftSpec, void* work)
{
    return reinterpret_cast<T*>(reinterpret_cast<std::uint8_t*>(AlignedWork<T>(work)) + fftSpec->areaBytes);
}

// Where the plan writes: the caller's array when aligned, else the output stage.
template <typename T> T* OutputOf(const FftSpec* fftSpec, T* dst, void* work)
{
    return Aligned(dst) ? dst : OutputStage<T>(fftSpec, work);
}

template <typename T> void CopyOut(const T* out, T* dst, std::size_t values)
{
    if (out != dst) {
        std::memcpy(dst, out, values * sizeof(T));
    }
}

template <typename T> Status ForwardR(const FftSpec* fftSpec, const T* src, T* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, true, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const std::size_t n = static_cast<std::size_t>(fftSpec->n);
    const std::size_t values = CcsValues(n);
    T* in = const_cast<T*>(src);
    // The plan is out of place: stage an overlapping or unaligned input.
    if (!Aligned(src) || Overlap(src, n * sizeof(T), dst, values * sizeof(T))) {
        in = InputStage<T>(work);
        std::memcpy(in, src, n * sizeof(T));
    }
    T* out = OutputOf(fftSpec, dst, work);
    F::ExecR2C(static_cast<typename F::Plan>(fftSpec->forward.load(std::memory_order_acquire)), in, reinterpret_cast<typename F::Cpx*>(out));
    CopyOut(out, dst, values);
    return Status::Ok;
}

template <typename T> Status InverseR(const FftSpec* fftSpec, const T* src, T* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, true, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const std::size_t n = static_cast<std::size_t>(fftSpec->n);
    const std::size_t values = CcsValues(n);
    const T scale = T(1) / static_cast<T>(n);
    // The complex-to-real transform consumes its input, and the caller's spectrum stays intact:
    // the scaled copy into the work buffer does both jobs in one pass.
    T* staged = InputStage<T>(work);
    for (std::size_t i = 0; i < values; ++i) {
        staged[i] = src[i] * scale;
    }
    T* out = OutputOf(fftSpec, dst, work);
    F::ExecC2R(static_cast<typename F::Plan>(fftSpec->inverse.load(std::memory_order_acquire)), reinterpret_cast<typename F::Cpx*>(staged), out);
    CopyOut(out, dst, n);
    return Status::Ok;
}

template <typename T> Status ForwardPack(const FftSpec* fftSpec, const T* src, T* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, true, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const int n = fftSpec->n;
    T* ccs = OutputStage<T>(fftSpec, work);
    T* in = const_cast<T*>(src);
    if (!Aligned(src)) {
        in = InputStage<T>(work);
        std::memcpy(in, src, static_cast<std::size_t>(n) * sizeof(T));
    }
    F::ExecR2C(static_cast<typename F::Plan>(fftSpec->forward.load(std::memory_order_acquire)), in, reinterpret_cast<typename F::Cpx*>(ccs));
    // R0, then R1 I1 ... and, for even N, R(N/2) last.
    dst[0] = ccs[0];
    for (int k = 1; k < n; ++k) {
        dst[k] = ccs[k + 1];
    }
    return Status::Ok;
}

template <typename T> Status InversePack(const FftSpec* fftSpec, const T* src, T* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, true, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const int n = fftSpec->n;
    const T scale = T(1) / static_cast<T>(n);
    T* ccs = InputStage<T>(work);
    ccs[0] = src[0] * scale;
    ccs[1] = T(0);
    for (int k = 1; k < n; ++k) {
        ccs[k + 1] = src[k] * scale;
    }
    if (n >= 2) {
        ccs[n + 1] = T(0);
    }
    T* out = OutputOf(fftSpec, dst, work);
    F::ExecC2R(static_cast<typename F::Plan>(fftSpec->inverse.load(std::memory_order_acquire)), reinterpret_cast<typename F::Cpx*>(ccs), out);
    CopyOut(out, dst, static_cast<std::size_t>(n));
    return Status::Ok;
}

// An out-of-place complex plan leaves its input as it was, so an aligned source apart from the
// destination is read where it is.
template <typename T>
Status RunC2CAsIs(const FftSpec* fftSpec, std::atomic<void*> FftSpec::*plan, const Complex<T>* src,
                  Complex<T>* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, false, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const std::size_t values = 2 * static_cast<std::size_t>(fftSpec->n);
    T* in = reinterpret_cast<T*>(const_cast<Complex<T>*>(src));
    T* to = reinterpret_cast<T*>(dst);
    if (!Aligned(in) || Overlap(src, values * sizeof(T), dst, values * sizeof(T))) {
        T* staged = InputStage<T>(work);
        std::memcpy(staged, in, values * sizeof(T));
        in = staged;
    }
    T* out = OutputOf(fftSpec, to, work);
    F::ExecC2C(static_cast<typename F::Plan>((fftSpec->*plan).load(std::memory_order_acquire)),
               reinterpret_cast<typename F::Cpx*>(in), reinterpret_cast<typename F::Cpx*>(out));
    CopyOut(out, to, values);
    return Status::Ok;
}

template <typename T>
Status ForwardC(const FftSpec* fftSpec, const Complex<T>* src, Complex<T>* dst, void* work)
{
    return RunC2CAsIs(fftSpec, &FftSpec::forward, src, dst, work);
}

template <typename T>
Status InverseC(const FftSpec* fftSpec, const Complex<T>* src, Complex<T>* dst, void* work)
{
    if (const Status s = CheckSpec<T>(fftSpec, false, src, dst, work); s != Status::Ok) {
        return s;
    }
    using F = Fftw<T>;
    const std::size_t values = 2 * static_cast<std::size_t>(fftSpec->n);
    const T scale = T(1) / static_cast<T>(fftSpec->n);
    const T* from = reinterpret_cast<const T*>(src);
    T* staged = InputStage<T>(work);
    for (std::size_t i = 0; i < values; ++i) {
        staged[i] = from[i] * scale;
    }
    T* to = reinterpret_cast<T*>(dst);
    T* out = OutputOf(fftSpec, to, work);
    F::ExecC2C(static_cast<typename F::Plan>(fftSpec->inverse.load(std::memory_order_acquire)), reinterpret_cast<typename F::Cpx*>(staged),
               reinterpret_cast<typename F::Cpx*>(out));
    CopyOut(out, to, values);
    return Status::Ok;
}

template <typename T>
Status InverseCUnscaled(const FftSpec* fftSpec, const Complex<T>* src, Complex<T>* dst, void* work)
{
    return RunC2CAsIs(fftSpec, &FftSpec::inverse, src, dst, work);
}

} // namespace

Status FftGetSize(FftKind kind, int order, FftSizes* sizes)
{
    if (sizes == nullptr) {
        return Status::NullPointerError;
    }
    if (order < 0 || order > kMaxFftOrder) {
        return Status::FftOrderError;
    }
    if (static_cast<int>(kind) < 0 || static_cast<int>(kind) > static_cast<int>(FftKind::ComplexDouble)) {
        return Status::BadArgumentError;
    }
    const std::size_t n = std::size_t{1} << order;
    const std::size_t valueBytes = IsDouble(kind) ? sizeof(double) : sizeof(float);
    sizes->specBytes = static_cast<std::uint32_t>(SpecFootprint());
    sizes->initBytes = 0;
    sizes->workBytes = static_cast<std::uint32_t>(2 * AreaBytes(kind, n, valueBytes) + kWorkAlignment);
    return Status::Ok;
}

Status FftInit(FftKind kind, int order, void* specMemory, std::uint32_t specBytes, void* initBuffer,
               FftSpec** fftSpec)
{
    (void)initBuffer;
    if (specMemory == nullptr || fftSpec == nullptr) {
        return Status::NullPointerError;
    }
    *fftSpec = nullptr;
    FftSizes sizes;
    if (const Status s = FftGetSize(kind, order, &sizes); s != Status::Ok) {
        return s;
    }
    if (specBytes < sizes.specBytes) {
        return Status::SizeError;
    }
    const auto address = reinterpret_cast<std::uintptr_t>(specMemory);
    void* place = reinterpret_cast<void*>((address + alignof(FftSpec) - 1) & ~(alignof(FftSpec) - 1));
    auto* made = new (place) FftSpec();
    made->kind = kind;
    made->order = order;
    made->n = 1 << order;
    made->areaBytes = AreaBytes(kind, static_cast<std::size_t>(made->n), IsDouble(kind) ? sizeof(double) : sizeof(float));
    void* forward = nullptr;
    void* inverse = nullptr;
    const bool measuring = MeasuringState().enabled.load(std::memory_order_relaxed);
    if (measuring && PlansFromWisdom(kind, made->n, forward, inverse)) {
        made->measured.store(true, std::memory_order_relaxed);
    } else if (!MakePlansOf(kind, made->n, kEstimated, forward, inverse)) {
        FftRelease(made);
        return Status::MemoryAllocationError;
    } else if (measuring) {
        made->forward.store(forward, std::memory_order_relaxed);
        made->inverse.store(inverse, std::memory_order_relaxed);
        AwaitMeasuredPlans(*made);
        *fftSpec = made;
        return Status::Ok;
    }
    made->forward.store(forward, std::memory_order_relaxed);
    made->inverse.store(inverse, std::memory_order_relaxed);
    *fftSpec = made;
    return Status::Ok;
}

void FftRelease(FftSpec* fftSpec)
{
    if (fftSpec == nullptr || fftSpec->magic != kMagic) {
        return;
    }
    StopAwaiting(*fftSpec);
    for (void* plan : {fftSpec->forward.exchange(nullptr), fftSpec->inverse.exchange(nullptr), fftSpec->oldForward,
                       fftSpec->oldInverse}) {
        DestroyPlanOf(fftSpec->kind, plan);
    }
    fftSpec->magic = 0;
    fftSpec->~FftSpec();
}

int FftOrder(const FftSpec* fftSpec)
{
    return fftSpec != nullptr ? fftSpec->order : -1;
}

FftKind FftKindOf(const FftSpec* fftSpec)
{
    return fftSpec != nullptr ? fftSpec->kind : FftKind::RealFloat;
}

void FftEnableMeasuredPlans(bool enable)
{
    MeasuringState().enabled.store(enable, std::memory_order_relaxed);
}

bool FftHasMeasuredPlans(const FftSpec* fftSpec)
{
    return fftSpec != nullptr && fftSpec->measured.load(std::memory_order_acquire);
}

bool FftWaitForMeasuredPlans(std::int64_t timeoutMilliseconds)
{
    Measuring& state = MeasuringState();
    std::unique_lock<std::mutex> guard(state.lock);
    return state.idle.wait_for(guard, std::chrono::milliseconds(timeoutMilliseconds),
                               [&] { return !state.jobQueued; });
}

Status FftForwardRToCCS(const FftSpec* fftSpec, const float* src, float* dst, void* work)
{
    return ForwardR(fftSpec, src, dst, work);
}
Status FftInverseCCSToR(const FftSpec* fftSpec, const float* src, float* dst, void* work)
{
    return InverseR(fftSpec, src, dst, work);
}
Status FftForwardRToCCS(const FftSpec* fftSpec, const double* src, double* dst, void* work)
{
    return ForwardR(fftSpec, src, dst, work);
}
Status FftInverseCCSToR(const FftSpec* fftSpec, const double* src, double* dst, void* work)
{
    return InverseR(fftSpec, src, dst, work);
}
Status FftForwardRToPack(const FftSpec* fftSpec, const float* src, float* dst, void* work)
{
    return ForwardPack(fftSpec, src, dst, work);
}
Status FftInversePackToR(const FftSpec* fftSpec, const float* src, float* dst, void* work)
{
    return InversePack(fftSpec, src, dst, work);
}
Status FftForwardRToPack(const FftSpec* fftSpec, const double* src, double* dst, void* work)
{
    return ForwardPack(fftSpec, src, dst, work);
}
Status FftInversePackToR(const FftSpec* fftSpec, const double* src, double* dst, void* work)
{
    return InversePack(fftSpec, src, dst, work);
}
Status FftForwardCToC(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work)
{
    return ForwardC(fftSpec, src, dst, work);
}
Status FftInverseCToC(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work)
{
    return InverseC(fftSpec, src, dst, work);
}
Status FftForwardCToC(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work)
{
    return ForwardC(fftSpec, src, dst, work);
}
Status FftInverseCToC(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work)
{
    return InverseC(fftSpec, src, dst, work);
}
Status FftInverseCToCUnscaled(const FftSpec* fftSpec, const Complex32* src, Complex32* dst, void* work)
{
    return InverseCUnscaled(fftSpec, src, dst, work);
}
Status FftInverseCToCUnscaled(const FftSpec* fftSpec, const Complex64* src, Complex64* dst, void* work)
{
    return InverseCUnscaled(fftSpec, src, dst, work);
}

} // namespace XqPlatform::Vector
