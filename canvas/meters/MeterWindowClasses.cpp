/*
 * Registers LevelIndicator with the given factory unless that name is already taken, so it can be
 * called repeatedly.
 */
#include "canvas/meters/MeterWindowClasses.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/meters/LevelIndicator.h"

namespace UI {

void RegisterMeterWindowClasses(WindowFactory& factory)
{
    if (!factory.IsRegistered("LevelIndicator"))
        factory.Register<LevelIndicator>("LevelIndicator");
}

} // namespace UI
