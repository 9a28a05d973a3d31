// Fuzz target: the readers of level, hint, language and coin-package files. The first byte picks the
// reader, the rest is the file.
#include "engine/log.h"
#include "level/level_file.h"
#include "services/local_backend.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::string error;
    switch (data[0] % 5) {
    case 0: (void)quarro::readLevelText(text, error); break;
    case 1: (void)quarro::readLevelText(text, error, quarro::LevelCodes::Preview); break;
    case 2: (void)quarro::readHintsText(text, error); break;
    case 3: (void)quarro::readLanguageText(text, error); break;
    default: readPackages(text); break;
    }
    return 0;
}
