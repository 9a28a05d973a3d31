// Object templates registered under their resource path ("Prefabs/o") and built into fresh trees.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quarro {

class GameObject;
class Scene;

class Templates {
public:
    // The builder fills a fresh root object (already named after the last part of the path).
    using Builder = std::function<void(GameObject& root)>;

    void add(std::string path, Builder builder);
    bool has(std::string_view path) const;
    // A fresh tree under `parent` (or at the scene root); a missing template is nothing.
    GameObject* instantiate(Scene& scene, std::string_view path, GameObject* parent = nullptr) const;

private:
    std::map<std::string, Builder, std::less<>> builders_;
};

} // namespace quarro
