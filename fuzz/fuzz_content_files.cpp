// Fuzz target: the readers of level, hint, language and coin-package files and of the settings store's
// journal. The first byte picks the reader, the rest is the file.
#include "engine/log.h"
#include "level/level_file.h"
#include "services/local_backend.h"
#include "store/settings_journal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "scratch_file.h"

namespace {

// The package reader takes a file, as the game gives it one; each fuzzing process writes its own.
void readPackages(std::string_view text) {
    static const ScratchFile file("packages");
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    quarro::Log log;
    quarro::LocalBackend backend({quarro::LocalBackend::memoryPath, file.path, 3, {}}, log);
    (void)backend.propertySet(quarro::kPackagesShortCode);
}

// A journal the reader takes must come back the same through the writer: what the next start stores is
// exactly what the closing game kept.
void readJournal(std::string_view text) {
    std::vector<quarro::SettingsWrite> writes;
    std::string error;
    if (!quarro::readSettingsJournalText(text, writes, error)) {
        if (error.empty()) std::abort();
        return;
    }
    const std::deque<quarro::SettingsWrite> kept(writes.begin(), writes.end());
    std::vector<quarro::SettingsWrite> again;
    if (!quarro::readSettingsJournalText(quarro::settingsJournalText(kept), again, error) || again != writes)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    switch (data[0] % 6) {
    case 0: (void)quarro::readLevelText(text, error); break;
    case 1: (void)quarro::readLevelText(text, error, quarro::LevelCodes::Preview); break;
    case 2: (void)quarro::readHintsText(text, error); break;
    case 3: (void)quarro::readLanguageText(text, error); break;
    case 4: readPackages(text); break;
    default: readJournal(text); break;
    }
    return 0;
}
