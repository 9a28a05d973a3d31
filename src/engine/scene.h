// A scene: the objects it owns, their components in creation order, and the frame steps over them.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/object.h"

namespace quarro {

class Scene {
public:
    Scene(Engine& engine, std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    Engine& engine() const { return *engine_; }

    GameObject& createObject(std::string name, GameObject* parent = nullptr);
    // Marks the object and its children; they are removed at the end of the frame.
    void destroy(GameObject* object);

    // By path from a root ("Canvas/Menu/ButtonMusic") or, for a bare name, the first object of that
    // name anywhere; active objects only, as game code expects of a lookup. findAny includes hidden ones.
    GameObject* find(std::string_view pathOrName) const;
    GameObject* findAny(std::string_view pathOrName) const;
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    const std::vector<GameObject*>& roots() const { return roots_; }
    size_t objectCount() const { return objects_.size(); }

    // Components marked for destruction are not found, though they stay listed until the frame ends.
    template <class T> T* findComponent() const {
        for (T* t : componentsOf<T>())
            if (!t->destroyed()) return t;
        return nullptr;
    }
    // The first live component that also implements `I`, an interface that is not a component itself
    // (what a lower layer declares and a component above it implements).
    template <class I> Handle<I> findImplementation() const {
        for (Component* c : components_)
            if (c && !c->destroyed_)
                if (I* found = dynamic_cast<I*>(c)) return Handle<I>(found, c->lifeToken());
        return nullptr;
    }
    template <class T> std::vector<T*> findComponents() const {
        std::vector<T*> out;
        for (T* t : componentsOf<T>())
            if (!t->destroyed()) out.push_back(t);
        return out;
    }
    // Every component of type T in creation order, kept from frame to frame until a tree changes
    // shape. It may hold components switched off or marked for destruction this frame: ask isActive().
    template <class T> const std::vector<T*>& componentsOf() const {
        const void* key = &ComponentKey<T>::key;
        Typed* slot = nullptr;
        for (Typed& t : typed_)
            if (t.key == key) slot = &t;
        if (!slot) {
            typed_.push_back({key, kNeverMade, std::make_shared<std::vector<T*>>()});
            slot = &typed_.back();
        }
        auto& list = *static_cast<std::vector<T*>*>(slot->list.get());
        if (slot->version != GameObject::treeVersion()) {
            list.clear();
            for (auto* c : components_)
                if (c && !c->destroyed_)
                    if (auto* t = dynamic_cast<T*>(c)) list.push_back(t);
            slot->version = GameObject::treeVersion();
        }
        return list;
    }
    // Every live component in creation order (entries may be null until the end of the frame).
    const std::vector<Component*>& components() const { return components_; }

    // While building, new components wait; ending the build wakes every active one, fields set.
    void beginBuild() { ++building_; }
    void endBuild();
    bool building() const { return building_ > 0; }

    // While the looks stand still, the frame updates no component that only changes looks
    // (`Component::onlyLooks`): a search that plays the rules on a board nobody sees skips the
    // animations, particles and sounds. Off unless set.
    void setLooksStill(bool still);
    bool looksStill() const { return looksStill_; }

    // Frame steps, in the engine's order.
    void runStarts();
    void runUpdates(float dt);
    void removeDestroyed();

    // Moves a root object's whole tree into another scene (objects that outlive a scene change).
    void moveTreeTo(GameObject& root, Scene& other);

private:
    friend class GameObject;
    friend class Component;
    void adopt(std::unique_ptr<GameObject> object);
    void registerComponent(Component* c);
    void syncComponent(Component& c);
    void syncTree(GameObject& object);
    void retire(GameObject& object);
    GameObject* findIn(std::string_view pathOrName, bool activeOnly) const;
    void removeRoot(GameObject* object);

    Engine* engine_;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> objects_;
    std::vector<GameObject*> roots_;
    std::vector<Component*> components_;
    std::vector<Handle<Component>> pendingStart_;
    std::vector<Handle<GameObject>> pendingDestroy_;
    std::vector<Component*> pendingComponentDestroy_;
    std::vector<Handle<Component>> handedOver_; // kept across scenes while this one was being built
    int building_ = 0;
    std::vector<Handle<Component>> skippedDuringBuild_;
    bool compactComponents_ = false;
    // The components the frame updates: those whose class has an update, started and enabled, in
    // creation order. One enabled while the updates run is updated in the same frame if it comes
    // after the one updating, as it would be in a walk over every component.
    std::vector<Component*> updating_;
    bool updatingStale_ = true;
    // The components whose class updates and that the looks standing still do not pass by, in
    // creation order: what `updating_` is made from. Made again when components come or go.
    std::vector<Component*> candidates_;
    bool candidatesStale_ = true;
    bool looksStill_ = false;
    bool updatingNow_ = false;
    uint64_t updatingSeq_ = 0;
    std::vector<Component*> woken_; // by creation order
    void runWokenBefore(uint64_t seq, float dt);
    // A resting component taken out of `updating_` that woke: back into the list, in creation
    // order, and into this frame's updates when it comes after the one updating.
    void rejoin(Component& c);
    // Components that woke while the updates ran, put back into `updating_` when they end.
    std::vector<Component*> rejoining_;
    static inline uint64_t nextSeq_ = 0;
    // componentsOf's lists, by type, with the tree version they were made at.
    static constexpr uint64_t kNeverMade = UINT64_MAX;
    struct Typed {
        const void* key = nullptr;
        uint64_t version = kNeverMade;
        std::shared_ptr<void> list;
    };
    mutable std::vector<Typed> typed_;
};

} // namespace quarro
