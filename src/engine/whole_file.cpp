// Whole-file reads with a size limit.
#include "engine/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace quarro {

std::optional<std::string> readWholeFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& reason) {
    std::error_code ec;
    if (std::filesystem::is_directory(file, ec)) {
        reason = "cannot be read (it is a folder)";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        reason = std::string("cannot be read (") + std::strerror(errno) + ")";
        return std::nullopt;
    }
    std::string bytes;
    constexpr size_t kChunk = 64 * 1024;
    char chunk[kChunk];
    while (in) {
        in.read(chunk, kChunk);
        const auto got = static_cast<size_t>(in.gcount());
        if (bytes.size() + got > maxBytes) {
            reason = "too large (more than " + std::to_string(maxBytes) + " bytes)";
            return std::nullopt;
        }
        bytes.append(chunk, got);
    }
    if (in.bad()) {
        reason = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

} // namespace quarro
