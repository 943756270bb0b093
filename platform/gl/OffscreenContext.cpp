/*
 * Builds an off-screen context in stages: check for the platform extension, initialise the
 * display, choose a configuration, then create the pbuffer and pass it to `m_egl`. A stage that
 * fails ends Create with null. Making the context current and releasing it are left to `m_egl`.
 */
#include "platform/gl/OffscreenContext.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace XqPlatform::Gl {

std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string& whyNot)
{
    // Without a display this asks for client extensions, and the answer may be null, which strstr
    // must not be given.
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
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<OffscreenContext> context(new OffscreenContext);
    context->m_width = width;
    context->m_height = height;

    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                       EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                       EGL_BLUE_SIZE,    8,               EGL_ALPHA_SIZE,      8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    // eglChooseConfig can succeed and still match nothing, hence the test on `count`.
    if (eglChooseConfig(display, configAttributes, &config, 1, &count) == EGL_FALSE || count < 1) {
        whyNot = "no EGL configuration with an RGBA pbuffer for desktop OpenGL";
        return nullptr;
    }
    const EGLint surfaceAttributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    if (!context->m_egl.Make(display, config, eglCreatePbufferSurface(display, config, surfaceAttributes),
                             "the pbuffer", whyNot))
        return nullptr;
    return context;
}

bool OffscreenContext::MakeCurrent()
{
    return m_egl.MakeCurrent();
}

void OffscreenContext::Release()
{
    m_egl.Release();
}

} // namespace XqPlatform::Gl
