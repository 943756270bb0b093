/*
 * Finds the core library, opens it, binds its entry point and hands out one shared record of it.
 * The path comes from the first source that yields one: the module's path resource, then the
 * stored setting, then the default file name beside the module. A load that fails shows an error
 * box and gives a null record. Callers go through the module's single loader, whose environment
 * can be replaced only until that loader is built.
 */
#include "hook/CoreLoader.h"

#include "XqBase/common/ConfigFileImpl.h"
#include "XqBase/common/OwnModule.h"
#include "XqBase/Util/FilePath.h"
#include "hook/HookConfiguration.h"
#include "platform/messages/ErrorMessageBox.h"
#include "platform/module/EmbeddedBlob.h"
#include "platform/shell/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace Hook {
namespace {

using XqCore::Private::String;

// Any object of this module: its address tells which loaded image holds this code.
const char g_moduleMarker = 0;

String ErrorCode()
{
    // The calling thread's last system error, as the texts show it: upper-case hexadecimal.
    return String::NumberUInt64(static_cast<unsigned long long>(static_cast<unsigned int>(errno)), 16);
}

// True for a folder too; IsRegularFile is the stricter test.
bool Exists(const String& path)
{
    return !path.empty() && XqPlatform::StatPath(path.c_str()).has_value();
}

bool IsRegularFile(const String& path)
{
    if (path.empty())
        return false;
    const auto status = XqPlatform::StatPath(path.c_str());
    return status && status->isRegularFile;
}

bool EndsInNul(std::span<const std::byte> bytes)
{
    return !bytes.empty() && bytes.back() == std::byte{0};
}

// "/opt/a/b.so" gives "/opt/a" and a path without a slash gives ".". For "/b.so" the result is "/"
// itself, the one case with a slash at its end, which JoinFolder allows for.
String OwnModuleFolder()
{
    const String path = Util::GetOwnModulePath();
    const auto slash = path.View().rfind('/');
    if (slash == std::string_view::npos)
        return String(".");
    if (slash == 0)
        return String("/");
    return path.Left(static_cast<unsigned int>(slash));
}

String JoinFolder(const String& folder, const String& name)
{
    if (!folder.empty() && folder.View().back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

void ShowFatalError(const String& text) noexcept
{
    Platform::MessageBox::ShowError("Fatal Error", text.View());
}

String TextBeforeNul(std::span<const std::byte> bytes)
{
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    const void* nul = std::memchr(text, 0, bytes.size());
    const std::size_t length = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text) : bytes.size();
    return String(std::string(text, length));
}

// The marker's address leads to the image that holds this code, so the module reads its own blobs
// and not those of the host or of another plug-in. Type "XQCORE" and name "PATH" are looked up as
// "XQCORE/PATH".
std::span<const std::byte> FindOwnModuleResource(std::string_view type, std::string_view name)
{
    const void* base = XqPlatform::ModuleBaseOfAddress(&g_moduleMarker);
    if (!base)
        return {};
    std::string blobName(type);
    blobName += '/';
    blobName += name;
    return XqPlatform::FindEmbeddedBlob(base, blobName);
}

CoreLoaderEnvironment CoreLoaderEnvironment::OwnModule()
{
    CoreLoaderEnvironment environment;
    environment.findResource = &FindOwnModuleResource;
    environment.moduleFolder = &OwnModuleFolder;
    environment.shortName = &GetShortName;
    return environment;
}

CoreLoader::CoreLoader(CoreLoaderEnvironment environment) : m_environment(std::move(environment)) {}

// No resource, or an empty one, is a valid case and gives an empty text. None is returned only
// after an error box, and makes LoadCoreModule fail. The limit counts the text without its NUL:
// 1023 bytes pass, 1024 do not.
std::optional<String> CoreLoader::LoadHookConfigResource() const
{
    const auto resource = m_environment.findResource("XQHOOK", "CONFIG");
    if (!resource.data() || resource.empty())
        return String();
    if (!EndsInNul(resource)) {
        ShowFatalError("Invalid hook config resource");
        return std::nullopt;
    }
    String text = TextBeforeNul(resource);
    if (text.size() > kMaxHookConfigBytes) {
        ShowFatalError("Invalid hook config resource");
        return std::nullopt;
    }
    return text;
}

// None means that this source gives no path, silently when the resource is absent or the file is
// missing, after a box when the resource is malformed. LoadCoreModule then goes on to the next
// source in either case.
std::optional<String> CoreLoader::LocateCorePath() const
{
    const auto resource = m_environment.findResource("XQCORE", "PATH");
    if (!resource.data())
        return std::nullopt;
    if (resource.empty()) {
        ShowFatalError(String("Empty core path resource [0x%1]").Arg(ErrorCode()));
        return std::nullopt;
    }
    if (!EndsInNul(resource)) {
        ShowFatalError(String("Invalid core path resource [0x%1]").Arg(ErrorCode()));
        return std::nullopt;
    }
    // The byte is known to be the NUL from the check above, so the resource is present but names
    // no file.
    if (resource.size() == 1) {
        ShowFatalError(String("Attempting to load unprimed hook [0x%1]").Arg(ErrorCode()));
        return std::nullopt;
    }
    String text = TextBeforeNul(resource);
    // Both separators count, as the path may be written in either style. With this module in
    // "/opt/p", a missing "/build/out/x.so" is tried as "/opt/p/x.so".
    if (text.View().find_first_of("/\\") == std::string_view::npos) {
        // A bare file name lies beside this module, whatever the current folder is.
        text = JoinFolder(m_environment.moduleFolder(), text);
    } else if (!Exists(text)) {
        // Installed elsewhere than the build named: try the same file name beside the module.
        const String name = FilePath::GetFileName(FilePath::ToForwardSlashes(text));
        // Without a file name the text stays the path already found missing, and the last check
        // turns it down.
        if (!name.empty())
            text = JoinFolder(m_environment.moduleFolder(), name);
    }
    if (Exists(text))
        return text;
    return std::nullopt;
}

std::optional<String> CoreLoader::ReadCorePathFromSetting() const
{
    // The environment may leave shortName unset, and calling an empty std::function throws, so it
    // is tested first.
    const std::optional<String> shortName = m_environment.shortName ? m_environment.shortName() : std::nullopt;
    if (!shortName || shortName->empty())
        return std::nullopt;
    const XqCore::Private::ConfigFileImpl store(String("SOFTWARE/Korvane/") + *shortName);
    String value = store.GetString("CorePath", String());
    // A setting may only name an absolute path to a regular file; anything else leaves the
    // default location in force.
    if (value.empty() || value.View().front() != '/' || !IsRegularFile(value))
        return std::nullopt;
    return value;
}

std::optional<String> CoreLoader::LocateBesideModule() const
{
    String path = JoinFolder(m_environment.moduleFolder(), kDefaultCoreFileName);
    if (IsRegularFile(path))
        return path;
    return std::nullopt;
}

// Each source is asked only when the ones before it gave nothing. The library is held by a local
// until the record takes it over, so a return on failure lets go of it.
LoadedCore CoreLoader::LoadCoreModule() const
{
    std::optional<String> path = LocateCorePath();
    if (!path)
        path = ReadCorePathFromSetting();
    if (!path)
        path = LocateBesideModule();
    if (!path) {
        ShowFatalError(String("One of the files this plug-in needs cannot be found, please reinstall or contact "
                              "technical support for assistance [0x%1]")
                           .Arg(ErrorCode()));
        return nullptr;
    }

    XqPlatform::Module::DynamicLibrary library;
    if (!library.Open(path->StdString())) {
        ShowFatalError(String("One of the files this plug-in needs cannot be found, please reinstall or contact "
                              "technical support for assistance [0x%1] (attempting to load %2)")
                           .Arg(ErrorCode())
                           .Arg(*path));
        return nullptr;
    }
    // The record promises a path of at most 2047 bytes, so a longer one fails the load even though
    // the library has opened.
    if (path->size() > kMaxCorePathBytes) {
        ShowFatalError("Core path length limit exceeded");
        return nullptr;
    }
    auto callback = reinterpret_cast<PluginCoreCallbackFn>(library.Symbol("PluginCoreCallback"));
    if (!callback) {
        ShowFatalError(String("One of the files this plug-in needs is corrupt or invalid, please reinstall or "
                              "contact technical support for assistance [0x%1] (attempting to load %1)")
                           .Arg(ErrorCode())
                           .Arg(*path));
        return nullptr;
    }
    // A failure here has already shown its box, so this return adds none.
    std::optional<String> configuration = LoadHookConfigResource();
    if (!configuration)
        return nullptr;
    // The library moves into the same record as the callback, which points into it and is valid
    // only while the library stays open.
    return std::make_shared<const HmoduleWithLoadedCore>(std::move(library), callback, std::move(*path),
                                                         std::move(*configuration));
}

LoadedCore CoreLoader::GetLoadedCore()
{
    // Held across the load and not recursive: code that the load runs on this thread must not call
    // GetLoadedCore again.
    std::lock_guard lock(m_mutex);
    if (LoadedCore current = m_current.lock())
        return current;
    LoadedCore loaded;
    try {
        loaded = LoadCoreModule();
    } catch (...) {
        // Out of memory on this path: no core, as for any other failure.
        loaded = nullptr;
    }
    // After a failure this stores an empty reference, so failures are not remembered: the next
    // call searches again and may show its box again.
    m_current = loaded;
    return loaded;
}

namespace {

std::mutex g_environmentMutex;
std::optional<CoreLoaderEnvironment> g_environmentOverride;
// Guarded by g_environmentMutex like the override; it goes from false to true once and never back.
bool g_loaderBuilt = false;

} // namespace

bool SetModuleCoreLoaderEnvironment(CoreLoaderEnvironment environment)
{
    std::lock_guard lock(g_environmentMutex);
    if (g_loaderBuilt)
        return false;
    g_environmentOverride = std::move(environment);
    return true;
}

CoreLoader& ModuleCoreLoader()
{
    // A function's static is built once, even when first calls race. Taking the override and
    // setting g_loaderBuilt happen under one lock, so a replacement either arrives in time or is
    // told false. The override is moved from because nothing reads it afterwards.
    static CoreLoader loader([] {
        std::lock_guard lock(g_environmentMutex);
        g_loaderBuilt = true;
        return g_environmentOverride ? std::move(*g_environmentOverride) : CoreLoaderEnvironment::OwnModule();
    }());
    return loader;
}

LoadedCore GetLoadedCore()
{
    return ModuleCoreLoader().GetLoadedCore();
}

} // namespace Hook
