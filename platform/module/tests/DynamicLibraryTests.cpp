#include "platform/module/DynamicLibrary.h"

#include <gtest/gtest.h>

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
    DynamicLibrary moved(std::move(library));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_FALSE(moved.IsOpen());
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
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
