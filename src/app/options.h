// Command-line options of the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/backend_mode.h"
#include "services/local_store.h"

namespace quarro {

struct Options {
    bool help = false;
    bool headless = false;
    std::string dataDir;              // empty: the per-user preference folder
    std::optional<float> fixedDt;     // seconds per frame
    std::optional<uint64_t> seed;
    std::string inputScript;
    std::string screenshot;
    std::optional<long> frames;
    std::optional<double> quitAfter;  // game seconds
    // --max-fps: the most frames a second a drawn run shows (0: as many as the machine can).
    std::optional<int> maxFps;
    // --no-frame-cache: draw every layer of every frame, for comparing against the cached drawing.
    bool frameCache = true;
    int width = 1280;
    int height = 720;
    std::string lang;
    BackendMode backend = BackendMode::Local;
    // --backend URL: the server the coin account lives on (empty: `backend`).
    std::string backendUrl;
    // --preview: the level whose layout the preview scene shows, by number or by file.
    std::optional<int32_t> previewLevel;
    std::string previewFile;
    // --level: the level to play at once, on the game scene.
    std::optional<int32_t> startLevel;
    // --hint-replay: with --level, the index (from 0) of the hint path that level plays once its board is released.
    std::optional<int32_t> hintReplay;
    // --ads: whether house ads are shown at all.
    bool ads = true;
    // --store-sheet: how the local store's confirmation sheet is answered.
    SheetAnswer storeSheet = SheetAnswer::Ask;
    // --store-account: the local store account's ledger file; empty: the per-user store folder.
    std::string storeAccount;
    // --receipt-key: the file of the key receipts are signed and checked with; empty: the shipped one.
    std::string receiptKey;
    // --links record: links are written to the log instead of being opened.
    bool recordLinks = false;
};

struct ParseResult {
    Options options;
    std::string error; // empty when the command line was good
};

ParseResult parseOptions(const std::vector<std::string>& args);
const char* usageText();

} // namespace quarro
