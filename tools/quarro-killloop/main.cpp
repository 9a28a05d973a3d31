// Kill loop: starts the game on one data folder again and again, kills it with SIGKILL at a random
// moment while it wins a level and buys hints, and after every kill checks that both stores are whole,
// that progress never went down, that the coin balance is never negative and equals the starting coins
// plus every change the backend applied, and that nothing was moved aside. With --purchases the game
// buys coin packages instead, on a store account of the loop's own, and every sale must be granted
// exactly once: no grant without its sale, no delivered sale without its grant, and after a last uncut
// run no sale left ungranted.
#include "engine/command_line.h"
#include "engine/number_text.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* usage =
    "usage: quarro-killloop [--cycles N] [--game FILE] [--data-dir DIR] [--seed N] [--max-delay-ms MS]\n"
    "  --cycles N         how many starts and kills (default 50)\n"
    "  --game FILE        the game program (default: quarro beside this program)\n"
    "  --data-dir DIR     the data folder to use; it is emptied first (default: a fresh temporary one)\n"
    "  --seed N           seed of the kill moments (default: random; printed)\n"
    "  --max-delay-ms MS  latest kill after the start (default: a little more than one uncut run takes,\n"
    "                     timed on a folder of its own before the first cycle)\n"
    "  --purchases        buy coin packages in the shop, and check every sale is granted exactly once\n";

// Level 1, the shop opened from the menu, three coin packages bought with the sheet confirming itself.
constexpr const char* purchaseScript =
    "wait 4\nkey Return\nwait 2\nclick Canvas/GamePanel/MenuButton\nwait 0.5\n"
    "click Canvas/Menu/MainMenu/ButtonShop\nwait 0.5\n"
    "click Canvas/Menu/Shop/Card/Products/Coins5\nwait 0.6\nclick Canvas/Menu/Shop/SuccessPanel/Card/OkButton\nwait 0.3\n"
    "click Canvas/Menu/Shop/Card/Products/Coins5\nwait 0.6\nclick Canvas/Menu/Shop/SuccessPanel/Card/OkButton\nwait 0.3\n"
    "click Canvas/Menu/Shop/Card/Products/Coins5\nwait 2\nquit\n";

// Level 4 of the shipped assets (past the first levels, whose prompts hold the hint button back), from
// its start: the introduction pressed away, a hint bought (the hint
// button, then yes) before each move pair, and the level won; the next level starts and is left alone.
constexpr const char* script =
    "wait 4\nkey Return\nwait 1.5\n"
    "click Canvas/GamePanel/HintButton\nwait 0.1\nclick Canvas/HintPanels/BuyHintQuestionPanel/Card/YesButton\nwait 0.3\n"
    "key Right\nwait 0.8\nkey Right\nwait 0.8\n"
    "click Canvas/GamePanel/HintButton\nwait 0.1\nclick Canvas/HintPanels/BuyHintQuestionPanel/Card/YesButton\nwait 0.3\n"
    "key Down\nwait 0.8\nkey Right\nwait 0.8\nkey Down\nwait 3\n";

// Opened for writing, as the game opens it, so that a transaction the kill cut short is rolled back
// first; a read-only connection could not, and would call the file unreadable.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const fs::path& file) {
        if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        } else {
            sqlite3_busy_timeout(db, 5000);
        }
    }
    ~Db() { sqlite3_close(db); }
    const char* error() const { return db ? sqlite3_errmsg(db) : "cannot open"; }
    // The first column of the first row, or `none`.
    std::string one(const char* sql, const std::string& none = "") const {
        sqlite3_stmt* s = nullptr;
        std::string out = none;
        if (db && sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW &&
            sqlite3_column_type(s, 0) != SQLITE_NULL)
            out = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        sqlite3_finalize(s);
        return out;
    }
};

long number(const std::string& text, long fallback) {
    return quarro::parseWhole<long>(text).value_or(fallback);
}

