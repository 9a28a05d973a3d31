// Speed of the JSON reader on a level-sized document (12 x 12 cells with events and characters).
#include "engine/json.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

// Cells are numbered 1 to 144 row by row, and the text is the same on each call, so runs can be
// compared. Line breaks come only before rows.
std::string levelLikeDocument() {
    static const char* const codes[] = {"o", "f", "d", "b", "t", "td", "i", "s", "mr", "me", "e"};
    std::string text = R"({"levelNumber": 42, "width": 12, "height": 12, "rotationY": 135.0,)"
                       R"( "position": {"x": -5.5, "y": 0.0, "z": 5.5}, "dieCount": 3, "finishCount": 2,)"
                       R"( "introVideo": false, "rateUs": true, "level": [)";
    int id = 1;
    for (int r = 0; r < 12; ++r) {
        text += r ? ",\n  {\"row\": [" : "\n  {\"row\": [";
        for (int c = 0; c < 12; ++c, ++id) {
            if (c) text += ", ";
            // With 11 codes over 12 columns, each row starts one code further on: cell 0 takes
            // "o", cell 12 takes 12 % 11 = 1, "f".
            text += R"({"id": )" + std::to_string(id) + R"(, "type": ")" + codes[(r * 12 + c) % 11] +
                    R"(", "visible": true, "events": [)";
            if (id % 5 == 0)
                text +=
                    R"({"type": "MOVE_PLAYER", "target": [], "dest": [], "route": ["UP", "LEFT", "DOWN"]})";
            // Multiples of 35 (35, 70, 105, 140) get both events, so the second needs a comma
            // before it. The last multiple of 7 is 140, whose targets 141 and 142 still lie on the
            // board.
            if (id % 7 == 0)
                text += std::string(id % 5 == 0 ? ", " : "") + R"({"type": "CREATE_BOX", "target": [)" +
                        std::to_string(id + 1) + ", " + std::to_string(id + 2) +
                        R"(], "dest": [], "route": []})";
            text += "]}";
        }
        text += "]}";
    }
    text += R"(], "players": [{"id": 1, "type": "k", "visible": true, "startId": 1},)"
            R"( {"id": 2, "type": "m", "visible": false, "startId": 13}]})";
    return text;
}

void parseLevelDocument(benchmark::State& state) {
    // Built once ahead of the loop, so only parsing and the release of each result are timed.
    const std::string text = levelLikeDocument();
    for (auto _ : state) {
        quarro::json::Result r = quarro::json::parse(text);
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(parseLevelDocument);

} // namespace

BENCHMARK_MAIN();
