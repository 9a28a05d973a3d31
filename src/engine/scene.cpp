// A scene's objects and the lifecycle steps of the frame.
#include "engine/scene.h"

#include <algorithm>
#include <utility>

#include "engine/engine.h"

namespace quarro {

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() {
    // Leaving a scene: every component gets its disable and destroy hooks, then everything goes.
    ++building_; // no wake-ups while tearing down
    // Hooks may still add objects to this scene, so the list is re-read by index as it grows.
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->live_) {
            c->live_ = false;
            c->onDisable();
        }
    for (size_t i = 0; i < components_.size(); ++i)
        if (Component* c = components_[i]; c && c->awoken_) c->onDestroy();
    components_.clear();
    roots_.clear();
    objects_.clear();
}

GameObject& Scene::createObject(std::string name, GameObject* parent) {
    auto owned = std::make_unique<GameObject>(*this, std::move(name));
    GameObject& obj = *owned;
    objects_.push_back(std::move(owned));
    if (parent) {
        obj.parent_ = parent;
        parent->children_.push_back(&obj);
    } else {
        roots_.push_back(&obj);
    }
    obj.active_ = obj.shown_ && (parent ? parent->active_ : true);
    return obj;
}

void Scene::destroy(GameObject* object) {
    if (!object || object->destroying_) return;
    pendingDestroy_.emplace_back(object);
    GameObject::treeChanged();
    // The tree goes inactive at once, so nothing destroyed updates or takes input this frame.
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        o->destroying_ = true;
        for (auto* ch : o->children_) stack.push_back(ch);
    }
    object->refreshActive();
}

GameObject* Scene::findIn(std::string_view path, bool activeOnly) const {
    auto usable = [&](const GameObject* o) { return o && !o->destroying_ && (!activeOnly || o->active_); };
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    std::string_view rest = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    // Depth first, roots in order; a path may start at any object whose name is its first part.
    std::vector<GameObject*> stack(roots_.rbegin(), roots_.rend());
    while (!stack.empty()) {
        auto* o = stack.back();
        stack.pop_back();
        if (o->destroying_) continue;
        if (o->name_ == first) {
            GameObject* hit = rest.empty() ? o : o->find(rest);
            if (usable(hit)) return hit;
        }
        for (auto it = o->children_.rbegin(); it != o->children_.rend(); ++it) stack.push_back(*it);
    }
    return nullptr;
}

GameObject* Scene::find(std::string_view path) const { return findIn(path, true); }
GameObject* Scene::findAny(std::string_view path) const { return findIn(path, false); }

GameObject* Scene::findWithTag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->tag_ == tag && o->active_ && !o->destroying_) return o.get();
    return nullptr;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    for (auto& o : objects_)
        if (o->tag_ == tag && o->active_ && !o->destroying_) out.push_back(o.get());
    return out;
}

void Scene::registerComponent(Component* c) {
    c->seq_ = ++nextSeq_;
    components_.push_back(c);
    updatingStale_ = candidatesStale_ = true;
    syncComponent(*c);
}

void Scene::syncComponent(Component& c) {
    if (building_ > 0) {
        // Woken when the build ends; only what the build touched, so building stays linear.
        skippedDuringBuild_.emplace_back(&c);
        return;
    }
    GameObject& o = *c.object_;
    if (o.active_ && !c.awoken_ && !c.destroyed_) {
        c.awoken_ = true;
        c.awake();
    }
    bool want = c.isActive() && c.awoken_;
    if (want != c.live_) {
        Scene& home = *c.object_->scene_;
        // A component the frame never updates (its class has no update, or it only changes looks
        // while they stand still) is in no update list, switched on or off.
        if (!c.noUpdate_ && !(home.looksStill_ && c.onlyLooks())) home.updatingStale_ = true;
        if (want && home.updatingNow_ && c.started_ && !c.noUpdate_ && !c.listed_ && c.seq_ > home.updatingSeq_ &&
            !(home.looksStill_ && c.onlyLooks())) {
            auto at = std::upper_bound(home.woken_.begin(), home.woken_.end(), c.seq_,
                                       [](uint64_t seq, const Component* w) { return seq < w->seq_; });
            if (at == home.woken_.begin() || *(at - 1) != &c) home.woken_.insert(at, &c);
        }
    }
    if (want && !c.live_) {
        c.live_ = true;
        c.onEnable();
        // The hook may have handed the tree to another scene; the start belongs to that scene's frame.
        if (!c.started_) c.object_->scene_->pendingStart_.emplace_back(&c);
    } else if (!want && c.live_) {
        c.live_ = false;
        c.onDisable();
    }
}

