/*
 * Tests loading shared libraries at run time and reading the processor type from image files. A
 * module object only remembers its name until Load is called, and functions can be looked up
 * between Load and Unload. The machine type checks use a system library and files written on the
 * spot.
 */
#include "XqBase/Util/Module.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

TEST(Module, LoadsOnDemandAndHandsOutFunctions)
{
    Util::Module module(XqCore::Private::String("libm.so.6"));
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(module.GetFunction("cos"), nullptr);
    ASSERT_TRUE(module.Load());
    // Loading again while loaded is a success.
    EXPECT_TRUE(module.Load());
    // The lookup returns an untyped function address, so the cast must match the real signature.
    // The pointer may not be called after Unload.
    auto* cosine = reinterpret_cast<double (*)(double)>(module.GetFunction("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(module.GetFunction("not_exported_anywhere"), nullptr);
    module.Unload();
    EXPECT_FALSE(module.IsLoaded());
    EXPECT_EQ(module.GetFunction("cos"), nullptr);
}

TEST(Module, EmptyOrMissingNamesFail)
{
    Util::Module empty(XqCore::Private::String(""));
    EXPECT_FALSE(empty.Load());
    Util::Module missing(FilePath("/nonexistent/folder/libnothing.so"));
    EXPECT_EQ(missing.GetName().StdString(), "/nonexistent/folder/libnothing.so");
    EXPECT_FALSE(missing.Load());
}

TEST(Module, MachineTypesOfImages)
{
    XqTest::TempFolder folder;
    // A 64-bit x86 library of the system, a text file, a minimal 32-bit PE header.
    const auto x64 = Util::GetModuleMachineTypes("/lib/x86_64-linux-gnu/libm.so.6");
    ASSERT_EQ(x64.size(), 1u);
    EXPECT_EQ(x64[0], Util::ModuleArchitecture::X64);
    {
        std::ofstream text(folder.Join("notes.txt"));
        text << "just some words, not an image at all\n";
    }
    // A file without a known header gives an empty list, the same as an absent one.
    EXPECT_TRUE(Util::GetModuleMachineTypes(folder.Join("notes.txt").c_str()).empty());
    EXPECT_TRUE(Util::GetModuleMachineTypes(folder.Join("absent.dll").c_str()).empty());
    {
        // Offset 0x3C holds 0x80, the place of the PE signature. The machine number follows it at
        // 0x84, low byte first: 4C 01 is 0x014C, the 32-bit x86 type. The file ends right there,
        // at 134 bytes.
        std::string pe(0x80 + 6, '\0');
        pe[0] = 'M';
        pe[1] = 'Z';
        pe[0x3C] = static_cast<char>(0x80);
        // The explicit length 4 keeps the two zero bytes, which a plain C string would lose.
        pe.replace(0x80, 4, std::string("PE\0\0", 4));
        pe[0x84] = 0x4C;
        pe[0x85] = 0x01;
        std::ofstream image(folder.Join("old.dll"), std::ios::binary);
        image.write(pe.data(), static_cast<std::streamsize>(pe.size()));
    }
    const auto x86 = Util::GetModuleMachineTypes(folder.Join("old.dll").c_str());
    ASSERT_EQ(x86.size(), 1u);
    EXPECT_EQ(x86[0], Util::ModuleArchitecture::X86);
}

} // namespace
