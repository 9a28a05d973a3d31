// Cost of one stored setting read and one write through the typed front, on a real store file.
#include "engine/log.h"
#include "flow/player_controller.h"
#include "store/settings_store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

struct StoreFile {
    StoreFile()
        : folder(std::filesystem::temp_directory_path() /
                 ("quarro-settings-bench-" + std::to_string(getpid()))) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    ~StoreFile() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
};

void BM_ReadMusicStatus(benchmark::State& state) {
    StoreFile file;
    quarro::Log log;
    quarro::SettingsStore store(quarro::SettingsStore::fileIn(file.folder).string(), log);
    quarro::PlayerController player(store);
    player.setMusicStatus(true);
    for (auto _ : state)
        benchmark::DoNotOptimize(player.getMusicStatus());
}
BENCHMARK(BM_ReadMusicStatus);

// Each write is a committed transaction, so this is bounded by the disk's flush.
void BM_WriteLastLevel(benchmark::State& state) {
    StoreFile file;
    quarro::Log log;
    quarro::SettingsStore store(quarro::SettingsStore::fileIn(file.folder).string(), log);
    quarro::PlayerController player(store);
    int32_t level = 0;
    for (auto _ : state)
        player.setLastLevel(++level % 60);
}
BENCHMARK(BM_WriteLastLevel);

} // namespace

BENCHMARK_MAIN();
