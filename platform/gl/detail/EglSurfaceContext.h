#pragma once

#include <string>

namespace XqPlatform::Gl::detail {

// A surface and a desktop OpenGL context of one EGL display, both destroyed with the object (the
// display stays: EGL shares it across the process). Current on no thread until MakeCurrent.
class EglSurfaceContext {
public:
    EglSurfaceContext() = default;
    ~EglSurfaceContext();
    EglSurfaceContext(const EglSurfaceContext&) = delete;
    EglSurfaceContext& operator=(const EglSurfaceContext&) = delete;

    // Takes `surface` (EGL_NO_SURFACE fails, as `surfaceName` cannot be made) and makes the context.
    bool Make(void* display, void* config, void* surface, const char* surfaceName, std::string& whyNot);
    bool MakeCurrent();
    void Release();
    bool Swap();
    void* Display() const { return m_display; }

private:
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_context = nullptr;
};

} // namespace XqPlatform::Gl::detail
