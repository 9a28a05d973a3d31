// GL shader compilation.
#include "platform/gl_util.h"

#include <vector>

namespace quarro::gl {

namespace {
// Builds GL programs from shader bodies and names GL errors. compileProgram() passes the vertex
// body and then the fragment body through compile(), which puts the shared version header in
// front, and links the results. When a stage fails, the objects made so far are deleted, `error`
// gets the driver's log and 0 is returned; otherwise the caller owns the program.
GLuint compile(GLenum kind, const char* body, std::string& error) {
    GLuint s = glCreateShader(kind);
    const char* parts[2] = {kVersionHeader, body};
    glShaderSource(s, 2, parts, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte is kept, so a reported length of 0 still leaves a valid empty
        // string to append.
        std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

GLuint compileProgram(const char* vertexBody, const char* fragmentBody, std::string& error) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertexBody, error);
    if (!vs) return 0;
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentBody, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Shaders attached to a program are only marked here and go when the program does, so both
    // outcomes of the link need no further clean-up of them.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 0 ? len : 1));
        glGetProgramInfoLog(p, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

std::string takeError() {
    switch (glGetError()) {
    case GL_NO_ERROR: return {};
    case GL_INVALID_ENUM: return "GL_INVALID_ENUM";
    case GL_INVALID_VALUE: return "GL_INVALID_VALUE";
    case GL_INVALID_OPERATION: return "GL_INVALID_OPERATION";
    case GL_OUT_OF_MEMORY: return "GL_OUT_OF_MEMORY";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "GL_INVALID_FRAMEBUFFER_OPERATION";
    default: return "GL error";
    }
}

} // namespace quarro::gl
