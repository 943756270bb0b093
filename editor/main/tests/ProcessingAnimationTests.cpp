#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/BaseMemoryDrawContext.h"
#include "canvas/draw/LottieAnimation.h"
#include "canvas/draw/tests/GoldenImage.h"

#include <gtest/gtest.h>

#include <span>

namespace ProcessingAnimationTests {

// The capture header's animation, as the spectrum pane shows it while a capture runs: it loads in
// the animation library at 85 x 85 with frames, and a frame halfway through the loop is drawn as
// kept beside the tests.
TEST(ProcessingAnimation, LoadsAtItsSizeAndAFrameMatchesTheGoldenImage)
{
    auto& manager = Util::ResourceManager::Instance();
    manager.LoadModuleResources("XqResEmbed");
    const auto bytes = manager.Find(XqCore::Private::String("UI/animations/5 - Processing.json"));
    ASSERT_FALSE(bytes.empty());
    const auto animation = UI::LottieAnimation::Load(
        std::span<const std::byte>(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size()));
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->Width(), 85.0f);
    EXPECT_EQ(animation->Height(), 85.0f);
    EXPECT_GT(animation->FrameCount(), 0u);
    for (float scale : {1.0f, 2.0f}) {
        const int side = static_cast<int>(85 * scale);
        UI::BaseMemoryDrawContext target{XqCore::Private::String("frame")};
        target.Resize({side, side}, 1.0f);
        animation->Draw(*target.GetBuffer(), UI::Rect{0, side - 1, 0, side - 1}, 0.5, 255);
        XqTest::CompareWithGolden(scale == 1.0f ? "processing-frame.png" : "processing-frame@2x.png", target, 1);
    }
}

} // namespace ProcessingAnimationTests
