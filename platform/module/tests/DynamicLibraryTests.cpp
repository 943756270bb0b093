/*
 * Exercises the wrapper on real system libraries: lookup, handing over by move, closing, keeping a
 * library loaded, and failed opens. The loader must be able to find libm.so.6 and, unless it is
 * loaded already, libuuid.so.1.
 */
#include "platform/module/DynamicLibrary.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <utility>

namespace {

using XqPlatform::Module::DynamicLibrary;

TEST(DynamicLibrary, OpensByNameAndFindsExports)
{
    DynamicLibrary library;
    EXPECT_EQ(library.Symbol("cos"), nullptr); // not open yet
    ASSERT_TRUE(library.Open("libm.so.6")) << library.LastError();
    auto* cosine = reinterpret_cast<double (*)(double)>(library.Symbol("cos"));
    ASSERT_NE(cosine, nullptr);
    EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(library.Symbol("no_such_export_here"), nullptr);
    // The handle must travel with the move and leave the source closed, or both objects would
    // close it.
    DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}

TEST(DynamicLibrary, AKeptLibraryStaysLoadedWhenTheObjectGoes)
{
    // A library this program does not link, so only the object under test loads it.
    const char* name = "libuuid.so.1";
    // NOLOAD only probes, but a hit adds a reference that has to be dropped. A library already
    // present could stay loaded whatever the object did, so the test would prove nothing.
    if (void* already = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD)) {
        ::dlclose(already);
        GTEST_SKIP() << name << " is loaded already";
    }
    {
        DynamicLibrary library;
        ASSERT_TRUE(library.Open(name)) << library.LastError();
        library.KeepLoaded();
        EXPECT_FALSE(library.IsOpen());
        EXPECT_EQ(library.Symbol("uuid_generate"), nullptr);
    }
    // The object is gone by now, so a hit shows the library outlived it. The close below drops
    // only this probe's reference.
    void* handle = ::dlopen(name, RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(handle, nullptr);
    if (handle)
        ::dlclose(handle);
}

TEST(DynamicLibrary, MissingLibrariesFailWithAMessage)
{
    DynamicLibrary library;
    EXPECT_FALSE(library.Open("/nonexistent/libnothing.so"));
    EXPECT_FALSE(library.LastError().empty());
    EXPECT_FALSE(library.Open(""));
    EXPECT_FALSE(library.IsOpen());
}

} // namespace
