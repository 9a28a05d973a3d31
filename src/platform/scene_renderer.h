// Draws the 3D part of a scene: meshes with materials under the camera, soft shadows, particles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quarro {

class Scene;

class SceneRenderer {
public:
    SceneRenderer();
    ~SceneRenderer();
    // Needs a current GL context.
    bool init(std::string& error);
    // Clears and draws the scene's meshes and effects as seen by its camera (width x height pixels).
    void draw(Scene& scene, int width, int height);
    // draw() in two steps. prepare() gathers what the scene shows (and uploads new meshes and
    // textures) and returns a digest of it: equal digests draw equal pixels. Unless `exact`, motion
    // too slow to see since the last render() (under half a pixel, under half a colour step) returns
    // the digest of what was drawn then, so slow ambient motion is drawn at a lower rate. render()
    // then draws it into whatever framebuffer is bound.
    uint64_t prepare(Scene& scene, int width, int height, bool exact = false);
    void render();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarro
