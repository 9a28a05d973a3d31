// A large open board written to a file for the searches' memory budget: every cell a plain piece that
// breaks behind the character, the finish in the far corner.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace quarro::test {

// Writes a `side` × `side` board to `file`: the character starts top left, the finish is bottom right.
// Every path over the board breaks its own pieces, so the boards it can reach are countless.
inline void writeOpenBoard(const std::filesystem::path& file, int side) {
    std::ofstream out(file);
    out << "{\"levelNumber\": 0, \"width\": " << side << ", \"height\": " << side
        << ", \"rotationY\": 0, \"position\": {\"x\": 0, \"y\": 0, \"z\": 0}, \"level\": [";
    int id = 0;
    for (int row = 0; row < side; ++row) {
        out << (row ? "," : "") << "{\"row\": [";
        for (int column = 0; column < side; ++column) {
            const bool finish = row == side - 1 && column == side - 1;
            out << (column ? "," : "") << "{\"id\": " << ++id << ", \"type\": \"" << (finish ? "f" : "o")
                << "\", \"visible\": true, \"events\": []}";
        }
        out << "]}";
    }
    out << "], \"players\": [{\"id\": 1, \"type\": \"k\", \"visible\": true, \"startId\": 1}]}\n";
}

} // namespace quarro::test
