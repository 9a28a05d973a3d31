// The piece templates: a pastel bevelled tile per kind with its own symbol, effects and sound.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "content/sounds.h"
#include "content/template_builders.h"
#include "content/template_kit.h"
#include "engine/animation.h"
#include "engine/scene.h"
#include "rules/cube.h"

namespace quarro {

namespace {

// Builds the board's pieces from code alone. Small outline helpers describe flat shapes, which are
// extruded and glued into symbol meshes; makeLooks pairs those with a body colour, pattern and
// sound under each kind's code. On first use artOf turns the looks into shared meshes and painted
// textures and keeps them for the rest of the run. buildPiece then looks up a code and fills a
// game object with a cube component, renderers, particle effects, sound and pointer arrows,
// handing each to the cube through its fields. Meshes and textures are shared between pieces,
// while materials are made anew for each one.
constexpr float kPi = 3.14159265358979f;
constexpr float kDegToRad = kPi / 180.0f;

// Outlines lie in the piece's top face: Vec2 (x, z), +z being "up" on the board.
using Outline = std::vector<Vec2>;

// The position is the centre, not a corner: rect(0, 0.19f, 0.025f, 0.05f) covers z from 0.165 to
// 0.215.
Outline rect(float cx, float cz, float w, float d) {
    return {{cx - w / 2, cz - d / 2}, {cx + w / 2, cz - d / 2}, {cx + w / 2, cz + d / 2}, {cx - w / 2, cz + d / 2}};
}

// Walks four quarter circles whose centres are pulled in by r from the corners; the straight sides
// appear by joining the end of one arc to the start of the next. With the default 4 segments that
// gives 20 points. r must not exceed half the shorter side, or the arc centres cross over and the
// outline folds into itself.
Outline roundedRect(float cx, float cz, float w, float d, float r, int segments = 4) {
    Outline out;
    const float hx = w / 2 - r, hz = d / 2 - r;
    const Vec2 corners[4] = {{hx, -hz}, {hx, hz}, {-hx, hz}, {-hx, -hz}};
    for (int c = 0; c < 4; ++c)
        for (int s = 0; s <= segments; ++s) {
            // Corner c sweeps from c * 90 - 90 to c * 90 degrees. For c = 1 and s = 2 of 4
            // segments this is 90 - 90 + 45 = 45 degrees, the middle of the corner at (+x, +z).
            const float a = (static_cast<float>(c) * 90.0f - 90.0f + 90.0f * static_cast<float>(s) /
                                                                          static_cast<float>(segments)) *
                            kDegToRad;
            out.push_back({cx + corners[c].x + r * std::cos(a), cz + corners[c].y + r * std::sin(a)});
        }
    return out;
}

// The loop stops one step short of the full turn, because the point at 360 degrees would repeat
// the first one; the outline is closed implicitly from last point to first.
Outline ellipse(float cx, float cz, float rx, float rz, int segments = 28) {
    Outline out;
    for (int s = 0; s < segments; ++s) {
        const float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments);
        out.push_back({cx + rx * std::cos(a), cz + rz * std::sin(a)});
    }
    return out;
}

Outline circle(float cx, float cz, float r, int segments = 28) { return ellipse(cx, cz, r, r, segments); }

// A star of `points` tips; the first tip points at `startDeg` (90 = up the board).
Outline star(float cx, float cz, int points, float outer, float inner, float startDeg = 90) {
    Outline out;
    for (int i = 0; i < points * 2; ++i) {
        // Even steps are tips and odd steps the notches between them. With 5 points each step is
        // 36 degrees, so from 90 the tips fall at 90, 162, 234, 306 and 378 degrees.
        const float r = i % 2 == 0 ? outer : inner;
        const float a = (startDeg + 180.0f * static_cast<float>(i) / static_cast<float>(points)) * kDegToRad;
        out.push_back({cx + r * std::cos(a), cz + r * std::sin(a)});
    }
    return out;
}

// A band of a ring from `fromDeg` to `toDeg`, counter-clockwise.
Outline arcBand(float cx, float cz, float inner, float outer, float fromDeg, float toDeg, int segments = 24) {
    Outline out;
    for (int s = 0; s <= segments; ++s) {
        const float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(s) / static_cast<float>(segments)) * kDegToRad;
        out.push_back({cx + outer * std::cos(a), cz + outer * std::sin(a)});
    }
    // The inner edge is walked backwards so that both edges form a single outline without
    // crossing. The end points of both arcs are included, which makes 2 * (segments + 1) points,
    // 50 by default.
    for (int s = segments; s >= 0; --s) {
        const float a = (fromDeg + (toDeg - fromDeg) * static_cast<float>(s) / static_cast<float>(segments)) * kDegToRad;
        out.push_back({cx + inner * std::cos(a), cz + inner * std::sin(a)});
    }
    return out;
}

