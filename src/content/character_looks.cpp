// The character templates: Zode with his bear and Vessa with her ponytail, their rigs and animations.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/sounds.h"
#include "content/template_builders.h"
#include "content/template_kit.h"
#include "engine/animation.h"
#include "engine/scene.h"
#include "play/player.h"

namespace quarro {

namespace {

// One drawable of a figure, hung below one of the rig's pivots.
struct FigurePart {
    std::string pivot{}; // path below the character's root
    std::string name{};
    MeshHandle mesh{};
    Color color{};
    Vec3 position{};
    Vec3 scale{1, 1, 1};
    // The two flags come after scale in the aggregate, so a part that sets one has to spell out
    // position and scale as well, as the bear does with an empty position and a scale of 1.
    bool bear = false;   // Zode's bear: the extra mesh faded with the body
    bool shadow = false; // the shoes cast the figure's shadow
    // Ghosts are never faded, so every ghost of a figure shares one translucent material per part.
    std::shared_ptr<Material> ghost{};
};

// A recipe with no scene objects in it: pivots and parts say what buildFigure makes, and the
// remaining fields tell the clips how this figure holds its arms and what it carries. One instance
// serves all characters of its kind, so it must not change once characters are built from it.
struct Figure {
    // Pivots in the order they are made; each one's parent comes before it.
    std::vector<std::pair<std::string, Vec3>> pivots;
    std::vector<FigurePart> parts;
    // The arms' rest pose: swing (negative is forward) and spread away from the body.
    float armSwing = 0;
    // Degrees away from the body, applied with opposite signs to the two arms. A negative value
    // turns both arms inward, which is how Zode's -10 closes them round the bear.
    float armSpread = 10;
    bool hugsBear = false;    // Zode holds his bear in both arms, so his arms stay in front
    std::string extra;        // the bear or the ponytail, which the animations jiggle
    // Repeats the position of the extra's own pivot. Clips write an absolute height into that
    // pivot, so if the two values differ the bear or ponytail jumps as soon as a clip plays.
    Vec3 extraPosition{};
};

// Pivot paths as seen from the character's root. The same strings create the pivots, hang the
// parts and name the clip targets. "Rig/Bear" and "Rig/Head/Ponytail" repeat the prefix as
// literals, so a rename has to reach those too.
const std::string kRig = "Rig";
const std::string kHead = "Rig/Head";
const std::string kArmL = "Rig/ArmL";
const std::string kArmR = "Rig/ArmR";
const std::string kLegL = "Rig/LegL";
const std::string kLegR = "Rig/LegR";

constexpr float kGhostAlpha = 0.45f;

// Derives each part's shared ghost material from its own colour. It has to run after the last part
// is added, because a part pushed later would keep a null ghost material and buildFigure would
// hand that to the ghost's renderer.
void finishGhosts(Figure& f) {
    for (FigurePart& p : f.parts) {
        p.ghost = Material::make(kit::shadeOf(p.color, 1.15f).withAlpha(kGhostAlpha), Material::Shader::TransparentDiffuse);
        p.ghost->emission = kit::shadeOf(p.color, 0.18f);
    }
}

// Legs, shoes, arms, hands and eyes are alike on both figures; only sizes and colours differ.
void addLimbs(Figure& f, Color trousers, Color shoes, Color sleeves, Color skin, float legRadius, float armRadius) {
    for (const std::string& leg : {kLegL, kLegR}) {
        f.parts.push_back({leg, "Leg", meshes::capsule(legRadius, 0.25f, 6, 16), trousers, {0, -0.11f, 0}});
        // The trailing flags mean not the bear, but a shadow caster. The scale flattens the sphere
        // and stretches it along z, the direction the face looks.
        f.parts.push_back({leg, "Shoe", meshes::sphere(0.058f, 10, 16), shoes, {0, -0.205f, 0.025f}, {1, 0.6f, 1.45f},
                           false, true});
    }
    for (const std::string& arm : {kArmL, kArmR}) {
        f.parts.push_back({arm, "Sleeve", meshes::capsule(armRadius, 0.21f, 6, 14), sleeves, {0, -0.09f, 0}});
        f.parts.push_back({arm, "Hand", meshes::sphere(0.042f, 8, 12), skin, {0, -0.2f, 0}});
    }
}

// Both eyes become one mesh, so they need a single renderer and material. The spacing is measured
// from the middle of the face, which puts the eyes twice that far apart.
MeshHandle eyes(float spacing, float height, float depth) {
    const MeshHandle eye = meshes::sphere(0.022f, 8, 12);
    return kit::glue({{eye, {-spacing, height, depth}}, {eye, {spacing, height, depth}}});
}

Figure makeZode() {
    Figure f;
    // The root sits at standing height, so the rig is lowered by that amount and the heights below
    // it count up from the rig's origin. Arms and legs hang from the rig rather than from each
    // other, and a lean of the rig carries them all.
    f.pivots = {{kRig, {0, -kStandingHeight, 0}},  {kLegL, {-0.065f, 0.24f, 0}}, {kLegR, {0.065f, 0.24f, 0}},
                {kHead, {0, 0.55f, 0}},            {kArmL, {-0.155f, 0.47f, 0}}, {kArmR, {0.155f, 0.47f, 0}},
                {"Rig/Bear", {0, 0.34f, 0.165f}}};
    // With the arm pivot at height 0.47 and the hand 0.2 below it, a swing of -60 brings the hand
    // to height 0.47 - 0.2·cos 60° = 0.37 and 0.2·sin 60° ≈ 0.17 forward, before the spread is
    // applied. The bear's pivot is at height 0.34 and 0.165 forward, so changing one of these
    // means changing the other.
    f.armSwing = -60;
    f.armSpread = -10;
    f.hugsBear = true;
    f.extra = "Rig/Bear";
    f.extraPosition = {0, 0.34f, 0.165f};

    const Color shirt = Color::rgb(0x3D7DD8), navy = Color::rgb(0x2F3E63), skin = Color::rgb(0xF2C9A0);
    const Color cap = Color::rgb(0xF2A93B), brown = Color::rgb(0x9C6B43);
    addLimbs(f, navy, Color::rgb(0x4B3325), shirt, skin, 0.052f, 0.043f);
    f.parts.push_back({kRig, "Shorts", meshes::capsule(0.148f, 0.16f, 6, 20), navy, {0, 0.28f, 0}});
    f.parts.push_back({kRig, "Body", meshes::capsule(0.145f, 0.34f, 8, 20), shirt, {0, 0.41f, 0}});
    f.parts.push_back({kHead, "Head", meshes::sphere(0.15f, 16, 24), skin, {0, 0.14f, 0}});
    f.parts.push_back({kHead, "Eyes", eyes(0.052f, 0.13f, 0.133f), Color::rgb(0x23232B)});
    f.parts.push_back({kHead, "Nose", meshes::sphere(0.026f, 8, 12), kit::shadeOf(skin, 0.9f), {0, 0.1f, 0.15f}});
    f.parts.push_back({kHead, "Cap",
                       kit::glue({{meshes::sphere(0.157f, 14, 24), {0, 0.2f, 0}, {}, {1, 0.8f, 1}},
                                  {meshes::cylinder(0.095f, 0.016f, 24), {0, 0.19f, 0.115f}, {-10, 0, 0}, {1.1f, 1, 1}},
                                  {meshes::sphere(0.022f, 6, 10), {0, 0.325f, 0}}}),
                       cap});

    const MeshHandle ear = meshes::sphere(0.024f, 6, 10);
    const MeshHandle paw = meshes::sphere(0.029f, 6, 10);
    // This is the one part flagged as the bear, so its renderer goes to bearRenderer; the snout
    // and the face below are ordinary body parts. The flag suits a single part, since buildFigure
    // keeps one bear handle and a second flagged part would replace the first.
    f.parts.push_back({"Rig/Bear", "Bear",
                       kit::glue({{meshes::sphere(0.075f, 10, 16), {}, {}, {1, 1.1f, 0.85f}},
                                  {meshes::sphere(0.06f, 10, 16), {0, 0.1f, 0.005f}},
                                  {ear, {-0.045f, 0.148f, 0}},
                                  {ear, {0.045f, 0.148f, 0}},
                                  {paw, {-0.07f, 0.02f, 0.02f}},
                                  {paw, {0.07f, 0.02f, 0.02f}},
                                  {paw, {-0.04f, -0.07f, 0.03f}},
                                  {paw, {0.04f, -0.07f, 0.03f}}}),
                       brown, {}, {1, 1, 1}, true});
    f.parts.push_back({"Rig/Bear", "Snout", meshes::sphere(0.027f, 8, 12), Color::rgb(0xD8B48A), {0, 0.09f, 0.055f},
                       {1, 0.8f, 1}});
    f.parts.push_back({"Rig/Bear", "Face",
                       kit::glue({{meshes::sphere(0.011f, 6, 8), {-0.022f, 0.117f, 0.05f}},
                                  {meshes::sphere(0.011f, 6, 8), {0.022f, 0.117f, 0.05f}},
                                  {meshes::sphere(0.012f, 6, 8), {0, 0.095f, 0.08f}}}),
                       Color::rgb(0x2A1E18)});
    finishGhosts(f);
    return f;
}

Figure makeVessa() {
    Figure f;
    // The ponytail hangs below the head, not the rig, so head turns carry it along and its own
    // clip angles come on top of the head's.
    f.pivots = {{kRig, {0, -kStandingHeight, 0}}, {kLegL, {-0.06f, 0.24f, 0}}, {kLegR, {0.06f, 0.24f, 0}},
                {kHead, {0, 0.56f, 0}},           {kArmL, {-0.13f, 0.5f, 0}},  {kArmR, {0.13f, 0.5f, 0}},
                {"Rig/Head/Ponytail", {0, 0.22f, -0.165f}}};
    f.armSwing = 0;
    f.armSpread = 12;
    f.extra = "Rig/Head/Ponytail";
    f.extraPosition = {0, 0.22f, -0.165f};

    const Color coral = Color::rgb(0xF07A72), plum = Color::rgb(0x5A3558), skin = Color::rgb(0xF6D2B4);
    const Color hair = Color::rgb(0x7B3A2C);
    addLimbs(f, plum, Color::rgb(0xC2464A), coral, skin, 0.045f, 0.038f);
    f.parts.push_back({kRig, "Dress", meshes::cone(0.19f, 0.3f, 28), coral, {0, 0.33f, 0}});
    f.parts.push_back({kRig, "Body", meshes::capsule(0.11f, 0.24f, 8, 20), coral, {0, 0.46f, 0}});
    f.parts.push_back({kRig, "Collar", meshes::ring(0.05f, 0.1f, 0.02f, 24), Color::rgb(0xFFF1E6), {0, 0.565f, 0}});
    f.parts.push_back({kHead, "Head", meshes::sphere(0.145f, 16, 24), skin, {0, 0.14f, 0}});
    f.parts.push_back({kHead, "Hair", meshes::sphere(0.155f, 16, 24), hair, {0, 0.165f, -0.03f}, {1.02f, 0.92f, 1}});
    f.parts.push_back({kHead, "Eyes", eyes(0.05f, 0.13f, 0.128f), Color::rgb(0x2B2230)});
    f.parts.push_back({kHead, "Cheeks",
                       kit::glue({{meshes::sphere(0.02f, 6, 10), {-0.078f, 0.095f, 0.118f}, {}, {1, 0.6f, 0.5f}},
                                  {meshes::sphere(0.02f, 6, 10), {0.078f, 0.095f, 0.118f}, {}, {1, 0.6f, 0.5f}}}),
                       Color::rgb(0xF29AA0)});
    f.parts.push_back({"Rig/Head/Ponytail", "Tie", meshes::sphere(0.032f, 8, 12), Color::rgb(0xF5A3B8)});
    f.parts.push_back({"Rig/Head/Ponytail", "Tail", meshes::sphere(0.055f, 10, 16), hair, {0, -0.1f, -0.035f},
                       {0.85f, 1.9f, 0.85f}});
    finishGhosts(f);
    return f;
}

// Any code other than "k" gives Vessa, including an empty or unknown one. The figures are built on
// first use and live until the program ends, which lets ClipMaker hold a reference to them and
// addAnimations use their addresses as keys.
const Figure& figureOf(std::string_view code) {
    static const Figure zode = makeZode();
    static const Figure vessa = makeVessa();
    return code == "k" ? zode : vessa;
}

// Animations -----------------------------------------------------------------------------------

// Every clip drives the same channels, so that no state leaves a limb where another one put it;
// a clip that does not mention a channel holds it at the rest pose.
class ClipMaker {
public:
    // The figure is held by reference and must outlive the maker. It supplies the arm swing that
    // is added to keys and the rest values that make() fills in.
    ClipMaker(const Figure& f, float length, bool loop) : figure_(f) {
        clip_.length = length;
        clip_.loop = loop;
    }

