#pragma once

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
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    bool MakeCurrent();
    // Releases the context from the calling thread.
    void Release();
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    OffscreenContext() = default;

    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace XqPlatform::Gl
