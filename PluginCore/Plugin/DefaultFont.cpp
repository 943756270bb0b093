/*
 * Builds font descriptions that point at font files in the embedded resources, the product's
 * default font among them.
 */
#include "PluginCore/Plugin/DefaultFont.h"

namespace XqPluginCore {

FontFamily FontFamilyFromResource(const XqCore::Private::String& resourcePath)
{
    return FontFamily{FontFamily::Kind::Resource, resourcePath};
}

FontDescription GetDefaultFontPath(float size)
{
    return FontDescription{FontFamilyFromResource(kDefaultFontResource), size, 0, 0};
}

} // namespace XqPluginCore
