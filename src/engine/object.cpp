// Objects and components: the tree, the shown flag and the component lifecycle hooks.
#include "engine/object.h"

#include <algorithm>

#include "engine/engine.h"
#include "engine/scene.h"

namespace quarro {

Scene& Component::scene() const { return object_->scene(); }
Engine& Component::engine() const { return object_->engine(); }
bool Component::looksStill() const { return object_ && object_->scene().looksStill(); }
void Component::rest() {
    if (looksStill()) resting_ = true;
}

void Component::wakeFromRest() {
    resting_ = false;
    if (object_) object_->scene().rejoin(*this);
}


void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    object_->scene().syncComponent(*this);
}

GameObject::GameObject(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) { treeChanged(); }

void GameObject::setName(std::string name) {
    name_ = std::move(name);
    treeChanged();
}
GameObject::~GameObject() = default;

Engine& GameObject::engine() const { return scene_->engine(); }

void GameObject::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    refreshActive();
}

void GameObject::refreshActive() {
    // Uses the parent's cached flag, so the parent must be up to date first; a shown child of a
    // hidden parent stays inactive.
    bool now = shown_ && !destroying_ && (parent_ ? parent_->active_ : true);
    if (now == active_) return;
    active_ = now;
    scene_->syncTree(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorld) {
    if (parent == parent_ || parent == this) return;
    for (auto* p = parent; p; p = p->parent_)
        if (p == this) return; // would make a loop
    // Taken while the old parent is still linked, since worldMatrix climbs through parent_.
    Mat4 world = worldMatrix();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    } else {
        scene_->removeRoot(this);
    }
    parent_ = parent;
    treeChanged();
    if (parent_) parent_->children_.push_back(this);
    else scene_->roots_.push_back(this);
    if (keepWorld) {
        Mat4 local = (parent_ ? parent_->worldMatrix().inverse() : Mat4{}) * world;
        // Only the translation is carried over; localEuler and localScale stay as they were. Under
        // an unturned, unscaled parent at x = 10, a world x of 12 becomes local 2.
        localPosition = {local.at(0, 3), local.at(1, 3), local.at(2, 3)};
    }
    refreshActive();
}

GameObject* GameObject::child(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name && !c->destroying_) return c;
    return nullptr;
}

GameObject* GameObject::find(std::string_view path) const {
    const GameObject* at = this;
    // An empty path gives this object itself; a missing name makes the pointer null and ends the
    // walk.
    while (!path.empty() && at) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        at = at->child(part);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(at);
}

int GameObject::siblingIndex() const {
    const auto& list = parent_ ? parent_->children_ : scene_->roots_;
    auto it = std::find(list.begin(), list.end(), this);
    return static_cast<int>(it - list.begin());
}

void GameObject::setSiblingIndex(int index) {
    auto& list = parent_ ? parent_->children_ : scene_->roots_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Clamped after the removal, so with three siblings an index of 5 becomes 2, the last place.
    index = std::clamp(index, 0, static_cast<int>(list.size()));
    list.insert(list.begin() + index, this);
    treeChanged();
}

std::string GameObject::path() const { return parent_ ? parent_->path() + "/" + name_ : name_; }

Mat4 GameObject::worldMatrix() const {
    Mat4 local = localMatrix();
    return parent_ ? parent_->worldMatrix() * local : local;
}

Vec3 GameObject::worldPosition() const {
    // An object's own turn and scale do not move its origin, so the parent's matrix is enough.
    return parent_ ? parent_->worldMatrix().transformPoint(localPosition) : localPosition;
}

void GameObject::setWorldPosition(Vec3 p) {
    localPosition = parent_ ? parent_->worldMatrix().inverse().transformPoint(p) : p;
}

bool ParentFrame::refresh(const GameObject& object) {
    size_t i = 0;
    bool same = true;
    for (const GameObject* p = object.parent(); p; p = p->parent(), ++i) {
        if (i == chain_.size()) chain_.emplace_back();
        Link& link = chain_[i];
        if (link.object != p || link.position != p->localPosition || link.euler != p->localEuler ||
            link.scale != p->localScale) {
            link = {p, p->localPosition, p->localEuler, p->localScale};
            same = false;
        }
    }
    if (i != chain_.size()) {
        chain_.resize(i);
        same = false;
    }
    if (!same && object.parent()) {
        world_ = object.parent()->worldMatrix();
        inverseKnown_ = false;
    }
    return same;
}

Vec3 ParentFrame::worldPosition(const GameObject& object) {
    if (!object.parent()) return object.localPosition;
    refresh(object);
    return world_.transformPoint(object.localPosition);
}

void ParentFrame::setWorldPosition(GameObject& object, Vec3 position) {
    if (object.parent()) refresh(object);
    setWorldPositionAsRead(object, position);
}

void ParentFrame::setWorldPositionAsRead(GameObject& object, Vec3 position) {
    if (!object.parent()) {
        object.localPosition = position;
        return;
    }
    if (!inverseKnown_) {
        inverse_ = world_.inverse();
        inverseKnown_ = true;
    }
    object.localPosition = inverse_.transformPoint(position);
}

Vec3 GameObject::worldEuler() const { return parent_ ? parent_->worldEuler() + localEuler : localEuler; }

void GameObject::attach(std::unique_ptr<Component> c) {
    c->object_ = this;
    Component* raw = c.get();
    components_.push_back(std::move(c));
    // A remembered null would otherwise hide the new component from getComponent.
    lookups_.clear();
    treeChanged();
    scene_->registerComponent(raw);
}

void GameObject::destroyComponent(Component& c) {
    if (c.destroyed_ || c.object_ != this) return;
    scene_->pendingComponentDestroy_.push_back(&c);
    // Set before syncComponent, so isActive is already false there; it also keeps a second call
    // from queueing the component twice.
    c.destroyed_ = true;
    lookups_.clear();
    treeChanged();
    scene_->syncComponent(c);
}

} // namespace quarro
