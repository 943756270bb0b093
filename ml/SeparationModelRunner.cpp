#include "ml/SeparationModelRunner.h"

#include <mutex>
#include <stdexcept>

namespace SourceSepTFLite {
namespace {

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

ModelRunnerFactory& Factory()
{
    static ModelRunnerFactory factory;
    return factory;
}

} // namespace

void SetModelRunnerFactory(ModelRunnerFactory factory)
{
    const std::lock_guard<std::mutex> hold(FactoryLock());
    Factory() = std::move(factory);
}

std::unique_ptr<ModelRunner> CreateModelRunner(std::span<const std::byte> model, std::int32_t threads)
{
    ModelRunnerFactory factory;
    {
        const std::lock_guard<std::mutex> hold(FactoryLock());
        factory = Factory();
    }
    if (!factory)
        throw std::runtime_error("four-stem separation is not available: no runner for its model is installed");
    if (model.data() == nullptr || model.empty())
        throw std::runtime_error("four-stem separation needs its model, which was not found");
    std::unique_ptr<ModelRunner> runner = factory(model, threads);
    if (!runner)
        throw std::runtime_error("the four-stem separation model could not be loaded");
    return runner;
}

} // namespace SourceSepTFLite
