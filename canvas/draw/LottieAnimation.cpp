#include "canvas/draw/LottieAnimation.h"

#include "canvas/draw/DIBSection.h"

#include <nlohmann/json.hpp>
#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>

namespace UI {

struct LottieAnimation::Library {
    std::unique_ptr<rlottie::Animation> animation;
};

namespace {

// The library resolves an image asset that is not marked embedded as a path on disk (relative to
// the working folder when no resource folder is given). Inline images are marked embedded;
// every other reference is emptied, so nothing is read from outside the document.
void KeepInlineImagesOnly(nlohmann::ordered_json& document)
{
    auto assets = document.find("assets");
    if (assets == document.end() || !assets->is_array())
        return;
    for (nlohmann::ordered_json& asset : *assets) {
        if (!asset.is_object() || !asset.contains("p"))
            continue;
        const nlohmann::ordered_json& p = asset["p"];
        const bool inlined = p.is_string() && p.get_ref<const std::string&>().rfind("data:", 0) == 0;
        if (!inlined) {
            asset["p"] = "";
            asset["u"] = "";
        }
        asset["e"] = 1;
    }
}

// Real animations nest a few dozen levels; the library's own reader and writer recurse once per
// level, so a document built to be deeper would overflow the stack.
constexpr int kMaxNesting = 64;

void ConfigureLibrary()
{
    // Parsed documents are not kept process-wide: every load parses its bytes anew.
    static std::once_flag once;
    std::call_once(once, [] { rlottie::configureModelCacheSize(0); });
}

std::uint32_t Scale(std::uint32_t pixel, std::uint32_t alpha)
{
    if (alpha == 255)
        return pixel;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (pixel >> shift) & 0xFFu;
        out |= ((c * alpha + 127u) / 255u) << shift;
    }
    return out;
}

std::uint32_t Over(std::uint32_t destination, std::uint32_t source)
{
    const std::uint32_t inverse = 255u - (source >> 24);
    if (inverse == 0)
        return source;
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFFu;
        const std::uint32_t d = (destination >> shift) & 0xFFu;
        out |= std::min(255u, s + (d * inverse + 127u) / 255u) << shift;
    }
    return out;
}

} // namespace

LottieAnimation::LottieAnimation(std::unique_ptr<Library> library) : m_library(std::move(library))
{
    std::size_t w = 0;
    std::size_t h = 0;
    m_library->animation->size(w, h);
    m_width = static_cast<float>(w);
    m_height = static_cast<float>(h);
    m_frames = m_library->animation->totalFrame();
    m_rate = m_library->animation->frameRate();
}

LottieAnimation::~LottieAnimation() = default;

std::shared_ptr<LottieAnimation> LottieAnimation::Load(std::span<const std::byte> json)
{
    if (json.empty())
        return nullptr;
    ConfigureLibrary();
    const char* const begin = reinterpret_cast<const char*>(json.data());
    const char* const end = begin + json.size();
    // The reader itself keeps its nesting on the heap; values deeper than the limit are dropped as
    // they are read, and their presence refuses the document.
    bool tooDeep = false;
    const nlohmann::ordered_json::parser_callback_t limit = [&tooDeep](int depth, nlohmann::json::parse_event_t,
                                                                        nlohmann::ordered_json&) {
        if (depth > kMaxNesting)
            tooDeep = true;
        return !tooDeep;
    };
    nlohmann::ordered_json document = nlohmann::ordered_json::parse(begin, end, limit, false);
    if (tooDeep || document.is_discarded() || !document.is_object())
        return nullptr;
    KeepInlineImagesOnly(document);
    auto library = std::make_unique<Library>();
    // Always the document as read here, never the file's own text: the two readers differ where
    // a file repeats a key (each keeps another copy), so only what was checked may reach the
    // library. Its nesting is bounded, so writing it again cannot recurse deeply.
    library->animation = rlottie::Animation::loadFromData(document.dump(), std::string(), std::string(), false);
    if (!library->animation)
        return nullptr;
    std::size_t w = 0;
    std::size_t h = 0;
    library->animation->size(w, h);
    if (w == 0 || h == 0 || library->animation->totalFrame() == 0 || !(library->animation->frameRate() > 0))
        return nullptr;
    return std::shared_ptr<LottieAnimation>(new LottieAnimation(std::move(library)));
}

std::size_t LottieAnimation::FrameAt(double seconds) const
{
    if (m_frames == 0 || !(seconds > 0))
        return 0;
    // An allowance for rounding, so that a time computed as a frame's start shows that frame.
    const double frame = std::floor(seconds * m_rate + 1e-3);
    return frame >= static_cast<double>(m_frames) ? m_frames - 1 : static_cast<std::size_t>(frame);
}

void LottieAnimation::Draw(Native::DIBSection& surface, const Rect& target, double seconds, std::uint8_t alpha) const
{
    const int w = target.Width();
    const int h = target.Height();
    if (!surface.bits || w < 1 || h < 1)
        return;
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0u);
    rlottie::Surface drawn(frame.data(), static_cast<std::size_t>(w), static_cast<std::size_t>(h),
                           static_cast<std::size_t>(w) * 4u);
    m_library->animation->renderSync(FrameAt(seconds), drawn, false);

    const Rect cut = target.Intersect({0, surface.size.width - 1, 0, surface.size.height - 1});
    for (int y = cut.top; y <= cut.bottom; ++y) {
        const std::uint32_t* from =
            frame.data() + static_cast<std::size_t>(y - target.top) * w + (cut.left - target.left);
        std::uint32_t* to = surface.bits + static_cast<std::size_t>(y) * surface.stride + cut.left;
        for (int x = 0; x <= cut.right - cut.left; ++x)
            to[x] = Over(to[x], Scale(from[x], alpha));
    }
}

} // namespace UI
