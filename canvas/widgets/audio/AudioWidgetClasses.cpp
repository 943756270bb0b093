/*
 * Ties five audio widget classes to the names a WindowFactory makes them by, and enters them in
 * the process-wide defaults during static initialisation.
 */
#include "canvas/widgets/audio/AudioWidgetClasses.h"

#include "canvas/core/WindowFactory.h"
#include "canvas/widgets/audio/FilmStripAnimationLoop.h"
#include "canvas/widgets/audio/Hyperlink.h"
#include "canvas/widgets/audio/MarigalDivider.h"
#include "canvas/widgets/audio/MarigalScrubText.h"
#include "canvas/widgets/audio/PixmapKnob.h"

namespace UI {

void RegisterAudioWidgetClasses(WindowFactory& factory)
{
    factory.Register<PixmapKnob>("PixmapKnob");
    factory.Register<FilmStripAnimationLoop>("FilmStripAnimationLoop");
    factory.Register<Hyperlink>("Hyperlink");
    factory.Register<MarigalDivider>("Marigal Divider");
    factory.Register<MarigalScrubText>("Marigal Scrub Text");
}

void InstallAudioWidgets()
{
    // The static's initialiser runs on the first call only, so the load-time call below and later
    // explicit calls together register once.
    static const bool installed = [] {
        RegisterAudioWidgetClasses(WindowFactory::GetMutableDefaults());
        return true;
    }();
    (void)installed;
}

namespace {
const bool kInstalledAtLoad = (InstallAudioWidgets(), true);
}

} // namespace UI
