// quarro-clipmaker: films a level's first hint path with the game's own renderer, offscreen, and writes
// it as an Ogg Theora intro clip ("assets/Videos/<n>.ogv").
#include "board/preview_camera.h"
#include "content/templates.h"
#include "engine/command_line.h"
#include "engine/engine.h"
#include "engine/number_text.h"
#include "engine/render.h"
#include "level/level_file.h"
#include "platform/sdl_platform.h"
#include "rules/simulation.h"
#include "video/theora_writer.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace quarro;

// Turns one level's hint path into a video by driving the simulation frame by frame and copying
// chosen frames into a Theora writer. The command line is checked first, then the platform, the
// hint, the simulation and the writer are set up in turn, each ending the program with a message
// if it fails. One frame callback serves the still lead-in, the hint run and the closing hold, so
// they share a frame counter, a pixel buffer and a success flag.
constexpr const char* usage =
    "usage: quarro-clipmaker --level N --out FILE [--assets DIR] [--size WxH] [--fps N] [--quality Q]\n"
    "  --level N      the shipped level whose first hint path is filmed\n"
    "  --out FILE     the clip to write (Ogg Theora)\n"
    "  --assets DIR   the assets folder (default: the game's own)\n"
    "  --size WxH     picture size, even numbers (default 480x270)\n"
    "  --fps N        pictures per second (default 15)\n"
    "  --quality Q    Theora quality 0 to 63 (default 30)\n";

struct Arguments {
    int level = 0;
    std::string out;
    std::filesystem::path assets = Resources::defaultRoot();
    int width = 480, height = 270, fps = 15, quality = 30;
    bool help = false;
};

std::string parse(const std::vector<std::string>& args, Arguments& out) {
    // A whole number from `low` to `high` into `into`, else `refusal`.
    const auto whole = [](int& into, int low, int high, const char* refusal) {
        return [&into, low, high, refusal](const std::string& value) {
            const std::optional<int> n = parseWhole<int>(value);
            if (!n || *n < low || *n > high) return std::string(refusal);
            into = *n;
            return std::string();
        };
    };
    CommandLine line;
    line.flag("--help", [&] { out.help = true; })
        .option("--level", whole(out.level, 1, INT_MAX, "--level wants a level number from 1"))
        .option("--out", out.out)
        .option("--assets",
                [&](const std::string& value) {
                    out.assets = value;
                    return std::string();
                })
        .option("--size",
                [&](const std::string& value) {
                    const size_t x = value.find('x');
                    const std::string_view text = value;
                    auto w = x == std::string::npos ? std::nullopt : parseWhole<int>(text.substr(0, x));
                    auto h = x == std::string::npos ? std::nullopt : parseWhole<int>(text.substr(x + 1));
                    if (!w || !h || *w < 16 || *h < 16) return std::string("--size wants WxH");
                    out.width = *w;
                    out.height = *h;
                    return std::string();
                })
        .option("--fps", whole(out.fps, 1, 60, "--fps wants 1 to 60"))
        .option("--quality", whole(out.quality, 0, 63, "--quality wants 0 to 63"));
    if (std::string error = line.parse(args); !error.empty() || out.help) return error;
    if (out.level <= 0) return "--level N is required";
    if (out.out.empty()) return "--out FILE is required";
    return {};
}

// The first path of the level's hint file.
std::optional<std::string> firstHint(const std::filesystem::path& file, std::string& error) {
    std::ifstream in(file);
    std::stringstream text;
    // A file that can't be opened adds nothing here, so the reader gets empty text and there is no
    // separate branch for a missing file.
    text << in.rdbuf();
    std::string why;
    std::optional<HintsDO> hints = readHintsText(text.str(), why);
    if (!hints || hints->hints.empty()) {
        // A hint file can be read well and still list no paths; the reason is then empty and its
        // brackets are left out.
        error = file.string() + ": no hint path to film" + (why.empty() ? "" : " (" + why + ")");
        return std::nullopt;
    }
    return hints->hints.front();
}

