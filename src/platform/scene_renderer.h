// Draws the 3D part of a scene: meshes with materials under the camera, soft shadows, particles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/frame_cache.h"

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
    // The window pixels in which the prepared frame differs from the one last rendered, its moving
    // things where they are and where they were (empty when nothing differs); false when the
    // difference cannot be bounded (a moved camera, a new light or sky, things come or gone).
    bool changedPart(PixelBox& part) const;
    void render();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarro
