/*
 * Supplies the control tests with a filled property serializer, PNG bytes and solid images, a
 * loader that works from memory, and a draw context that writes image calls down as text. A test
 * puts bytes in Files, hands its Loader to the code under test and then checks the paths asked
 * for. Drawing is checked by comparing the strings that Recording collects.
 */
#pragma once

#include "glass/controls/ImagePropertyType.h"
#include "controller/Properties/PropertySerializer.h"
#include "glass/controls/ImagePropertyType.h"
#include "glass/core/PropertyTypeData.h"
#include "glass/draw/DrawContext.h"
#include "glass/core/tests/SilentDrawContext.h"
#include "glass/draw/Image.h"
#include "tools/testsupport/PillowImages.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace ControlsTest {

// A serializer filled from the property-type table once the folder's types are in it.
inline Util::PropertySerializer& TableSerializer()
{
    static Util::PropertySerializer serializer;
    // The static's initialiser runs on the first call only, so later callers share one serializer
    // that is not filled twice.
    static const bool filled = [] {
        Glass::RegisterControlsPropertyTypes();
        Glass::Private::GlobalPropertyData::RegisterAllTypes(serializer);
        return true;
    }();
    (void)filled;
    return serializer;
}

// A PNG of one colour made by Pillow.
inline std::span<const std::byte> Png(int w, int h)
{
    return XqTest::PillowPng(std::to_string(w) + "x" + std::to_string(h) + " solid", w, h, "(200, 40, 10, 255)");
}

// A loader over named files that records the paths it was asked for.
struct Files {
    std::map<std::string, std::span<const std::byte>> files;
    std::vector<std::string> asked;
    Glass::ImagePropertyType::ByteLoader Loader()
    {
        // The loader captures this, so the Files object must stay in place while the loader is
        // used. An unknown path is recorded too and yields an empty span.
        return [this](const std::string& path) -> std::span<const std::byte> {
            asked.push_back(path);
            const auto it = files.find(path);
            return it == files.end() ? std::span<const std::byte>() : it->second;
        };
    }
};

// The product of w and h must not exceed 4096, the size of the shared buffer, for example 64 by
// 64. The buffer is static, so the span stays valid after the return.
inline Glass::Image SolidImage(int w, int h)
{
    static std::vector<std::uint32_t> pixels(4096, 0xFF336699u);
    return Glass::Image(std::span<const std::uint32_t>(pixels.data(), static_cast<std::size_t>(w * h)),
                        {static_cast<float>(w), static_cast<float>(h)}, 1);
}

inline std::string Box(const Glass::DrawContext::Rect& r)
{
    return fmt::format("{},{} {}x{}", r.origin.x, r.origin.y, r.size.width, r.size.height);
}

// Records the image calls with the anti-alias flag.
class Recording : public GlassTest::SilentDrawContext {
public:
    std::vector<std::string> calls;

    void DrawImage(const Glass::Image& image, const Rect& source, const Rect& destination) override
    {
        // The flag prints as 0 or 1, as in "4x4 0,0 4x4 -> 10,10 8x8 aa1".
        calls.push_back(fmt::format("{}x{} {} -> {} aa{:d}", image.size.width, image.size.height, Box(source),
                                    Box(destination), antiAlias));
    }
    void DrawImage(const Glass::Image&, const Rect&, Point) override { calls.push_back("part"); }
    void DrawImage(const Glass::Image& image, Point point) override
    {
        calls.push_back(fmt::format("{}x{} at {},{} aa{:d}", image.size.width, image.size.height, point.x, point.y,
                                    antiAlias));
    }
};

} // namespace ControlsTest
