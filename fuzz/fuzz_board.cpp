// Fuzz target: a level file built into a board and played by the rules, as the simulator plays it. The
// input is the level file, then optionally a line "#MOVES <letters>" at its end.
#include "content/templates.h"
#include "rules/simulation.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string letters = "RDLU";
    if (const size_t at = text.rfind("\n#MOVES "); at != std::string_view::npos) {
        letters = std::string(text.substr(at + 8, 16));
        text = text.substr(0, at);
    }
    std::string error;
    const auto moves = quarro::parseMoves(letters, error);
    if (!moves) return 0;

    static const ScratchFile file("level");
    {
        std::ofstream out(file.path, std::ios::binary | std::ios::trunc);
        out.write(text.data(), std::streamsize(text.size()));
    }
    auto simulation = quarro::Simulation::load(file.path, std::nullopt, quarro::registerTemplates, error);
    if (!simulation) return 0;
    quarro::SimulationOptions options;
    options.moves = *moves;
    options.maxSeconds = 8;
    (void)simulation->run(options, error);
    return 0;
}
