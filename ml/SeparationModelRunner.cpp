/*
 * Keeps one process-wide factory behind a lock and makes model runners with it, turning a missing
 * factory, an empty model or a null runner into an exception.
 */
#include "ml/SeparationModelRunner.h"

#include "XqBase/Util/LockedValue.h"

#include <stdexcept>
#include <utility>

namespace SourceSepTFLite {
namespace {

Util::LockedValue<ModelRunnerFactory>& Factory()
{
    static Util::LockedValue<ModelRunnerFactory> factory;
    return factory;
}

} // namespace

void SetModelRunnerFactory(ModelRunnerFactory factory)
{
    Factory().Set(std::move(factory));
}

std::unique_ptr<ModelRunner> CreateModelRunner(std::span<const std::byte> model, std::int32_t threads)
{
    // A copy, so installing another factory meanwhile does not change the one this call uses.
    const ModelRunnerFactory factory = Factory().Get();
    if (!factory)
        throw std::runtime_error("four-stem separation is not available: no runner for its model is installed");
    if (model.data() == nullptr || model.empty())
        throw std::runtime_error("four-stem separation needs its model, which was not found");
    std::unique_ptr<ModelRunner> runner = factory(model, threads);
    // Exceptions from the factory pass through and null becomes one too, so the caller never
    // receives a null runner.
    if (!runner)
        throw std::runtime_error("the four-stem separation model could not be loaded");
    return runner;
}

} // namespace SourceSepTFLite
