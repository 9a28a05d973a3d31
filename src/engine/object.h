// Objects of a scene: the tree, the transform, the shown flag and the components they carry.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/math.h"

namespace quarro {

class Engine;
class GameObject;
class Scene;

// One address per component type, to tell types apart without asking the type system each time.
template <class T> struct ComponentKey {
    static inline const char key = 0;
};

class Component : public Tracked {
public:
    virtual ~Component() = default;

    // Runs once, when the object is first active; fields set by the scene or template are in place.
    virtual void awake() {}
    // Runs once, before the first update after the component became active.
    virtual void start() {}
    // A class that does not override this is never called for it again: its scene drops it from the
    // frame's update list the first time.
    virtual void update(float /*dt*/) { noUpdate_ = true; }
    // True for a class whose updates only change what is seen or heard (limbs swinging, particles
    // flying, sound playing) and never what a rule reads: a scene whose looks stand still
    // (`Scene::setLooksStill`) does not update it.
    virtual bool onlyLooks() const { return false; }
    // Its scene's looks stand still (`Scene::setLooksStill`); never for a component on no object.
    bool looksStill() const;
    virtual void onEnable() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    GameObject& object() const { return *object_; }
    Scene& scene() const;
    Engine& engine() const;

    // A component can be switched off on its own; it is active only when on and its object is active.
    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    bool isActive() const;
    bool started() const { return started_; }
    // Marked for destruction; it goes at the end of the frame.
    bool destroyed() const { return destroyed_; }

protected:
    // While its scene's looks stand still, a component whose update has nothing to do until
    // something calls on it may rest: the frames pass it by until `wake`. Nothing otherwise; a
    // scene whose looks move again wakes every component.
    void rest();
    void wake() {
        if (resting_) wakeFromRest();
    }

private:
    friend class GameObject;
    friend class Scene;
    GameObject* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool live_ = false; // onEnable has run without a matching onDisable
    bool destroyed_ = false;
    bool noUpdate_ = false; // its class has no update of its own
    bool listed_ = false;   // in its scene's list of components to update
    bool resting_ = false;  // passed by while its scene's looks stand still
    bool unlisted_ = false; // resting, and taken out of its scene's update list until it wakes
    void wakeFromRest();
    uint64_t seq_ = 0;      // where it stands in its scene's creation order
};

class GameObject : public Tracked {
public:
    GameObject(Scene& scene, std::string name);
    ~GameObject() override;

    const std::string& name() const { return name_; }
    void setName(std::string name);
    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }

    // Shown/hidden: an object is active only when it and every parent are shown.
    bool shown() const { return shown_; }
    void setShown(bool shown);
    bool activeInHierarchy() const { return active_; }

    GameObject* parent() const { return parent_; }
    // Reparents, keeping the local transform (pass keepWorld to keep the world position instead).
    void setParent(GameObject* parent, bool keepWorld = false);
    const std::vector<GameObject*>& children() const { return children_; }
    GameObject* child(std::string_view name) const;
    // A path of names below this object ("Settings/ButtonMusic").
    GameObject* find(std::string_view path) const;
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Path from the scene root ("Canvas/Menu/Settings").
    std::string path() const;

    // Transform, relative to the parent.
    Vec3 localPosition{};
    Vec3 localEuler{}; // degrees, applied about z, then x, then y
    Vec3 localScale{1, 1, 1};
    Mat4 localMatrix() const { return Mat4::trs(localPosition, localEuler, localScale); }
    Mat4 worldMatrix() const;
    Vec3 worldPosition() const;
    void setWorldPosition(Vec3 p);
    Vec3 worldEuler() const; // sum of the turns up the tree; exact for turns about y only
    Vec3 forward() const { return worldMatrix().transformVector({0, 0, 1}).normalized(); }

    template <class T, class... Args> T& addComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        attach(std::move(owned));
        return ref;
    }
    // The first live component of type T. The answer, found or not, is kept until a component is
    // added to or removed from this object, since the frame asks the same few questions of every
    // object many times over.
    template <class T> T* getComponent() const {
        const void* key = &ComponentKey<T>::key;
        for (const auto& [k, found] : lookups_)
            if (k == key) return static_cast<T*>(found);
        T* found = nullptr;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    found = t;
                    break;
                }
        lookups_.emplace_back(key, found);
        return found;
    }
    template <class T> T* getComponentInChildren() const {
        if (auto* t = getComponent<T>()) return t;
        for (auto* ch : children_)
            if (auto* t = ch->getComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T> void getComponentsInChildren(std::vector<T*>& out) const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto* ch : children_) ch->getComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    void destroyComponent(Component& c);

    Scene& scene() const { return *scene_; }
    Engine& engine() const;
    bool markedForDestroy() const { return destroying_; }

    // Counts every change to any object tree's shape: objects made, destroyed, renamed, moved or
    // reordered, components added or removed. What was looked up by path or by type before stays
    // valid while it does not move, so lookups can be kept from frame to frame.
    static uint64_t treeVersion() { return treeVersion_; }
    static void treeChanged() { ++treeVersion_; }

private:
    friend class Scene;
    friend class Component;
    void attach(std::unique_ptr<Component> c);
    void refreshActive();

    Scene* scene_;
    std::string name_;
    std::string tag_;
    bool shown_ = true;
    bool active_ = false;
    bool destroying_ = false;
    GameObject* parent_ = nullptr;
    std::vector<GameObject*> children_;
    std::vector<std::unique_ptr<Component>> components_;
    // getComponent's answers so far, by type.
    mutable std::vector<std::pair<const void*, void*>> lookups_;
    static inline uint64_t treeVersion_ = 0;
};

// The world matrix of an object's parent and its inverse, kept from call to call and worked out again
// only when the parent, or one of its own parents, has been moved, turned, scaled or changed: for a
// component that moves its object in world space in every frame. The answers are those of
// `GameObject::worldPosition` and `setWorldPosition`.
class ParentFrame {
public:
    Vec3 worldPosition(const GameObject& object);
    void setWorldPosition(GameObject& object, Vec3 position);
    // `setWorldPosition` right after `worldPosition` of the same object, nothing moved in between:
    // the parents were looked at just now.
    void setWorldPositionAsRead(GameObject& object, Vec3 position);

private:
    struct Link {
        const GameObject* object = nullptr;
        Vec3 position{};
        Vec3 euler{};
        Vec3 scale{};
    };
    // False, with the matrices worked out afresh, when the chain of parents has changed.
    bool refresh(const GameObject& object);
    std::vector<Link> chain_;
    Mat4 world_{};
    Mat4 inverse_{};
    bool inverseKnown_ = false;
};

inline bool Component::isActive() const { return enabled_ && !destroyed_ && object_ && object_->active_; }

} // namespace quarro
