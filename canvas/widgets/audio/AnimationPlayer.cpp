#include "canvas/widgets/audio/AnimationPlayer.h"

#include "XqBase/Util/ResourceManager.h"
#include "canvas/draw/DIBSection.h"
#include "canvas/draw/LottieAnimation.h"
#include "canvas/draw/MemoryDrawContext.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace UI {
namespace {

constexpr const char* kSlewPeriod = "Slew Period";
constexpr const char* kPlaybackSpeed = "Playback Speed";
constexpr const char* kAnimationFile = "Animation File";

struct Geometry {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float scale = 1.0f;
    friend bool operator==(const Geometry&, const Geometry&) = default;
};

// Players of one resource share one parse while any of them holds it: resources do not change
// and an animation is drawn from its frame number alone, so a list of spinners parses its file
// once. Keyed by the bytes' place and length: the resource manager never frees or reuses the
// bytes it hands out, and a changed override file comes back at a new place.
std::shared_ptr<LottieAnimation> SharedAnimation(std::span<const std::byte> bytes)
{
    using Key = std::pair<const std::byte*, std::size_t>;
    static std::map<Key, std::weak_ptr<LottieAnimation>> parsed;
    const Key key{bytes.data(), bytes.size()};
    if (const auto found = parsed.find(key); found != parsed.end()) {
        if (auto animation = found->second.lock())
            return animation;
    }
    std::erase_if(parsed, [](const auto& entry) { return entry.second.expired(); });
    std::shared_ptr<LottieAnimation> animation = LottieAnimation::Load(bytes);
    if (animation)
        parsed[key] = animation;
    return animation;
}

} // namespace

struct AnimationPlayer::State {
    std::optional<float> currentSpeed;
    float playhead = 0.0f;
    std::optional<float> lastDrawnPlayhead;
    std::optional<Geometry> lastDrawnGeometry;
    std::shared_ptr<LottieAnimation> animation;
    std::vector<String> queuedFiles;
    bool layerCleared = true;
};

AnimationPlayer::AnimationPlayer(Frame* frame, Window*, const String& name)
    : SmoothAnimationWindow(frame, nullptr, name), m_state(std::make_unique<State>())
{
    AddProperty(kSlewPeriod, "Float", 0.0f);
    AddProperty(kPlaybackSpeed, "Float", 1.0f);
    AddProperty(kAnimationFile, "Image", String());
    // Nothing loads now: the file takes effect when the property is set.
    GetPropertyChangedSignal(kAnimationFile).Connect(static_cast<const Trackable&>(*this),
                                                     [this] { OnAnimationFileChanged(); });
}

AnimationPlayer::~AnimationPlayer() { m_state.reset(); }

void AnimationPlayer::QueueAnimationFile(const String& path)
{
    m_state->queuedFiles.push_back(path);
    if (!m_state->animation)
        LoadNextQueuedFile();
    WakeAnimations();
}

void AnimationPlayer::ClearQueuedAnimationFiles() { m_state->queuedFiles.clear(); }

void AnimationPlayer::SetPlayhead(float playhead)
{
    m_state->playhead = playhead;
    WakeAnimations();
}

bool AnimationPlayer::IsAnimationResting() const
{
    const State& s = *m_state;
    return !s.animation && s.layerCleared && s.queuedFiles.empty();
}

void AnimationPlayer::AnimationPictureLost()
{
    State& s = *m_state;
    s.lastDrawnPlayhead.reset();
    s.lastDrawnGeometry.reset();
    s.layerCleared = false;
    WakeAnimations();
}

void AnimationPlayer::OnAnimationFileChanged()
{
    State& s = *m_state;
    s.lastDrawnPlayhead.reset();
    WakeAnimations();
    const String path = PropertyHolder::GetValue<String>(kAnimationFile).ValueOr(String());
    if (path.IsEmpty()) {
        s.animation.reset();
        return;
    }
    const std::span<const std::byte> bytes = Util::ResourceManager::Instance().Find(path);
    // A missing or unreadable file leaves no animation; the playhead and speed carry on.
    s.animation = bytes.empty() ? nullptr : SharedAnimation(bytes);
}

