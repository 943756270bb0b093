/*
 * Lets a test run GL code with no context and then inspect public lists of what was asked for. Set
 * the failure flags, `readValue` and `renderer` before the code under test runs, since they are
 * consulted at the time of each call. The lists only grow, except for the sets of live objects,
 * which shrink on deletion. Comparing those sets with empty after teardown shows whether
 * everything created was deleted.
 */
#pragma once

#include "platform/gl/GlApi.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace XqPlatform::Gl {

// A stand-in for tests that keeps the calls made to it: every call in `log` with its numeric
// arguments, and the uploads, vertex writes, uniforms and matrices in their own lists. Names are
// handed out from 1 and never reused. Shader compilation and linking succeed unless told to fail.
class RecordingGl : public Api {
public:
    // Arguments are in the order the override records them, which may omit some of the GL
    // parameters.
    struct Call {
        std::string name;
        std::vector<double> args;
    };
    // One partial texture upload, with the texture and row length that were in force when it was
    // made.
    struct SubImage {
        std::uint32_t texture;
        int x, y, width, height, rowLength;
        // Borrowed from the caller. To reach pixel (column, row) of the patch, step by `rowLength`
        // when it is not 0, otherwise by `width`: with 100, pixel (2, 3) is at index 302.
        const std::uint32_t* pixels;
    };
    struct Image {
        std::uint32_t texture;
        int width, height;
    };
    struct VertexWrite {
        // In bytes, whereas `values` counts floats: an offset of 16 means the write starts at the
        // fifth float of the buffer.
        std::ptrdiff_t offset;
        std::vector<float> values;
    };
    struct Matrix {
        std::uint32_t mode;
        // Column-major as passed in, so a translation sits at indices 12, 13 and 14.
        std::array<double, 16> values;
    };

    std::uint32_t GenTexture() override;
    void DeleteTexture(std::uint32_t texture) override;
    std::uint32_t GenBuffer() override;
    void DeleteBuffer(std::uint32_t buffer) override;
    void BindBuffer(std::uint32_t target, std::uint32_t buffer) override;
    void BufferData(std::uint32_t target, std::ptrdiff_t size, const void* data, std::uint32_t usage) override;
    void BufferSubData(std::uint32_t target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) override;
    void BindTexture(std::uint32_t target, std::uint32_t texture) override;
    void TexParameteri(std::uint32_t target, std::uint32_t name, int value) override;
    void TexImage2D(std::uint32_t target, int level, int internalFormat, int width, int height, int border,
                    std::uint32_t format, std::uint32_t type, const void* pixels) override;
    void PixelStorei(std::uint32_t name, int value) override;
    void TexSubImage2D(std::uint32_t target, int level, int x, int y, int width, int height, std::uint32_t format,
                       std::uint32_t type, const void* pixels) override;
    // Writes `readValue` into every pixel asked for.
    void ReadPixels(int x, int y, int width, int height, std::uint32_t format, std::uint32_t type,
                    void* pixels) override;
    void MatrixMode(std::uint32_t mode) override;
    void LoadIdentity() override;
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
    int GetAttribLocation(std::uint32_t program, const char* name) override;
    int GetUniformLocation(std::uint32_t program, const char* name) override;
    void Uniform1i(int location, int value) override;
    void Uniform2f(int location, float x, float y) override;
    void EnableVertexAttribArray(std::uint32_t index) override;
    void DisableVertexAttribArray(std::uint32_t index) override;
    void VertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalised, int stride,
                             std::ptrdiff_t offset) override;
    void DrawElements(std::uint32_t mode, int count, std::uint32_t type, std::ptrdiff_t offset) override;
    std::string GetString(std::uint32_t name) override;
    void Finish() override;

    // The calls named `name`, in order.
    std::vector<Call> Calls(const std::string& name) const;

    std::vector<Call> log;
    // The last name handed out, raised before use. Setting it back would make new objects collide
    // with earlier ones.
    std::uint32_t next = 0;
    // The texture uploads are credited to; deleting that texture does not reset it.
    std::uint32_t bound = 0;
    // Starts at model-view, which is also GL's initial mode, so a matrix sent before any
    // MatrixMode is tagged correctly.
    std::uint32_t matrixMode = kModelView;
    int rowLength = 0;
    // Raised by only some overrides; Begin, Vertex3f, End and MultMatrixd, for example, leave it
    // alone.
    int drawCalls = 0;
    // Holds textures and buffers together; shaders and programs have sets of their own below.
    std::set<std::uint32_t> live;
    // Texture and buffer names in order of deletion, repeats included.
    std::vector<std::uint32_t> deleted;
    std::vector<Image> images;
    std::vector<SubImage> subImages;
    std::vector<VertexWrite> vertexWrites;
    // One pair of x and y for each Uniform2f call; Uniform1i appears only in the log.
    std::vector<std::vector<float>> uniforms;
    std::vector<Matrix> matrices;
    std::set<std::uint32_t> liveShaders;
    std::set<std::uint32_t> livePrograms;

    // Applies to each vertex shader compiled while it is set, so a test can fail one stage and
    // check that the other is still cleaned up.
    bool failVertexShader = false;
    bool failFragmentShader = false;
    bool failLink = false;
    // One whole 32-bit pixel, not a byte to repeat.
    std::uint32_t readValue = 0;
    std::string renderer = "recording";

private:
    void Record(std::string name, std::vector<double> args = {});

    // Entries outlive DeleteShader, which is harmless because a name is not given out again.
    std::set<std::uint32_t> m_fragmentShaders;
};

} // namespace XqPlatform::Gl
