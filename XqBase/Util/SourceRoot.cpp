#include "XqBase/Util/Path.h"

namespace Util {

using XqCore::Private::String;

FolderPath GetSourceRootFolder()
{
    // Given by the build: __FILE__ is relative when a shared compiler cache rewrites paths.
    const String native = FilePath(String(XQ_SOURCE_ROOT_DIR).Simplified()).ToNativeString();
    if (!native.StartsWith(String("/"))) {
        return FolderPath();
    }
    return FolderPath(native);
}

} // namespace Util
