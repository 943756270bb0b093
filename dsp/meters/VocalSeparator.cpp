#include "dsp/meters/VocalSeparator.h"

#include <mutex>
#include <utility>

namespace DSP {

namespace {

std::mutex& FactoryLock()
{
    static std::mutex lock;
    return lock;
}

VocalSeparatorFactory& Factory()
{
    static VocalSeparatorFactory factory;
    return factory;
}

} // namespace

void SetVocalSeparatorFactory(VocalSeparatorFactory factory)
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    Factory() = std::move(factory);
}

VocalSeparatorFactory GetVocalSeparatorFactory()
{
    std::lock_guard<std::mutex> guard(FactoryLock());
    return Factory();
}

} // namespace DSP
