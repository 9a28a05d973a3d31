// Parsing and playing input scripts.
#include "engine/input_script.h"
#include "engine/number_text.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <utility>

#include "engine/engine.h"

namespace quarro {

namespace {

// Turns the text of an input script into commands and plays them into the engine's input frame by
// frame. Parsing goes line by line and gives up at the first malformed one. The player runs
// commands in order until one uses up the frame; taps, clicks and swipes queue their later pointer
// events, which go out one per frame before the next command is taken.
bool number(std::string_view s, float& out) {
    const std::optional<double> d = parseDouble(s);
    if (!d || !std::isfinite(*d) || std::abs(*d) > 1e6) return false;
    out = static_cast<float>(*d);
    return true;
}

std::vector<std::string_view> words(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

// The rest of the line after the command word, trimmed.
std::string restAfter(std::string_view line, std::string_view word) {
    // The command is the line's first word, so only blanks can come before it and find cannot
    // miss. Blanks inside the rest survive, which lets paths and log texts contain spaces.
    size_t at = line.find(word) + word.size();
    std::string_view rest = line.substr(at);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return std::string(rest);
}

// Parses one line into `c`; returns the reason when the line is malformed.
std::string parseLine(std::string_view line, ScriptCommand& c) {
    // The line must hold at least one word, since w[0] is read unchecked; parseInputScript skips
    // blank lines before calling.
    auto w = words(line);
    std::string_view cmd = w[0];
    auto points = [&](size_t count, const char* shape) -> std::string {
        if (w.size() != count + 1) return std::string(cmd) + " needs " + shape;
        // Four slots fit the largest shape, the swipe; a larger count would write past the array.
        float v[4] = {};
        for (size_t i = 0; i < count; ++i)
            if (!number(w[i + 1], v[i])) return std::string(cmd) + ": '" + std::string(w[i + 1]) + "' is not a number";
        c.from = {v[0], v[1]};
        c.to = count == 4 ? Vec2{v[2], v[3]} : c.from;
        return {};
    };
    using K = ScriptCommand::Kind;
    if (cmd == "wait") {
        c.kind = K::Wait;
        float s = 0;
        if (w.size() != 2) return "wait needs SECONDS";
        if (!number(w[1], s) || s < 0) return "wait: '" + std::string(w[1]) + "' is not a number of seconds from 0 up";
        c.seconds = s;
        return {};
    }
    // The comma expression sets the kind first and then returns what points reports, an empty
    // string meaning success.
    if (cmd == "tap") return c.kind = K::Tap, points(2, "X Y");
    if (cmd == "down") return c.kind = K::Down, points(2, "X Y");
    if (cmd == "up") return c.kind = K::Up, points(2, "X Y");
    if (cmd == "swipe") return c.kind = K::Swipe, points(4, "X1 Y1 X2 Y2");
    if (cmd == "key") {
        c.kind = K::Key;
        if (w.size() != 2) return "key needs one NAME (" + std::string(keyNameList()) + ")";
        auto k = keyFromName(w[1]);
        if (!k) return "key: unknown key '" + std::string(w[1]) + "' (" + std::string(keyNameList()) + ")";
        c.key = *k;
        return {};
    }
    if (cmd == "pad") {
        c.kind = K::Pad;
        if (w.size() != 2) return "pad needs one BUTTON (" + std::string(padButtonNameList()) + ")";
        auto b = padButtonFromName(w[1]);
        if (!b) return "pad: unknown button '" + std::string(w[1]) + "' (" + std::string(padButtonNameList()) + ")";
        c.pad = *b;
        return {};
    }
    if (cmd == "click" || cmd == "screenshot" || cmd == "log") {
        c.kind = cmd == "click" ? K::Click : cmd == "screenshot" ? K::Screenshot : K::Log;
        c.text = restAfter(line, cmd);
        // A log command may be empty and then writes an empty text; click and screenshot have
        // nothing to act on without theirs.
        if (c.text.empty() && c.kind != K::Log)
            return std::string(cmd) + (c.kind == K::Click ? " needs an object PATH" : " needs a FILE");
        return {};
    }
    if (cmd == "quit") {
        c.kind = K::Quit;
        return w.size() == 1 ? std::string() : "quit takes nothing after it";
    }
    return "unknown command '" + std::string(cmd) + "'";
}

} // namespace

std::optional<InputScript> parseInputScript(std::string_view text, const std::string& file, std::string& error) {
    InputScript script{file, {}};
    int lineNo = 0;
    while (!text.empty()) {
        size_t nl = text.find('\n');
        // On a last line without a newline nl is npos, and substr then takes all that is left.
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
        ++lineNo;
        // Files with CRLF line ends leave a carriage return here, which would otherwise become
        // part of the last word.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        auto w = words(line);
        // Skipped lines have been counted already, so error positions match the file. A '#' starts
        // a comment only as the first character of the first word; later in a line it belongs to
        // the command.
        if (w.empty() || w[0].front() == '#') continue;
        ScriptCommand c;
        c.line = lineNo;
        std::string reason = parseLine(line, c);
        if (!reason.empty()) {
            error = file + ":" + std::to_string(lineNo) + ": " + reason;
            return std::nullopt;
        }
        script.commands.push_back(std::move(c));
    }
    return script;
}

std::optional<InputScript> loadInputScript(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file + ": cannot read the input script";
        return std::nullopt;
    }
    // The limit applies while reading: a file that never ends (a device, a pipe) is not read into memory
    // first.
    std::string body;
    char chunk[64 * 1024];
    // The final read normally fails for want of a full chunk but still delivers bytes, which
    // gcount catches: 100,000 bytes arrive as 65,536 and then 34,464.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (body.size() + size_t(in.gcount()) > maxInputScriptBytes) {
            error = file + ": input script larger than 8 MiB";
            return std::nullopt;
        }
        body.append(chunk, size_t(in.gcount()));
    }
    // Reaching the end also sets the fail state, so only bad() tells a real read error from a
    // normal finish.
    if (in.bad()) {
        error = file + ": cannot read the input script";
        return std::nullopt;
    }
    return parseInputScript(body, file, error);
}

