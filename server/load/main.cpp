// quarro-server-load: mixed traffic from simulated devices against a running quarro-server, with the
// latency figures it saw; and the end-to-end time of single spends one after another.
#include "protocol/backend_protocol.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace quarro;
using Clock = std::chrono::steady_clock;

namespace {

struct Settings {
    std::string url;
    int devices = 50;
    double rate = 1000; // requests per second, all devices together
    double seconds = 30;
    int spends = 1000; // sequential single spends for the end-to-end figure
};

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, size_t(p / 100.0 * double(values.size())));
    return values[at];
}

std::string login(httplib::Client& http, const std::string& device) {
    auto r = http.Post(protocol::kAuthPath, protocol::writeAuthRequest({device}), "application/json");
    if (!r || r->status != 200)
        std::fprintf(stderr, "login: %s\n", r ? (std::to_string(r->status) + " " + r->body).c_str()
                                              : httplib::to_string(r.error()).c_str());
    std::string error;
    auto auth = r && r->status == 200 ? protocol::readAuthAnswer(r->body, error) : std::nullopt;
    return auth ? auth->token : "";
}

httplib::Headers bearer(const std::string& token) {
    return {{"Authorization", "Bearer " + token}};
}

void printFigures(const char* what, const std::vector<double>& ms, long errors, double seconds) {
    std::printf("%s: %zu requests in %.1f s (%.0f per second), %ld errors; latency ms: p50 %.2f  p90 %.2f  "
                "p99 %.2f  max %.2f\n",
                what, ms.size(), seconds, double(ms.size()) / seconds, errors, percentile(ms, 50), percentile(ms, 90),
                percentile(ms, 99), percentile(ms, 100));
}

// Each device sends its share of the rate on a fixed schedule: account details, spends and events mixed.
void mixedTraffic(const Settings& s) {
    std::vector<std::vector<double>> latencies(size_t(s.devices));
    std::atomic<long> errors{0};
    const auto interval = std::chrono::duration<double>(double(s.devices) / s.rate);
    const auto start = Clock::now() + std::chrono::milliseconds(500);
    const auto end = start + std::chrono::duration<double>(s.seconds);
    std::vector<std::thread> devices;
    for (int d = 0; d < s.devices; ++d)
        devices.emplace_back([&, d] {
            httplib::Client http(s.url);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            http.set_read_timeout(5, 0);
            std::mt19937 random{unsigned(d)};
            const std::string token = login(http, "load-" + std::to_string(random()) + "-" + std::to_string(d));
            if (token.empty()) {
                std::fprintf(stderr, "device %d could not log in\n", d);
                ++errors;
                return;
            }
            const auto headers = bearer(token);
            // Devices start spread over one interval so that the load is even.
            auto next = start + interval * (double(d) / double(s.devices));
            for (long n = 0; next < end; ++n, next += std::chrono::duration_cast<Clock::duration>(interval)) {
                std::this_thread::sleep_until(next);
                const auto sent = Clock::now();
                httplib::Result r =
                    n % 3 == 0   ? http.Get(protocol::kAccountPath, headers)
                    : n % 3 == 1 ? http.Post(protocol::kEventsPath, headers,
                                             protocol::writeEventRequest({kCoinsAddEvent, {{"amount", int64_t(-1)}}, true},
                                                                         "d" + std::to_string(d) + "-" + std::to_string(n)),
                                             "application/json")
                                 : http.Post(protocol::kEventsPath, headers,
                                             protocol::writeEventRequest({"levelWon", {{"level", int64_t(n % 20 + 1)}}, false},
                                                                         ""),
                                             "application/json");
                latencies[size_t(d)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (!r || r->status != 200) {
                    if (errors++ < 10)
                        std::fprintf(stderr, "device %d: %s\n", d,
                                     r ? (std::to_string(r->status) + " " + r->body).c_str()
                                       : httplib::to_string(r.error()).c_str());
                }
            }
        });
    for (auto& t : devices)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    printFigures("mixed traffic", all, errors, s.seconds);
}

void singleSpends(const Settings& s) {
    httplib::Client http(s.url);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    const std::string token = login(http, "spender-" + std::to_string(std::random_device{}()));
    const auto headers = bearer(token);
    std::vector<double> ms;
    long errors = 0;
    const auto began = Clock::now();
    for (int i = 0; i < s.spends; ++i) {
        const auto sent = Clock::now();
        auto r = http.Post(protocol::kEventsPath, headers,
                           protocol::writeEventRequest({kCoinsAddEvent, {{"amount", int64_t(-1)}}, true},
                                                       "spend-" + std::to_string(i)),
                           "application/json");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (!r || r->status != 200) ++errors;
    }
    printFigures("one spend at a time", ms, errors, std::chrono::duration<double>(Clock::now() - began).count());
}

template <class T> bool number(const char* text, T& out) {
    const char* end = text + std::char_traits<char>::length(text);
    auto [ptr, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && ptr == end;
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const char* value = i + 1 < argc ? argv[++i] : "";
        bool good = true;
        if (name == "--url")
            s.url = value;
        else if (name == "--devices")
            good = number(value, s.devices) && s.devices > 0;
        else if (name == "--rate")
            good = number(value, s.rate) && s.rate > 0;
        else if (name == "--seconds")
            good = number(value, s.seconds) && s.seconds > 0;
        else if (name == "--spends")
            good = number(value, s.spends) && s.spends >= 0;
        else
            good = false;
        if (!good) {
            std::fprintf(stderr, "quarro-server-load: bad option '%s %s'\nusage: quarro-server-load --url URL "
                                 "[--devices 50] [--rate 1000] [--seconds 30] [--spends 1000]\n",
                         name.c_str(), value);
            return 2;
        }
    }
    if (s.url.empty()) {
        std::fprintf(stderr, "quarro-server-load: --url is required\n");
        return 2;
    }
    singleSpends(s);
    mixedTraffic(s);
    return 0;
}
