// The development log.
#include "engine/log.h"

namespace quarro {

void Log::write(std::string_view line) {
    // A long session must not grow the log without bound; the oldest half goes.
    constexpr size_t kMaxLines = 20000;
    if (lines_.size() >= kMaxLines) lines_.erase(lines_.begin(), lines_.begin() + kMaxLines / 2);
    lines_.emplace_back(line);
    if (sink_) sink_(lines_.back());
}

std::string quotedForLog(std::string_view text) {
    if (text.size() <= kQuotedPrefixBytes) return "\"" + std::string(text) + "\"";
    return "\"" + std::string(text.substr(0, kQuotedPrefixBytes)) + "...\" (" + std::to_string(text.size()) +
           " bytes)";
}

bool Log::contains(std::string_view fragment) const {
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

} // namespace quarro
