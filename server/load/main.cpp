// quarro-server-load: mixed traffic from simulated devices against a running quarro-server, with the
// latency figures it saw; and the end-to-end time of single spends one after another.
#include "engine/command_line.h"
#include "engine/number_text.h"
#include "protocol/backend_protocol.h"

#include <httplib.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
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
    double spendPauseMs = 0; // when set, the single spends again, each up to this long after the answer before it
    std::string database; // when set, PostgreSQL's own WAL flush figures for the single spends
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

// The phases of a Server-Timing header ("name;dur=MS" or "name;desc=N", comma-separated), in ms.
std::map<std::string, double> serverPhases(const std::string& header) {
    std::map<std::string, double> out;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find(',', at);
        if (end == std::string::npos) end = header.size();
        const std::string part = header.substr(at, end - at);
        const size_t semicolon = part.find(';'), equals = part.find('=');
        if (semicolon != std::string::npos && equals != std::string::npos && equals > semicolon) {
            size_t first = part.find_first_not_of(' ');
            out[part.substr(first, semicolon - first)] = std::strtod(part.c_str() + equals + 1, nullptr);
        }
        at = end + 1;
    }
    return out;
}

// PostgreSQL's count of WAL writes and flushes and the milliseconds they took (track_wal_io_timing on).
// With wal_sync_method open_datasync or open_sync the flush is part of each write.
struct WalFlushes {
    double writes = -1, writeMs = 0, syncs = 0, syncMs = 0, records = 0;
};

WalFlushes walFlushes(const std::string& conninfo) {
    WalFlushes out;
    PGconn* db = PQconnectdb(conninfo.c_str());
    if (PQstatus(db) == CONNECTION_OK) {
        PGresult* r =
            PQexec(db, "SELECT wal_write, wal_write_time, wal_sync, wal_sync_time, wal_records FROM pg_stat_wal");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) {
            double* into[] = {&out.writes, &out.writeMs, &out.syncs, &out.syncMs, &out.records};
            for (int i = 0; i < 5; ++i)
                *into[i] = std::strtod(PQgetvalue(r, 0, i), nullptr);
        }
        PQclear(r);
    } else {
        std::fprintf(stderr, "quarro-server-load: --database: %s", PQerrorMessage(db));
    }
    PQfinish(db);
    return out;
}

// A database backend hands its counts to the statistics at the end of a transaction at most once a
// second (an idle one only after 10 s): a request on the same connection, so on the same server thread
// and database connection, more than a second after the last makes it hand them over.
void settleStatistics(httplib::Client& http) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    http.Get(protocol::kHealthPath);
}

