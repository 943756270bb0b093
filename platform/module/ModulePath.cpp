/*
 * Finds the file behind an address through the loader's link map, and asks the kernel for the
 * executable's path when the address belongs to the main program.
 */
#include "platform/module/ModulePath.h"

#include <link.h>

#include <dlfcn.h>
#include <unistd.h>

#include <vector>

namespace XqPlatform {
namespace {

std::string ExecutablePath()
{
    std::vector<char> buffer(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink cuts a long path silently, so a result that fills all 4096 bytes counts as failure;
    // 4095 is the longest accepted.
    if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size())
        return {};
    return std::string(buffer.data(), static_cast<std::size_t>(n));
}

} // namespace

std::string ModulePathOfAddress(const void* address)
{
    if (!address)
        return {};
    Dl_info info{};
    link_map* map = nullptr;
    if (::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0)
        return {};
    // The main program's link map has an empty name.
    if (map && map->l_name && map->l_name[0] != '\0')
        return map->l_name;
    if (map && (!map->l_name || map->l_name[0] == '\0'))
        return ExecutablePath();
    // Reached only when dladdr1 succeeded without supplying a link map.
    return info.dli_fname ? std::string(info.dli_fname) : std::string();
}

} // namespace XqPlatform
