/*
 * Wraps one EGL surface and context: Make adopts the surface and adds a context, MakeCurrent and
 * Release move it on and off the calling thread, and Swap presents the surface.
 */
#include "platform/gl/detail/EglSurfaceContext.h"

#include <EGL/egl.h>

namespace XqPlatform::Gl::detail {

bool EglSurfaceContext::Make(void* display, void* config, void* surface, const char* surfaceName,
                             std::string& whyNot)
{
    // Stored before the checks, so the destructor frees the surface even if a later step fails.
    m_display = display;
    m_surface = surface;
    if (m_surface == EGL_NO_SURFACE) {
        whyNot = std::string(surfaceName) + " cannot be made";
        return false;
    }
    // The bound API is per thread and starts as OpenGL ES, so it must be set before
    // eglCreateContext.
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) {
        whyNot = "EGL offers no desktop OpenGL";
        return false;
    }
    m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, nullptr);
    if (m_context == EGL_NO_CONTEXT) {
        whyNot = "the OpenGL context cannot be made";
        return false;
    }
    return true;
}

EglSurfaceContext::~EglSurfaceContext()
{
    if (m_display == nullptr)
        return;
    // EGL only marks a current context for deletion, so it is released first.
    if (m_context != nullptr && eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != nullptr)
        eglDestroyContext(m_display, m_context);
    if (m_surface != nullptr)
        eglDestroySurface(m_display, m_surface);
}

bool EglSurfaceContext::MakeCurrent()
{
    if (eglGetCurrentContext() == m_context)
        return true;
    return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void EglSurfaceContext::Release()
{
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

bool EglSurfaceContext::Swap()
{
    return eglSwapBuffers(m_display, m_surface) == EGL_TRUE;
}

} // namespace XqPlatform::Gl::detail