// One problem per line, "" when the folder is as it must be. `progress` is the highest level seen so far.
std::string check(const fs::path& data, long& progress) {
    std::string problems;
    for (const auto& entry : fs::directory_iterator(data))
        if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
            problems += "moved aside: " + entry.path().filename().string() + "\n";
    const fs::path settingsFile = data / "quarro-settings.sqlite3", backendFile = data / "quarro-backend.sqlite3";
    if (fs::exists(settingsFile)) {
        Db settings(settingsFile);
        const std::string verdict = settings.one("PRAGMA integrity_check", std::string("unreadable: ") + settings.error());
        if (verdict != "ok") problems += "settings store: " + verdict + "\n";
        const long level = number(settings.one("SELECT value FROM settings WHERE key = 'player.last.level'", "0"), -1);
        if (level < progress)
            problems += "progress went down from " + std::to_string(progress) + " to " + std::to_string(level) + "\n";
        if (level > progress) progress = level;
    }
    if (fs::exists(backendFile)) {
        Db backend(backendFile);
        const std::string verdict = backend.one("PRAGMA integrity_check", std::string("unreadable: ") + backend.error());
        if (verdict != "ok") problems += "backend store: " + verdict + "\n";
        const std::string accounts = backend.one("SELECT count(*) FROM account", "0");
        if (accounts != "0" && accounts != "1") problems += accounts + " accounts for one device\n";
        if (accounts == "1") {
            const long balance = number(backend.one("SELECT hintcoin FROM account"), -1);
            const long changes = number(
                backend.one("SELECT coalesce(sum(json_extract(attributes, '$.amount')), 0) FROM event_log "
                            "WHERE event_key = 'coinsAdd'",
                            "0"),
                0);
            const long granted = number(backend.one("SELECT coalesce(sum(amount), 0) FROM purchase", "0"), 0);
            if (balance < 0) problems += "negative balance " + std::to_string(balance) + "\n";
            if (balance != 3 + changes + granted)
                problems += "balance " + std::to_string(balance) + " is not 3 + the applied changes (" +
                            std::to_string(changes) + ") + the granted packages (" + std::to_string(granted) + ")\n";
        }
    }
    return problems;
}

// The store account's sales and the backend's grants: a grant without its sale, or a sale marked
// delivered without its grant, is a problem; with `settled`, so is any sale not granted.
// A kill before the first purchase may leave no ledger or backend file yet; once the last run has ended
// by itself both must be there and readable, or nothing was checked. `sold` and `granted` count the
// coin-package sales and their grants.
std::string checkPurchases(const fs::path& data, const fs::path& ledgerFile, bool settled, long* sold = nullptr,
                           long* granted = nullptr) {
    const fs::path backendFile = data / "quarro-backend.sqlite3";
    const std::string missing = settled ? "the ledger or the backend file cannot be read\n" : "";
    if (!fs::exists(ledgerFile) || !fs::exists(backendFile)) return missing;
    Db backend(backendFile);
    if (!backend.db) return missing;
    sqlite3_stmt* attach = nullptr;
    const std::string ledgerPath = ledgerFile.string();
    const bool attached = sqlite3_prepare_v2(backend.db, "ATTACH DATABASE ? AS ledger", -1, &attach, nullptr) == SQLITE_OK &&
                          sqlite3_bind_text(attach, 1, ledgerPath.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
                          sqlite3_step(attach) == SQLITE_DONE;
    sqlite3_finalize(attach);
    if (!attached) return missing;
    if (sold) *sold = number(backend.one("SELECT count(*) FROM ledger.purchase WHERE product_type = 'consumable'", "0"), 0);
    if (granted) *granted = number(backend.one("SELECT count(*) FROM main.purchase", "0"), 0);
    std::string problems;
    const auto count = [&](const char* what, const char* sql) {
        const std::string n = backend.one(sql, "0");
        if (n != "0") problems += n + " " + what + "\n";
    };
    count("grant(s) without a sale",
          "SELECT count(*) FROM main.purchase g WHERE NOT EXISTS "
          "(SELECT 1 FROM ledger.purchase s WHERE s.transaction_id = g.transaction_id)");
    count("sale(s) marked delivered without a grant",
          "SELECT count(*) FROM ledger.delivery d WHERE d.state = 'delivered' AND NOT EXISTS "
          "(SELECT 1 FROM main.purchase g WHERE g.transaction_id = d.transaction_id)");
    if (settled)
        count("sale(s) never granted",
              "SELECT count(*) FROM ledger.purchase s WHERE s.product_type = 'consumable' AND NOT EXISTS "
              "(SELECT 1 FROM main.purchase g WHERE g.transaction_id = s.transaction_id)");
    return problems;
}

} // namespace

