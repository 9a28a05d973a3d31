// The settings store's side journal: its strict text format, its atomic write and its checked read.
#include "store/settings_journal.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

namespace quarro {

namespace fs = std::filesystem;

namespace {

// The writer puts this line first and the reader demands it byte for byte, the number included, so
// changing it makes journals already on disk unreadable.
constexpr std::string_view header = "quarro settings journal 1\n";

// A float's bits and back, copied byte for byte (the browser build's library lacks the C++20 cast).
uint32_t bitsOf(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}
float floatOf(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// The bitwise form of the common reflected CRC-32: it starts from all ones and is inverted at the
// end. The text "123456789" gives cbf43926.
uint32_t crc32(std::string_view bytes) {
    uint32_t crc = 0xffffffffu;
    for (const char c : bytes) {
        // Where `char` is signed, a byte such as 0xff would widen to 0xffffffff and disturb the
        // upper bits; the cast keeps it to eight.
        crc ^= uint8_t(c);
        // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string hex8(uint32_t n) {
    // Eight digits and the closing zero. The padding matters, because `number` refuses a base 16
    // word of another length.
    char out[9];
    std::snprintf(out, sizeof out, "%08x", n);
    return out;
}

// The count in front makes escaping unnecessary: "a b" is written as "3:a b", and the reader takes
// three bytes whatever they are.
void appendSized(std::string& out, std::string_view bytes) {
    out += std::to_string(bytes.size());
    out += ':';
    out += bytes;
}

// Reads the journal's text front to back; every step either takes exactly what the writer writes or
// fails with the reason.
class Reader {
  public:
    // The reader keeps a view, so the text must outlive it.
    explicit Reader(std::string_view text) : text_(text) {}

    size_t at() const { return at_; }
    bool done() const { return at_ == text_.size(); }
    // Whether a step failed for want of bytes: the text ends inside what it was reading.
    bool ranOut() const { return ranOut_; }
    bool startsWith(std::string_view s) const { return text_.substr(at_).starts_with(s); }

    bool literal(std::string_view s) {
        if (!startsWith(s)) {
            // If what is left is only the beginning of `s`, or nothing at all, the text was cut
            // rather than wrong: "en" where "end " is expected.
            if (s.starts_with(text_.substr(at_))) ranOut_ = true;
            return false;
        }
        at_ += s.size();
        return true;
    }
    // The bytes up to the next space or newline (not taking it).
    std::string_view word() {
        const size_t end = text_.find_first_of(" \n", at_);
        // A space or newline follows each word in the format, so a word that reaches the end of
        // the text is incomplete.
        if (end == std::string_view::npos) ranOut_ = true;
        const std::string_view w = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
        at_ += w.size();
        return w;
    }
    template <class T> bool number(T& value, int base = 10) {
        const std::string_view w = word();
        if (w.empty() || w.front() == '+' || (base == 16 && w.size() != 8)) return false;
        // The whole word must be digits of the base and fit `T`: "12x" fails on the end pointer,
        // and 3000000000 fails as a 32-bit integer on the error code.
        const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), value, base);
        return ec == std::errc() && end == w.data() + w.size();
    }
    // "<byte count>:<bytes>".
    bool sized(std::string& bytes) {
        size_t n = 0;
        const size_t colon = text_.find(':', at_);
        const std::string_view digits =
            text_.substr(at_, colon == std::string_view::npos ? std::string_view::npos : colon - at_);
        // Nine digits at most keep the count below a thousand million, which still exceeds the
        // largest journal.
        if (digits.empty() || digits.size() > 9) return false;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || end != digits.data() + digits.size()) return false;
        // Comparing with the bytes left avoids adding an unchecked count to a position. In "5:ab"
        // two bytes follow the colon, so 5 is too many and the text counts as cut short.
        if (colon == std::string_view::npos || n > text_.size() - colon - 1) {
            ranOut_ = true;
            return false;
        }
        bytes.assign(text_.substr(colon + 1, n));
        at_ = colon + 1 + n;
        return true;
    }

