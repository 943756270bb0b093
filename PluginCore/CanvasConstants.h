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

inline const String kHelpLayoutCommandName = "Set Dynamic Help Layout Key";
inline const String kResourceOverrideKey = "ResourceOverridePath";
inline const String kPixelZoomFactorKey = "PixelZoomFactor";
inline const String kPixelZoomGridKey = "PixelZoomShowGrid";
inline const String kPixelZoomDesignGridKey = "PixelZoomShowDesignGrid %1";
inline const String kPixelZoomRulerSizeKey = "PixelZoomRulerSize %1-%2";
inline const String kWindowDesignGridKey = "ShowDesignGridsOnWindow";
inline const String kLinkedDimensionsKey = "LinkDesignGridDimensions %1";
inline const String kDesignGridOpacityKey = "DesignGridOpacity";
inline const String kWindowTreeSelectionKey = "WindowTreeShowSelectionOnly";
inline const String kBorderStyleTypeName = "Border Style";
inline const String kTreeListRootName = "----TreeList Root Node----";

inline const String kInvalidValueText = "invalid";
inline const String kValidValuePrefix = "valid:";
inline const String kMixedValuesPlaceholder = "[\xE2\x80\xA6]";
inline const String kNoneText = "[NONE]";

// "invalid", or the valid prefix immediately followed by the value's text.
inline String CheckedValueText(const XqCore::Private::checked_value<String>& value)
{
    return value.IsValid() ? String(std::string(kValidValuePrefix.View()) + std::string(value.value.View()))
                           : kInvalidValueText;
}

// The maker's prefix of registered clipboard data-type names.
inline const String kClipboardDataTypePrefix = "com.korvane.datatypes.";
inline constexpr std::uint32_t kUnicodeTextClipboardFormat = 13;
inline constexpr std::uint32_t kFileListClipboardFormat = 15;
// How a data type other than "String" and "FilePaths" travels between programs (the clipboard's
// and drag and drop's target on X11): "application/x-" + prefix + name.
std::string DataTypeTransferName(std::string_view name);
// The standard format of "String" and "FilePaths" (exact names); any other name is registered
// under its transfer name. Any thread; allocates on the first registration of a name.
std::uint32_t ClipboardFormatOfDataType(std::string_view name);

extern const std::vector<float> kXYPadSteps; // 1, 5, 15

} // namespace PluginCore
