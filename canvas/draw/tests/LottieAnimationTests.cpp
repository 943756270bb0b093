#include "canvas/draw/LottieAnimation.h"
#include "canvas/draw/DIBSection.h"
#include "tools/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace {

std::span<const std::byte> JsonBytes(const std::string& text)
{
    return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

// A square that fills a 20x20 animation of 30 frames, inside `groups` nested shape groups.
std::string SquareAnimation(int groups)
{
    std::string shapes = R"([{"ty":"rc","p":{"a":0,"k":[10,10]},"s":{"a":0,"k":[20,20]},"r":{"a":0,"k":0}},)"
                         R"({"ty":"fl","c":{"a":0,"k":[1,0,0,1]},"o":{"a":0,"k":100}}])";
    for (int i = 0; i < groups; ++i)
        shapes = R"([{"ty":"gr","it":)" + shapes + R"(}])";
    return R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":20,"h":20,"layers":[{"ty":4,"ind":1,"ip":0,"op":30,"st":0,)"
           R"("ks":{},"shapes":)" +
           shapes + "}]}";
}

// Nesting a document a million levels deep (two megabytes) is refused; the
// readers and writers under the animation recurse per level and would overflow the stack.
TEST(LottieAnimation, DocumentsNestedBeyondTheLimitAreRefused)
{
    const auto shallow = UI::LottieAnimation::Load(JsonBytes(SquareAnimation(8)));
    ASSERT_NE(shallow, nullptr);
    EXPECT_EQ(shallow->Width(), 20.0f);

    for (const std::size_t levels : {std::size_t{100}, std::size_t{1000000}}) {
        SCOPED_TRACE(levels);
        const std::string deep = std::string(levels, '[') + std::string(levels, ']');
        // An image asset on disk, which the loader rewrites before the library reads the document.
        std::string document = SquareAnimation(1);
        document.insert(document.size() - 1, R"(,"assets":[{"id":"i","w":1,"h":1,"p":"a.png"}],"x":)" + deep);
        EXPECT_EQ(UI::LottieAnimation::Load(JsonBytes(document)), nullptr);
    }
}

// An image on disk reaches the library under no spelling of the document: not when a file repeats
// the assets key so that a reader keeping the first copy would see the image and one keeping the
// last would not. A document that draws nothing but that image draws nothing.
TEST(LottieAnimation, NoImageIsReadFromDisk)
{
    // The library opens an image at the folder text after a blank, relative to the working folder:
    // the image is put where that lands, and the working folder is the test's own for the while.
    XqTest::TempFolder folder;
    std::filesystem::create_directories(folder.Join(" /images"));
    {
        // A 1x1 opaque red PNG.
        static const unsigned char png[] = {
            0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
            0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xDE, 0x00,
            0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08, 0xD7, 0x63, 0xF8, 0xCF, 0xC0, 0x00, 0x00, 0x03, 0x01,
            0x01, 0x00, 0x18, 0xDD, 0x8D, 0xB0, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60,
            0x82};
        std::ofstream(folder.Join(" /images/red.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png), sizeof png);
    }
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(folder.Join(""));
    const std::string asset = R"({"id":"img","w":20,"h":20,"u":"/images/","p":"red.png","e":0})";
    const std::string layer = R"({"ty":2,"ind":1,"refId":"img","ip":0,"op":30,"st":0,"ks":{}})";
    for (const std::string& assets : {R"("assets":[)" + asset + "]", R"("assets":[)" + asset + R"(],"assets":[])",
                                      R"("assets":[],"assets":[)" + asset + "]"}) {
        SCOPED_TRACE(assets);
        const std::string document =
            R"({"v":"5.5.2","fr":30,"ip":0,"op":30,"w":20,"h":20,)" + assets + R"(,"layers":[)" + layer + "]}";
        const auto animation = UI::LottieAnimation::Load(JsonBytes(document));
        if (!animation)
            continue;
        UI::Native::DIBSection surface({20, 20}, 1.0f);
        animation->Draw(surface, UI::Rect{0, 19, 0, 19}, 0.0, 255);
        ASSERT_NE(surface.bits, nullptr);
        std::uint32_t any = 0;
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                any |= surface.bits[y * surface.stride + x];
        EXPECT_EQ(any, 0u) << "the image on disk was drawn";
    }
    std::filesystem::current_path(before);
}

} // namespace