void ScriptPlayer::beforeFrame(Engine& engine) {
    Input& in = engine.input();
    // One queued event goes out per frame and nothing else happens in it, so the next command
    // starts no earlier than the frame after the release.
    if (!pending_.empty()) {
        FrameAction a = pending_.front();
        pending_.erase(pending_.begin());
        if (a.kind == FrameAction::Kind::Move) in.movePointer(a.at);
        else in.releasePointer(a.at);
        return;
    }
    // Game time at the start of this frame; waits count in game seconds.
    double now = engine.time().unscaledTime;
    while (next_ < script_.commands.size() && !quit_) {
        if (waitUntil_ >= 0) {
            // The small tolerance keeps rounding in the summed frame times from delaying the
            // script by one more frame. A negative waitUntil_ means that no wait is running.
            if (now + 1e-7 < waitUntil_) return;
            waitUntil_ = -1;
        }
        // next_ moves on before the command runs, so a click that finds no button is not tried
        // again.
        const ScriptCommand& c = script_.commands[next_++];
        if (c.kind == ScriptCommand::Kind::Wait) {
            // The loop goes round at once, so "wait 0" lets the next command run in this same
            // frame.
            waitUntil_ = now + c.seconds;
            continue;
        }
        if (run(engine, c)) return;
    }
}

bool ScriptPlayer::run(Engine& engine, const ScriptCommand& c) {
    Input& in = engine.input();
    const Screen& screen = engine.screen();
    using K = ScriptCommand::Kind;
    switch (c.kind) {
    // Press and release fall in separate frames, so the game sees the pointer held in between.
    case K::Tap:
        in.pressPointer(screen.referenceToScreen(c.from));
        pending_.push_back({FrameAction::Kind::Release, screen.referenceToScreen(c.from)});
        return true;
    case K::Down: in.pressPointer(screen.referenceToScreen(c.from)); return true;
    case K::Up: in.releasePointer(screen.referenceToScreen(c.from)); return true;
    case K::Swipe: {
        Vec2 a = screen.referenceToScreen(c.from), b = screen.referenceToScreen(c.to);
        in.pressPointer(a);
        // With 6 frames the moves land at 1/6 to 5/6 of the way and the release at the end: a
        // swipe over 600 pixels passes 100, 200, 300, 400 and 500, then lifts at 600.
        for (int i = 1; i < kSwipeFrames; ++i)
            pending_.push_back({FrameAction::Kind::Move, a + (b - a) * (static_cast<float>(i) / kSwipeFrames)});
        pending_.push_back({FrameAction::Kind::Release, b});
        return true;
    }
    case K::Key: in.pressKey(c.key); return true;
    case K::Pad: in.pressPad(c.pad); return true;
    // A click is played as a pointer press at the centre of the button, so it takes the same way
    // through the interface as a tap. When no button is found, the log names the script line and
    // the following command runs in the same frame.
    case K::Click: {
        Scene* scene = engine.activeScene();
        GameObject* target = scene ? scene->find(c.text) : nullptr;
        Button* button = target ? target->getComponent<Button>() : nullptr;
        if (!button) {
            engine.log().write(script_.file + ":" + std::to_string(c.line) + ": no shown button at " + c.text);
            return false;
        }
        Vec2 at = engine.ui().boxOf(*target, screen).centre();
        in.pressPointer(at);
        pending_.push_back({FrameAction::Kind::Release, at});
        return true;
    }
    case K::Screenshot: screenshots_.push_back(c.text); return false;
    case K::Log: engine.log().write(c.text); return false;
    // Returning true ends this frame's commands, and the quit_ test in beforeFrame keeps later
    // ones from running.
    case K::Quit: quit_ = true; return true;
    // beforeFrame handles waits itself before it calls run.
    case K::Wait: return false;
    }
    return false;
}

} // namespace quarro
