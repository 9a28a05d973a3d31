// The scheduler of named delayed calls, repeated calls and timed routines.
#include "engine/scheduler.h"

#include <algorithm>

namespace quarro {

namespace {
// Frame times are sums of fixed steps; a call due at 2 s must not slip a frame for rounding.
constexpr double kTimeSlack = 1e-7;
} // namespace

void Scheduler::add(const Tracked& owner, std::string name, double due, RoutineStep step) {
    entries_.push_back({owner.lifeToken(), &owner, std::move(name), due, nextOrder_++, std::move(step)});
}

void Scheduler::invoke(const Tracked& owner, std::string name, float delay, std::function<void()> call) {
    add(owner, std::move(name), now_ + std::max(0.0f, delay), [call = std::move(call)]() -> std::optional<float> {
        call();
        return std::nullopt;
    });
}

void Scheduler::invokeRepeating(const Tracked& owner, std::string name, float delay, float interval,
                                std::function<void()> call) {
    // A repeat faster than a frame would run once per frame anyway; a zero interval must not spin.
    float every = std::max(interval, 1e-4f);
    add(owner, std::move(name), now_ + std::max(0.0f, delay), [call = std::move(call), every]() -> std::optional<float> {
        call();
        return every;
    });
}

void Scheduler::startRoutine(const Tracked& owner, std::string name, RoutineStep step, float delay) {
    add(owner, std::move(name), now_ + std::max(0.0f, delay), std::move(step));
}

void Scheduler::cancel(const Tracked& owner, std::string_view name) {
    for (auto& e : entries_)
        if (e.ownerKey == &owner && (name.empty() || e.name == name)) e.cancelled = true;
}

bool Scheduler::isPending(const Tracked& owner, std::string_view name) const {
    return std::any_of(entries_.begin(), entries_.end(), [&](const Entry& e) {
        return !e.cancelled && !e.owner.expired() && e.ownerKey == &owner && (name.empty() || e.name == name);
    });
}

size_t Scheduler::size() const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [](const Entry& e) { return !e.cancelled && !e.owner.expired(); }));
}

void Scheduler::runDue(double now) {
    now_ = now;
    if (entries_.empty()) return;
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled || e.owner.expired(); });
    std::vector<std::pair<double, uint64_t>> due;
    for (const auto& e : entries_)
        if (e.due <= now + kTimeSlack) due.emplace_back(e.due, e.order);
    if (due.empty()) return;
    std::sort(due.begin(), due.end());
    for (const auto& entry : due) {
        const uint64_t order = entry.second;
        // Entries may be added (and the vector moved) by the calls themselves, so look up each time.
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.order == order; });
        if (it == entries_.end() || it->cancelled || it->owner.expired()) continue;
        RoutineStep step = it->step; // the call may cancel its own entry
        std::optional<float> again = step();
        it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.order == order; });
        if (it == entries_.end()) continue;
        if (again && !it->cancelled && !it->owner.expired()) it->due = std::max(it->due + *again, now + 1e-6);
        else it->cancelled = true;
    }
    std::erase_if(entries_, [](const Entry& e) { return e.cancelled || e.owner.expired(); });
}

} // namespace quarro