// Turns counter-clockwise about the piece's centre, not the centre of the outline, so an
// off-centre shape also moves. A negative angle turns clockwise.
Outline turned(Outline o, float deg) {
    const float c = std::cos(deg * kDegToRad), s = std::sin(deg * kDegToRad);
    // Both new coordinates are computed from the old p before the assignment, so x is not
    // overwritten while y still needs it.
    for (Vec2& p : o) p = {p.x * c - p.y * s, p.x * s + p.y * c};
    return o;
}

// A V whose tip points down the board (-z), centred on (cx, cz).
Outline chevron(float cx, float cz, float w, float d, float thickness) {
    // The thickness is measured along z, not across the arms. For chevron(0, -0.11f, 0.44f, 0.2f,
    // 0.085f) the tip lies at z = -0.21, the notch above it at -0.125 and the arm ends reach up to
    // -0.01.
    const float a = d / 2;
    return {{cx, cz - a},          {cx + w / 2, cz + a - thickness}, {cx + w / 2, cz + a},
            {cx, cz - a + thickness}, {cx - w / 2, cz + a},          {cx - w / 2, cz + a - thickness}};
}

// An arrow pointing down the board (-z): the direction an unturned ice or slide piece sends a character.
Outline downArrow() {
    return {{0, -0.3f},      {0.17f, -0.09f}, {0.065f, -0.09f}, {0.065f, 0.27f},
            {-0.065f, 0.27f}, {-0.065f, -0.09f}, {-0.17f, -0.09f}};
}

// `arm` is the reach from the centre and `half` is half an arm's width, so plusShape(0.27f,
// 0.055f) is 0.54 across with arms 0.11 wide.
Outline plusShape(float arm, float half) {
    return {{half, half},   {arm, half},    {arm, -half},  {half, -half}, {half, -arm},  {-half, -arm},
            {-half, -half}, {-arm, -half},  {-arm, half},  {-half, half}, {-half, arm},  {half, arm}};
}

// Extrudes each outline on its own and glues the results into one mesh, so several separate shapes
// share one renderer and one colour. Shapes that need different colours have to be separate symbol
// parts.
MeshHandle flat(const std::vector<Outline>& outlines, float thickness = PieceSize::symbolThickness) {
    std::vector<kit::MeshPart> parts;
    for (const Outline& o : outlines) parts.push_back({meshes::extrudedShape(o, thickness)});
    return kit::glue(parts);
}

// A square frame of bars, `size` across its outside.
MeshHandle frame(float size, float band, float thickness = PieceSize::symbolThickness) {
    // Distance from the centre to the middle line of a bar, which puts the bar's outer edge at
    // size / 2. For size 0.7 and band 0.03 it is 0.335, and the side bars are 0.64 long so that
    // they fit between the other two instead of overlapping them in the corners.
    const float h = size / 2 - band / 2;
    return flat({rect(0, h, size, band), rect(0, -h, size, band), rect(h, 0, band, size - 2 * band),
                 rect(-h, 0, band, size - 2 * band)},
                thickness);
}

MeshHandle disc(float r) { return meshes::ring(0, r, PieceSize::symbolThickness, 32); }
MeshHandle band(float inner, float outer) { return meshes::ring(inner, outer, PieceSize::symbolThickness, 40); }

// One drawable of a piece's symbol; `layer` lifts it above the parts below it.
struct SymbolPart {
    std::string name{};
    MeshHandle mesh{};
    Color color{};
    int layer = 0;
    // Left at zero for parts without light of their own; the frame around "bc" is the one that
    // sets it.
    Color emission{0, 0, 0, 0};
};

// Cracked is not the resting pattern of any kind: artOf uses it for the second texture of a
// layered piece.
enum class Pattern { Plain, Wood, Ice, Cracked };

// makeLooks fills this by position, so reordering the fields would shift its values. The sound is
// a view that is kept with the cached art, so the characters behind it must live as long as the
// program uses the pieces.
struct PieceLook {
    Color body{};
    Pattern pattern = Pattern::Plain;
    std::vector<SymbolPart> symbol{};
    std::string_view sound{}; // empty: the kind makes no sound of its own
    bool layered = false;   // the double piece: two slabs, one on the other
};