int main(int argc, char** argv) {
    long cycles = 50, maxDelayMs = 0;
    std::string game = (fs::canonical("/proc/self/exe").parent_path() / "quarro").string();
    std::string dataArg;
    unsigned long seed = std::random_device{}();
    bool purchases = false;
    bool help = false;
    // Every refusal names the option, or the argument no option knows.
    quarro::CommandLine::Wording wording;
    wording.unknown = [](const std::string& quoted) { return "bad option " + quoted; };
    wording.needsValue = [](const std::string& name) { return "bad option " + quarro::quotedValue(name); };
    const auto positive = [](const char* name, long& into) {
        return [name, &into](const std::string& value) {
            const std::optional<long> n = quarro::parseWhole<long>(value);
            if (!n || *n < 1) return "bad option " + quarro::quotedValue(name);
            into = *n;
            return std::string();
        };
    };
    quarro::CommandLine line(wording);
    line.flag("--help", [&] { help = true; })
        .option("--cycles", positive("--cycles", cycles))
        .option("--max-delay-ms", positive("--max-delay-ms", maxDelayMs))
        .flag("--purchases", [&] { purchases = true; })
        .option("--game", game)
        .option("--data-dir", dataArg)
        .option("--seed", [&](const std::string& value) {
            const std::optional<unsigned long> n = quarro::parseWhole<unsigned long>(value);
            if (!n) return "bad option " + quarro::quotedValue("--seed");
            seed = *n;
            return std::string();
        });
    if (const std::string error = line.parse(argc, argv); !error.empty()) {
        std::fprintf(stderr, "quarro-killloop: %s\n%s", error.c_str(), usage);
        return 2;
    }
    if (help) {
        std::fputs(usage, stdout);
        return 0;
    }
    const fs::path work = dataArg.empty() ? fs::temp_directory_path() / ("quarro-killloop-" + std::to_string(::getpid()))
                                          : fs::path(dataArg);
    fs::remove_all(work);
    const fs::path data = work / "data", scriptFile = work / "script.txt";
    fs::create_directories(data);
    // Each folder buys on a store account of its own, so the timing run's sales stay out of the check.
    const auto ledgerOf = [&work](const fs::path& folder) { return work / (folder.filename().string() + "-store.sqlite3"); };
    const fs::path ledgerFile = ledgerOf(data);
    std::ofstream(scriptFile) << (purchases ? purchaseScript : script);

    // Starts the game on `folder` with the script; the child's pid.
    const auto start = [&](const fs::path& folder) {
        const std::string ledger = ledgerOf(folder).string();
        const pid_t child = ::fork();
        if (child == 0) {
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            if (purchases)
                ::execl(game.c_str(), game.c_str(), "--headless", "--data-dir", folder.c_str(), "--level", "1",
                        "--ads", "off", "--store-sheet", "confirm", "--store-account", ledger.c_str(),
                        "--input-script", scriptFile.c_str(), "--quit-after", "30", static_cast<char*>(nullptr));
            else
                ::execl(game.c_str(), game.c_str(), "--headless", "--data-dir", folder.c_str(), "--level", "4",
                        "--input-script", scriptFile.c_str(), "--quit-after", "20", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return child;
    };
    // The kills must fall anywhere from the start to the win however fast this build runs: one run
    // left to end by itself, on a folder of its own, says how long that is.
    if (maxDelayMs == 0) {
        const fs::path timing = work / "timing";
        fs::create_directories(timing);
        const auto began = std::chrono::steady_clock::now();
        const pid_t child = start(timing);
        int status = 0;
        ::waitpid(child, &status, 0);
        const auto took =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began).count();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("kill loop: the uncut run ended with status %d\n", status);
            return 1;
        }
        maxDelayMs = std::max<long>(300, static_cast<long>(took) * 6 / 5);
        std::printf("kill loop: an uncut run takes %lld ms; kills fall 0 to %ld ms after the start\n",
                    static_cast<long long>(took), maxDelayMs);
    }

    std::printf("kill loop: %ld cycles on %s, seed %lu\n", cycles, data.c_str(), seed);
    std::mt19937_64 random(seed);
    long progress = 0, killed = 0, failures = 0;
    for (long cycle = 1; cycle <= cycles; ++cycle) {
        const pid_t child = start(data);
        const long delay = std::uniform_int_distribution<long>(0, maxDelayMs)(random);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == 0) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            ++killed;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("cycle %ld: the game ended with status %d before the kill\n", cycle, status);
            ++failures;
        }
        const std::string problems = check(data, progress) + (purchases ? checkPurchases(data, ledgerFile, false) : "");
        if (!problems.empty()) {
            std::printf("cycle %ld (killed after %ld ms):\n%s", cycle, delay, problems.c_str());
            ++failures;
        }
    }
    long sold = 0, granted = 0;
    if (purchases) {
        // One run left to end by itself delivers whatever the kills left pending.
        int status = 0;
        ::waitpid(start(data), &status, 0);
        const std::string problems = checkPurchases(data, ledgerFile, true, &sold, &granted);
        if (!problems.empty()) {
            std::printf("after the last uncut run:\n%s", problems.c_str());
            ++failures;
        }
        if (sold == 0) {
            std::printf("after the last uncut run: no coin package was sold, so nothing was checked\n");
            ++failures;
        }
        std::printf("kill loop: %ld coin packages sold, %ld granted\n", sold, granted);
    }
    Db backend(data / "quarro-backend.sqlite3");
    std::printf("kill loop: %ld cycles, %ld killed, progress %ld, balance %s: %s\n", cycles, killed, progress,
                backend.one("SELECT hintcoin FROM account", "none").c_str(), failures ? "FAILED" : "passed");
    if (!failures && dataArg.empty()) fs::remove_all(work);
    return failures ? 1 : 0;
}
