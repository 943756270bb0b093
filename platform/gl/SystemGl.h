/*
 * Declares the implementation of Api that talks to the real GL driver. It has no data members of
 * its own, so an instance is cheap to make on the thread that draws. Names returned by the Gen and
 * Create calls belong to the GL context, and the caller gives them back through the matching
 * Delete call. Binding, pixel-store, matrix and program calls set context state that later uploads
 * and draws read.
 */
#pragma once

#include "platform/gl/GlApi.h"

namespace XqPlatform::Gl {

// The system's OpenGL through GLVND's libOpenGL; needs a context current on the calling thread.
class SystemGl final : public Api {
public:
    std::uint32_t GenTexture() override;
    void DeleteTexture(std::uint32_t texture) override;
    std::uint32_t GenBuffer() override;
    void DeleteBuffer(std::uint32_t buffer) override;
    void BindBuffer(std::uint32_t target, std::uint32_t buffer) override;
    void BufferData(std::uint32_t target, std::ptrdiff_t size, const void* data, std::uint32_t usage) override;
    // The range from offset to offset + size must lie inside the storage that BufferData made; GL
    // otherwise raises an error and copies nothing.
    void BufferSubData(std::uint32_t target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) override;
    void BindTexture(std::uint32_t target, std::uint32_t texture) override;
    void TexParameteri(std::uint32_t target, std::uint32_t name, int value) override;
    void TexImage2D(std::uint32_t target, int level, int internalFormat, int width, int height, int border,
                    std::uint32_t format, std::uint32_t type, const void* pixels) override;
    // Sets the row layout that uploads and ReadPixels use. With the default alignment of 4, a row
    // of three one-byte pixels occupies 4 bytes.
    void PixelStorei(std::uint32_t name, int value) override;
    void TexSubImage2D(std::uint32_t target, int level, int x, int y, int width, int height, std::uint32_t format,
                       std::uint32_t type, const void* pixels) override;
    void ReadPixels(int x, int y, int width, int height, std::uint32_t format, std::uint32_t type,
                    void* pixels) override;
    void MatrixMode(std::uint32_t mode) override;
    void LoadIdentity() override;
    // Reads 16 values in column-major order; the new matrix applies to vertices before the one
    // already there.
    void MultMatrixd(const double* matrix) override;
    void PushMatrix() override;
    void PopMatrix() override;
    void Translatef(float x, float y, float z) override;
    void Viewport(int x, int y, int width, int height) override;
    void ClearColor(float r, float g, float b, float a) override;
    void Clear(std::uint32_t mask) override;
    void Enable(std::uint32_t capability) override;
    void Disable(std::uint32_t capability) override;
    void BlendFunc(std::uint32_t source, std::uint32_t destination) override;
    void Color4f(float r, float g, float b, float a) override;
    void LineWidth(float width) override;
    // Until End, GL accepts only per-vertex calls such as Vertex3f and Color4f.
    void Begin(std::uint32_t mode) override;
    void Vertex3f(float x, float y, float z) override;
    void End() override;
    std::uint32_t CreateShader(std::uint32_t type) override;
    bool CompileShader(std::uint32_t shader, const char* source) override;
    void DeleteShader(std::uint32_t shader) override;
    std::uint32_t CreateProgram() override;
    void AttachShader(std::uint32_t program, std::uint32_t shader) override;
    bool LinkProgram(std::uint32_t program) override;
    void DeleteProgram(std::uint32_t program) override;
    void UseProgram(std::uint32_t program) override;
    // Gives -1 if the linked program has no active attribute of that name, also when the compiler
    // dropped an unused one.
    int GetAttribLocation(std::uint32_t program, const char* name) override;
    int GetUniformLocation(std::uint32_t program, const char* name) override;
    // Writes to the program in use, so UseProgram comes first; location -1 is ignored.
    void Uniform1i(int location, int value) override;
    void Uniform2f(int location, float x, float y) override;
    void EnableVertexAttribArray(std::uint32_t index) override;
    void DisableVertexAttribArray(std::uint32_t index) override;
    void VertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalised, int stride,
                             std::ptrdiff_t offset) override;
    void DrawElements(std::uint32_t mode, int count, std::uint32_t type, std::ptrdiff_t offset) override;
    std::string GetString(std::uint32_t name) override;
    void Finish() override;
};

} // namespace XqPlatform::Gl
