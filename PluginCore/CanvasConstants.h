#pragma once

#include "XqBase/common/CheckedValue.h"
#include "XqBase/common/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Key names, placeholders, clipboard data types and fixed lists of the canvas UI. Built at load,
// read-only afterwards; any thread.
namespace PluginCore {

using XqCore::Private::String;

// Made on the heap and never destroyed: instances that a host ends from an exit handler still
// read them, also when the core was loaded after that handler was set.
inline const String& kHelpLayoutCommandName = *new String("Set Dynamic Help Layout Key");
inline const String& kResourceOverrideKey = *new String("ResourceOverridePath");
inline const String& kPixelZoomFactorKey = *new String("PixelZoomFactor");
inline const String& kPixelZoomGridKey = *new String("PixelZoomShowGrid");
inline const String& kPixelZoomDesignGridKey = *new String("PixelZoomShowDesignGrid %1");
inline const String& kPixelZoomRulerSizeKey = *new String("PixelZoomRulerSize %1-%2");
inline const String& kWindowDesignGridKey = *new String("ShowDesignGridsOnWindow");
inline const String& kLinkedDimensionsKey = *new String("LinkDesignGridDimensions %1");
inline const String& kDesignGridOpacityKey = *new String("DesignGridOpacity");
inline const String& kWindowTreeSelectionKey = *new String("WindowTreeShowSelectionOnly");
inline const String& kBorderStyleTypeName = *new String("Border Style");
inline const String& kTreeListRootName = *new String("----TreeList Root Node----");

inline const String& kInvalidValueText = *new String("invalid");
inline const String& kValidValuePrefix = *new String("valid:");
inline const String& kMixedValuesPlaceholder = *new String("[\xE2\x80\xA6]");
inline const String& kNoneText = *new String("[NONE]");

// "invalid", or the valid prefix immediately followed by the value's text.
inline String CheckedValueText(const XqCore::Private::checked_value<String>& value)
{
    return value.IsValid() ? String(std::string(kValidValuePrefix.View()) + std::string(value.value.View()))
                           : kInvalidValueText;
}

// The maker's prefix of registered clipboard data-type names.
inline const String& kClipboardDataTypePrefix = *new String("com.korvane.datatypes.");
inline constexpr std::uint32_t kUnicodeTextClipboardFormat = 13;
inline constexpr std::uint32_t kFileListClipboardFormat = 15;
// How a data type other than "String" and "FilePaths" travels between programs (the clipboard's
// and drag and drop's target on X11): "application/x-" + prefix + name.
std::string DataTypeTransferName(std::string_view name);
// The standard format of "String" and "FilePaths" (exact names); any other name is registered
// under its transfer name. Any thread; allocates on the first registration of a name.
std::uint32_t ClipboardFormatOfDataType(std::string_view name);

extern const std::vector<float>& kXYPadSteps; // 1, 5, 15

} // namespace PluginCore
