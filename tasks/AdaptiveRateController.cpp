/*
 * Steers a rate so that a queue's backlog stays near rate times target time. Configure sets the
 * nominal values and starts the smoother at the expected backlog; Update then smooths each
 * reported count and maps it through two ramps, one for a queue running low and one for a queue
 * running full. GetRate just returns the last result. Configure has to come first, as the nominal
 * rate is zero until then.
 */
#include "tasks/AdaptiveRateController.h"

#include <cmath>

namespace {

// One-pole exponential smoother of the reported backlog.
struct BacklogSmoother {
    float startValue = 0.0f;
    float coefficient = 1.0f;
    float state = 0.0f;
    float timeConstant = 0.0f;

    void SetTimeConstant(float time, float samplingRate, float start)
    {
        timeConstant = time;
        startValue = start;
        if (time > 0.0f) {
            const float product = time * samplingRate;
            // For 240 updates this is 1 - exp(-1/240), about 0.00416, so a step in the backlog is
            // 63% absorbed after 240 updates.
            coefficient = static_cast<float>(1.0 - std::exp(-1.0 / static_cast<double>(product)));
        } else {
            coefficient = 1.0f;
        }
        state = startValue;
    }
    void Reset() { state = startValue; }
    float Process(float x)
    {
        state = state + coefficient * (x - state);
        return state;
    }
};

// Smoothing over 240 updates, whatever their frequency; the first 61 updates only count.
constexpr float kTimeConstantUpdates = 240.0f;
constexpr std::uint32_t kWarmUpUpdates = 60;

} // namespace

struct AdaptiveRateState {
    AdaptiveRateController::Params params;
    float rate = 0.0f;
    float targetTime = 0.0f;
    BacklogSmoother smoother;
    float output = 0.0f;
    std::uint32_t updateCount = 0;
};

AdaptiveRateController::AdaptiveRateController(const Params& params)
    : state_(std::make_unique<AdaptiveRateState>(AdaptiveRateState{params}))
{
}

AdaptiveRateController AdaptiveRateController::ForProducer(float rate, float targetTime)
{
    AdaptiveRateController controller{Params(true)};
    controller.Configure(rate, targetTime);
    return controller;
}

AdaptiveRateController AdaptiveRateController::ForConsumer(float rate, float targetTime)
{
    AdaptiveRateController controller{Params(false)};
    controller.Configure(rate, targetTime);
    return controller;
}

// Defaulted here, where AdaptiveRateState is complete, as its unique_ptr needs for deletion. A
// moved-from controller holds no state and must be assigned to before further use.
AdaptiveRateController::AdaptiveRateController(AdaptiveRateController&&) noexcept = default;
AdaptiveRateController& AdaptiveRateController::operator=(AdaptiveRateController&&) noexcept = default;
AdaptiveRateController::~AdaptiveRateController() = default;

void AdaptiveRateController::Configure(float rate, float targetTime)
{
    state_->rate = rate;
    state_->targetTime = targetTime;
    const float expected = rate * targetTime;
    state_->smoother.SetTimeConstant(kTimeConstantUpdates, 1.0f, expected);
    Reset();
}

void AdaptiveRateController::Reset()
{
    state_->smoother.Reset();
    state_->output = state_->rate;
    state_->updateCount = 0;
}

void AdaptiveRateController::Update(std::uint32_t queuedCount)
{
    AdaptiveRateState& s = *state_;
    // Tested before the increment, so counts 0 to 60 skip the block; the smoother sees none of
    // those reports.
    if (s.updateCount > kWarmUpUpdates) {
        const float smoothed = s.smoother.Process(static_cast<float>(queuedCount));
        const float g = s.rate * s.targetTime;
        const Params& p = s.params;
        // The ramps divide only strictly between their bounds, so never by zero.
        float low;
        if (smoothed <= g * p.lowFull) {
            low = 0.0f;
        } else if (smoothed >= g * p.lowStart) {
            low = 1.0f;
        } else {
            low = (smoothed - g * p.lowFull) / (g * p.lowStart - g * p.lowFull);
        }
        float high;
        if (smoothed <= g * p.highStart) {
            high = 0.0f;
        } else if (smoothed >= g * p.highFull) {
            high = 1.0f;
        } else {
            high = (smoothed - g * p.highStart) / (g * p.highFull - g * p.highStart);
        }
        const float o = p.producerSide ? p.correction : -p.correction;
        // With the default parameters and g = 200, a producer gets 1.6 times the rate up to a
        // backlog of 50, 1.3 times at 75, the nominal rate from 100 to 240, and 0.4 times from
        // 300. A consumer has the sign of o reversed, so the factors mirror around 1.
        s.output = ((1.0f - o * high) + (1.0f - low) * o) * s.rate;
    }
    ++s.updateCount;
}

float AdaptiveRateController::GetRate() const
{
    return state_->output;
}
