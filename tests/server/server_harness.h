// Helpers of the server tests: the test cluster's connection, quarro-server processes, raw HTTP requests
// and a direct look at the ledger.
//
// The suite normally starts its own servers on the test command's throw-away PostgreSQL. With
// QUARRO_TEST_SERVER_URL set it runs against servers already running there instead (the cluster's load
// balancer), with QUARRO_TEST_DATABASE their database's connection text and QUARRO_TEST_SERVER_SETTINGS
// their settings file (its starting coins and receipt key); a test that needs servers of its own, with
// settings of its own or to stop and start, is skipped then, saying why.
#pragma once

#include "backend_store.h"
#include "pg_connection.h"
#include "server_config.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <csignal>
#include <fcntl.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace quarro::testing {

namespace fs = std::filesystem;

inline std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The address of the servers the suite runs against instead of its own; empty when it starts its own.
inline std::string externalServerUrl() { return environment("QUARRO_TEST_SERVER_URL"); }
inline bool onExternalServer() { return !externalServerUrl().empty(); }

// The settings of the servers under test: those of the external servers' settings file, or the
// defaults that a server of the suite's own starts with.
inline const server::ServerConfig& serverSettings() {
    static const server::ServerConfig settings = [] {
        server::ServerConfig config;
        config.configFile = environment("QUARRO_TEST_SERVER_SETTINGS");
        if (onExternalServer() && config.configFile.empty())
            ADD_FAILURE() << "QUARRO_TEST_SERVER_URL is set but QUARRO_TEST_SERVER_SETTINGS is not";
        if (!config.configFile.empty())
            if (const std::string error = server::readSettingsFile(config); !error.empty())
                ADD_FAILURE() << "QUARRO_TEST_SERVER_SETTINGS: " << error;
        return config;
    }();
    return settings;
}

// The coins a new device starts with on the servers under test.
inline int64_t startingCoins() { return serverSettings().startingCoins; }

// The key the servers under test check purchase receipts with.
inline fs::path receiptKeyFile() {
    const std::string& configured = serverSettings().receiptKeyFile;
    return configured.empty() ? fs::path(QUARRO_ASSETS_DIR) / "Store" / "receipt.key" : fs::path(configured);
}

// Skips a test that needs quarro-server processes of its own when the suite runs against external ones.
#define QUARRO_NEEDS_OWN_SERVER(why)                                                                          \
    if (::quarro::testing::onExternalServer())                                                                \
    GTEST_SKIP() << "needs a server of its own (" << (why) << "), not the shared one at "                     \
                 << ::quarro::testing::externalServerUrl()

// The connection text of the database the servers under test keep their accounts in: the external
// servers' (QUARRO_TEST_DATABASE), or the cluster that the test command started (first line of its
// state file).
inline std::string clusterConninfo() {
    if (onExternalServer()) return environment("QUARRO_TEST_DATABASE");
    const char* state = std::getenv("QUARRO_PG_STATE");
    std::ifstream in(state ? state : "");
    std::string line;
    std::getline(in, line);
    return line;
}

inline std::string uniqueName(const std::string& prefix) {
    static std::mt19937_64 random{std::random_device{}()};
    return prefix + "-" + std::to_string(random());
}

// Waits for `done`, calling `between` in between, for at most `limitSeconds` of real time. The limit only
// keeps a broken build from hanging; nothing is measured.
inline bool eventually(const std::function<bool()>& done, const std::function<void()>& between = {},
                       double limitSeconds = 30) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        if (between) between();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One quarro-server process on a loopback port, stopped when the test ends. Against external servers it
