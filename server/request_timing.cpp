// The per-thread timing of the request being served, and its Server-Timing header.
#include "request_timing.h"

#include <cstdio>

namespace quarro::server {

// Each thread has its own, so the database code can count round trips without being handed the
// request; start() clears what the thread's previous request left.
RequestTiming& RequestTiming::current() {
    thread_local RequestTiming timing;
    return timing;
}

void RequestTiming::start() {
    *this = RequestTiming{};
    began = Clock::now();
}

std::string RequestTiming::header() const {
    const double total = std::chrono::duration<double>(Clock::now() - began).count();
    char text[200];
    // Durations are held in seconds and sent in milliseconds: 0.0042 becomes 4.200.
    std::snprintf(text, sizeof text,
                  "parse;dur=%.3f, auth;dur=%.3f, store;dur=%.3f, commit;dur=%.3f, total;dur=%.3f, sql;desc=%ld",
                  parse * 1e3, auth * 1e3, store * 1e3, commit * 1e3, total * 1e3, roundTrips);
    return text;
}

} // namespace quarro::server