void Scene::syncTree(GameObject& object) {
    // Hooks may show, hide or add things as they run, so indices are re-read each time.
    for (size_t i = 0; i < object.components_.size(); ++i) syncComponent(*object.components_[i]);
    for (size_t i = 0; i < object.children_.size(); ++i) object.children_[i]->refreshActive();
}

void Scene::endBuild() {
    if (building_ == 0 || --building_ > 0) return;
    // Hooks may touch more components as they run; those are synced at once, as nothing builds now.
    for (auto& h : std::exchange(skippedDuringBuild_, {}))
        if (Component* c = h.get(); c && c->object_->scene_ == this) syncComponent(*c);
    for (auto& h : std::exchange(handedOver_, {}))
        if (Component* c = h.get()) c->object_->scene_->syncComponent(*c);
}

void Scene::runStarts() {
    auto due = std::move(pendingStart_);
    pendingStart_.clear();
    for (auto& h : due) {
        Component* c = h.get();
        if (!c || c->started_) continue;
        if (!c->isActive()) continue; // queued again when it is next enabled
        c->started_ = true;
        updatingStale_ = true;
        c->start();
    }
}

void Scene::setLooksStill(bool still) {
    if (still == looksStill_) return;
    looksStill_ = still;
    updatingStale_ = candidatesStale_ = true;
    if (!still)
        for (Component* c : components_)
            if (c) c->resting_ = false;
}

void Scene::runUpdates(float dt) {
    // Only components whose class updates at all, in creation order; what is added during the
    // updates waits for the next frame.
    if (updatingStale_) {
        if (candidatesStale_) {
            // Those that may ever be updated; the others are never listed.
            candidates_.clear();
            for (Component* c : components_) {
                if (!c) continue;
                c->listed_ = false;
                c->unlisted_ = false;
                if (!c->noUpdate_ && !c->destroyed_ && !(looksStill_ && c->onlyLooks())) candidates_.push_back(c);
            }
            candidatesStale_ = false;
        }
        updating_.clear();
        rejoining_.clear();
        for (Component* c : candidates_) {
            c->listed_ = !c->noUpdate_ && c->started_ && c->live_ && !c->destroyed_ && !(looksStill_ && c->onlyLooks());
            c->unlisted_ = false;
            if (c->listed_) updating_.push_back(c);
        }
        updatingStale_ = false;
    }
    updatingNow_ = true;
    woken_.clear();
    const size_t n = updating_.size();
    size_t resting = 0;
    for (size_t i = 0; i < n; ++i) {
        Component* c = updating_[i];
        if (!woken_.empty()) runWokenBefore(c->seq_, dt);
        if (c->resting_) {
            ++resting;
            continue;
        }
        updatingSeq_ = c->seq_;
        if (!c->started_ || !c->live_ || !c->isActive()) continue;
        c->update(dt);
        if (c->noUpdate_) updatingStale_ = candidatesStale_ = true;
    }
    runWokenBefore(UINT64_MAX, dt);
    updatingNow_ = false;
    if (updatingStale_) return;
    // Resting components leave the list until they wake, so that the frames do not even pass them by.
    if (resting > 0)
        std::erase_if(updating_, [](Component* c) {
            if (!c->resting_) return false;
            c->unlisted_ = true;
            return true;
        });
    if (!rejoining_.empty()) {
        for (Component* c : std::exchange(rejoining_, {}))
            if (c->unlisted_) {
                c->unlisted_ = false;
                updating_.insert(std::upper_bound(updating_.begin(), updating_.end(), c->seq_,
                                                  [](uint64_t seq, const Component* u) { return seq < u->seq_; }),
                                 c);
            }
    }
}

void Scene::rejoin(Component& c) {
    if (!c.unlisted_ || updatingStale_) return;
    if (!updatingNow_) {
        c.unlisted_ = false;
        updating_.insert(std::upper_bound(updating_.begin(), updating_.end(), c.seq_,
                                          [](uint64_t seq, const Component* u) { return seq < u->seq_; }),
                         &c);
        return;
    }
    // Woken by one updating before it: updated in this frame still, as in a walk over the whole list.
    rejoining_.push_back(&c);
    if (c.seq_ > updatingSeq_) {
        auto at = std::upper_bound(woken_.begin(), woken_.end(), c.seq_,
                                   [](uint64_t seq, const Component* w) { return seq < w->seq_; });
        if (at == woken_.begin() || *(at - 1) != &c) woken_.insert(at, &c);
    }
}

