// The development log: lines the game writes for its developers, kept for tests and echoed when asked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

// `text` in double quotes for an error or log line. Outside input can be megabytes long, so only its first
// `kQuotedPrefixBytes` bytes are quoted, followed by "..." and the full length.
inline constexpr size_t kQuotedPrefixBytes = 40;
std::string quotedForLog(std::string_view text);

class Log {
public:
    using Sink = std::function<void(const std::string&)>;

    void write(std::string_view line);
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(std::string_view fragment) const;
    void clear() { lines_.clear(); }
    // Where lines go besides the in-memory list (the app sends them to stderr).
    void setSink(Sink sink) { sink_ = std::move(sink); }

private:
    std::vector<std::string> lines_;
    Sink sink_;
};

} // namespace quarro
