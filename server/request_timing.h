// Where one request's time goes inside quarro-server. With the setting "timingHeader" the answer carries
// it as a Server-Timing header, which quarro-server-load adds up into its phase figures.
#pragma once

#include <chrono>
#include <string>

namespace quarro::server {

struct RequestTiming {
    using Clock = std::chrono::steady_clock;
    Clock::time_point began; // routing started: the request line, headers and body had been read
    double parse = 0;        // seconds reading the body into a request
    double auth = 0;         // the session look-up
    double store = 0;        // the store's statements, an explicit COMMIT excepted
    double commit = 0;       // an explicit COMMIT: the durable flush of a change made in several statements
    long roundTrips = 0;     // statements sent to the database

    // The request this worker thread is serving.
    static RequestTiming& current();
    void start();
    // "parse;dur=0.004, auth;dur=0.061, ..., total;dur=3.9, sql;desc=2": milliseconds.
    std::string header() const;
};

// Adds the seconds from its making to its end to `into`.
class PhaseTimer {
  public:
    explicit PhaseTimer(double& into) : into_(into), began_(RequestTiming::Clock::now()) {}
    ~PhaseTimer() { into_ += std::chrono::duration<double>(RequestTiming::Clock::now() - began_).count(); }
    PhaseTimer(const PhaseTimer&) = delete;
    PhaseTimer& operator=(const PhaseTimer&) = delete;

  private:
    double& into_;
    RequestTiming::Clock::time_point began_;
};

} // namespace quarro::server
