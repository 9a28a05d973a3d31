// quarro-server: the game's cloud backend over HTTP, keeping every account in PostgreSQL.
#include "backend_store.h"
#include "http_api.h"
#include "migrations.h"
#include "server_config.h"
#include "engine/resources.h"
#include "protocol/receipt.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/socket.h>
#include <thread>

using namespace quarro;
using namespace quarro::server;

namespace {

// Hands the code back so that main can report and leave in one expression: 2 for settings or files
// that cannot be used, 1 for what fails later, such as the database or the socket.
int fail(const std::string& message, int code) {
    std::fprintf(stderr, "quarro-server: %s\n", message.c_str());
    return code;
}

// Whoever waits for this file finds it absent or whole, not half written: the text goes to a file
// beside it, and the rename then puts that in place in one step, replacing an older one.
bool writePortFile(const std::string& path, int port) {
    const std::string temporary = path + ".tmp";
    {
        // The inner scope closes the stream, so its buffer is written out before the rename.
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    return !ec;
}

// Stops the server on SIGTERM or SIGINT, from a thread of its own rather than inside a signal handler.
// First it drains: for `drainSeconds` the health check answers 503 while requests are still served, so
// that a load balancer takes the server out; then it stops taking connections, the requests under way
// are finished, and the server exits. A second signal cuts the wait short.
std::thread stopOnSignal(httplib::Server& http, sigset_t signals, int64_t drainSeconds) {
    return std::thread([&http, signals, drainSeconds] {
        int got = 0;
        sigwait(&signals, &got);
        if (drainSeconds > 0 && http.is_running()) {
            serverDraining = true;
            std::fprintf(stderr, "quarro-server: draining for %lld s before stopping\n", (long long)drainSeconds);
            const timespec wait{time_t(drainSeconds), 0};
            sigtimedwait(&signals, nullptr, &wait);
        }
        http.stop();
    });
}

} // namespace

int main(int argc, char** argv) {
    ServerOptions options = parseServerOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (options.help) {
        std::fputs(serverUsage(), stdout);
        return 0;
    }
    if (!options.error.empty()) {
        std::fprintf(stderr, "quarro-server: %s\n%s", options.error.c_str(), serverUsage());
        return 2;
    }
    ServerConfig& config = options.config;
    if (auto error = readSettingsFile(config); !error.empty()) return fail(error, 2);
    if (config.tlsCertificate.empty() && !isLoopback(config.address))
        return fail("plain HTTP is served on a loopback address only; set tlsCertificate and tlsKey to listen on " +
                        config.address,
                    2);

    // The shipped files are found as the game finds its assets: $QUARRO_ASSETS, beside the program, or
    // <prefix>/share/quarro.
    const std::filesystem::path assets = Resources::defaultRoot();
    const std::string packagesFile = config.packagesFile.empty()
                                         ? (assets / "Backend" / "packages.json").string()
                                         : config.packagesFile;
    std::vector<ProductSource> packages;
    if (auto error = readPackageSet(packagesFile, packages); !error.empty()) return fail(error, 2);

    const std::string keyFile = config.receiptKeyFile.empty()
                                    ? (assets / "Store" / "receipt.key").string()
                                    : config.receiptKeyFile;
    std::string keyError;
    auto receiptKey = readReceiptKey(keyFile, &keyError);
    if (!receiptKey) return fail(keyError, 2);

    PgConnection db(config.database);
    if (!db.ensure()) return fail("cannot open the database: " + db.error(), 1);
    if (auto error = migrate(db); !error.empty()) return fail("database schema: " + error, 1);
    BackendStore store(config, std::move(packages), std::move(*receiptKey));

    if (config.messageUserId) {
        try {
            if (auto error = store.queueScriptMessage(db, *config.messageUserId, config.messageTitle,
                                                      config.messageSummary);
                !error.empty())
                return fail(error, 1);
        } catch (const PgFailure& failure) {
            return fail("database: " + failure.message, 1);
        }
        return 0;
    }

    std::unique_ptr<httplib::Server> http;
    if (!config.tlsCertificate.empty()) {
        auto tls = std::make_unique<httplib::SSLServer>(config.tlsCertificate.c_str(), config.tlsKey.c_str());
        if (!tls->is_valid()) return fail("the TLS certificate or key cannot be used", 2);
        http = std::move(tls);
    } else {
        http = std::make_unique<httplib::Server>();
    }
    const int threads = config.threads;
    http->new_task_queue = [threads] { return new httplib::ThreadPool(size_t(threads)); };
    http->set_payload_max_length(size_t(config.maxBodyBytes));
    http->set_keep_alive_max_count(10000);
    http->set_tcp_nodelay(true);
    // The library listens with room for only 5 connections not yet accepted, and more than that made at
    // once (fifty devices starting together) overflow it and are dropped. The listening socket is the
    // last one it sets options on; once bound, its queue is made long.
    int listener = -1;
    http->set_socket_options([&listener](socket_t sock) {
        httplib::default_socket_options(sock);
        listener = sock;
    });
    http->set_read_timeout(5, 0);
    RateLimiter limiter(config.requestsPerSecond, config.requestBurst);
    SessionAccounts sessions;
    installRoutes(*http, config, store, limiter, sessions);

    // Signals are taken by one thread only, so that the worker threads never see them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int port = config.port;
    if (port == 0)
        port = http->bind_to_any_port(config.address);
    else if (!http->bind_to_port(config.address, port))
        port = -1;
    if (port <= 0) return fail("cannot listen on " + config.address + " port " + std::to_string(config.port), 1);
    if (listener < 0 || ::listen(listener, SOMAXCONN) != 0)
        return fail("cannot lengthen the queue of connections on port " + std::to_string(port), 1);
    if (!config.portFile.empty() && !writePortFile(config.portFile, port))
        return fail("cannot write the port file " + config.portFile, 1);
    std::printf("quarro-server: listening on %s://%s:%d\n", config.tlsCertificate.empty() ? "http" : "https",
                config.address.c_str(), port);
    std::fflush(stdout);

    std::thread stopper = stopOnSignal(*http, signals, config.drainSeconds);
    http->listen_after_bind();
    // Stopped by a signal; wake the signal thread if it was not the reason.
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    return 0;
}
