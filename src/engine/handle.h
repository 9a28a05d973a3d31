// Handles: references to objects and components that know when their target is gone.
#pragma once

#include <memory>

namespace quarro {

// Everything a handle can point at carries a life token; destroying the target expires it.
class Tracked {
public:
    Tracked() : life_(std::make_shared<char>(0)) {}
    Tracked(const Tracked&) = delete;
    Tracked& operator=(const Tracked&) = delete;
    virtual ~Tracked() = default;
    std::weak_ptr<char> lifeToken() const { return life_; }

protected:
    void expire() { life_.reset(); }

private:
    std::shared_ptr<char> life_;
};

template <class T> class Handle {
public:
    Handle() = default;
    Handle(std::nullptr_t) {}
    Handle(T* target) : target_(target), life_(target ? target->lifeToken() : std::weak_ptr<char>{}) {}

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