// Eases from 0 at e0 to 1 at e1 and stays flat outside that range. The two edges must differ,
// since their difference is the divisor. Halfway between them t is 0.5 and the result 0.25 * 2 =
// 0.5.
float smoothstep(float e0, float e1, float x) {
    const float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

float segmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a, ap = p - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    // The projection of p onto the line is clamped to the segment, so past either end the distance
    // is taken to that end point. A segment of zero length would divide by zero and is treated as
    // the point a.
    const float t = len2 > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len2, 0.0f, 1.0f) : 0.0f;
    const Vec2 q = a + ab * t - p;
    return std::sqrt(q.x * q.x + q.y * q.y);
}

// Every face of the body shows this texture: a soft darker rim frames each face, so the tiles read
// as separate pieces from any side.
Color bodyTexel(Color base, Pattern pattern, float u, float v) {
    // Distance to the nearest side of the face: 0 on the rim and 0.5 in the middle. The rim shade
    // fades out over the first 0.09 of it.
    const float edge = std::min({u, v, 1 - u, 1 - v});
    Color c = kit::mix(kit::shadeOf(base, 0.84f), base, smoothstep(0.0f, 0.09f, edge));
    // A faint sheen toward the middle keeps large faces from looking flat.
    c = kit::mix(c, kit::shadeOf(base, 1.25f), 0.18f * smoothstep(0.15f, 0.5f, edge));
    switch (pattern) {
    case Pattern::Plain: break;
    case Pattern::Wood: {
        // The factor 38 gives about six bands across v (38 / 2π ≈ 6), and the inner sine bends
        // them along u so they do not look ruled. The result is scaled to 0..1 before it weighs
        // the darker shade.
        const float grain = 0.5f + 0.5f * std::sin(v * 38.0f + 2.2f * std::sin(u * 7.0f));
        c = kit::mix(c, kit::shadeOf(base, 0.9f), 0.35f * grain);
        break;
    }
    case Pattern::Ice: {
        // Lines of equal u + 0.8v are diagonals, and the remainder repeats them every 0.33. White
        // is strongest where the remainder is 0.16 and gone 0.05 to either side. At u = 0.5, v =
        // 0.4 the sum 0.82 leaves 0.16, the middle of a streak.
        const float streak = std::fmod(u + v * 0.8f, 0.33f);
        c = kit::mix(c, Color{1, 1, 1, 1}, 0.45f * (1 - smoothstep(0.0f, 0.05f, std::abs(streak - 0.16f))));
        break;
    }
    case Pattern::Cracked: {
        // Segments in texture coordinates: three arms leave the centre (0.5, 0.5), and later
        // segments start exactly where an earlier one ends, which keeps the cracks connected. The
        // list is static because this code runs for every texel.
        static const std::vector<std::pair<Vec2, Vec2>> cracks = {
            {{0.5f, 0.5f}, {0.31f, 0.22f}}, {{0.31f, 0.22f}, {0.12f, 0.27f}}, {{0.31f, 0.22f}, {0.27f, 0.04f}},
            {{0.5f, 0.5f}, {0.77f, 0.36f}}, {{0.77f, 0.36f}, {0.95f, 0.42f}}, {{0.5f, 0.5f}, {0.56f, 0.79f}},
            {{0.56f, 0.79f}, {0.41f, 0.96f}}, {{0.56f, 0.79f}, {0.8f, 0.9f}},
        };
        float d = 1;
        for (const auto& [a, b] : cracks) d = std::min(d, segmentDistance({u, v}, a, b));
        // A texel closer than 0.006 to a crack takes the full dark shade and one farther than
        // 0.016 takes none.
        c = kit::mix(c, kit::shadeOf(base, 0.55f), 1 - smoothstep(0.006f, 0.016f, d));
        break;
    }
    }
    return c;
}

SpriteHandle bodyTexture(const std::string& name, Color base, Pattern pattern) {
    return kit::paint(name, 64, [&](float u, float v) { return bodyTexel(base, pattern, u, v); });
}

