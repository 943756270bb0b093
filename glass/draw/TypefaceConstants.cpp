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

const Typeface kHierarchyBrowserHeaderFont(FontType::SansSerif, 10.0f);
const Typeface kHierarchyBrowserCurrentDirectoryHeaderFont(FontType::SansSerif, 10.0f, FontWeight::Bold);
const Typeface kHierarchyMenuFont(FontType::SansSerif, 12.0f);
const Typeface kHierarchyMenuFontItalic(FontType::SansSerif, 12.0f, FontWeight::Normal, FontStyle::Italic);

const Typeface kAnalyticsOptInTitleFont(FontResource{kRobotoMediumResource}, 14.0f);
const Typeface kAnalyticsOptInBodyFont(FontResource{kRobotoRegularResource}, 14.0f);
const Typeface kAnalyticsOptInLinkFont(FontResource{kRobotoRegularResource}, 12.0f);

const Typeface kMeterFont(FontName{"Arial"}, 11.0f);

// Defined in this order: the ruler's font is a copy of the display's.
const Typeface kEQDisplayFont = DefaultFont(12.0f);
const Typeface kEQDisplayRulerFont = kEQDisplayFont;
const Typeface kEQDisplayFrequencyLabelFont = DefaultFont(10.0f);

const Typeface kEQViewRulerFont(FontName{"Arial"}, 11.0f);
const Typeface kHUDFont(FontResource{kRobotoRegularResource}, 12.0f);

} // namespace Glass::Typefaces
