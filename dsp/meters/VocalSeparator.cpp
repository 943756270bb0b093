/*
 * Keeps one process-wide separator factory in a function-local static, built on first use, so
 * setter and getter may run in either order.
 */
#include "dsp/meters/VocalSeparator.h"

#include "XqBase/Util/LockedValue.h"

#include <utility>

namespace DSP {

namespace {

Util::LockedValue<VocalSeparatorFactory>& Factory()
{
    static Util::LockedValue<VocalSeparatorFactory> factory;
    return factory;
}

} // namespace

void SetVocalSeparatorFactory(VocalSeparatorFactory factory)
{
    Factory().Set(std::move(factory));
}

VocalSeparatorFactory GetVocalSeparatorFactory()
{
    return Factory().Get();
}

} // namespace DSP
