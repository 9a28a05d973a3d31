// Delayed and repeated calls kept under a name, and timed routines, each tied to an owner.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/handle.h"

namespace quarro {

class Scheduler {
public:
    // A routine step returns the seconds to wait before it runs again, or nothing when it is done.
    using RoutineStep = std::function<std::optional<float>()>;

    void invoke(const Tracked& owner, std::string name, float delay, std::function<void()> call);
    void invokeRepeating(const Tracked& owner, std::string name, float delay, float interval,
                         std::function<void()> call);
    // The first step runs after `delay` (0: in this frame's call step).
    void startRoutine(const Tracked& owner, std::string name, RoutineStep step, float delay = 0);
    // Cancels every call and routine of that owner under that name; an empty name cancels all of them.
    void cancel(const Tracked& owner, std::string_view name = {});
    bool isPending(const Tracked& owner, std::string_view name = {}) const;
    size_t size() const;

    // Runs what is due at `now`, in due order; calls scheduled meanwhile wait for a later frame.
    void runDue(double now);
    // The engine sets the frame time first, so delays count from the frame they were asked in.
    void setNow(double now) { now_ = now; }
    double now() const { return now_; }

private:
    struct Entry {
        std::weak_ptr<char> owner;
        const Tracked* ownerKey;
        std::string name;
        double due;
        uint64_t order;
        RoutineStep step;
        bool cancelled = false;
    };
    void add(const Tracked& owner, std::string name, double due, RoutineStep step);
    std::vector<Entry> entries_;
    uint64_t nextOrder_ = 0;
    double now_ = 0;
};

} // namespace quarro
