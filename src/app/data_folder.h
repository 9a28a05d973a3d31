// The per-user data folder by the desktop's convention, and the move from where earlier versions kept it.
#pragma once

#include <filesystem>
#include <string>

namespace quarro {

// "<data home>/quarro": the data home is $XDG_DATA_HOME when set, else $HOME/.local/share; empty when
// neither is set.
std::filesystem::path userDataFolder(const char* xdgDataHome, const char* home);
// Where earlier versions kept the data: SDL's preference folder "<data home>/Quarro/Quarro".
std::filesystem::path earlierDataFolder(const char* xdgDataHome, const char* home);

// The folder a game started without --data-dir uses. When only `earlier` exists, it is moved to
// `current` in one rename, with no other game on it (its lock is held while it moves), and `note`
// says so. When an older game is running on it or it cannot be moved, it is used where it is this
// time and `note` says why; it moves at a later start. Otherwise `current`, and `note` stays empty.
std::filesystem::path takeOverEarlierDataFolder(const std::filesystem::path& earlier,
                                                const std::filesystem::path& current, std::string& note);

} // namespace quarro