// stands for them with the default settings, and cannot be stopped or started.
class ServerProcess {
  public:
    explicit ServerProcess(std::string conninfo = clusterConninfo(), std::string settings = "{}")
        : conninfo_(std::move(conninfo)) {
        if (onExternalServer()) {
            EXPECT_TRUE(settings == "{}" && conninfo_ == clusterConninfo())
                << "a test that starts a server with settings or a database of its own needs QUARRO_NEEDS_OWN_SERVER";
            external_ = externalServerUrl();
            return;
        }
        folder_ = fs::temp_directory_path() / uniqueName("quarro-server-test");
        fs::create_directories(folder_);
        std::ofstream(folder_ / "settings.json") << settings;
        start();
    }
    ~ServerProcess() {
        if (!external_.empty()) return;
        stop(SIGTERM);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Starts it again, on the port it had before when it had one.
    void start() {
        ASSERT_TRUE(external_.empty()) << "the external server cannot be started by a test";
        const fs::path portFile = folder_ / "port";
        fs::remove(portFile);
        const std::string portText = std::to_string(port_);
        const std::string settings = (folder_ / "settings.json").string();
        const std::string log = (folder_ / "server.log").string();
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
            }
            execl(QUARRO_SERVER_BIN, QUARRO_SERVER_BIN, "--port", portText.c_str(), "--database", conninfo_.c_str(),
                  "--config", settings.c_str(), "--port-file", portFile.string().c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        const bool up = eventually([&] { return fs::exists(portFile) || exited(); });
        ASSERT_TRUE(up && fs::exists(portFile)) << "quarro-server did not start: " << logText();
        std::ifstream(portFile) >> port_;
    }
    // Sends `signal` without waiting for the process to end.
    void signal(int signal) {
        EXPECT_TRUE(external_.empty()) << "the external server cannot be signalled by a test";
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // Ends the process with `signal` and waits for it.
    void stop(int signal = SIGKILL) {
        EXPECT_TRUE(external_.empty()) << "the external server cannot be stopped by a test";
        if (pid_ <= 0) return;
        ::kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    int port() const { return port_; }
    std::string url() const { return external_.empty() ? "http://127.0.0.1:" + std::to_string(port_) : external_; }
    std::string logText() const {
        std::ifstream in(folder_ / "server.log");
        return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    bool exited() {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return true;
        }
        return false;
    }

    std::string conninfo_;
    std::string external_; // the external servers' address, when the suite runs against them
    fs::path folder_;
    pid_t pid_ = -1;
    int port_ = 0;
};

struct HttpAnswer {
    int status = 0; // 0: no answer
    std::string body;
};

inline HttpAnswer request(const std::string& url, const std::string& method, const std::string& path,
                          const std::string& body = "", const std::string& token = "") {
    httplib::Client http(url);
    http.set_read_timeout(10, 0);
    httplib::Headers headers;
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    auto result = method == "GET" ? http.Get(path.c_str(), headers)
                                  : http.Post(path.c_str(), headers, body, "application/json");
    if (!result) return {0, "no answer: " + httplib::to_string(result.error())};
    return {result->status, result->body};
}

// Logs a device in and returns its session token ("" when refused).
inline std::string login(const std::string& url, const std::string& deviceId) {
    HttpAnswer a = request(url, "POST", "/v1/auth/device", "{\"deviceId\":\"" + deviceId + "\"}");
    std::string error;
    auto auth = protocol::readAuthAnswer(a.body, error);
    return a.status == 200 && auth ? auth->token : "";
}

inline std::string spendBody(int64_t amount, const std::string& requestId) {
    return "{\"eventKey\":\"coinsAdd\",\"attributes\":{\"amount\":" + std::to_string(amount) +
           "},\"requestId\":\"" + requestId + "\"}";
}

// A direct look at the database, as an operator would take it.
class Ledger {
  public:
    explicit Ledger(std::string conninfo = clusterConninfo()) : db_(std::move(conninfo)) {}

    server::PgConnection& db() { return db_; }
    // The balance of the account whose session this is, read from the account row.
    int64_t balance(const std::string& token) { return value("SELECT a.hintcoin FROM account a JOIN session s ON s.account_id = a.id WHERE s.token_hash = $1", token); }
    int64_t ledgerSum(const std::string& token) {
        return value("SELECT coalesce(sum(l.amount), 0) FROM ledger l JOIN session s ON s.account_id = l.account_id "
                     "WHERE s.token_hash = $1",
                     token);
    }
    int64_t rows(const std::string& token, const std::string& reason) {
        return db_.must("SELECT count(*) FROM ledger l JOIN session s ON s.account_id = l.account_id WHERE "
                        "s.token_hash = $1 AND l.reason = $2",
                        {server::sha256Hex(token), reason})
            .integer(0, 0);
    }
    // Accounts whose balance is not the sum of their ledger rows; 0 always.
    int64_t unbalancedAccounts() {
        return db_.must("SELECT count(*) FROM account a WHERE a.hintcoin <> (SELECT coalesce(sum(amount), 0) FROM "
                        "ledger l WHERE l.account_id = a.id)")
            .integer(0, 0);
    }

  private:
    int64_t value(const std::string& sql, const std::string& token) {
        return db_.must(sql.c_str(), {server::sha256Hex(token)}).integer(0, 0);
    }
    server::PgConnection db_;
};

} // namespace quarro::testing
