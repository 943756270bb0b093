#pragma once

#include "canvas/core/SmoothAnimationWindow.h"

#include <memory>

namespace UI {

// Plays a Lottie animation from the resource archive, looping, stretched over the window, at the
// window's alpha and at a playback speed that follows its property gradually. Files queued play
// one after the other, each taken at the end of a loop. UI thread only.
class AnimationPlayer : public SmoothAnimationWindow {
public:
    // Made without a parent: its creators place it in a layout themselves.
    AnimationPlayer(Frame* frame, Window* parent, const String& name);
    ~AnimationPlayer() override;

    void QueueAnimationFile(const String& path);
    void ClearQueuedAnimationFiles();
    // A fraction of the animation's length; 0 restarts it.
    void SetPlayhead(float playhead);

    FrameUpdate DrawAnimationFrame(OffscreenMemoryDrawContext& context, float frameSeconds,
                                   SkipFrameHint hint) override;
    // Nothing to play and its layer already cleared.
    bool IsAnimationResting() const override;
    void AnimationPictureLost() override;

    struct State;

private:
    void LoadNextQueuedFile();
    FrameUpdate RenderCurrentFrame(OffscreenMemoryDrawContext& context);
    void OnAnimationFileChanged();
    void AdvancePlayhead(float frameSeconds);

    std::unique_ptr<State> m_state;
};

} // namespace UI