  private:
    std::string_view text_;
    size_t at_ = 0;
    bool ranOut_ = false;
};

// Reads one line in the order `settingsJournalText` writes it: kind, key, value, newline. Each
// failing return sets `problem`, which the caller relies on to tell failure from success; `w` may
// then be half filled and must be dropped.
bool readWrite(Reader& in, SettingsWrite& w, std::string& problem) {
    const std::string_view what = in.word();
    if (!in.literal(" ") || !in.sized(w.key)) {
        problem = "its key is not \"<byte count>:<bytes>\"";
        return false;
    }
    if (what == "int") {
        int32_t n = 0;
        if (!in.literal(" ") || !in.number(n)) {
            problem = "its value is not a 32-bit integer";
            return false;
        }
        w.change = n;
    } else if (what == "real") {
        uint32_t bits = 0;
        if (!in.literal(" ") || !in.number(bits, 16)) {
            problem = "its value is not 8 hex digits";
            return false;
        }
        const float f = floatOf(bits);
        // The settings table cannot hold a NaN, so one is refused here; infinities pass.
        if (std::isnan(f)) {
            problem = "its value is not a number";
            return false;
        }
        w.change = f;
    } else if (what == "text") {
        std::string t;
        if (!in.literal(" ") || !in.sized(t)) {
            problem = "its value is not \"<byte count>:<bytes>\"";
            return false;
        }
        w.change = std::move(t);
    } else if (what == "remove") {
        // A removal carries no value, so the newline must follow the key directly.
        w.change = std::monostate{};
    } else if (what == "raise") {
        SettingsRaise r{};
        if (!in.literal(" ") || !in.number(r.value) || !in.literal(" ") || !in.number(r.ceiling)) {
            problem = "its value and ceiling are not two 32-bit integers";
            return false;
        }
        // `raiseInt` lifts the ceiling to at least the value before it queues a raise, so a lower
        // one cannot come from there. Equal numbers are accepted.
        if (r.ceiling < r.value) {
            problem = "its ceiling lies below its value";
            return false;
        }
        w.change = r;
    } else {
        // The word is cut to 20 bytes so that a damaged file cannot fill the log.
        problem = "it is of no known kind ('" + std::string(what.substr(0, 20)) + "')";
        return false;
    }
    if (!in.literal("\n")) {
        problem = "it does not end where its value does";
        return false;
    }
    return true;
}

} // namespace

uint32_t settingsJournalChecksum(std::string_view bytes) { return crc32(bytes); }

std::string settingsJournalPathFor(const std::string& databasePath) {
    return databasePath + ".waiting";
}

// A write of the integer 7 to the key "coins" becomes the line "int 5:coins 7".
std::string settingsJournalText(const std::deque<SettingsWrite>& writes) {
    std::string out(header);
    for (const SettingsWrite& w : writes) {
        const auto key = [&](const char* what) {
            out += what;
            out += ' ';
            appendSized(out, w.key);
        };
        if (const auto* n = std::get_if<int32_t>(&w.change)) {
            key("int");
            out += ' ' + std::to_string(*n);
        } else if (const auto* f = std::get_if<float>(&w.change)) {
            key("real");
            // The bits bring back exactly the same float, with no decimal rounding: 1.0 is written
            // as 3f800000.
            out += ' ' + hex8(bitsOf(*f));
        } else if (const auto* t = std::get_if<std::string>(&w.change)) {
            key("text");
            out += ' ';
            appendSized(out, *t);
        } else if (const auto* r = std::get_if<SettingsRaise>(&w.change)) {
            key("raise");
            out += ' ' + std::to_string(r->value) + ' ' + std::to_string(r->ceiling);
        } else {
            // This branch takes whatever the others did not, which today is only a removal. A new
            // kind of change needs its own branch here and in `readWrite`, or it would be written
            // as a removal.
            key("remove");
        }
        out += '\n';
    }
    // The sum is taken before the end line is added, so it covers the header and the changes but
    // not itself.
    const uint32_t sum = crc32(out);
    out += "end " + std::to_string(writes.size()) + ' ' + hex8(sum) + '\n';
    return out;
}

bool readSettingsJournalText(std::string_view text, std::vector<SettingsWrite>& writes, std::string& error) {
    writes.clear();
    // Changes are collected while the text is read, so a failure late in the file must clear those
    // already taken.
    const auto fail = [&](std::string why) {
        writes.clear();
        error = std::move(why);
        return false;
    };
    if (text.empty()) return fail("is empty");
    if (text.size() > settingsJournalMaxBytes)
        return fail("is larger than " + std::to_string(settingsJournalMaxBytes) + " bytes");
    Reader in(text);
    if (!in.literal(header)) return fail("does not start with the line \"quarro settings journal 1\"");
    // No kind of change is called "end", so the end line cannot be mistaken for one. An "end "
    // inside a key or text is not seen here, because `sized` has stepped over it.
    while (!in.startsWith("end ")) {
        if (in.done())
            return fail("is cut short: it ends after " + std::to_string(writes.size()) +
                        " changes, before its end line");
        SettingsWrite w;
        std::string problem;
        // Noted before reading, so that the message points at the start of the change and not at
        // the place where reading stopped.
        const size_t at = in.at();
        // A change that fails because the text ran out also has a `problem`, so this test comes
        // first to report the cut as the reason.
        if (!readWrite(in, w, problem) && in.ranOut())
            return fail("is cut short: it ends inside change " + std::to_string(writes.size() + 1) +
                        ", before its end line");
        if (!problem.empty())
            return fail("has a change it cannot read (change " + std::to_string(writes.size() + 1) + ", byte " +
                        std::to_string(at) + "): " + problem);
        writes.push_back(std::move(w));
    }
    // The position where the end line starts is also the number of bytes the checksum covers.
    const size_t endAt = in.at();
    in.literal("end ");
    size_t count = 0;
    uint32_t sum = 0;
    if (!in.number(count) || !in.literal(" ") || !in.number(sum, 16) || !in.literal("\n"))
        return fail("has an end line that is not \"end <count> <checksum>\"");
    if (!in.done()) return fail("goes on after its end line");
    if (count != writes.size())
        return fail("says it holds " + std::to_string(count) + " changes but holds " +
                    std::to_string(writes.size()));
    if (sum != crc32(text.substr(0, endAt)))
        return fail("does not match its checksum (it was changed or damaged)");
    return true;
}

