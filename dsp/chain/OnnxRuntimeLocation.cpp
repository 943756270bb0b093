/*
 * Keeps one process-wide library path and works out which file the ONNX runtime is to be loaded
 * from. An install folder is first turned into a full path, which a caller may then store;
 * resolving prefers the stored path and otherwise builds one from this module's folder. Only the
 * install-folder route checks that the file exists.
 */
#include "dsp/chain/OnnxRuntimeLocation.h"

#include "XqBase/common/OwnModule.h"
#include "platform/shell/FileSystem.h"

#include <mutex>
#include <shared_mutex>

namespace DSP {
namespace {

struct Store {
    std::shared_mutex lock;
    std::string path;
};

Store& TheStore()
{
    static Store store;
    return store;
}

std::string FolderOf(const std::string& file)
{
    const auto slash = file.rfind('/');
    // Keeps the trailing slash, so "/opt/a/b.so" gives "/opt/a/" and the library name can be
    // appended directly.
    return slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
}

} // namespace

void SetOnnxRuntimeLibraryPath(std::string path)
{
    Store& store = TheStore();
    std::unique_lock lock(store.lock);
    store.path = std::move(path);
}

std::string GetOnnxRuntimeLibraryPath()
{
    Store& store = TheStore();
    std::shared_lock lock(store.lock);
    return store.path;
}

std::string OnnxRuntimeLibraryPathFromInstallPath(const std::string& installPath)
{
    if (installPath.empty() || installPath.front() != '/')
        return {};
    // One separator between folder and file, whether or not the setting ends in one.
    std::string path = installPath;
    if (path.back() != '/')
        path += '/';
    path += kOnnxRuntimeLibraryName;
    const auto status = XqPlatform::StatPath(path);
    if (!status || !status->isRegularFile)
        return {};
    return path;
}

std::string ResolveOnnxRuntimeLibraryPath()
{
    std::string stored = GetOnnxRuntimeLibraryPath();
    if (!stored.empty())
        return stored;
    const std::string folder = FolderOf(Util::GetOwnModulePath().StdString());
    return folder.empty() ? std::string() : folder + kOnnxRuntimeLibraryName;
}

} // namespace DSP
