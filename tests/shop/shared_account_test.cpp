// Two games on two data folders sharing one store account, buying the ad removal at the same moment:
// the account's record holds one sale of it, whoever got there first.
#include "services/iap_controller.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

extern char** environ;

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

// Starts `command` under the shell with its output in `log`; the process id, or -1.
pid_t start(const std::string& command, const fs::path& log) {
    const std::string line = command + " > '" + log.string() + "' 2>&1";
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
    return pid;
}

int exitCode(pid_t pid) {
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string text(const fs::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The rows of the account's record that sell `product`; -1 when the record cannot be read.
int salesOf(const fs::path& ledger, const std::string& product) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(ledger.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM purchase WHERE product_id = ?1", -1, &st, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(st, 1, product.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(st) == SQLITE_ROW) count = sqlite3_column_int(st, 0);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return count;
}

TEST(SharedStoreAccount, TwoGamesBuyingTheAdRemovalAtOnceMakeOneSale) {
    const fs::path dir = fs::temp_directory_path() / ("quarro-shared-account-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(std::random_device{}()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Both open the shop and press the ad removal at the same moment of game time; the sheet confirms.
    const fs::path script = dir / "buy.txt";
    std::ofstream(script) << "wait 4\nkey Return\nwait 2\nclick Canvas/GamePanel/MenuButton\nwait 0.5\n"
                             "click Canvas/Menu/MainMenu/ButtonShop\nwait 0.5\n"
                             "click Canvas/Menu/Shop/Card/Products/RemoveAds\nwait 3\nquit\n";
    constexpr int trials = 10;
    for (int trial = 0; trial < trials; ++trial) {
        const fs::path ledger = dir / ("account-" + std::to_string(trial)) / "ledger.sqlite3";
        std::array<pid_t, 2> games{};
        std::array<fs::path, 2> logs;
        for (size_t g = 0; g < games.size(); ++g) {
            logs[g] = dir / ("game-" + std::to_string(trial) + "-" + std::to_string(g) + ".log");
            const fs::path data = dir / ("data-" + std::to_string(trial) + "-" + std::to_string(g));
            games[g] = start(std::string(QUARRO_BINARY_DIR) + "/quarro --headless --quit-after 60 --level 1 " +
                                 "--store-sheet confirm --store-account '" + ledger.string() + "' --input-script '" +
                                 script.string() + "' --data-dir '" + data.string() + "'",
                             logs[g]);
        }
        const std::string product = "'" + IAPController::REMOVE_ADS_ID + "'";
        int passed = 0;
        for (size_t g = 0; g < games.size(); ++g) {
            EXPECT_EQ(exitCode(games[g]), 0) << "trial " << trial << ", game " << g << ":\n" << text(logs[g]);
            const std::string log = text(logs[g]);
            EXPECT_NE(log.find("Purchasing product asychronously: " + product), std::string::npos)
                << "trial " << trial << ", game " << g << " asks to buy:\n" << log;
            if (log.find("ProcessPurchase: PASS. Product: " + product) != std::string::npos) ++passed;
        }
        EXPECT_EQ(passed, 1) << "trial " << trial;
        EXPECT_EQ(salesOf(ledger, IAPController::REMOVE_ADS_ID), 1)
            << "trial " << trial << ":\n" << text(logs[0]) << "\n----\n" << text(logs[1]);
    }
    fs::remove_all(dir);
}

} // namespace
} // namespace quarro::test
