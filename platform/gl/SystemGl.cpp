/*
 * Forwards a virtual GL interface to the library's own functions, so drawing code can hold an Api
 * while the calls land in whichever context is current on the thread. Nothing is cached here:
 * bound buffers, the matrix stacks and the program in use live in that context, so the order of
 * calls counts. Compiling and linking also fetch their outcome, and buffer offsets are turned into
 * the pointers GL expects.
 */
#include "platform/gl/SystemGl.h"

// Must come before the GL headers: with it they declare the functions past OpenGL 1.1, such as
// glGenBuffers and glCreateShader, which are called directly below and resolved by the linker.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

namespace XqPlatform::Gl {

namespace {

// Vertex and index calls take a pointer, which GL reads as a byte count from the start of the
// bound buffer; 12 therefore becomes a pointer of value 12 that is not dereferenced here.
const void* Offset(std::ptrdiff_t offset)
{
    return reinterpret_cast<const void*>(offset);
}

} // namespace

std::uint32_t SystemGl::GenTexture()
{
    // Stays 0, which GL does not hand out as a texture name, if the call fails and writes nothing.
    GLuint name = 0;
    glGenTextures(1, &name);
    return name;
}

void SystemGl::DeleteTexture(std::uint32_t texture)
{
    // The GL call takes an array, so the one name needs an address; a name of 0 is ignored.
    const GLuint name = texture;
    glDeleteTextures(1, &name);
}

std::uint32_t SystemGl::GenBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}

void SystemGl::DeleteBuffer(std::uint32_t buffer)
{
    const GLuint name = buffer;
    glDeleteBuffers(1, &name);
}

void SystemGl::BindBuffer(std::uint32_t target, std::uint32_t buffer)
{
    glBindBuffer(target, buffer);
}

void SystemGl::BufferData(std::uint32_t target, std::ptrdiff_t size, const void* data, std::uint32_t usage)
{
    glBufferData(target, size, data, usage);
}

void SystemGl::BufferSubData(std::uint32_t target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data)
{
    glBufferSubData(target, offset, size, data);
}

void SystemGl::BindTexture(std::uint32_t target, std::uint32_t texture)
{
    glBindTexture(target, texture);
}

void SystemGl::TexParameteri(std::uint32_t target, std::uint32_t name, int value)
{
    glTexParameteri(target, name, value);
}

void SystemGl::TexImage2D(std::uint32_t target, int level, int internalFormat, int width, int height, int border,
                          std::uint32_t format, std::uint32_t type, const void* pixels)
{
    glTexImage2D(target, level, internalFormat, width, height, border, format, type, pixels);
}

void SystemGl::PixelStorei(std::uint32_t name, int value)
{
    glPixelStorei(name, value);
}

void SystemGl::TexSubImage2D(std::uint32_t target, int level, int x, int y, int width, int height,
                             std::uint32_t format, std::uint32_t type, const void* pixels)
{
    glTexSubImage2D(target, level, x, y, width, height, format, type, pixels);
}

void SystemGl::ReadPixels(int x, int y, int width, int height, std::uint32_t format, std::uint32_t type,
                          void* pixels)
{
    glReadPixels(x, y, width, height, format, type, pixels);
}

void SystemGl::MatrixMode(std::uint32_t mode)
{
    glMatrixMode(mode);
}

void SystemGl::LoadIdentity()
{
    glLoadIdentity();
}

void SystemGl::MultMatrixd(const double* matrix)
{
    glMultMatrixd(matrix);
}

void SystemGl::PushMatrix()
{
    glPushMatrix();
}

void SystemGl::PopMatrix()
{
    glPopMatrix();
}

void SystemGl::Translatef(float x, float y, float z)
{
    glTranslatef(x, y, z);
}

void SystemGl::Viewport(int x, int y, int width, int height)
{
    glViewport(x, y, width, height);
}

void SystemGl::ClearColor(float r, float g, float b, float a)
{
    glClearColor(r, g, b, a);
}

