#include "XqBase/common/OwnModule.h"

#include "platform/module/EmbeddedBlob.h"
#include "platform/module/ModulePath.h"

#include <cstring>

namespace Util {
namespace {

using XqCore::Private::String;

// Any object of this module will do; its address tells which module holds this code.
const char g_moduleMarker = 0;

} // namespace

String GetOwnModulePath()
{
    static const String path(XqPlatform::ModulePathOfAddress(&g_moduleMarker));
    return path;
}

String GetOwnModuleResourceText(const String& name, const String&)
{
    const void* base = XqPlatform::ModuleBaseOfAddress(&g_moduleMarker);
    if (!base)
        return String();
    const auto blob = XqPlatform::FindEmbeddedBlob(base, name.View());
    if (!blob.data())
        return String();
    const auto* text = reinterpret_cast<const char*>(blob.data());
    const void* nul = std::memchr(text, 0, blob.size());
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : blob.size();
    return String(std::string(text, length));
}

String GetOwnModuleResourceTextOnce(const String& name, const String& type)
{
    static const String text = GetOwnModuleResourceText(name, type);
    return text;
}

} // namespace Util