// The keys are the codes buildPiece is called with; std::less<> lets them be looked up by
// string_view without building a string. The order of a kind's symbol parts matters too: the
// colour of the last one becomes the colour of the burst shown when the piece is born.
std::map<std::string, PieceLook, std::less<>> makeLooks() {
    std::map<std::string, PieceLook, std::less<>> looks;
    const Color cream = Color::rgb(0xECE3CF);
    looks["o"] = {cream, Pattern::Plain, {{"Inset", frame(0.7f, 0.03f), kit::shadeOf(cream, 0.86f)}}, {}};

    looks["f"] = {Color::rgb(0xBCE8C4),
                  Pattern::Plain,
                  {{"Ring", band(0.3f, 0.33f), Color::rgb(0xE7A526)},
                   {"Star", flat({star(0, 0, 5, 0.25f, 0.105f)}), Color::rgb(0xF4B630), 1}},
                  {}};

    looks["d"] = {Color::rgb(0xD5C3F0),
                  Pattern::Plain,
                  {{"Bars", flat({roundedRect(0, 0.075f, 0.36f, 0.085f, 0.03f), roundedRect(0, -0.075f, 0.36f, 0.085f, 0.03f)}),
                    Color::rgb(0x6A4BB0)}},
                  soundName::crack,
                  true};

    // Planks 0.14 deep set 0.18 apart, which leaves gaps of 0.04 where the body shows through.
    const Outline planks[] = {roundedRect(0, -0.18f, 0.62f, 0.14f, 0.025f), roundedRect(0, 0, 0.62f, 0.14f, 0.025f),
                              roundedRect(0, 0.18f, 0.62f, 0.14f, 0.025f)};
    // The plank and rail meshes serve both "b" and "bc", so a change here alters both kinds.
    const MeshHandle plankMesh = flat({planks[0], planks[1], planks[2]});
    const MeshHandle railMesh = flat({rect(0.22f, 0, 0.035f, 0.6f), rect(-0.22f, 0, 0.035f, 0.6f)});
    looks["b"] = {Color::rgb(0xE6C9A0),
                  Pattern::Wood,
                  {{"Planks", plankMesh, Color::rgb(0x9B6B3E)}, {"Rails", railMesh, Color::rgb(0x6B4526), 1}},
                  soundName::pieceArrive};
    looks["bc"] = {Color::rgb(0xF6E0A6),
                   Pattern::Wood,
                   {{"Glow", frame(0.8f, 0.04f), Color::rgb(0xF7C948), 0, Color::rgb(0x4A380C)},
                    {"Planks", plankMesh, Color::rgb(0xD6922F)},
                    {"Rails", railMesh, Color::rgb(0xA0621F), 1}},
                   {}};

    const Color steel = Color::rgb(0x3E5C84);
    const Color slate = Color::rgb(0xC2C9D4);
    // The lock's body spans z from -0.24 to 0.07, and the half ring of the shackle is centred at z
    // = 0.07, so its feet end exactly on the body's upper edge. Moving one means moving the other.
    looks["l"] = {slate,
                  Pattern::Plain,
                  {{"Shackle", flat({arcBand(0, 0.07f, 0.1f, 0.16f, 0, 180)}), steel},
                   {"Body", flat({roundedRect(0, -0.085f, 0.44f, 0.31f, 0.06f)}), steel},
                   {"Keyhole", flat({circle(0, -0.06f, 0.042f, 16), rect(0, -0.13f, 0.034f, 0.1f)}),
                    kit::shadeOf(slate, 1.1f), 1}},
                  soundName::lock};

    looks["n"] = {Color::rgb(0xF7CDB3),
                  Pattern::Plain,
                  {{"Sparkle", flat({star(0, 0, 4, 0.27f, 0.07f), star(0.21f, 0.2f, 4, 0.09f, 0.025f),
                                     star(-0.2f, -0.19f, 4, 0.075f, 0.02f)}),
                    Color::rgb(0xE8742C)}},
                  soundName::pieceArrive};

    const Color teal = Color::rgb(0x178E96);
    looks["t"] = {Color::rgb(0xADE3DA),
                  Pattern::Plain,
                  {{"Ring", band(0.2f, 0.27f), teal}, {"Dot", disc(0.1f), teal}},
                  soundName::transport};
    const Color deepTeal = Color::rgb(0x1F6FA6);
    looks["td"] = {Color::rgb(0xB9D3F2),
                   Pattern::Plain,
                   {{"Ring", band(0.22f, 0.28f), deepTeal}, {"Target", band(0.1f, 0.15f), deepTeal},
                    {"Dot", disc(0.045f), deepTeal}},
                   {}};

    // An upright plus turned by 45 degrees becomes the diagonal cross.
    looks["rm"] = {Color::rgb(0xF3BDBD),
                   Pattern::Plain,
                   {{"Cross", flat({turned(plusShape(0.27f, 0.055f), 45)}), Color::rgb(0xC7303A)}},
                   soundName::sink};

    const Color ink = Color::rgb(0x4A4A70);
    // The hands run slightly past the centre, to -0.01, and the small circle covers the joint. The
    // ticks end at 0.215, just inside the ring's inner radius of 0.23.
    looks["tm"] = {Color::rgb(0xF2EDA4),
                   Pattern::Plain,
                   {{"Face", band(0.23f, 0.27f), ink},
                    {"Ticks", flat({rect(0, 0.19f, 0.025f, 0.05f), rect(0, -0.19f, 0.025f, 0.05f),
                                    rect(0.19f, 0, 0.05f, 0.025f), rect(-0.19f, 0, 0.05f, 0.025f)}),
                     ink},
                    {"Hands", flat({rect(0, 0.075f, 0.03f, 0.17f), rect(0.055f, 0, 0.13f, 0.03f), circle(0, 0, 0.035f, 16)}),
                     Color::rgb(0xC8473A), 1}},
                   {}};

    looks["ra"] = {Color::rgb(0xF6C8DA),
                   Pattern::Plain,
                   {{"Ring", band(0.21f, 0.26f), Color::rgb(0x5B2B3F)}, {"Dot", disc(0.15f), Color::rgb(0xE0323C)}},
                   {}};

    const Color indigo = Color::rgb(0x3B44A6);
    constexpr float headAt = 40;
    // Unit vector from the centre toward the end of the arc where the arrow head sits. Together
    // with `along` it lets the head follow headAt without being redrawn by hand.
    const Vec2 radial{std::cos(headAt * kDegToRad), std::sin(headAt * kDegToRad)};
    const Vec2 along{radial.y, -radial.x}; // clockwise, away from the end of the arc
    // Midway between the arc's radii 0.2 and 0.25, so the arrow head is centred on the band.
    const Vec2 base = radial * 0.225f;
    // The arc runs from 40 to 320 degrees, leaving a gap of 80 degrees on the right. The head is
    // 0.14 wide across the band and its tip reaches 0.09 into that gap.
    looks["rb"] = {Color::rgb(0xC3C6F2),
                   Pattern::Plain,
                   {{"Play", flat({{{0.1f, 0}, {-0.065f, 0.1f}, {-0.065f, -0.1f}}}), indigo},
                    {"Loop",
                     flat({arcBand(0, 0, 0.2f, 0.25f, headAt, 320),
                           {base + radial * 0.07f, base + along * 0.09f, base - radial * 0.07f}}),
                     indigo}},
                   {}};

    const Color olive = Color::rgb(0x557F26);
    // One sole with three toes above it. The second foot is placed 0.21 further up the board than
    // the first, so the pair reads as a step.
    auto foot = [](float cx, float cz) {
        return std::vector<Outline>{ellipse(cx, cz, 0.07f, 0.125f, 20), circle(cx - 0.045f, cz + 0.158f, 0.026f, 10),
                                    circle(cx, cz + 0.176f, 0.028f, 10), circle(cx + 0.045f, cz + 0.158f, 0.026f, 10)};
    };
    std::vector<Outline> feet = foot(-0.11f, -0.15f);
    // The temporary vector lives until the loop ends, so its outlines can be moved out instead of
    // copied.
    for (Outline& o : foot(0.11f, 0.06f)) feet.push_back(std::move(o));
    looks["mt"] = {Color::rgb(0xD6EBA9), Pattern::Plain, {{"Footprints", flat(feet), olive}}, soundName::pieceArrive};

    looks["i"] = {Color::rgb(0xCDEFFA),
                  Pattern::Ice,
                  {{"Arrow", flat({downArrow()}), Color::rgb(0x1E78C0)},
                   {"Sparkles", flat({star(0.23f, 0.19f, 4, 0.07f, 0.02f), star(-0.24f, 0.06f, 4, 0.055f, 0.016f),
                                      star(0.21f, -0.22f, 4, 0.05f, 0.015f)}),
                    Color::rgb(0x49B8E6)}},
                  soundName::slide};
    looks["s"] = {Color::rgb(0xC6D8BC),
                  Pattern::Plain,
                  {{"Arrow", flat({chevron(0, -0.11f, 0.44f, 0.2f, 0.085f), chevron(0, 0.12f, 0.44f, 0.2f, 0.085f)}),
                    Color::rgb(0xB5622E)}},
                  soundName::jump};

    // Two triangles mirrored about x = 0 with 0.1 between their flat sides, which leaves room for
    // the thin line. Both meshes are shared by "mr" and "me".
    const Outline facing[] = {{{-0.27f, 0}, {-0.05f, -0.17f}, {-0.05f, 0.17f}},
                              {{0.27f, 0}, {0.05f, 0.17f}, {0.05f, -0.17f}}};
    const MeshHandle triangles = flat({facing[0], facing[1]});
    const MeshHandle mirrorLine = flat({rect(0, 0, 0.026f, 0.42f)});
    looks["mr"] = {Color::rgb(0xEEC3EC),
                   Pattern::Plain,
                   {{"Triangles", triangles, Color::rgb(0xB0399A)}, {"Line", mirrorLine, Color::rgb(0x6B2A60)}},
                   soundName::mirror};
    // The same symbol in muted colours with a slanted bar across it; layer 1 keeps the bar above
    // the triangles and the line.
    looks["me"] = {Color::rgb(0xD8D4DE),
                   Pattern::Plain,
                   {{"Triangles", triangles, Color::rgb(0x9A7894)},
                    {"Line", mirrorLine, Color::rgb(0x6E5A6C)},
                    {"Bar", flat({turned(roundedRect(0, 0, 0.66f, 0.07f, 0.03f), -35)}), Color::rgb(0x4A3048), 1}},
                   {}};
    return looks;
}

