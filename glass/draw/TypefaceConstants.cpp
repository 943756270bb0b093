#include "glass/draw/TypefaceConstants.h"

#include "PluginCore/Plugin/DefaultFont.h"

namespace Glass::Typefaces {

namespace {

// The product's default font file at a size, as one resource family.
Typeface DefaultFont(float size)
{
    const XqPluginCore::FontDescription font = XqPluginCore::GetDefaultFontPath(size);
    return Typeface(FontResource{font.family.name.StdString()}, font.size);
}

} // namespace

// The typefaces below are made on the heap and never destroyed: instances that a host ends from
// an exit handler still read them, also when the core was loaded after that handler was set.
const Typeface& kHierarchyBrowserHeaderFont = *new Typeface(FontType::SansSerif, 10.0f);
const Typeface& kHierarchyBrowserCurrentDirectoryHeaderFont =
    *new Typeface(FontType::SansSerif, 10.0f, FontWeight::Bold);
const Typeface& kHierarchyMenuFont = *new Typeface(FontType::SansSerif, 12.0f);
const Typeface& kHierarchyMenuFontItalic =
    *new Typeface(FontType::SansSerif, 12.0f, FontWeight::Normal, FontStyle::Italic);

const Typeface& kAnalyticsOptInTitleFont = *new Typeface(FontResource{kRobotoMediumResource}, 14.0f);
const Typeface& kAnalyticsOptInBodyFont = *new Typeface(FontResource{kRobotoRegularResource}, 14.0f);
const Typeface& kAnalyticsOptInLinkFont = *new Typeface(FontResource{kRobotoRegularResource}, 12.0f);

const Typeface& kMeterFont = *new Typeface(FontName{"Arial"}, 11.0f);

// Defined in this order: the ruler's font is a copy of the display's.
const Typeface& kEQDisplayFont = *new Typeface(DefaultFont(12.0f));
const Typeface& kEQDisplayRulerFont = *new Typeface(kEQDisplayFont);
const Typeface& kEQDisplayFrequencyLabelFont = *new Typeface(DefaultFont(10.0f));

const Typeface& kEQViewRulerFont = *new Typeface(FontName{"Arial"}, 11.0f);
const Typeface& kHUDFont = *new Typeface(FontResource{kRobotoRegularResource}, 12.0f);

} // namespace Glass::Typefaces