    ClipMaker& keys(const std::string& target, AnimProperty property, std::vector<float> times,
                    std::vector<float> values) {
        AnimCurve curve{target, property, {}};
        // Times and values are paired by index and the longer list is cut to the shorter, so a
        // missing value drops the last key without notice. In a looping clip that key is the one
        // that closes the cycle.
        for (size_t i = 0; i < times.size() && i < values.size(); ++i) curve.keys.push_back({times[i], values[i]});
        clip_.curves.push_back(std::move(curve));
        return *this;
    }
    // Arms are keyed by their spread away from the body, mirrored between the two sides.
    ClipMaker& spread(std::vector<float> times, std::vector<float> left, std::vector<float> right) {
        // The arms mirror each other, so the left one turns the opposite way: a spread of 12
        // becomes -12 on the left and 12 on the right. The values are absolute angles, so a clip
        // that should start at rest has to begin with the figure's armSpread.
        for (float& v : left) v = -v;
        keys(kArmL, AnimProperty::RotationZ, times, left);
        return keys(kArmR, AnimProperty::RotationZ, std::move(times), std::move(right));
    }
    // Passing the list twice makes two copies, so negating the left one leaves the right one as it
    // was.
    ClipMaker& spread(std::vector<float> times, const std::vector<float>& both) { return spread(times, both, both); }
    ClipMaker& swing(std::vector<float> times, std::vector<float> left, std::vector<float> right) {
        // Unlike spread, swing takes offsets from the rest pose, so one stride suits both figures.
        // An offset of 6 gives Zode -60 + 6 = -54, while for Vessa, whose rest swing is 0, it
        // stays 6.
        for (float& v : left) v += figure_.armSwing;
        for (float& v : right) v += figure_.armSwing;
        keys(kArmL, AnimProperty::RotationX, times, left);
        return keys(kArmR, AnimProperty::RotationX, std::move(times), std::move(right));
    }
    // Names the state that follows a clip which does not loop. A clip without it, such as "Die",
    // names no successor.
    ClipMaker& then(std::string state) {
        clip_.next = std::move(state);
        return *this;
    }

