// The hint replay of the quarro program, headless, over every shipped level: each hint path played with
// --level N --hint-replay K wins its level, on a fresh data folder and on a returning player's.
#include "level/level_file.h"
#include "../support/program_run.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <unistd.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <random>
#include <string>

namespace quarro::test {
namespace {

namespace fs = std::filesystem;

// The numbered levels shipped: 1, 2, ... up to the first number with no file.
int shippedLevels() {
    int n = 0;
    while (fs::exists(fs::path(QUARRO_ASSETS_DIR) / "Levels" / (std::to_string(n + 1) + ".json")))
        ++n;
    return n;
}

const int kLevels = shippedLevels();
// Levels are played in groups of this many, one test case a group and a store, so that ctest can run
// them side by side.
constexpr int kGroup = 10;

using quarro::testing::ProgramRun;
using quarro::testing::storedSetting;

ProgramRun run(const std::string& args) {
    return quarro::testing::runCommand("SDL_AUDIODRIVER=dummy '" QUARRO_BINARY_DIR "/quarro' " + args);
}

bool storeInt(const fs::path& store, const std::string& key, int value) {
    sqlite3* db = nullptr;
    bool stored = false;
    if (sqlite3_open(store.c_str(), &db) == SQLITE_OK) {
        const std::string sql = "INSERT OR REPLACE INTO settings VALUES ('" + key + "', 'int', " +
                                std::to_string(value) + ")";
        stored = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    sqlite3_close(db);
    return stored;
}

std::vector<std::string> hintPaths(int level) {
    const fs::path file = fs::path(QUARRO_ASSETS_DIR) / "Hints" / (std::to_string(level) + ".json");
    std::ifstream in(file);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<HintsDO> hints = readHintsText(text, error);
    EXPECT_TRUE(hints) << file << ": " << error;
    return hints ? hints->hints : std::vector<std::string>{};
}

struct Group {
    int first;
    // A returning player has won every level before the one played; a fresh store has seen nothing.
    bool returning;
};

void PrintTo(const Group& group, std::ostream* out) {
    *out << "levels from " << group.first << (group.returning ? " on a returning store" : " on a fresh store");
}

class ShippedHintReplay : public ::testing::TestWithParam<Group> {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("quarro-replay-" + std::to_string(GetParam().first) + (GetParam().returning ? "r-" : "f-") +
                std::to_string(::getpid()) + "-" + std::to_string(std::random_device{}()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_P(ShippedHintReplay, EveryPathWinsItsLevel) {
    const Group group = GetParam();
    for (int level = group.first; level < group.first + kGroup && level <= kLevels; ++level) {
        const std::vector<std::string> paths = hintPaths(level);
        ASSERT_FALSE(paths.empty()) << "level " << level;
        for (size_t path = 0; path < paths.size(); ++path) {
            const fs::path data = dir_ / (std::to_string(level) + "-" + std::to_string(path));
            const fs::path store = data / "quarro-settings.sqlite3";
            if (group.returning) {
                const ProgramRun first = run("--headless --quit-after 0.1 --data-dir '" + data.string() + "'");
                ASSERT_EQ(first.code, 0) << first.output;
                ASSERT_TRUE(storeInt(store, "player.last.level", level - 1));
            }
            // Two seconds a move, and time for the introduction, the intro video and the win.
            const double seconds = 30 + 3.0 * static_cast<double>(paths[path].size());
            const ProgramRun r = run("--headless --level " + std::to_string(level) + " --hint-replay " +
                              std::to_string(path) + " --quit-after " + std::to_string(seconds) + " --data-dir '" +
                              data.string() + "'");
            const std::string what = "level " + std::to_string(level) + " path " + std::to_string(path) + " (" +
                                     paths[path] + ")";
            ASSERT_EQ(r.code, 0) << what << "\n" << r.output;
            EXPECT_NE(r.output.find("Selected Hint: " + paths[path]), std::string::npos) << what << "\n" << r.output;
            EXPECT_EQ(storedSetting(store, "player.last.level"), level) << what << " is won\n" << r.output;
            EXPECT_LE(storedSetting(store, std::to_string(level) + "DIE").value_or(0), 0) << what << ": no loss counted";
        }
    }
}

std::vector<Group> groups() {
    std::vector<Group> out;
    EXPECT_GT(kLevels, 0);
    for (bool returning : {false, true})
        for (int first = 1; first <= kLevels; first += kGroup)
            out.push_back({first, returning});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Levels, ShippedHintReplay, ::testing::ValuesIn(groups()),
                         [](const ::testing::TestParamInfo<Group>& param) {
                             const int first = param.param.first;
                             return std::string(param.param.returning ? "Returning" : "Fresh") + "Levels" +
                                    std::to_string(first) + "To" + std::to_string(std::min(first + kGroup - 1, kLevels));
                         });

} // namespace
} // namespace quarro::test
