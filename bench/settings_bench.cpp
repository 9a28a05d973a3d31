// Cost of one stored setting read and one write through the typed front, on a real store file; of a
// frame's try at a file another program holds; and of keeping waiting changes in the journal.
#include "engine/log.h"
#include "store/player_controller.h"
#include "store/settings_store.h"

#include <benchmark/benchmark.h>
#include <deque>
#include <filesystem>
#include <sqlite3.h>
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

// What a frame pays while another program holds the file exclusively: one try at opening it, without
// waiting. The store is opened once, outside the timing, which waits the 5 s of a start.
void BM_FrameOnAHeldFile(benchmark::State& state) {
    StoreFile file;
    const std::string path = quarro::SettingsStore::fileIn(file.folder).string();
    quarro::Log log;
    { quarro::SettingsStore(path, log).setInt("music.status.key", 1); }
    sqlite3* holder = nullptr;
    sqlite3_open(path.c_str(), &holder);
    sqlite3_exec(holder, "PRAGMA locking_mode = EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
    quarro::SettingsStore store(path, log);
    store.setInt("sound.status.key", 0);
    for (auto _ : state)
        store.retryWaiting();
    if (!store.waitingToOpen()) state.SkipWithError("the file was not held");
    sqlite3_close(holder);
}
BENCHMARK(BM_FrameOnAHeldFile)->Unit(benchmark::kMillisecond);

// Closing with changes still waiting: the journal written, flushed and renamed into place.
void BM_KeepChangesInTheJournal(benchmark::State& state) {
    StoreFile file;
    const std::string path = quarro::settingsJournalPathFor(quarro::SettingsStore::fileIn(file.folder).string());
    std::deque<quarro::SettingsWrite> writes;
    for (int i = 0; i < state.range(0); ++i)
        writes.push_back({"level." + std::to_string(i) + ".FINISH", int32_t(i)});
    std::string error;
    for (auto _ : state)
        if (!quarro::writeSettingsJournal(path, writes, error)) state.SkipWithError(error.c_str());
}
BENCHMARK(BM_KeepChangesInTheJournal)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
