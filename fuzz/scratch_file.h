// The file a fuzz target hands to a reader that takes a path: one per fuzzing process, removed at exit.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

struct ScratchFile {
    explicit ScratchFile(const std::string& kind)
        : path(std::filesystem::temp_directory_path() /
               ("quarro-fuzz-" + kind + "-" + std::to_string(::getpid()) + ".json")) {}
    ~ScratchFile() {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
    std::filesystem::path path;
};
