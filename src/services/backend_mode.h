// Which backend the game talks to: the embedded local one, or the same one reported unreachable.
#pragma once

#include <optional>
#include <string_view>

namespace quarro {

enum class BackendMode { Local, Offline };

inline std::optional<BackendMode> parseBackendMode(std::string_view name) {
    if (name == "local") return BackendMode::Local;
    if (name == "offline") return BackendMode::Offline;
    return std::nullopt;
}

} // namespace quarro
