// The resource store: shipped content addressed by path without extension ("Levels/3").
#pragma once

#include "engine/fetched_files.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <initializer_list>

namespace quarro {

// A video clip that exists in the store; playback belongs to the platform.
struct VideoClip {
    std::string path;     // resource path without extension
    std::string file;     // the file on disk
    // Not there yet: the file is fetched when the clip is prepared (the browser page's clips).
    bool fetchedLater = false;
};

class Resources {
public:
    explicit Resources(std::filesystem::path root = defaultRoot());

    // The text of "<root>/<path>.json" (or ".txt", or the bare name); nothing when absent or unreadable.
    // Files above maxTextBytes are refused as absent, with `error` saying why.
    std::optional<std::string> loadText(std::string_view path, std::string* error = nullptr) const;
    // The first of "<root>/<path>.{webm,mp4,ogv,mkv}", else the first of them that is fetched later; a
    // missing clip is nothing.
    std::optional<VideoClip> loadVideo(std::string_view path) const;
    // The files of this store that arrive after the start (shared by the copies of this store).
    FetchedFiles& fetched() const { return *fetched_; }
    // Where "<path>" would be read from, for messages.
    std::filesystem::path describe(std::string_view path) const;
    // Entries directly inside a resource folder ("Levels"), names without extension, sorted.
    std::vector<std::string> list(std::string_view folder) const;

    const std::filesystem::path& root() const { return root_; }
    // The shipped assets of this program: findRoot() over $QUARRO_ASSETS and the running executable.
    static std::filesystem::path defaultRoot();
    // The first of: `overridden` (the environment variable) when set and not empty; `<exe folder>/assets`
    // and then `<exe folder>/../share/quarro` when either holds Levels/; else `buildTreeAssets` when given
    // (a program run from its build folder), else the installed place. Without an executable, the
    // build tree's folder.
    static std::filesystem::path findRoot(const char* overridden, const std::filesystem::path& executable,
                                          const std::filesystem::path& buildTreeAssets);
    static constexpr const char* assetsVariable = "QUARRO_ASSETS";

    static constexpr size_t maxTextBytes = 4 * 1024 * 1024;

private:
    std::optional<std::filesystem::path> find(std::string_view path, std::initializer_list<const char*> exts) const;
    std::filesystem::path root_;
    std::shared_ptr<FetchedFiles> fetched_;
};

} // namespace quarro
