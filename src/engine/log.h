// The development log: lines the game writes for its developers, kept for tests and echoed when asked.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quarro {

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