    // Adds a single key at time 0 for each channel in the table that the clip left out. "Stop"
    // gives five of the nineteen channels, so fourteen are filled in. A clip that drives a channel
    // missing from the table would leave its last value behind in the next state, so a new channel
    // belongs here too.
    AnimClip make() {
        const std::pair<const std::string*, AnimProperty> rest[] = {
            {&kRig, AnimProperty::PositionY}, {&kRig, AnimProperty::RotationX},  {&kRig, AnimProperty::RotationY},
            {&kRig, AnimProperty::RotationZ}, {&kRig, AnimProperty::ScaleX},     {&kRig, AnimProperty::ScaleY},
            {&kRig, AnimProperty::ScaleZ},    {&kHead, AnimProperty::RotationX}, {&kHead, AnimProperty::RotationY},
            {&kHead, AnimProperty::RotationZ}, {&kArmL, AnimProperty::RotationX}, {&kArmR, AnimProperty::RotationX},
            {&kArmL, AnimProperty::RotationZ}, {&kArmR, AnimProperty::RotationZ}, {&kLegL, AnimProperty::RotationX},
            {&kLegR, AnimProperty::RotationX}, {&figure_.extra, AnimProperty::RotationX},
            {&figure_.extra, AnimProperty::RotationZ}, {&figure_.extra, AnimProperty::PositionY},
        };
        for (const auto& [target, property] : rest) {
            bool given = false;
            for (const AnimCurve& c : clip_.curves) given = given || (c.target == *target && c.property == property);
            if (!given) clip_.curves.push_back({*target, property, {{0, restValue(*target, property)}}});
        }
        // The clip is moved out, which leaves the maker spent: make() is called once, after all
        // keys and then().
        return std::move(clip_);
    }

private:
    float restValue(const std::string& target, AnimProperty property) const {
        // The rig and the extra have resting heights other than zero. Without these two cases the
        // general 0 at the end would raise the figure by its standing height, or drop the bear to
        // the rig's origin.
        if (target == kRig && property == AnimProperty::PositionY) return -kStandingHeight;
        if (target == figure_.extra && property == AnimProperty::PositionY) return figure_.extraPosition.y;
        // Scale rests at 1; the 0 below would flatten the figure to nothing.
        if (property == AnimProperty::ScaleX || property == AnimProperty::ScaleY || property == AnimProperty::ScaleZ)
            return 1;
        if (property == AnimProperty::RotationX && (target == kArmL || target == kArmR)) return figure_.armSwing;
        if (property == AnimProperty::RotationZ && target == kArmL) return -figure_.armSpread;
        if (property == AnimProperty::RotationZ && target == kArmR) return figure_.armSpread;
        return 0;
    }

