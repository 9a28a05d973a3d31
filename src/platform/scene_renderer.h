// Draws the 3D part of a scene: meshes with materials under the camera, soft shadows, particles.
#pragma once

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

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace quarro