// Meshes and textures made once and shared by every piece of a kind.
struct PieceArt {
    PieceLook look;
    MeshHandle body;
    SpriteHandle texture;
    SpriteHandle hitTexture; // the double piece after its first arrival
};

// The table is built on the first call and not changed afterwards, so the returned pointer stays
// valid for the rest of the run. An unknown code gives nullptr, which callers must check.
const PieceArt* artOf(std::string_view code) {
    static const std::map<std::string, PieceArt, std::less<>> art = [] {
        std::map<std::string, PieceArt, std::less<>> out;
        const MeshHandle box = meshes::bevelledBox({PieceSize::width, PieceSize::height, PieceSize::width},
                                                   PieceSize::bevel, 3);
        // Two slabs, the upper a little smaller, with the same overall size as every other piece.
        const MeshHandle layered = kit::glue({
            {meshes::bevelledBox({PieceSize::width, 0.2f, PieceSize::width}, PieceSize::bevel, 3), {0, -0.075f, 0}},
            {meshes::bevelledBox({PieceSize::width - 0.1f, 0.15f, PieceSize::width - 0.1f}, 0.045f, 3), {0, 0.1f, 0}},
        });
        for (auto& [kind, look] : makeLooks()) {
            // The lower slab spans y from -0.175 to 0.025 and the upper from 0.025 to 0.175, so
            // they meet without a gap and total 0.35. Changing the height of one requires moving
            // its offset as well.
            PieceArt a{look, look.layered ? layered : box, bodyTexture("piece_" + kind, look.body, look.pattern), {}};
            if (look.layered)
                a.hitTexture = bodyTexture("piece_" + kind + "_hit", kit::shadeOf(look.body, 1.18f), Pattern::Cracked);
            out.emplace(kind, std::move(a));
        }
        return out;
    }();
    auto it = art.find(code);
    return it == art.end() ? nullptr : &it->second;
}

