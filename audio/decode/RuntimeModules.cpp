/*
 * Keeps one process-wide handle on the media layer's codec library and hands it out as a shared
 * pointer. The media layer holds the library names, so the setter writes the new name there and
 * drops the cached module, and the next fetch loads again under that name. Fetching, unloading and
 * renaming take the binding's lock, while the two name queries go straight to the media layer
 * without it.
 */
#include "audio/decode/RuntimeModules.h"

#include "platform/media/AudioReader.h"
#include "platform/media/MediaRuntime.h"

#include <mutex>

namespace Audio::Decode {

namespace {

using XqCore::Private::String;

struct WindowsMediaBinding {
    std::mutex lock;
    std::shared_ptr<Util::Module> module;
    std::string moduleName;
};

WindowsMediaBinding& Binding()
{
    static WindowsMediaBinding binding;
    return binding;
}

} // namespace

std::shared_ptr<Util::Module> RuntimeModules::GetWindowsMediaModule()
{
    auto& binding = Binding();
    std::lock_guard guard(binding.lock);
    // The codec library is the one the decoders use, and it serves only when the whole set loads.
    if (!XqPlatform::Media::LoadRuntime().empty()) {
        binding.module.reset();
        return nullptr;
    }
    const std::string name = XqPlatform::Media::RuntimeLibraryName();
    // The module is reused only while the name matches the one it was made from, since the media
    // layer owns the name.
    if (!binding.module || binding.moduleName != name) {
        binding.module = std::make_shared<Util::Module>(String(name.c_str()));
        binding.moduleName = name;
    }
    if (!binding.module->IsLoaded() && !binding.module->Load())
        binding.module.reset();
    return binding.module;
}

void RuntimeModules::UnloadWindowsMediaModule()
{
    auto& binding = Binding();
    std::lock_guard guard(binding.lock);
    binding.module.reset();
}

void RuntimeModules::SetWindowsMediaModuleName(const String& name)
{
    auto& binding = Binding();
    std::lock_guard guard(binding.lock);
    auto libraries = XqPlatform::Media::GetRuntimeLibraries();
    libraries.codec = name.StdString();
    XqPlatform::Media::SetRuntimeLibraries(libraries);
    binding.module.reset();
}

String RuntimeModules::GetWindowsMediaModuleName()
{
    return XqPlatform::Media::RuntimeLibraryName().c_str();
}

String RuntimeModules::GetWindowsMediaEntryPoint()
{
    return XqPlatform::Media::RuntimeEntryPoint();
}

} // namespace Audio::Decode
