#pragma once

#include "platform/gl/detail/EglSurfaceContext.h"

#include <memory>
#include <string>

namespace XqPlatform::Gl {

// A desktop OpenGL (compatibility profile) context drawing into a pbuffer of a fixed size on EGL's
// surfaceless platform, which needs no display: off-screen frames for tests and benchmarks. The
// context is current on no thread until MakeCurrent; one thread at a time holds it.
class OffscreenContext {
public:
    // Empty, with the reason in `whyNot`, when EGL offers no such context.
    static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string& whyNot);
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool MakeCurrent();
    // Releases the context from the calling thread.
    void Release();
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    OffscreenContext() = default;

    detail::EglSurfaceContext m_egl;
    int m_width = 0;
    int m_height = 0;
};

} // namespace XqPlatform::Gl
