// Handles: references to objects and components that know when their target is gone.
#pragma once

#include <memory>
#include <type_traits>

namespace quarro {

// Everything a handle can point at carries a life token; destroying the target expires it.
class Tracked {
public:
    Tracked() = default;
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;
    // Made on first use: most objects of a board are never pointed at by a handle.
    std::weak_ptr<char> lifeToken() const {
        if (!life_ && !expired_) life_ = std::make_shared<char>(0);
        return life_;
    }
    bool expired() const { return expired_; }

protected:
    void expire() {
        expired_ = true;
        life_.reset();
    }

private:
    mutable std::shared_ptr<char> life_;
    bool expired_ = false;
};

template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : target_(target), life_(target ? target->lifeToken() : std::weak_ptr<char>{}) {}
    // A component seen through an interface of its own (a base that carries no life token): the
    // handle lives as long as the component.
    template <class C>
        requires(!std::is_same_v<C, T> && std::is_convertible_v<C*, T*> && std::is_base_of_v<Tracked, C>)
    Handle(C* target) : target_(target), life_(target ? target->lifeToken() : std::weak_ptr<char>{}) {}
    Handle(T* target, std::weak_ptr<char> life) : target_(target), life_(std::move(life)) {}

    T* get() const { return life_.expired() ? nullptr : target_; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const Handle& o) const { return get() == o.get(); }
    bool operator==(const T* o) const { return get() == o; }

private:
    T* target_ = nullptr;
    std::weak_ptr<char> life_;
};

} // namespace quarro