// The camera of the game scene, framed on the board as the game frames it.
void addCamera(Engine& engine, const LevelDO& level, Vec3 origin, int width, int height) {
    Scene& scene = *engine.activeScene();
    GameObject& cam = scene.createObject("Main Camera");
    auto& camera = cam.addComponent<Camera>();
    camera.skyTop = Color::rgb(0xBFD9F2);
    camera.skyBottom = Color::rgb(0xF4E6F1);
    camera.clearColor = camera.skyBottom;
    // The casts keep the fraction of the aspect ratio: 480 by 270 gives about 1.78, where integer
    // division would give 1.
    const CameraPose pose = frameBoard(origin, level.width, level.height, camera.fieldOfView,
                                       static_cast<float>(width) / static_cast<float>(height), 50, 0.15f);
    cam.localPosition = pose.position;
    cam.localEuler = pose.euler;
    // Only ever raises the far plane, so a large board framed from far away is not cut off by the
    // camera's default.
    camera.farClip = std::max(camera.farClip, pose.distance * 3);
    scene.createObject("Light").addComponent<Light>();
}

// Exit code 1 is for work that failed after the command line was accepted; a refused command line
// returns 2 from main.
int fail(const std::string& reason) {
    std::cerr << "quarro-clipmaker: " << reason << '\n';
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Arguments arguments;
    if (std::string error = parse(args, arguments); !error.empty()) {
        std::cerr << "quarro-clipmaker: " << error << '\n' << usage;
        return 2;
    }
    if (arguments.help) {
        std::cout << usage;
        return 0;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    WindowConfig config;
    config.width = arguments.width;
    config.height = arguments.height;
    config.offscreen = true;
    config.sound = false;
    config.vsync = false;
    std::unique_ptr<Platform> platform = createSdlPlatform(config, error);
    if (!platform) return fail("no offscreen renderer: " + error);

    const std::string number = std::to_string(arguments.level);
    const std::filesystem::path levelFile = arguments.assets / "Levels" / (number + ".json");
    const std::filesystem::path hintFile = arguments.assets / "Hints" / (number + ".json");
    std::optional<std::string> hint = firstHint(hintFile, error);
    if (!hint) return fail(error);
    std::unique_ptr<Simulation> simulation = Simulation::load(levelFile, hintFile, registerTemplates, error);
    if (!simulation) return fail(error);
    Engine& engine = simulation->engine();
    engine.screen().width = arguments.width;
    engine.screen().height = arguments.height;
    // Framed on where the cells really stand: cell (0, 0) is the board's origin.
    Vec3 origin{};
    const auto& cells = simulation->rules().platformCubes;
    for (int32_t r = 0; r < cells.height(); ++r)
        for (int32_t c = 0; c < cells.width(); ++c)
            if (const GameObject* cube = cells.at(r, c).get()) {
                origin = cube->worldPosition() - Vec3{static_cast<float>(c), 0, -static_cast<float>(r)};
                r = cells.height();
                break;
            }
    addCamera(engine, *simulation->rules().loadedLevel, Vec3{origin.x, 0, origin.z}, arguments.width,
              arguments.height);

    std::unique_ptr<TheoraWriter> writer = TheoraWriter::create(arguments.out, arguments.width, arguments.height,
                                                                arguments.fps, arguments.quality, error);
    if (!writer) return fail(error);
    // The run steps at a whole multiple of the clip's rate, so every n-th frame is one picture.
    const int framesPerPicture = std::max(1, 60 / arguments.fps);
    int frame = 0;
    std::vector<uint8_t> rgba;
    bool ok = true;
    auto film = [&](Engine& e) {
        if (!ok || frame++ % framesPerPicture != 0) return;
        int w = 0, h = 0;
        ok = platform->capture(e, rgba, w, h, error) && writer->addFrame(rgba, error);
    };

    SimulationOptions options;
    std::optional<std::vector<Direction>> moves = parseMoves(*hint, error);
    if (!moves) return fail(hintFile.string() + ": " + error);
    options.moves = std::move(*moves);
    options.interval = 0.25f;
    // A character in mirror mode is given the opposite press, as the hint replay does.
    options.walked = true;
    options.fps = framesPerPicture * arguments.fps;
    options.afterFrame = film;
    // A moment to see the board before the first step.
    for (int i = 0; i < options.fps; ++i) {
        engine.step(1.0f / static_cast<float>(options.fps));
        film(engine);
    }
    std::optional<SimulationResult> result = simulation->run(options, error);
    if (!result) return fail(error);
    // And the end of the level: the finish glow, the board at rest.
    for (int i = 0; i < options.fps * 3 / 2; ++i) {
        engine.step(1.0f / static_cast<float>(options.fps));
        film(engine);
    }
    if (!ok || !writer->finish(error)) return fail(error);
    std::cout << arguments.out << ": level " << number << ", " << writer->framesWritten() << " pictures, "
              << outcomeName(result->result) << '\n';
    return 0;
}