// The colour is white because the texture already carries the kind's own colour. Each call makes a
// new material, so a change to one piece does not reach others that share the texture.
std::shared_ptr<Material> bodyMaterial(const SpriteHandle& texture) {
    auto m = Material::make(Color{1, 1, 1, 1});
    m->texture = texture;
    return m;
}

// Sets just the values of a single burst; rate, duration and looping keep their defaults unless
// the caller changes them afterwards. The end colours passed in have zero alpha, which makes the
// particles fade out rather than vanish. The run of float arguments is easy to swap by mistake.
kit::EffectLook burstOf(Color start, Color end, int count, float speed, float spread, float gravity, float lifetime,
                        float size) {
    kit::EffectLook look;
    look.start = start;
    look.end = end;
    look.burst = count;
    look.speed = speed;
    look.spread = spread;
    look.gravity = gravity;
    look.lifetime = lifetime;
    look.size = size;
    return look;
}

// The body hangs half its height below the root, which puts the root's origin in the top face;
// effects start slightly above that surface.
constexpr Vec3 kEffectSpot{0, 0.06f, 0};

// A bobbing, slowly turning arrow over the piece that points down at it; hidden until called for.
GameObject& addPointer(GameObject& root, std::string name, Color color) {
    // Shared by all pointers. The cone is turned over by 180 degrees so that its tip points down,
    // and the cylinder forms the shaft above it.
    static const MeshHandle mesh = kit::glue({
        {meshes::cone(0.16f, 0.22f, 24), {0, 0, 0}, {180, 0, 0}},
        {meshes::cylinder(0.06f, 0.22f, 16), {0, 0.2f, 0}},
    });
    auto material = Material::make(color);
    material->emission = kit::shadeOf(color, 0.35f);
    GameObject& pointer = kit::addChild(root, std::move(name), {0, 0.95f, 0});
    kit::addMesh(pointer, "Mesh", mesh, std::move(material));
    auto& anim = pointer.addComponent<Animator>();
    AnimClip bob;
    bob.length = 2;
    bob.loop = true;
    // The curves replace the position given at creation, so 0.95 has to agree in both places. The
    // first and last keys match, and 360 degrees looks the same as 0, so the loop repeats without
    // a jump: two bobs and one full turn per round.
    bob.curves.push_back({"", AnimProperty::PositionY, {{0, 0.95f}, {0.5f, 1.08f}, {1, 0.95f}, {1.5f, 1.08f}, {2, 0.95f}}});
    bob.curves.push_back({"", AnimProperty::RotationY, {{0, 0}, {2, 360}}});
    anim.addState("Bob", std::move(bob));
    anim.setDefaultState("Bob");
    pointer.setShown(false);
    return pointer;
}