// Spends one after another on one connection. With `pauseMs` each waits a random time up to that after
// the answer before the next, as a player's taps come: a spend then starts at no fixed moment of the
// disk's flush rhythm, where back to back each starts just after the flush before it.
void singleSpends(const Settings& s, double pauseMs) {
    httplib::Client http(s.url);
    http.set_keep_alive(true);
    http.set_tcp_nodelay(true);
    const std::string token = login(http, "spender-" + std::to_string(std::random_device{}()));
    const auto headers = bearer(token);
    std::vector<double> ms;
    std::map<std::string, std::vector<double>> phases;
    long errors = 0;
    if (!s.database.empty()) settleStatistics(http);
    const WalFlushes before = s.database.empty() ? WalFlushes{} : walFlushes(s.database);
    std::mt19937 random{std::random_device{}()};
    std::uniform_real_distribution<double> pause(0, pauseMs);
    const auto began = Clock::now();
    for (int i = 0; i < s.spends; ++i) {
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(pause(random)));
        const auto sent = Clock::now();
        auto r = http.Post(protocol::kEventsPath, headers,
                           protocol::writeEventRequest({kCoinsAddEvent, {{"amount", int64_t(-1)}}, true},
                                                       "spend-" + std::to_string(i)),
                           "application/json");
        const double took = std::chrono::duration<double, std::milli>(Clock::now() - sent).count();
        ms.push_back(took);
        if (!r || r->status != 200) {
            ++errors;
            continue;
        }
        auto server = serverPhases(r->get_header_value("Server-Timing"));
        if (auto total = server.find("total"); total != server.end()) server["http"] = took - total->second;
        for (const auto& [name, value] : server)
            phases[name].push_back(value);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
    char what[80];
    std::snprintf(what, sizeof what, pauseMs > 0 ? "one spend at a time, 0-%.0f ms apart" : "one spend at a time",
                  pauseMs);
    printFigures(what, ms, errors, seconds);
    if (!phases.empty()) {
        // The medians of each phase; "http" is the client's time less the server's routing-to-answer time
        // (sending, the loopback, reading the request and writing the answer on both sides).
        std::printf("  phase medians ms:");
        for (const char* name : {"http", "parse", "auth", "store", "commit", "total"})
            if (phases.count(name)) std::printf("  %s %.3f", name, percentile(phases[name], 50));
        if (phases.count("sql")) std::printf("  (%.0f database round trips)", percentile(phases["sql"], 50));
        std::printf("\n");
    }
    if (!s.database.empty()) {
        settleStatistics(http);
        const WalFlushes after = walFlushes(s.database);
        const double writes = after.writes - before.writes, syncs = after.syncs - before.syncs;
        if (before.writes >= 0 && after.writes >= 0)
            std::printf("  PostgreSQL WAL: %.0f writes, %.3f ms each; %.0f flushes, %.3f ms each (averages); %.1f "
                        "records per spend\n",
                        writes, writes > 0 ? (after.writeMs - before.writeMs) / writes : 0, syncs,
                        syncs > 0 ? (after.syncMs - before.syncMs) / syncs : 0,
                        (after.records - before.records) / std::max(1, s.spends));
    }
}

constexpr const char* usage =
    "usage: quarro-server-load --url URL [--devices 50] [--rate 1000] [--seconds 30] "
    "[--spends 1000] [--spend-pause-ms 0] [--database CONNINFO]\n";

// Reads the command line into `s`; "" or the refusal, which names the option and its value.
std::string parse(int argc, char** argv, Settings& s) {
    const auto bad = [](const std::string& name, const std::string& value) {
        return "bad option " + quotedValue(name + " " + value);
    };
    // A number into `into` that `good` accepts.
    const auto number = [bad](const char* name, auto& into, auto good) {
        return [bad, name, &into, good](const std::string& value) {
            using T = std::remove_reference_t<decltype(into)>;
            std::optional<T> n;
            if constexpr (std::is_integral_v<T>)
                n = parseWhole<T>(value);
            else if (const std::optional<double> d = parseDouble(value); d && std::isfinite(*d))
                n = *d;
            if (!n || !good(*n)) return bad(name, value);
            into = *n;
            return std::string();
        };
    };
    const auto above0 = [](auto n) { return n > 0; };
    const auto from0 = [](auto n) { return n >= 0; };
    CommandLine::Wording wording;
    wording.unknown = [](const std::string& quoted) { return "bad option " + quoted; };
    wording.needsValue = [](const std::string& name) { return "bad option " + quotedValue(name); };
    CommandLine line(wording);
    line.option("--url", s.url)
        .option("--devices", number("--devices", s.devices, above0))
        .option("--rate", number("--rate", s.rate, above0))
        .option("--seconds", number("--seconds", s.seconds, from0))
        .option("--spends", number("--spends", s.spends, from0))
        .option("--spend-pause-ms", number("--spend-pause-ms", s.spendPauseMs, from0))
        .option("--database", s.database);
    return line.parse(argc, argv);
}

} // namespace

int main(int argc, char** argv) {
    Settings s;
    if (const std::string error = parse(argc, argv, s); !error.empty()) {
        std::fprintf(stderr, "quarro-server-load: %s\n%s", error.c_str(), usage);
        return 2;
    }
    if (s.url.empty()) {
        std::fprintf(stderr, "quarro-server-load: --url is required\n");
        return 2;
    }
    if (s.spends > 0) {
        singleSpends(s, 0);
        if (s.spendPauseMs > 0) singleSpends(s, s.spendPauseMs);
    }
    if (s.seconds > 0) mixedTraffic(s);
    return 0;
}
