#include "PluginCore/CanvasConstants.h"

#include "platform/clipboard/Clipboard.h"

#include <string>

namespace PluginCore {

// The containers and texts below are made on the heap and never destroyed: instances that a
// host ends from an exit handler still read them, also when the core was loaded after that
// handler was set.
const std::vector<float>& kXYPadSteps = *new std::vector<float>{1.0f, 5.0f, 15.0f};

std::string DataTypeTransferName(std::string_view name)
{
    return "application/x-" + std::string(kClipboardDataTypePrefix.View()) + std::string(name);
}

std::uint32_t ClipboardFormatOfDataType(std::string_view name)
{
    if (name == "String")
        return kUnicodeTextClipboardFormat;
    if (name == "FilePaths")
        return kFileListClipboardFormat;
    const String::WideText wide = String::ToWide(String(DataTypeTransferName(name)), 1);
    return Platform::Clipboard::RegisterFormat(std::u16string_view(wide.get()));
}

} // namespace PluginCore