// Adds the effects that belong to one kind and stores them in the cube's fields. The first group
// goes into CubeBase and so works for both piece scenes; the second needs fields of Cube. A code
// named in neither group gets nothing extra.
void addKindEffects(GameObject& root, CubeBase& cube, std::string_view code) {
    if (code == "f") {
        cube.finishParticle = &kit::addEffect(
            root, "FinishSparkle",
            burstOf(Color::rgb(0xFFD35A), Color::rgb(0xFFF4C0, 0), 44, 2.6f, 0.55f, -2.0f, 1.3f, 0.1f), kEffectSpot);
    } else if (code == "d") {
        cube.doubleCubeChangeParticle = &kit::addEffect(
            root, "LayerShards",
            burstOf(Color::rgb(0xA58AE0), Color::rgb(0xF1EAFF, 0), 22, 2.0f, 1.0f, -5.0f, 0.7f, 0.08f), kEffectSpot);
    } else if (code == "t") {
        kit::EffectLook shimmer =
            burstOf(Color::rgb(0x36C2C8), Color::rgb(0xC8F6F6, 0), 14, 1.3f, 0.18f, 1.5f, 0.8f, 0.07f);
        // A steady rate and a short duration on top of the opening burst make this a stream
        // instead of a single puff.
        shimmer.rate = 36;
        shimmer.duration = 0.6f;
        cube.transportEnterParticle = &kit::addEffect(root, "TransportShimmer", shimmer, kEffectSpot);
    } else if (code == "td") {
        cube.transportExitParticle = &kit::addEffect(
            root, "TransportArrive",
            burstOf(Color::rgb(0x3AA6E0), Color::rgb(0xD2EEFF, 0), 30, 2.0f, 1.0f, -1.0f, 0.8f, 0.08f), kEffectSpot);
    } else if (code == "l") {
        kit::EffectLook glow = burstOf(Color::rgb(0x86B6FF), Color::rgb(0xD8E8FF, 0), 6, 0.45f, 0.3f, 0.6f, 1.2f, 0.11f);
        glow.rate = 18;
        glow.duration = 1;
        glow.looping = true;
        ParticleEffect& effect = kit::addEffect(root, "LockGlow", glow, kEffectSpot);
        // The glow loops without end, so its object starts hidden and has to be shown for the
        // effect to be seen.
        effect.object().setShown(false);
        cube.playerLockParticle = &effect;
    }
    auto* game = dynamic_cast<Cube*>(&cube);
    // A cube that is not a Cube has none of the fields below, so it gets no ice, slide, mirror or
    // record effects.
    if (!game) return;
    if (code == "i") {
        game->iceParticle = &kit::addEffect(
            root, "IceSparkle",
            burstOf(Color::rgb(0xF0FCFF), Color::rgb(0x9EE6FF, 0), 28, 1.6f, 1.0f, -2.0f, 0.8f, 0.07f), kEffectSpot);
    } else if (code == "s") {
        game->slideParticle = &kit::addEffect(
            root, "SlideDust",
            burstOf(Color::rgb(0xD8C7A6), Color::rgb(0xE8DCC4, 0), 18, 0.9f, 1.0f, -1.0f, 0.7f, 0.14f), kEffectSpot);
    } else if (code == "mr") {
        game->reverseParticle = &kit::addEffect(
            root, "MirrorReverse",
            burstOf(Color::rgb(0xE25CC8), Color::rgb(0xFFC8F0, 0), 30, 1.8f, 0.8f, 0.0f, 0.8f, 0.08f), kEffectSpot);
    } else if (code == "ra") {
        game->rbArrow = &addPointer(root, "RecordArrow", Color::rgb(0xE0323C));
    }
}

} // namespace

