// The per-user data folder and the move of an earlier version's folder to it.
#include "app/data_folder.h"

#include <system_error>

#include "app/data_folder_lock.h"

namespace fs = std::filesystem;

namespace quarro {

namespace {
fs::path dataHome(const char* xdgDataHome, const char* home) {
    if (xdgDataHome && *xdgDataHome) return fs::path(xdgDataHome);
    if (home && *home) return fs::path(home) / ".local" / "share";
    return {};
}
} // namespace

fs::path userDataFolder(const char* xdgDataHome, const char* home) {
    const fs::path base = dataHome(xdgDataHome, home);
    return base.empty() ? base : base / "quarro";
}

fs::path earlierDataFolder(const char* xdgDataHome, const char* home) {
    const fs::path base = dataHome(xdgDataHome, home);
    return base.empty() ? base : base / "Quarro" / "Quarro";
}

fs::path takeOverEarlierDataFolder(const fs::path& earlier, const fs::path& current, std::string& note) {
    note.clear();
    std::error_code ec;
    // A folder (or anything) already at the new place is the player's: it is never replaced.
    if (fs::exists(fs::symlink_status(current, ec)) || !fs::is_directory(earlier, ec)) return current;
    {
        // The earlier folder's own lock keeps a running older game's files from moving under it.
        DataFolderLock lock;
        std::string why;
        switch (lock.take(earlier.string(), why)) {
        case DataFolderLock::Result::Taken:
            break;
        case DataFolderLock::Result::HeldByAnother:
            // Another new game may be moving it this moment.
            if (fs::is_directory(current, ec)) return current;
            note = "another Quarro is running on the data folder " + earlier.string() +
                   "; it moves to " + current.string() + " at a later start";
            return earlier;
        case DataFolderLock::Result::Failed:
            note = why + "; the data folder " + earlier.string() + " is used where it is";
            return earlier;
        }
        fs::create_directories(current.parent_path(), ec);
        if (!ec) fs::rename(earlier, current, ec);
        if (ec) {
            note = "cannot move the data folder " + earlier.string() + " to " + current.string() + ": " +
                   ec.message() + "; it is used where it is";
            return earlier;
        }
    } // the lock, now on the moved file, is let go before the game takes its own
    note = "moved the data folder " + earlier.string() + " to " + current.string();
    return current;
}

} // namespace quarro
