#pragma once

#include <cstdint>
#include <memory>

struct AdaptiveRateState;

// Keeps a producer-consumer queue near a target backlog (rate x target time items) by adjusting a
// rate between (1 - correction) and (1 + correction) times the nominal rate. The backlog reported
// to Update is smoothed over about 240 calls after a warm-up of 61 calls.
// Not synchronised: one thread drives a controller at a time. Update and GetRate take no lock and
// do not allocate; construction allocates.
class AdaptiveRateController {
public:
    struct Params {
        float correction = 0.6f;
        float highStart = 1.2f;
        float highFull = 1.5f;
        float lowFull = 0.25f;
        float lowStart = 0.5f;
        bool producerSide = true;

        // The defaults, for the side whose rate the output drives.
        explicit Params(bool producer) : producerSide(producer) {}
    };

    // Must be configured before Update or GetRate is used.
    explicit AdaptiveRateController(const Params& params);
    // Default parameters, configured at once: the output is the rate of the side that fills the queue
    // (a fuller queue lowers it), or of the side that empties it (a fuller queue raises it).
    static AdaptiveRateController ForProducer(float rate, float targetTime);
    static AdaptiveRateController ForConsumer(float rate, float targetTime);

    AdaptiveRateController(AdaptiveRateController&&) noexcept;
    AdaptiveRateController& operator=(AdaptiveRateController&&) noexcept;
    AdaptiveRateController(const AdaptiveRateController&) = delete;
    AdaptiveRateController& operator=(const AdaptiveRateController&) = delete;
    ~AdaptiveRateController();

    // Sets the nominal rate (per second) and the target backlog time (seconds), then restarts.
    void Configure(float rate, float targetTime);
    // Restarts the warm-up with the configured values; the output is the nominal rate again.
    void Reset();
    // Reports the number of items waiting in the queue.
    void Update(std::uint32_t queuedCount);
    // The adjusted rate, per second.
    float GetRate() const;

private:
    std::unique_ptr<AdaptiveRateState> state_;
};
