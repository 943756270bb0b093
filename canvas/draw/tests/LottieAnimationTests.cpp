#include "canvas/draw/LottieAnimation.h"

#include <gtest/gtest.h>

#include <cstddef>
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

} // namespace