// An unknown code returns before anything is added, so the object stays as it was. Otherwise the
// cube component comes first, because the later steps store what they create in its fields. The
// scene chooses between CubeTutorial and Cube, and the rest is handled through their common base
// except where a cast asks for the exact type.
void buildPiece(GameObject& root, std::string_view code, PieceScene scene) {
    const PieceArt* art = artOf(code);
    if (!art) return;
    CubeBase& cube = scene == PieceScene::Tutorial ? static_cast<CubeBase&>(root.addComponent<CubeTutorial>())
                                                   : static_cast<CubeBase&>(root.addComponent<Cube>());

    // Each piece has materials of its own: breaking, hiding and hint flashes change them.
    MeshRenderer& body = kit::addMesh(root, "Body", art->body, bodyMaterial(art->texture),
                                      {0, -PieceSize::height / 2, 0});
    body.castsShadow = true;
    body.shadowRadius = 0.62f;
    cube.bodyRenderer = &body;
    // The second look is prepared in advance so that it can be swapped in later. Only the layered
    // kind has a hit texture, so for the other kinds this field is not set here.
    if (art->hitTexture) cube.originalMaterial = bodyMaterial(art->hitTexture);

    GameObject& symbol = kit::addChild(root, "Symbol", {0, PieceSize::symbolLift, 0});
    for (const SymbolPart& part : art->look.symbol) {
        auto material = Material::make(part.color);
        material->emission = part.emission;
        // Layer 0 stays at the symbol's base. Layer 1 rises by one thickness plus 0.002, and that
        // small gap keeps the faces of stacked parts from lying in the same plane and flickering.
        const float lift = static_cast<float>(part.layer) * (PieceSize::symbolThickness + 0.002f);
        cube.symbolRenderers.push_back(&kit::addMesh(symbol, part.name, part.mesh, std::move(material), {0, lift, 0}));
    }

    // The last symbol part decides the colour, for example the gold star rather than the ring for
    // "f". The body colour stands in if a kind has no symbol.
    const Color accent = art->look.symbol.empty() ? art->look.body : art->look.symbol.back().color;
    cube.bornParticle = &kit::addEffect(
        root, "Born", burstOf(accent, Color{1, 1, 1, 0}, 26, 1.8f, 0.9f, -3.0f, 0.7f, 0.09f), kEffectSpot);
    cube.killParticle = &kit::addEffect(
        root, "Crumble",
        burstOf(kit::shadeOf(art->look.body, 0.7f), kit::shadeOf(art->look.body, 0.7f).withAlpha(0), 16, 1.0f, 1.0f,
                -2.5f, 0.9f, 0.11f),
        kEffectSpot);
    addKindEffects(root, cube, code);

    if (!art->look.sound.empty()) cube.pieceSound = &kit::addSound(root, art->look.sound, 0.8f);
    if (code == "f") cube.tutorialArrow = &addPointer(root, "TutorialArrow", Color::rgb(0xFFD24A));
    // The hint arrow exists just for tutorial pieces, whereas the arrow above depends on the kind
    // alone.
    if (auto* tutorial = dynamic_cast<CubeTutorial*>(&cube))
        tutorial->hintShowArrow = &addPointer(root, "HintArrow", Color::rgb(0x5CC46A));
}

} // namespace quarro