void Scene::runWokenBefore(uint64_t seq, float dt) {
    while (!woken_.empty() && woken_.front()->seq_ < seq) {
        Component* c = woken_.front();
        woken_.erase(woken_.begin());
        updatingSeq_ = c->seq_;
        if (c->object_->scene_ != this || c->resting_ || !c->started_ || !c->live_ || !c->isActive()) continue;
        c->update(dt);
        if (c->noUpdate_) updatingStale_ = candidatesStale_ = true;
    }
}

void Scene::retire(GameObject& object) {
    for (auto* ch : object.children_) retire(*ch);
    for (auto& c : object.components_) {
        if (c->live_) {
            c->live_ = false;
            c->onDisable();
        }
        if (c->awoken_) c->onDestroy();
        c->expire();
        // Dropped from the update list in one pass at the end of the frame step, not one scan each.
        c->destroyed_ = true;
        compactComponents_ = true;
    }
    object.lookups_.clear();
    object.expire();
}

void Scene::removeRoot(GameObject* object) { roots_.erase(std::remove(roots_.begin(), roots_.end(), object), roots_.end()); }

void Scene::removeDestroyed() {
    // Most frames destroy nothing.
    if (pendingComponentDestroy_.empty() && pendingDestroy_.empty() && !compactComponents_) return;
    for (Component* c : std::exchange(pendingComponentDestroy_, {})) {
        GameObject& o = *c->object_;
        if (o.destroying_) continue; // goes with its object below
        if (c->awoken_) c->onDestroy();
        c->expire();
        std::replace(components_.begin(), components_.end(), c, static_cast<Component*>(nullptr));
        compactComponents_ = true;
        auto& list = o.components_;
        list.erase(std::remove_if(list.begin(), list.end(), [&](auto& p) { return p.get() == c; }), list.end());
    }
    auto doomed = std::move(pendingDestroy_);
    pendingDestroy_.clear();
    bool any = false;
    for (auto& h : doomed) {
        GameObject* o = h.get();
        if (!o) continue;
        retire(*o);
        if (o->parent_) {
            auto& sib = o->parent_->children_;
            sib.erase(std::remove(sib.begin(), sib.end(), o), sib.end());
            o->parent_ = nullptr;
        } else {
            removeRoot(o);
        }
        any = true;
    }
    // Every pointer still in the list is alive here; the objects are freed only after the list is clean.
    if (compactComponents_) {
        std::erase_if(components_, [](Component* c) { return c == nullptr || c->destroyed_; });
        compactComponents_ = false;
        updatingStale_ = candidatesStale_ = true;
        // Components are freed from here on: lists of them kept by type are made again.
        GameObject::treeChanged();
    }
    if (any) GameObject::treeChanged();
    if (any)
        objects_.erase(std::remove_if(objects_.begin(), objects_.end(),
                                      [](const std::unique_ptr<GameObject>& o) { return o->expired(); }),
                       objects_.end());
}

void Scene::moveTreeTo(GameObject& root, Scene& other) {
    if (&other == this || root.parent_) return;
    GameObject::treeChanged();
    updatingStale_ = other.updatingStale_ = true;
    candidatesStale_ = other.candidatesStale_ = true;
    removeRoot(&root);
    std::vector<GameObject*> tree{&root};
    for (size_t i = 0; i < tree.size(); ++i)
        for (auto* ch : tree[i]->children_) tree.push_back(ch);
    std::vector<Component*> moved;
    for (auto* o : tree) {
        auto it = std::find_if(objects_.begin(), objects_.end(), [&](auto& p) { return p.get() == o; });
        other.objects_.push_back(std::move(*it));
        objects_.erase(it);
        o->scene_ = &other;
        for (auto& c : o->components_) {
            std::replace(components_.begin(), components_.end(), c.get(), static_cast<Component*>(nullptr));
            compactComponents_ = true;
            c->seq_ = ++nextSeq_;
            other.components_.push_back(c.get());
            moved.push_back(c.get());
            if (c->live_ && !c->started_) other.pendingStart_.emplace_back(c.get());
        }
    }
    other.roots_.push_back(&root);
    // This scene's build would have woken the tree; handed over mid-build, it wakes when the build ends,
    // and handed over from a waking component, the rest of it wakes now.
    if (building_ > 0) handedOver_.insert(handedOver_.end(), moved.begin(), moved.end());
    else
        for (Component* c : moved) other.syncComponent(*c);
}

} // namespace quarro
