// The settings store's side journal: the changes that still waited for a busy database when the game
// closed, kept in a small file beside the database so the next start stores them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quarro {

// A raise stores the larger of the stored integer and `value`, a stored value above `ceiling` brought
// down to it (never below `value`).
struct SettingsRaise {
    int32_t value;
    int32_t ceiling;
    bool operator==(const SettingsRaise&) const = default;
};
// One change of a key: a value of some kind, a removal (monostate) or a raise.
using SettingsChange = std::variant<std::monostate, int32_t, float, std::string, SettingsRaise>;
struct SettingsWrite {
    std::string key;
    SettingsChange change;
    bool operator==(const SettingsWrite&) const = default;
};

// A journal larger than this is refused unread: the settings of a game are a few hundred bytes.
inline constexpr size_t settingsJournalMaxBytes = size_t(16) << 20;

// The journal beside the store file `databasePath`: "<file>.waiting".
std::string settingsJournalPathFor(const std::string& databasePath);

// The whole journal file for `writes`, oldest first. The format is strict so that a torn or altered file
// is refused rather than half applied:
//   "quarro settings journal 1\n", then one line per write,
//     "int <key> <decimal>"  "real <key> <8 hex digits: the float's bits>"  "text <key> <text>"
//     "remove <key>"  "raise <key> <value> <ceiling>"
//   where a key or text is "<byte count>:<bytes>" (any bytes, newlines too), then
//   "end <number of writes> <CRC-32 of every byte before this line, 8 hex digits>\n" and nothing after.
std::string settingsJournalText(const std::deque<SettingsWrite>& writes);

// The CRC-32 that a journal's end line carries, of `bytes`.
uint32_t settingsJournalChecksum(std::string_view bytes);

// The writes of a journal's text, oldest first; false with the reason (naming the line) when the text is
// not a whole, intact journal, and then `writes` is left empty.
bool readSettingsJournalText(std::string_view text, std::vector<SettingsWrite>& writes, std::string& error);

// Writes the journal at `path` so that it is either whole or absent, also across a crash or power cut: a
// temporary file beside it is written and flushed to disk, renamed over `path`, and the folder flushed.
bool writeSettingsJournal(const std::string& path, const std::deque<SettingsWrite>& writes, std::string& error);

enum class JournalLoad { Absent, Loaded, Refused };
// Reads the journal at `path`: Absent when there is none, Refused with the reason when it cannot be read
// or is not intact (it is then left in place).
JournalLoad loadSettingsJournal(const std::string& path, std::vector<SettingsWrite>& writes, std::string& error);

// Moves a refused journal to "<path>.corrupt-<n>", the first n free, so that it is kept for a look but
// never read again; false with the reason when it cannot be moved.
bool moveSettingsJournalAside(const std::string& path, std::string& movedTo, std::string& error);

} // namespace quarro
