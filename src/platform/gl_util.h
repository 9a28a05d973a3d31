// Small GL helpers shared by the scene and interface renderers: shader programs and buffers.
#pragma once

#include <GLES3/gl3.h>

#include <string>

namespace quarro::gl {

// Shaders are written once, in the GLSL ES 3.00 subset that WebGL 2 also takes; only the version
// header differs between targets.
constexpr const char* kVersionHeader = "#version 300 es\nprecision highp float;\n";

// Compiles and links a program from the two shader bodies; 0 with `error` set on failure.
GLuint compileProgram(const char* vertexBody, const char* fragmentBody, std::string& error);
// The first GL error since the last call, by name, or empty.
std::string takeError();

} // namespace quarro::gl
