/*
 * Implements the GL interface without drawing anything: each override notes its call through
 * Record, and some also update a little state. That state, such as the bound texture, the row
 * length and the matrix mode, is copied into later entries so that each can be read by itself.
 * Object names come from one counter, and the failure flags decide what compiling and linking
 * answer. Arguments that are left out of an entry are ignored, so positions in `args` follow what
 * is recorded, not the GL signature.
 */
#include "platform/gl/RecordingGl.h"

#include <algorithm>

namespace XqPlatform::Gl {

// Float arguments arrive widened to double without rounding, so 0.1f is logged as the double value
// of 0.1f, which does not equal 0.1.
void RecordingGl::Record(std::string name, std::vector<double> args)
{
    log.push_back({std::move(name), std::move(args)});
}

// Matches the whole name and returns copies, so the result stays valid while more calls are
// logged.
std::vector<RecordingGl::Call> RecordingGl::Calls(const std::string& name) const
{
    std::vector<Call> found;
    std::copy_if(log.begin(), log.end(), std::back_inserter(found), [&](const Call& c) { return c.name == name; });
    return found;
}

std::uint32_t RecordingGl::GenTexture()
{
    // Textures, buffers, shaders and programs share the counter: a texture, a buffer and a shader
    // made in that order get 1, 2 and 3. No name is therefore ambiguous between kinds.
    live.insert(++next);
    Record("GenTexture", {double(next)});
    return next;
}

void RecordingGl::DeleteTexture(std::uint32_t texture)
{
    // Noted even if the name is not live, so deleting twice leaves two entries here, while the
    // erase does nothing the second time.
    deleted.push_back(texture);
    live.erase(texture);
    Record("DeleteTexture", {double(texture)});
}

std::uint32_t RecordingGl::GenBuffer()
{
    live.insert(++next);
    Record("GenBuffer", {double(next)});
    return next;
}

void RecordingGl::DeleteBuffer(std::uint32_t buffer)
{
    deleted.push_back(buffer);
    live.erase(buffer);
    Record("DeleteBuffer", {double(buffer)});
}

void RecordingGl::BindBuffer(std::uint32_t target, std::uint32_t buffer)
{
    Record("BindBuffer", {double(target), double(buffer)});
}

// The data pointer is never read, so null is fine here; only the size and usage are kept, with the
// target.
void RecordingGl::BufferData(std::uint32_t target, std::ptrdiff_t size, const void*, std::uint32_t usage)
{
    Record("BufferData", {double(target), double(size), double(usage)});
}

void RecordingGl::BufferSubData(std::uint32_t, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data)
{
    // The bytes are read as floats whatever the target, and copied, so the caller may reuse its
    // memory afterwards. A write of 48 bytes yields 12 values; bytes left over after the last
    // whole float are dropped.
    const auto* floats = static_cast<const float*>(data);
    vertexWrites.push_back({offset, std::vector<float>(floats, floats + size / std::ptrdiff_t(sizeof(float)))});
    Record("BufferSubData", {double(offset), double(size)});
}

void RecordingGl::BindTexture(std::uint32_t, std::uint32_t texture)
{
    // One binding serves all targets, and the target is not logged: `args[0]` is the texture here,
    // but the target in BindBuffer.
    bound = texture;
    Record("BindTexture", {double(texture)});
}

void RecordingGl::TexParameteri(std::uint32_t, std::uint32_t name, int value)
{
    Record("TexParameteri", {double(name), double(value)});
}

void RecordingGl::TexImage2D(std::uint32_t, int, int, int width, int height, int, std::uint32_t, std::uint32_t,
                             const void*)
{
    // Ties the size to the texture bound at this moment, so an upload before any BindTexture is
    // listed under texture 0.
    images.push_back({bound, width, height});
    Record("TexImage2D", {double(width), double(height)});
}

void RecordingGl::PixelStorei(std::uint32_t name, int value)
{
    // Kept because TexSubImage2D copies it into its entry; other settings are only logged.
    if (name == kUnpackRowLength)
        rowLength = value;
    Record("PixelStorei", {double(name), double(value)});
}

void RecordingGl::TexSubImage2D(std::uint32_t, int, int x, int y, int width, int height, std::uint32_t,
                                std::uint32_t, const void* pixels)
{
    // Stores the pointer, not the pixels, so it may be read only while the caller's memory is
    // alive and shows any later changes to it.
    subImages.push_back({bound, x, y, width, height, rowLength, static_cast<const std::uint32_t*>(pixels)});
    Record("TexSubImage2D", {double(x), double(y), double(width), double(height)});
}

void RecordingGl::ReadPixels(int x, int y, int width, int height, std::uint32_t, std::uint32_t, void* pixels)
{
    // Widening before multiplying keeps a large area from overflowing int. The fill is tightly
    // packed at 4 bytes a pixel whatever the format and pack alignment, so `pixels` must hold
    // width times height words: 12 for a 4 by 3 area.
    std::fill_n(static_cast<std::uint32_t*>(pixels), std::size_t(width) * std::size_t(height), readValue);
    Record("ReadPixels", {double(x), double(y), double(width), double(height)});
}

void RecordingGl::MatrixMode(std::uint32_t mode)
{
    matrixMode = mode;
    Record("MatrixMode", {double(mode)});
}

void RecordingGl::LoadIdentity()
{
    Record("LoadIdentity");
}

void RecordingGl::MultMatrixd(const double* matrix)
{
    // Tags the matrix with the current mode to tell projection from model-view. Nothing is
    // multiplied: the list holds the 16 values exactly as passed, and LoadIdentity does not clear
    // it.
    Matrix m{matrixMode, {}};
    std::copy_n(matrix, 16, m.values.begin());
    matrices.push_back(m);
    Record("MultMatrixd", std::vector<double>(matrix, matrix + 16));
}

void RecordingGl::PushMatrix()
{
    // `drawCalls` also counts matrix pushes and pops, translations, capability switches and vertex
    // attribute setup, so it is not a count of DrawElements alone.
    ++drawCalls;
    Record("PushMatrix");
}

void RecordingGl::PopMatrix()
{
    ++drawCalls;
    Record("PopMatrix");
}

void RecordingGl::Translatef(float x, float y, float z)
{
    ++drawCalls;
    Record("Translatef", {x, y, z});
}

void RecordingGl::Viewport(int x, int y, int width, int height)
{
    Record("Viewport", {double(x), double(y), double(width), double(height)});
}

void RecordingGl::ClearColor(float r, float g, float b, float a)
{
    Record("ClearColor", {r, g, b, a});
}

void RecordingGl::Clear(std::uint32_t mask)
{
    Record("Clear", {double(mask)});
}

void RecordingGl::Enable(std::uint32_t capability)
{
    ++drawCalls;
    Record("Enable", {double(capability)});
}

void RecordingGl::Disable(std::uint32_t capability)
{
    ++drawCalls;
    Record("Disable", {double(capability)});
}

void RecordingGl::BlendFunc(std::uint32_t source, std::uint32_t destination)
{
    Record("BlendFunc", {double(source), double(destination)});
}

void RecordingGl::Color4f(float r, float g, float b, float a)
{
    Record("Color4f", {r, g, b, a});
}

void RecordingGl::LineWidth(float width)
{
    Record("LineWidth", {width});
}

void RecordingGl::Begin(std::uint32_t mode)
{
    Record("Begin", {double(mode)});
}

void RecordingGl::Vertex3f(float x, float y, float z)
{
    Record("Vertex3f", {x, y, z});
}

void RecordingGl::End()
{
    Record("End");
}

std::uint32_t RecordingGl::CreateShader(std::uint32_t type)
{
    liveShaders.insert(++next);
    // Remembers the kind under the new name, because CompileShader is given only the name. The log
    // entry holds the type instead of the name.
    if (type == kFragmentShader)
        m_fragmentShaders.insert(next);
    Record("CreateShader", {double(type)});
    return next;
}

bool RecordingGl::CompileShader(std::uint32_t shader, const char*)
{
    // A name not known as a fragment shader counts as a vertex shader, including one that was
    // never created. The source text is not looked at.
    const bool fragment = m_fragmentShaders.contains(shader);
    const bool ok = fragment ? !failFragmentShader : !failVertexShader;
    Record("CompileShader", {double(shader), ok ? 1.0 : 0.0});
    return ok;
}

void RecordingGl::DeleteShader(std::uint32_t shader)
{
    liveShaders.erase(shader);
    Record("DeleteShader", {double(shader)});
}

std::uint32_t RecordingGl::CreateProgram()
{
    livePrograms.insert(++next);
    Record("CreateProgram", {double(next)});
    return next;
}

void RecordingGl::AttachShader(std::uint32_t program, std::uint32_t shader)
{
    Record("AttachShader", {double(program), double(shader)});
}

bool RecordingGl::LinkProgram(std::uint32_t program)
{
    Record("LinkProgram", {double(program), failLink ? 0.0 : 1.0});
    return !failLink;
}

void RecordingGl::DeleteProgram(std::uint32_t program)
{
    livePrograms.erase(program);
    Record("DeleteProgram", {double(program)});
}

void RecordingGl::UseProgram(std::uint32_t program)
{
    Record("UseProgram", {double(program)});
}

int RecordingGl::GetAttribLocation(std::uint32_t, const char* name)
{
    // Log arguments are numbers only, so the attribute name joins the call name: search for
    // "GetAttribLocation:vertexPosition", not "GetAttribLocation".
    Record("GetAttribLocation:" + std::string(name));
    // Every other name answers 1, so a missing attribute is never reported.
    return std::string(name) == "vertexPosition" ? 0 : 1;
}

int RecordingGl::GetUniformLocation(std::uint32_t, const char* name)
{
    Record("GetUniformLocation:" + std::string(name));
    const std::string n(name);
    // Unknown names answer -1, as GL does for a uniform that is not active.
    return n == "texture" ? 0 : n == "viewOriginTex" ? 1 : n == "viewSizeTex" ? 2 : -1;
}

void RecordingGl::Uniform1i(int location, int value)
{
    Record("Uniform1i", {double(location), double(value)});
}

void RecordingGl::Uniform2f(int location, float x, float y)
{
    // The list has no location; to tell which uniform was set, use the log entry, where the
    // location comes first.
    uniforms.push_back({x, y});
    Record("Uniform2f", {double(location), x, y});
}

void RecordingGl::EnableVertexAttribArray(std::uint32_t index)
{
    ++drawCalls;
    Record("EnableVertexAttribArray", {double(index)});
}

void RecordingGl::DisableVertexAttribArray(std::uint32_t index)
{
    ++drawCalls;
    Record("DisableVertexAttribArray", {double(index)});
}

void RecordingGl::VertexAttribPointer(std::uint32_t index, int size, std::uint32_t, bool, int, std::ptrdiff_t offset)
{
    ++drawCalls;
    Record("VertexAttribPointer", {double(index), double(size), double(offset)});
}

void RecordingGl::DrawElements(std::uint32_t mode, int count, std::uint32_t, std::ptrdiff_t)
{
    ++drawCalls;
    Record("DrawElements", {double(mode), double(count)});
}

std::string RecordingGl::GetString(std::uint32_t name)
{
    Record("GetString", {double(name)});
    // Names other than the renderer and version answer an empty string, matching the interface's
    // answer for nothing.
    return name == kRenderer ? renderer : name == kVersion ? std::string("2.1 recording") : std::string();
}

void RecordingGl::Finish()
{
    Record("Finish");
}

} // namespace XqPlatform::Gl
