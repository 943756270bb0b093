/*
 * Each handler emits its own signal, then forwards the same event, so the base's scrubbing still
 * runs.
 */
#include "editor/eq/HUDScrubText.h"

namespace Rodedo {

HUDScrubText::~HUDScrubText() = default;

void HUDScrubText::MouseDown(Glass::Event& event)
{
    mouseDownSignal.Emit();
    ScrubText::MouseDown(event);
}

void HUDScrubText::MouseUp(Glass::Event& event)
{
    mouseUpSignal.Emit();
    ScrubText::MouseUp(event);
}

} // namespace Rodedo
