// The template catalogue.
#include "engine/templates.h"

#include "engine/scene.h"

namespace quarro {

void Templates::add(std::string path, Builder builder) { builders_[std::move(path)] = std::move(builder); }

bool Templates::has(std::string_view path) const { return builders_.find(path) != builders_.end(); }

GameObject* Templates::instantiate(Scene& scene, std::string_view path, GameObject* parent) const {
    auto it = builders_.find(path);
    if (it == builders_.end()) return nullptr;
    size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    // The whole tree wakes only once its builder has set every field, as a loaded template would.
    scene.beginBuild();
    GameObject& root = scene.createObject(name, parent);
    it->second(root);
    scene.endBuild();
    return &root;
}

} // namespace quarro