    const Figure& figure_;
    AnimClip clip_;
};

// Heights of the rig, as offsets from standing.
std::vector<float> lifted(std::vector<float> offsets) {
    // The rig's height is keyed as an absolute value, so a hop of 0.26 has to become 0.26 -
    // kStandingHeight; an offset of 0 is plain standing.
    for (float& v : offsets) v -= kStandingHeight;
    return offsets;
}

void buildAnimations(Animator& anim, const Figure& f) {
    using P = AnimProperty;
    // Spread keys are absolute, so clips that begin or end at rest name this angle outright. In
    // "Rest" it opens the arms by three degrees: 12, 15, 12 for Vessa and -10, -7, -10 for Zode.
    const float a = f.armSpread;
    const std::string& x = f.extra;
    const bool bear = f.hugsBear;

    anim.addState("Rest", ClipMaker(f, 2.4f, true)
                              .keys(kRig, P::ScaleY, {0, 1.2f, 2.4f}, {1, 1.025f, 1})
                              .keys(kRig, P::ScaleX, {0, 1.2f, 2.4f}, {1, 0.99f, 1})
                              .keys(kRig, P::ScaleZ, {0, 1.2f, 2.4f}, {1, 0.99f, 1})
                              .keys(kHead, P::RotationX, {0, 1.2f, 2.4f}, {0, -3, 0})
                              .spread({0, 1.2f, 2.4f}, {a, a + 3, a})
                              .keys(x, P::RotationX, {0, 1.2f, 2.4f}, {0, bear ? 3.0f : 6.0f, 0})
                              .make());

    // One step takes 2/3 s: a stride with a bob on each foot.
    const float w = 2.0f / 3.0f;
    // The quarter points of a stride, at about 0, 0.17, 0.33, 0.5 and 0.67 s. The legs pass each
    // other at the first, third and fifth, where the body is highest, and are furthest apart at
    // the second and fourth, where it is lowest. First and last values match, so the loop has no
    // seam.
    const std::vector<float> stride{0, w / 4, w / 2, 3 * w / 4, w};
    // Each arm swings against the leg on its own side. Zode gets 6 degrees instead of 28 so that
    // his hands stay on the bear.
    const float arm = bear ? 6.0f : 28.0f;
    anim.addState("Walk", ClipMaker(f, w, true)
                              .keys(kRig, P::PositionY, stride, lifted({0.035f, 0, 0.035f, 0, 0.035f}))
                              .keys(kRig, P::RotationX, {0}, {5})
                              .keys(kRig, P::RotationZ, stride, {0, 3, 0, -3, 0})
                              .keys(kLegL, P::RotationX, stride, {0, -28, 0, 28, 0})
                              .keys(kLegR, P::RotationX, stride, {0, 28, 0, -28, 0})
                              .swing(stride, {0, arm, 0, -arm, 0}, {0, -arm, 0, arm, 0})
                              .keys(kHead, P::RotationZ, stride, {0, -2, 0, 2, 0})
                              .keys(x, P::RotationX, stride, bear ? std::vector<float>{0, -6, 0, -6, 0}
                                                                  : std::vector<float>{8, 18, 8, 18, 8})
                              .keys(x, P::RotationZ, stride, {0, 6, 0, -6, 0})
                              .make());

    // A hop per step, squashing before the take-off and on landing.
    const std::vector<float> hop{0, 0.08f, 0.17f, 0.34f, 0.52f, 0.6f, w};
    // A named maker, because the two figures add different curves before make() is called.
    ClipMaker jump(f, w, true);
    jump.keys(kRig, P::PositionY, hop, lifted({0, 0, 0.06f, 0.26f, 0.04f, 0, 0}))
        .keys(kRig, P::ScaleY, hop, {1, 0.82f, 1.14f, 1.04f, 1, 0.86f, 1})
        .keys(kRig, P::ScaleX, hop, {1, 1.1f, 0.93f, 0.98f, 1, 1.08f, 1})
        .keys(kRig, P::ScaleZ, hop, {1, 1.1f, 0.93f, 0.98f, 1, 1.08f, 1})
        .keys(kLegL, P::RotationX, hop, {0, -10, 0, -32, -10, 0, 0})
        .keys(kLegR, P::RotationX, hop, {0, -10, 0, -26, -8, 0, 0})
        .keys(kHead, P::RotationX, hop, {0, 8, -6, -10, -3, 5, 0})
        .keys(x, P::RotationX, hop, bear ? std::vector<float>{0, 4, -8, -14, -4, 6, 0}
                                         : std::vector<float>{8, 0, 30, 60, 20, -10, 8});
    // The bear's heights are absolute within the rig, starting and ending at its resting 0.34 and
    // reaching 0.4 at the top of the hop. They have to move with the bear's pivot. Vessa throws
    // her arms up instead, from 12 out to 150 degrees and back.
    if (bear)
        jump.swing(hop, {0, 5, -10, -22, -10, 0, 0}, {0, 5, -10, -22, -10, 0, 0})
            .keys(x, P::PositionY, hop, {0.34f, 0.33f, 0.36f, 0.4f, 0.36f, 0.33f, 0.34f});
    else
        jump.spread(hop, {a, 20, 120, 150, 90, 30, a});
    anim.addState("Jump", jump.make());

    // Gliding over ice: leaning back, feet apart, arms out for balance.
    ClipMaker slide(f, 0.8f, true);
    // A single key holds a channel steady for the whole clip, as the backward lean does here.
    slide.keys(kRig, P::RotationX, {0}, {-8})
        .keys(kRig, P::RotationZ, {0, 0.4f, 0.8f}, {-4, 4, -4})
        .keys(kRig, P::ScaleY, {0}, {0.96f})
        .keys(kLegL, P::RotationX, {0}, {-14})
        .keys(kLegR, P::RotationX, {0}, {16})
        .keys(kHead, P::RotationZ, {0, 0.4f, 0.8f}, {3, -3, 3})
        .keys(x, P::RotationX, {0, 0.4f, 0.8f}, bear ? std::vector<float>{-6, -2, -6} : std::vector<float>{38, 46, 38});
    // The two arms run in opposite phase, one opening while the other closes, which reads as
    // balancing. Zode stays within -16 to -6 so that the hug holds.
    if (bear)
        slide.spread({0, 0.4f, 0.8f}, {a - 6, a + 4, a - 6}, {a + 4, a - 6, a + 4});
    else
        slide.spread({0, 0.4f, 0.8f}, {70, 82, 70}, {82, 70, 82});
    anim.addState("Slide", slide.make());

    // The slide ends: a wobble forward and back to standing.
    const std::vector<float> recover{0, 0.15f, 0.3f, 0.45f};
    ClipMaker slideStop(f, 0.45f, false);
    // The first keys repeat the pose "Slide" holds: a lean of -8, height scale 0.96 and legs at
    // -14 and 16. The last keys are the rest pose, so there is no jump on either side. Change the
    // slide's pose and these must follow.
    slideStop.keys(kRig, P::RotationX, recover, {-8, 9, -3, 0})
        .keys(kRig, P::ScaleY, recover, {0.96f, 1.04f, 0.98f, 1})
        .keys(kLegL, P::RotationX, recover, {-14, 0, 0, 0})
        .keys(kLegR, P::RotationX, recover, {16, 0, 0, 0})
        .keys(x, P::RotationX, recover, bear ? std::vector<float>{-6, 8, -3, 0} : std::vector<float>{40, -15, 12, 0})
        .then("Rest");
    if (!bear) slideStop.spread(recover, {70, 35, 15, a});
    anim.addState("SlideStop", slideStop.make());

    const std::vector<float> settle{0, 0.1f, 0.2f, 0.3f};
    // The lean starts at 5, the angle "Walk" holds, and the last keys are the rest pose from which
    // "Rest" goes on.
    anim.addState("Stop", ClipMaker(f, 0.3f, false)
                              .keys(kRig, P::ScaleY, settle, {1, 0.93f, 1.03f, 1})
                              .keys(kRig, P::ScaleX, settle, {1, 1.04f, 0.99f, 1})
                              .keys(kRig, P::ScaleZ, settle, {1, 1.04f, 0.99f, 1})
                              .keys(kRig, P::RotationX, settle, {5, -3, 1, 0})
                              .keys(x, P::RotationX, settle, bear ? std::vector<float>{0, 6, -2, 0}
                                                                  : std::vector<float>{16, -8, 4, 0})
                              .then("Rest")
                              .make());

    // Falling: legs kicking, arms thrown up (Zode clutches his bear instead).
    const std::vector<float> flail{0, 0.125f, 0.25f, 0.375f, 0.5f};
    ClipMaker fall(f, 0.5f, true);
    fall.keys(kRig, P::RotationX, {0}, {-12})
        .keys(kRig, P::ScaleY, {0}, {1.04f})
        .keys(kLegL, P::RotationX, flail, {-30, 20, -30, 20, -30})
        .keys(kLegR, P::RotationX, flail, {20, -30, 20, -30, 20})
        .keys(kHead, P::RotationX, {0}, {-14});
    // Zode's offsets of -15 and -5 lift his arms to -75 and -65, still in front of him, while the
    // bear rocks from side to side. Vessa's arms alternate between 125 and 150 degrees.
    if (bear)
        fall.swing(flail, {-15, -5, -15, -5, -15}, {-15, -5, -15, -5, -15})
            .keys(x, P::RotationZ, flail, {-8, 8, -8, 8, -8});
    else
        fall.spread(flail, {150, 125, 150, 125, 150}, {125, 150, 125, 150, 125})
            .keys(x, P::RotationX, flail, {150, 165, 150, 165, 150});
    anim.addState("Fall", fall.make());

    // Waiting: a look around, then a little hop; Vessa waves, Zode hugs his bear tighter.
    const std::vector<float> look{0, 0.4f, 0.9f, 1.4f, 1.9f, 2.2f, 2.4f};
    ClipMaker idle(f, 2.4f, false);
    idle.keys(kHead, P::RotationY, look, {0, 35, 35, -35, -35, 0, 0})
        .keys(kHead, P::RotationX, look, {0, -5, -5, -5, -5, 0, 0})
        .keys(kRig, P::ScaleY, look, {1, 1.03f, 1, 1.03f, 1, 1, 1})
        .keys(kRig, P::PositionY, look, lifted({0, 0, 0, 0, 0, 0.06f, 0}))
        .then("Rest");
    // Zode's offset of -8 raises both arms to -68. Vessa keeps her left arm at rest and waves with
    // the right one alone, which is why the two sides are given separately.
    if (bear)
        idle.swing(look, {0, -8, -8, -8, -8, 0, 0}, {0, -8, -8, -8, -8, 0, 0})
            .keys(x, P::RotationZ, look, {0, 10, 10, -10, -10, 0, 0});
    else
        idle.spread(look, {a, a, a, a, a, a, a}, {a, 150, 125, 150, 125, a, a})
            .keys(x, P::RotationZ, look, {0, -10, -10, 10, 10, 0, 0});
    anim.addState("Idle", idle.make());

    // The board gives way: a dizzy turn, then the character slumps in a heap on its cell and stays so.
    const std::vector<float> dizzy{0, 0.2f, 0.5f, 0.8f, 1.0f};
    ClipMaker die(f, 1.0f, false);
    // One whole turn, finished at 0.8 s and then held at 360, so the character slumps facing the
    // way it stood. With no following state named, the last keys are the pose of the heap.
    die.keys(kRig, P::RotationY, dizzy, {0, 120, 300, 360, 360})
        .keys(kRig, P::RotationX, dizzy, {0, 0, 0, 15, 26})
        .keys(kRig, P::ScaleY, dizzy, {1, 0.85f, 1.05f, 0.7f, 0.62f})
        .keys(kRig, P::ScaleX, dizzy, {1, 1.05f, 0.97f, 1.15f, 1.2f})
        .keys(kRig, P::ScaleZ, dizzy, {1, 1.05f, 0.97f, 1.15f, 1.2f})
        .keys(kRig, P::PositionY, dizzy, lifted({0, 0, 0.08f, 0, 0}))
        .keys(kHead, P::RotationX, dizzy, {0, 0, 0, 20, 32})
        .keys(kHead, P::RotationZ, dizzy, {0, 10, -10, 15, 15})
        .keys(x, P::RotationX, dizzy, bear ? std::vector<float>{0, 10, -5, 15, 15} : std::vector<float>{0, 30, 10, 40, 40});
    if (bear)
        die.swing(dizzy, {0, 0, 0, 10, 12}, {0, 0, 0, 10, 12});
    else
        die.spread(dizzy, {a, 60, 40, 20, 16}).swing(dizzy, {0, 0, 0, -10, -22}, {0, 0, 0, -10, -22});
    anim.addState("Die", die.make());

    // A silly spin in the air between two hops.
    const std::vector<float> spin{0, 0.1f, 0.35f, 0.6f, 0.7f};
    ClipMaker transit(f, 0.7f, false);
    // The turn lasts from 0.1 to 0.6 s and ends at 360, which faces the same way as the 0 that
    // "Rest" holds.
    transit.keys(kRig, P::RotationY, spin, {0, 0, 180, 360, 360})
        .keys(kRig, P::PositionY, spin, lifted({0, 0, 0.17f, 0, 0}))
        .keys(kRig, P::ScaleY, spin, {1, 0.85f, 1.1f, 0.9f, 1})
        .then("Rest");
    // As in the jump, the bear's heights are absolute: 0.34 at rest, 0.46 at the middle of the
    // spin.
    if (bear)
        transit.swing(spin, {0, 0, -30, 0, 0}, {0, 0, -30, 0, 0})
            .keys(x, P::PositionY, spin, {0.34f, 0.34f, 0.46f, 0.34f, 0.34f});
    else
        transit.spread(spin, {a, 30, 160, 30, a});
    anim.addState("Transit", transit.make());

    // Links the triggers the players fire to the states added above; the names must match exactly.
    // "Rest" has no trigger: it is the default state and the one that "Stop", "SlideStop", "Idle"
    // and "Transit" lead to.
    const std::pair<const std::string*, const char*> triggers[] = {
        {&PlayerAnimKeys::ANIM_KEY_WALK, "Walk"},       {&PlayerAnimKeys::ANIM_KEY_JUMP, "Jump"},
        {&PlayerAnimKeys::ANIM_KEY_SLIDE, "Slide"},     {&PlayerAnimKeys::ANIM_KEY_SLIDE_STOP, "SlideStop"},
        {&PlayerAnimKeys::ANIM_KEY_STOP, "Stop"},       {&PlayerAnimKeys::ANIM_KEY_FALLING, "Fall"},
        {&PlayerAnimKeys::ANIM_KEY_IDLE, "Idle"},       {&PlayerAnimKeys::ANIM_KEY_DIE, "Die"},
        {&PlayerAnimKeys::ANIM_KEY_SILLY, "Transit"},
    };
    for (const auto& [trigger, state] : triggers) anim.addTransition(*trigger, state);
    anim.setDefaultState("Rest");
}

// Every Zode (and every Vessa) moves alike: the clips are made once per figure and shared.
void addAnimations(Animator& anim, const Figure& f) {
    static std::map<const Figure*, std::unique_ptr<Animator>> prototypes;
    // The key is the figure's address, so this works for the two lasting figures from figureOf; a
    // temporary Figure would get an entry of its own and leave a dangling key. A new entry starts
    // null, which is what triggers the build.
    auto& prototype = prototypes[&f];
    if (!prototype) {
        prototype = std::make_unique<Animator>();
        buildAnimations(*prototype, f);
    }
    anim.copyStatesFrom(*prototype);
}

// Building ----------------------------------------------------------------------------------------

struct Built {
    Animator* anim = nullptr;
    std::vector<Handle<MeshRenderer>> body;
    Handle<MeshRenderer> bear;
};

Built buildFigure(GameObject& root, const Figure& f, bool ghost) {
    Built out;
    for (const auto& [path, position] : f.pivots) {
        // Splits a path into parent and name: "Rig/Head/Ponytail" is added to "Rig/Head" as
        // "Ponytail", and "Rig" goes straight below the root. The parent is looked up among the
        // pivots already made, so a pivot listed before its parent would end up on the root.
        const size_t slash = path.rfind('/');
        GameObject* parent = slash == std::string::npos ? &root : root.find(path.substr(0, slash));
        kit::addChild(parent ? *parent : root, path.substr(slash == std::string::npos ? 0 : slash + 1), position);
    }
    for (const FigurePart& p : f.parts) {
        GameObject* pivot = root.find(p.pivot);
        // A board character fades part by part when the level is lost, so each part owns its material.
        auto material = ghost ? p.ghost : Material::make(p.color);
        MeshRenderer& r = kit::addMesh(pivot ? *pivot : root, p.name, p.mesh, std::move(material), p.position, {},
                                       p.scale);
        r.castsShadow = p.shadow;
        r.shadowRadius = 0.15f;
        // The bear is kept apart from the body's renderers because the player holds it in a field
        // of its own.
        if (p.bear)
            out.bear = &r;
        else
            out.body.emplace_back(&r);
    }
    out.anim = &root.addComponent<Animator>();
    addAnimations(*out.anim, f);
    return out;
}

// Takes the base type so that the board and tutorial players are wired alike. The renderers and
// the animator must exist already, so buildFigure comes first.
void wirePlayer(PlayerBase& player, GameObject& root, std::string_view code, const Built& built) {
    player.pInfo.type = player.pInfo.code = std::string(code);
    player.playerAnim = built.anim;
    player.playerRenderers = built.body;
    player.bearRenderer = built.bear;
    // A fall that reads as a fall: about 0.75 s from the edge to the end of the level, as the
    // first-fall ghost falls, instead of the behaviour's slow default of almost two minutes.
    player.fallSpeed = 15;
    // The order is the character's contract: die, walk, breath, slide, jump.
    AudioSource* sources[] = {
        &kit::addSound(root, soundName::fall),   &kit::addSound(root, soundName::movement, 0.7f),
        &kit::addSound(root, soundName::breath, 0.6f), &kit::addSound(root, soundName::slide, 0.8f),
        &kit::addSound(root, soundName::jump, 0.8f),
    };
    // Picked by the PlayerBase constants, so the array above has to keep the order those constants
    // index.
    player.dieAudio = sources[PlayerBase::DIE_SOUND];
    player.walkAudio = sources[PlayerBase::WALK_SOUND];
    player.breathAudio = sources[PlayerBase::BREATH_SOUND];
    // The full list of sounds goes to a Player alone, in the same order as the array; for a player
    // of another type the cast gives null and this is skipped.
    if (auto* game = dynamic_cast<Player*>(&player))
        for (AudioSource* s : sources) game->aSources.emplace_back(s);
}

} // namespace

void buildCharacter(GameObject& root, std::string_view code, CharacterRole role) {
    const Figure& figure = figureOf(code);
    // Ghosts take the shared translucent materials and get no sounds or renderer lists, just the
    // animator.
    const bool ghost = role == CharacterRole::HintGhost || role == CharacterRole::FallGhost;
    Built built = buildFigure(root, figure, ghost);
    switch (role) {
    case CharacterRole::Board: wirePlayer(root.addComponent<Player>(), root, code, built); break;
    case CharacterRole::Tutorial: wirePlayer(root.addComponent<PlayerTutorial>(), root, code, built); break;
    case CharacterRole::HintGhost: {
        root.addComponent<PlayerHint>().playerAnim = built.anim;
        // A soft flash as the ghost appears, so the eye finds it.
        kit::EffectLook flash;
        // The first part is a leg, so the flash is a brightened trouser colour: navy for Zode,
        // plum for Vessa. It fades to fully transparent white.
        flash.start = kit::shadeOf(figure.parts.front().color, 1.6f).withAlpha(0.8f);
        flash.end = Color{1, 1, 1, 0};
        flash.burst = 18;
        flash.speed = 1.2f;
        flash.gravity = 0.5f;
        flash.lifetime = 0.6f;
        flash.size = 0.08f;
        kit::addEffect(root, "HintFlash", flash, {0, -0.2f, 0}).playOnAwake = true;
        break;
    }
    case CharacterRole::FallGhost: root.addComponent<PlayerFallTutorial>().playerAnim = built.anim; break;
    }
}

} // namespace quarro