bool writeSettingsJournal(const std::string& path, const std::deque<SettingsWrite>& writes, std::string& error) {
    const std::string text = settingsJournalText(writes);
    if (text.size() > settingsJournalMaxBytes) {
        // The next start would refuse it.
        error = "the changes come to " + std::to_string(text.size()) + " bytes, more than a journal may hold";
        return false;
    }
    // The temporary file lies in the same folder because a rename replaces the target in one step
    // only within one file system.
    const std::string temporary = path + ".tmp";
    const auto fail = [&](const std::string& step, int fd = -1) {
        // The message is built before the close and the unlink, since either may change `errno`.
        error = "could not " + step + " " + temporary + ": " + std::strerror(errno);
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    };
    // A temporary file left by an earlier crash is emptied and used again.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail("create");
    for (size_t done = 0; done < text.size();) {
        // One call may take only part of the bytes, so the loop goes on from `done`. An
        // interrupted call is repeated, and a call that takes nothing is a failure, as it could
        // otherwise repeat without end.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("write", fd);
        done += size_t(n);
    }
    // The bytes must be on disk before the rename; otherwise a power cut could leave the final
    // name on an incomplete file.
    if (::fsync(fd) != 0) return fail("flush", fd);
    // The descriptor is not passed to `fail`, because after a failed close its number may already
    // belong to another file.
    if (::close(fd) != 0) return fail("close");
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        error = "could not rename " + temporary + " to " + path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // The rename itself is on disk only once the folder is.
    const std::string folder = fs::path(path).parent_path().empty() ? "." : fs::path(path).parent_path().string();
    // A folder that cannot be opened does not fail the call: the journal already stands under its
    // final name.
    if (const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

JournalLoad loadSettingsJournal(const std::string& path, std::vector<SettingsWrite>& writes, std::string& error) {
    writes.clear();
    std::error_code ec;
    // Links are not followed, so a link at this path is refused as not a plain file, even one that
    // points nowhere. A missing file may show as an error code or as a file type, and both mean
    // Absent.
    const auto status = fs::symlink_status(path, ec);
    if (ec == std::errc::no_such_file_or_directory || (!ec && status.type() == fs::file_type::not_found))
        return JournalLoad::Absent;
    if (ec) {
        error = "could not be looked at: " + ec.message();
        return JournalLoad::Refused;
    }
    if (!fs::is_regular_file(status)) {
        error = "is not a plain file";
        return JournalLoad::Refused;
    }
    const auto size = fs::file_size(path, ec);
    if (ec) {
        error = "could not be looked at: " + ec.message();
        return JournalLoad::Refused;
    }
    // Checked before the buffer is made, so an oversized file costs no memory.
    if (size > settingsJournalMaxBytes) {
        error = "is larger than " + std::to_string(settingsJournalMaxBytes) + " bytes";
        return JournalLoad::Refused;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(size_t(size), '\0');
    // A file that shrank since its size was taken fails the read, and one that grew still has a
    // byte to peek at; both are refused. An empty file passes here and is refused by the text
    // reader.
    if (!in || !in.read(text.data(), std::streamsize(text.size())) || in.peek() != EOF) {
        error = "could not be read whole";
        return JournalLoad::Refused;
    }
    return readSettingsJournalText(text, writes, error) ? JournalLoad::Loaded : JournalLoad::Refused;
}

bool moveSettingsJournalAside(const std::string& path, std::string& movedTo, std::string& error) {
    for (int n = 1; n <= 10000; ++n) {
        movedTo = path + ".corrupt-" + std::to_string(n);
        std::error_code ec;
        // A rename would replace a file already at the target, so a free name is sought first:
        // with 1 and 2 taken, the journal goes to ".corrupt-3".
        if (fs::exists(fs::symlink_status(movedTo, ec))) continue;
        if (ec && ec != std::errc::no_such_file_or_directory) continue;
        fs::rename(path, movedTo, ec);
        if (!ec) return true;
        // A failed rename ends the search, and `movedTo` then holds the name that was tried, not a
        // place where the journal lies.
        error = ec.message();
        return false;
    }
    error = "every name up to " + path + ".corrupt-10000 is taken";
    return false;
}

} // namespace quarro
