// Files read whole into memory, never beyond a stated size.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quarro {

// The bytes of `file`, read whole, or nothing with `reason` ("cannot be read (...)", "too large (more
// than N bytes)") when it cannot be read or holds more than `maxBytes`. At most `maxBytes` + 1 bytes
// are ever read, so a file that grows, or a device that never ends, costs no more than a large file.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, uintmax_t maxBytes, std::string& reason);

} // namespace quarro
