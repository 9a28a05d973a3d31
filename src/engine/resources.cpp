// The resource store over the shipped assets/ folder.
#include "engine/resources.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace quarro {

namespace {
// Resource paths come from level data and options; nothing may climb out of the store.
bool safeRelative(std::string_view path) {
    // Joining an absolute path onto root_ would replace root_ altogether, so a leading separator
    // is refused.
    if (path.empty() || path.front() == '/' || path.front() == '\\') return false;
    fs::path p{std::string(path)};
    // Compares whole path parts: "Levels/../x" is refused, while a name such as "a..b" passes.
    for (const auto& part : p)
        if (part == ".." ) return false;
    return path.find('\0') == std::string_view::npos;
}
} // namespace

Resources::Resources(fs::path root) : root_(std::move(root)) {}

fs::path Resources::defaultRoot() {
    std::error_code ec;
    // An installed game carries its assets beside the executable.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        fs::path beside = exe.parent_path() / "assets";
        // Asking for Levels inside keeps an unrelated assets folder from being chosen; otherwise
        // the compiled-in directory is used.
        if (fs::is_directory(beside / "Levels", ec)) return beside;
    }
    return fs::path(QUARRO_ASSETS_DIR);
}

std::optional<fs::path> Resources::find(std::string_view path, std::initializer_list<const char*> exts) const {
    if (!safeRelative(path)) return std::nullopt;
    std::error_code ec;
    // The order of exts is the priority. Each is appended, not substituted, so "Levels/3.1" looks
    // for "3.1.json".
    for (const char* ext : exts) {
        fs::path candidate = root_ / (std::string(path) + ext);
        if (fs::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

std::optional<std::string> Resources::loadText(std::string_view path, std::string* error) const {
    auto file = find(path, {".json", ".txt", ""});
    if (!file) {
        if (error) *error = "not found";
        return std::nullopt;
    }
    std::error_code ec;
    auto size = fs::file_size(*file, ec);
    // ec is tested first because a failed file_size returns the largest value, which would read as
    // "file too large". Exactly maxTextBytes is still accepted.
    if (ec || size > maxTextBytes) {
        if (error) *error = ec ? "unreadable" : "file too large";
        return std::nullopt;
    }
    std::ifstream in(*file, std::ios::binary);
    if (!in) {
        if (error) *error = "unreadable";
        return std::nullopt;
    }
    std::ostringstream text;
    // An empty file inserts nothing and yields an empty string, which callers can tell apart from
    // nullopt.
    text << in.rdbuf();
    return text.str();
}

std::optional<VideoClip> Resources::loadVideo(std::string_view path) const {
    auto file = find(path, {".webm", ".mp4", ".ogv", ".mkv"});
    if (!file) return std::nullopt;
    return VideoClip{std::string(path), file->string()};
}

fs::path Resources::describe(std::string_view path) const {
    // Tries the same extensions in the same order as loadText, so both name the same file; the
    // .json fallback may not exist.
    if (auto file = find(path, {".json", ".txt", ""})) return *file;
    return root_ / (std::string(path) + ".json");
}

std::vector<std::string> Resources::list(std::string_view folder) const {
    // The set sorts the names and merges duplicates: "3.json" and "3.txt" give one "3".
    std::set<std::string> names;
    if (!safeRelative(folder)) return {};
    std::error_code ec;
    // A folder that is missing or cannot be opened sets ec, so the loop never runs and the list is
    // empty.
    for (fs::directory_iterator it(root_ / std::string(folder), ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) names.insert(it->path().stem().string());
    return {names.begin(), names.end()};
}

} // namespace quarro