void AnimationPlayer::LoadNextQueuedFile()
{
    State& s = *m_state;
    while (!s.queuedFiles.empty()) {
        const String path = s.queuedFiles.front();
        PropertyHolder::SetValue<String>(kAnimationFile, path);
        // The set may have run code that changed the queue.
        if (!s.queuedFiles.empty())
            s.queuedFiles.erase(s.queuedFiles.begin());
        if (!path.IsEmpty())
            break;
    }
}

SmoothAnimationWindow::FrameUpdate AnimationPlayer::DrawAnimationFrame(OffscreenMemoryDrawContext& context,
                                                                       float frameSeconds, SkipFrameHint hint)
{
    State& s = *m_state;
    if (!s.animation)
        LoadNextQueuedFile();
    if (!s.animation) {
        if (s.layerCleared)
            return {};
        context.Clear();
        s.layerCleared = true;
        return FullFrameUpdate();
    }
    s.layerCleared = false;
    const Geometry geometry{Width(), Height(), context.GetScaleFactor()};
    const bool geometryChanged = s.lastDrawnGeometry != geometry;

    // Time moves on whether or not this step draws; the step's animation is the one it drew.
    struct Advance {
        AnimationPlayer& player;
        float seconds;
        ~Advance() { player.AdvancePlayhead(seconds); }
    } advance{*this, frameSeconds};

    if (hint == CanSkip && !geometryChanged)
        return {};
    if (s.lastDrawnPlayhead && *s.lastDrawnPlayhead == s.playhead && !geometryChanged)
        return {};
    return RenderCurrentFrame(context);
}

SmoothAnimationWindow::FrameUpdate AnimationPlayer::RenderCurrentFrame(OffscreenMemoryDrawContext& context)
{
    State& s = *m_state;
    context.Clear();
    const float scale = context.GetScaleFactor();
    if (const std::shared_ptr<Native::DIBSection> buffer = context.GetBuffer()) {
        // The window's logical rectangle at the context's offset, in device pixels.
        const Point at = context.GetOffset();
        const Rect target = Rect{at.x, at.x + Width() - 1, at.y, at.y + Height() - 1}.Scale(scale);
        const unsigned alpha = PropertyHolder::GetValue<unsigned int>("Alpha").ValueOr(0u);
        s.animation->Draw(*buffer, target, static_cast<double>(s.playhead) * s.animation->Duration(),
                          static_cast<std::uint8_t>(std::min(alpha, 255u)));
    }
    s.lastDrawnPlayhead = s.playhead;
    s.lastDrawnGeometry = Geometry{Width(), Height(), scale};
    return FullFrameUpdate();
}

void AnimationPlayer::AdvancePlayhead(float frameSeconds)
{
    State& s = *m_state;
    if (!s.animation)
        return;
    const double duration = s.animation->Duration();
    const float target = PropertyHolder::GetValue<float>(kPlaybackSpeed).ValueOr(1.0f);
    if (!s.currentSpeed)
        s.currentSpeed = target;
    if (*s.currentSpeed != target) {
        const float period = PropertyHolder::GetValue<float>(kSlewPeriod).ValueOr(0.0f);
        if (period == 0.0f) {
            s.currentSpeed = target;
        } else {
            // A linear ramp of 1 / (duration x period) per second.
            const double step = static_cast<double>(frameSeconds) / duration / static_cast<double>(period);
            const double error = static_cast<double>(target) - static_cast<double>(*s.currentSpeed);
            if (error > step)
                s.currentSpeed = static_cast<float>(static_cast<double>(*s.currentSpeed) + step);
            else if (error <= -step)
                s.currentSpeed = static_cast<float>(static_cast<double>(*s.currentSpeed) - step);
            else
                s.currentSpeed = target;
        }
    }
    s.playhead += static_cast<float>(static_cast<double>(frameSeconds) * static_cast<double>(*s.currentSpeed) / duration);
    if (s.playhead > 1.0f) {
        // A queued file replaces the animation at the end of a loop; the remainder carries over.
        LoadNextQueuedFile();
        s.playhead = std::fmod(s.playhead, 1.0f);
    }
}

} // namespace UI
