#include "audio/decode/RuntimeModules.h"

#include "platform/media/AudioReader.h"

#include <mutex>

namespace Audio::Decode {

namespace {

using XqCore::Private::String;

struct WindowsMediaBinding {
    std::mutex lock;
    String name = XqPlatform::Media::RuntimeLibraryName().c_str();
    std::shared_ptr<Util::Module> module;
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
    if (!binding.module)
        binding.module = std::make_shared<Util::Module>(binding.name);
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
    binding.name = name;
    binding.module.reset();
}

String RuntimeModules::GetWindowsMediaModuleName()
{
    auto& binding = Binding();
    std::lock_guard guard(binding.lock);
    return binding.name;
}

String RuntimeModules::GetWindowsMediaEntryPoint()
{
    return XqPlatform::Media::RuntimeEntryPoint();
}

} // namespace Audio::Decode