void SystemGl::Clear(std::uint32_t mask)
{
    glClear(mask);
}

void SystemGl::Enable(std::uint32_t capability)
{
    glEnable(capability);
}

void SystemGl::Disable(std::uint32_t capability)
{
    glDisable(capability);
}

void SystemGl::BlendFunc(std::uint32_t source, std::uint32_t destination)
{
    glBlendFunc(source, destination);
}

void SystemGl::Color4f(float r, float g, float b, float a)
{
    glColor4f(r, g, b, a);
}

void SystemGl::LineWidth(float width)
{
    glLineWidth(width);
}

void SystemGl::Begin(std::uint32_t mode)
{
    glBegin(mode);
}

void SystemGl::Vertex3f(float x, float y, float z)
{
    glVertex3f(x, y, z);
}

void SystemGl::End()
{
    glEnd();
}

std::uint32_t SystemGl::CreateShader(std::uint32_t type)
{
    return glCreateShader(type);
}

bool SystemGl::CompileShader(std::uint32_t shader, const char* source)
{
    // One string with null lengths means GL reads `source` up to its terminating NUL; GL copies
    // the text, so the caller may free it afterwards.
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    return status != 0;
}

void SystemGl::DeleteShader(std::uint32_t shader)
{
    glDeleteShader(shader);
}

std::uint32_t SystemGl::CreateProgram()
{
    return glCreateProgram();
}

void SystemGl::AttachShader(std::uint32_t program, std::uint32_t shader)
{
    glAttachShader(program, shader);
}

bool SystemGl::LinkProgram(std::uint32_t program)
{
    glLinkProgram(program);
    // A failed query leaves this 0, so a bad program name reports as not linked.
    GLint status = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &status);
    return status != 0;
}

void SystemGl::DeleteProgram(std::uint32_t program)
{
    glDeleteProgram(program);
}

void SystemGl::UseProgram(std::uint32_t program)
{
    glUseProgram(program);
}

int SystemGl::GetAttribLocation(std::uint32_t program, const char* name)
{
    return glGetAttribLocation(program, name);
}

int SystemGl::GetUniformLocation(std::uint32_t program, const char* name)
{
    return glGetUniformLocation(program, name);
}

void SystemGl::Uniform1i(int location, int value)
{
    glUniform1i(location, value);
}

void SystemGl::Uniform2f(int location, float x, float y)
{
    glUniform2f(location, x, y);
}

void SystemGl::EnableVertexAttribArray(std::uint32_t index)
{
    glEnableVertexAttribArray(index);
}

void SystemGl::DisableVertexAttribArray(std::uint32_t index)
{
    glDisableVertexAttribArray(index);
}

void SystemGl::VertexAttribPointer(std::uint32_t index, int size, std::uint32_t type, bool normalised, int stride,
                                   std::ptrdiff_t offset)
{
    // GL records the buffer bound to GL_ARRAY_BUFFER at this moment along with the offset, so that
    // buffer must be bound before the call; a later binding does not alter the attribute.
    glVertexAttribPointer(index, size, type, normalised ? GL_TRUE : GL_FALSE, stride, Offset(offset));
}

void SystemGl::DrawElements(std::uint32_t mode, int count, std::uint32_t type, std::ptrdiff_t offset)
{
    // Indices come from the buffer bound to GL_ELEMENT_ARRAY_BUFFER. With 16-bit indices an offset
    // of 6 skips three of them.
    glDrawElements(mode, count, type, Offset(offset));
}

std::string SystemGl::GetString(std::uint32_t name)
{
    const auto* text = reinterpret_cast<const char*>(glGetString(name));
    // glGetString gives null for an unknown name or without a current context, and building a
    // std::string from null is undefined, so that case becomes an empty text.
    return text ? std::string(text) : std::string();
}

void SystemGl::Finish()
{
    glFinish();
}

} // namespace XqPlatform::Gl
