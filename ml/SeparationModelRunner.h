#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

// The spectrogram model behind the four-stem separator, as the separator needs it: the input's
// dimensions, its buffer, one invocation, the outputs by name, and a clone for each worker.
// No interpreter for these models ships with the product, so a runner is only made by a factory
// that someone installs (the tests do); without one, asking for a separator fails.
namespace SourceSepTFLite {

class ModelRunner {
public:
    virtual ~ModelRunner() = default;

    // [1, frames per window, bins, values per bin].
    virtual std::array<std::int32_t, 4> InputDimensions() const = 0;
    // The input tensor: frames × bins × values floats, frame-major.
    virtual std::span<float> InputBuffer() = 0;
    // False when the model could not run; the outputs then hold nothing usable.
    virtual bool Invoke() = 0;
    virtual std::size_t OutputCount() const = 0;
    virtual std::string_view OutputName(std::size_t index) const = 0;
    // Output `index`, shaped like the input.
    virtual std::span<float> OutputBuffer(std::size_t index) = 0;
    // An independent runner of the same model for another thread; null when none can be made.
    virtual std::unique_ptr<ModelRunner> Clone() const = 0;
};

// Makes a runner over model bytes with a thread count; throws std::runtime_error with the reason
// when the bytes are not a model it can run.
using ModelRunnerFactory =
    std::function<std::unique_ptr<ModelRunner>(std::span<const std::byte> model, std::int32_t threads)>;

// Any thread; takes a lock. An empty factory removes the installed one.
void SetModelRunnerFactory(ModelRunnerFactory factory);
// Any thread; takes a lock, allocates. Throws std::runtime_error when no factory is installed,
// the model is empty or the factory refuses it.
std::unique_ptr<ModelRunner> CreateModelRunner(std::span<const std::byte> model, std::int32_t threads);

} // namespace SourceSepTFLite
