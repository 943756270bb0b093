#include "XqBase/Util/Module.h"

#include <array>
#include <cstring>
#include <fstream>
#include <optional>

namespace Util {

Module::Module(const XqCore::Private::String& name) : m_name(name) {}

Module::Module(const FilePath& path) : m_name(path.ToNativeString()) {}

Module::~Module() = default;

bool Module::Load()
{
    if (IsLoaded()) {
        return true;
    }
    if (m_name.empty()) {
        return false;
    }
    return m_library.Open(m_name.StdString());
}

void* Module::GetFunction(const XqCore::Private::String& functionName) const
{
    return m_library.Symbol(functionName.StdString());
}

void Module::Unload()
{
    m_library.Close();
}

namespace {

std::optional<ModuleArchitecture> FromMachine(std::uint16_t machine, bool elf)
{
    // ELF e_machine values, then PE image-file machine values.
    if (elf) {
        switch (machine) {
        case 3:
            return ModuleArchitecture::X86;
        case 62:
            return ModuleArchitecture::X64;
        case 50:
            return ModuleArchitecture::IA64;
        default:
            return std::nullopt;
        }
    }
    switch (machine) {
    case 0x014C:
        return ModuleArchitecture::X86;
    case 0x8664:
        return ModuleArchitecture::X64;
    case 0x0200:
        return ModuleArchitecture::IA64;
    default:
        return std::nullopt;
    }
}

std::uint16_t ReadU16(const unsigned char* p, bool littleEndian)
{
    return littleEndian ? static_cast<std::uint16_t>(p[0] | (p[1] << 8))
                        : static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

std::vector<ModuleArchitecture> GetModuleMachineTypes(const XqCore::Private::String& path)
{
    std::vector<ModuleArchitecture> result;
    std::ifstream file(path.StdString(), std::ios::binary);
    std::array<unsigned char, 64> header{};
    if (!file.read(reinterpret_cast<char*>(header.data()), 20)) {
        return result;
    }
    if (header[0] == 0x7F && header[1] == 'E' && header[2] == 'L' && header[3] == 'F') {
        // EI_DATA 1 little-endian, 2 big-endian; e_machine at offset 18.
        if (header[5] != 1 && header[5] != 2) {
            return result;
        }
        if (auto architecture = FromMachine(ReadU16(header.data() + 18, header[5] == 1), true)) {
            result.push_back(*architecture);
        }
        return result;
    }
    if (header[0] == 'M' && header[1] == 'Z') {
        // The PE header's offset sits at 0x3C; its machine field follows the "PE\0\0" signature.
        file.seekg(0);
        if (!file.read(reinterpret_cast<char*>(header.data()), 64)) {
            return result;
        }
        std::uint32_t offset = 0;
        std::memcpy(&offset, header.data() + 0x3C, sizeof offset);
        std::array<unsigned char, 6> pe{};
        file.seekg(offset);
        if (!file.read(reinterpret_cast<char*>(pe.data()), 6) || std::memcmp(pe.data(), "PE\0\0", 4) != 0) {
            return result;
        }
        if (auto architecture = FromMachine(ReadU16(pe.data() + 4, true), false)) {
            result.push_back(*architecture);
        }
    }
    return result;
}

} // namespace Util
