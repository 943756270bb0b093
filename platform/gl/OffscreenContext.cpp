#include "platform/gl/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace XqPlatform::Gl {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string& whyNot)
{
    const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (clientExtensions == nullptr || std::strstr(clientExtensions, "EGL_MESA_platform_surfaceless") == nullptr) {
        whyNot = "EGL has no surfaceless platform";
        return nullptr;
    }
    EGLDisplay display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || eglInitialize(display, nullptr, nullptr) == EGL_FALSE) {
        whyNot = "the surfaceless EGL display does not initialise";
        return nullptr;
    }
    std::unique_ptr<OffscreenContext> context(new OffscreenContext);
    context->m_display = display;
    context->m_width = width;
    context->m_height = height;

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) == EGL_FALSE || count < 1) {
        whyNot = "no EGL configuration with an RGBA pbuffer for desktop OpenGL";
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    context->m_surface = eglCreatePbufferSurface(display, config, surfaceAttributes);
    if (context->m_surface == EGL_NO_SURFACE) {
        whyNot = "the pbuffer cannot be made";
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_API) == EGL_FALSE) {
        whyNot = "EGL offers no desktop OpenGL";
        return nullptr;
    }
    context->m_context = eglCreateContext(display, config, EGL_NO_CONTEXT, nullptr);
    if (context->m_context == EGL_NO_CONTEXT) {
        whyNot = "the OpenGL context cannot be made";
        return nullptr;
    }
    return context;
}

OffscreenContext::~OffscreenContext()
{
    if (m_display == nullptr)
        return;
    if (eglGetCurrentContext() == m_context)
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (m_context != nullptr)
        eglDestroyContext(m_display, m_context);
    if (m_surface != nullptr)
        eglDestroySurface(m_display, m_surface);
    // The display is shared by every context of the process; EGL keeps it until exit.
}

bool OffscreenContext::MakeCurrent()
{
    return eglMakeCurrent(m_display, m_surface, m_surface, m_context) == EGL_TRUE;
}

void OffscreenContext::Release()
{
    eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

} // namespace XqPlatform::Gl
