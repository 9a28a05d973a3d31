// The level selection's sky, hills, trees and weather, the level buttons' faces, the intro-video overlay and
// the credits, wired to the presentation components.
#include "content/scenes/game_presentation.h"

#include "content/scenes/scenery_sprites.h"
#include "content/scenes/ui_parts.h"
#include "content/sounds.h"
#include "engine/animation.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/json.h"
#include "engine/ui.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "presentation/clip_player.h"
#include "presentation/cloud_animation.h"
#include "presentation/credits_animation.h"
#include "presentation/credits_animation_up.h"
#include "presentation/day_night_cycle.h"
#include "presentation/fade_in_out_animation.h"
#include "presentation/intro_video_player.h"
#include "presentation/level_button_fade.h"
#include "presentation/shown_together.h"
#include "presentation/star_move_animation_builder.h"
#include "presentation/zode_wake_up.h"

#include <string>

namespace quarro {

namespace {

using ui::addImage;
using ui::rectOf;
using ui::uiObject;

using namespace ui::palette;

// A fixed scatter, so every run and every screenshot shows the same sky.
float scatter(int i, int salt) {
    // The index and the salt are each spread over 32 bits by a large odd factor, and the shifts
    // and the second factor then mix high bits into low ones. Unsigned overflow simply wraps, so
    // the result is well defined. Different salts give one index unrelated values: the stars use 1
    // to 3, the raindrops 7 to 9.
    uint32_t h = static_cast<uint32_t>(i) * 2654435761u + static_cast<uint32_t>(salt) * 40503u;
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    // Ten thousand steps from 0 up to 0.9999; the result never reaches 1.
    return static_cast<float>(h % 10000) / 10000.0f;
}

// Places a picture that lets presses through, so scenery cannot block a button. It starts with a
// white tint at full strength; callers that want another tint set it on the returned image.
Image& spriteImage(Scene& scene, GameObject& parent, const std::string& name, SpriteHandle sprite, Vec2 anchor,
                   Vec2 position, Vec2 size, Vec2 pivot = {0.5f, 0.5f}) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place(anchor, position, size, pivot);
    Image& image = addImage(o, Color{1, 1, 1, 1});
    image.sprite = std::move(sprite);
    image.raycastTarget = false;
    return image;
}

// The gradients built with this begin and end on the same colour, so the wrap from 1 back to 0
// shows no jump. Keep the first and last keys equal when changing one.
ColorGradient gradient(std::initializer_list<ColorGradient::Key> keys) { return ColorGradient{keys}; }

Text& addLabel(Scene& scene, GameObject& parent, const std::string& name, const std::string& value, float size,
               Color colour, bool bold = true) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).stretch();
    return ui::addWords(o, value, size, colour, bold);
}

// The corner radius is 0.3 of the shorter side, so a 200 by 120 button gets 36. No click action or
// click sound is attached here; the caller adds what the press does.
Button& roundButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 position, Vec2 size,
                    Color colour, const std::string& label, float fontSize) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place({0.5f, 0.5f}, position, size);
    Image& look = addImage(o, colour, std::min(size.x, size.y) * 0.3f);
    addLabel(scene, o, "Label", label, fontSize, ui::writingOn(colour));
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &look;
    return button;
}

// The credits' lines, in the interface language when it has them, else in English.
std::vector<std::string> creditLines(Scene& scene, const GameScript& script) {
    std::vector<std::string> lines;
    Resources& resources = scene.engine().resources();
    // The interface language comes first and English is the fallback. A file that cannot be loaded
    // is passed over quietly, while one that loads but holds no usable list is logged before the
    // next is tried.
    for (const std::string& language : {script.languageName, std::string("English")}) {
        std::optional<std::string> text = resources.loadText("Credits/" + language);
        if (!text) continue;
        json::Result parsed = json::parse(*text);
        // The parsed value is read only when parsing succeeded, so a syntax error and a missing
        // "lines" entry both arrive at the null check below.
        const json::Value* list = parsed.ok() ? parsed.value->find("lines") : nullptr;
        if (!list || list->type() != json::Type::Array) {
            scene.engine().log().write("credits: " + resources.describe("Credits/" + language).string() +
                                       " has no \"lines\" list" +
                                       (parsed.ok() ? "" : " (" + parsed.error + ")"));
            continue;
        }
        // Entries that are not strings are dropped, which shifts the later ones up. Both credits
        // layouts choose style and spacing by odd or even position, so a dropped entry changes how
        // the lines after it look.
        for (const json::Value& line : list->asArray())
            if (line.type() == json::Type::String) lines.push_back(line.asString());
        // The first file with a "lines" array wins, even when that array is empty; without this
        // stop the English lines would be added after the translated ones.
        break;
    }
    return lines;
}

} // namespace

// Runs before buildSky and buildWeather, which reach the returned cycle through the setup and give
// it the objects it drives. It also fills the moon pictures that buildSky reads.
DayNightCycle& buildDayNightCycle(Scene& scene, GameScript& script, SettingsStore* settings, bool reducedMotion) {
    GameObject& holder = scene.createObject("DayNight");
    // Birds and owls, for the level selection and, softer, for play; the cycle takes them from the
    // controller's ambience list (entries 1, 6, 10 and 11), which the sound switch mutes.
    script.ambienceSounds.resize(12);
    struct Ambience {
        size_t entry;
        std::string_view clip;
        float volume;
    };
    // Each row gets a source of its own, so one clip can have two volumes: 0.35 in one entry and
    // 0.12, about a third of that, in another. The entries not named here stay as the resize left
    // them.
    const Ambience ambience[] = {{1, soundName::birds, 0.35f}, {6, soundName::birds, 0.12f},
                                 {10, soundName::owl, 0.35f}, {11, soundName::owl, 0.12f}};
    for (const Ambience& a : ambience) {
        auto& source = holder.addComponent<AudioSource>();
        source.clip = sound(a.clip);
        source.loop = true;
        source.volume = a.volume;
        script.ambienceSounds[a.entry] = &source;
    }
    auto& cycle = holder.addComponent<DayNightCycle>();
    cycle.settingsStore = settings;
    cycle.gameScript = &script;
    cycle.reducedMotion = reducedMotion;
    // Day from 0 to 0.1 and from 0.9, dusk toward 0.35, night until 0.65, the small hours, dawn at 0.9.
    cycle.singleColorSky = gradient({{0.0f, Color::rgb(0xA9DAF3)},
                                     {0.12f, Color::rgb(0xB4DDF2)},
                                     {0.24f, Color::rgb(0xF7C9A8)},
                                     {0.3f, Color::rgb(0xC98BA6)},
                                     {0.38f, Color::rgb(0x2E3566)},
                                     {0.62f, Color::rgb(0x262C58)},
                                     {0.8f, Color::rgb(0x4A4478)},
                                     {0.9f, Color::rgb(0xF4C4B8)},
                                     {1.0f, Color::rgb(0xA9DAF3)}});
    cycle.objectColorsGradient = gradient({{0.0f, Color::rgb(0xFFFFFF)},
                                           {0.15f, Color::rgb(0xFFFFFF)},
                                           {0.28f, Color::rgb(0xF7D8C8)},
                                           {0.38f, Color::rgb(0x6E7DA8)},
                                           {0.62f, Color::rgb(0x66729E)},
                                           {0.85f, Color::rgb(0x9C94B8)},
                                           {0.92f, Color::rgb(0xF8E0D6)},
                                           {1.0f, Color::rgb(0xFFFFFF)}});
    // The same stops as the gradient above, but darker from dusk to dawn: at 0.38 the trees get
    // 0x56668F where the other objects get 0x6E7DA8, so trees stand out against the hills at
    // night.
    cycle.treeColorsGradient = gradient({{0.0f, Color::rgb(0xFFFFFF)},
                                         {0.15f, Color::rgb(0xFFFFFF)},
                                         {0.28f, Color::rgb(0xF0CDB8)},
                                         {0.38f, Color::rgb(0x56668F)},
                                         {0.62f, Color::rgb(0x4F5D88)},
                                         {0.85f, Color::rgb(0x8A83A8)},
                                         {0.92f, Color::rgb(0xF0D8CE)},
                                         {1.0f, Color::rgb(0xFFFFFF)}});
    // Stays pale even in the night stretch from 0.38 to 0.62, unlike the two scenery gradients.
    cycle.buttonsColorsGradient = gradient({{0.0f, Color::rgb(0xFFFFFF)},
                                            {0.2f, Color::rgb(0xFFFFFF)},
                                            {0.3f, Color::rgb(0xFFE6D6)},
                                            {0.38f, Color::rgb(0xD4DCFF)},
                                            {0.62f, Color::rgb(0xD4DCFF)},
                                            {0.9f, Color::rgb(0xFFF0E6)},
                                            {1.0f, Color::rgb(0xFFFFFF)}});
    // Here the alpha does the work: fully transparent up to 0.22, fully opaque from 0.36 to 0.7,
    // and gone again by 0.88. The slightly lower blue gives the opaque stretch a warm white.
    cycle.bgObjectColorsGradient = gradient({{0.0f, Color{1, 1, 1, 0}},
                                             {0.22f, Color{1, 1, 1, 0}},
                                             {0.36f, Color{1, 1, 0.95f, 1}},
                                             {0.7f, Color{1, 1, 0.95f, 1}},
                                             {0.88f, Color{1, 1, 1, 0}},
                                             {1.0f, Color{1, 1, 1, 0}}});
    // The sun sets and the moon rises from 0.12 to 0.34; the moon sets and the sun rises from 0.68 to 0.9.
    cycle.rotationCurve.keys = {{0.12f, 0}, {0.34f, 1}};
    // Both curves run from 0 to 1 and both swings last 0.22 of the cycle (0.12 to 0.34, and 0.68
    // to 0.9), so evening and morning move at the same pace.
    cycle.rotationCurveBack.keys = {{0.68f, 0}, {0.9f, 1}};
    // The pictures are drawn at 150, the size at which buildSky shows the moon, so they need no
    // scaling.
    for (int phase = 0; phase < 3; ++phase)
        cycle.moonSprites[static_cast<size_t>(phase)] = sprites::moon(150, phase);
    return cycle;
}

// Needs a cycle in the setup, with its moon pictures already made. Later children are drawn over
// earlier ones, so the stars come first, then the sun and moon, then the rainbow.
void buildSky(Scene& scene, GameObject& panel, const PresentationSetup& setup) {
    DayNightCycle& cycle = *setup.cycle;
    cycle.backGround = &panel;
    GameObject& stars = uiObject(scene, "Stars", panel);
    rectOf(stars).stretch();
    // One small disc is shared by the 48 stars and scaled for each, to between 6 and 16 across.
    const SpriteHandle dot = sprites::disc(24);
    for (int i = 0; i < 48; ++i) {
        const float size = 6 + 10 * scatter(i, 3);
        // The anchors are fractions of the panel, so the scatter follows the screen's shape. The
        // height runs from 0.42 to just under 0.98: a scatter value of 0.5 gives 0.42 + 0.28 =
        // 0.70, which keeps stars in the upper part of the sky.
        Image& star = spriteImage(scene, stars, "Star" + std::to_string(i + 1), dot,
                                  {scatter(i, 1), 0.42f + 0.56f * scatter(i, 2)}, {0, 0}, {size, size});
        star.object().setTag("BackGroundStars");
        star.object().addComponent<Animator>();
        auto& drift = star.object().addComponent<StarMoveAnimationBuilder>();
        drift.reducedMotion = setup.reducedMotion;
        // Small swings: the sky breathes rather than flows.
        drift.firstRandomMinRange = drift.secondRandomMinRange = drift.thirdRandomMinRange = -40;
        // With the minimums at -40 and the maximums at 40, the random targets lie evenly on both
        // sides of the star's own place.
        drift.firstRandomMaxRange = drift.secondRandomMaxRange = drift.thirdRandomMaxRange = 40;
    }

    // The sun and the moon move on the holder's local positions given by the cycle; the holder puts
    // those at four fifths of the width (clear of the title on a narrow screen, of the trees on a wide
    // one), high in the sky at their top and below the hills at their bottom.
    GameObject& bodies = uiObject(scene, "SkyBodies", panel);
    // The holder has no size, so its children's positions are plain offsets from one point. The
    // sun's start of (2398, 400) plus the holder's (-2398, -40) gives (0, 360): on the line at
    // four fifths of the width, 360 above the middle. The moon's start comes to (-102, -628), well
    // below it. Changing the holder's offset moves both paths together.
    rectOf(bodies).place({0.8f, 0.5f}, {-2398, -40}, {0, 0});
    Image& sunImage = spriteImage(scene, bodies, "Sun", sprites::sun(260), {0.5f, 0.5f}, {2398, 400}, {260, 260});
    Image& moonImage = spriteImage(scene, bodies, "Moon", cycle.moonSprites[2], {0.5f, 0.5f}, {2296, -588}, {150, 150});
    cycle.sun = &sunImage.object();
    cycle.moon = &moonImage.object();

    // Centred at 28% of the width, on the other side of the sky from the sun and moon.
    Image& bow = spriteImage(scene, panel, "Rainbow", sprites::rainbow(1000, 500), {0.28f, 0.5f}, {0, 190},
                             {1000, 500});
    bow.object().setShown(false);
    cycle.rainbow = &bow.object();
}

// Expects the hills to be there already as direct children of the panel, named Hill1 to Hill5. A
// hill that is not found is skipped together with its trees.
void buildHillScenery(Scene& scene, GameObject& panel, const PresentationSetup& setup) {
    (void)setup;
    const Color canopies[] = {Color::rgb(0x7CC49A), Color::rgb(0x8FCFA0), Color::rgb(0x6DB68E)};
    const Color trunk = Color::rgb(0x9A7B5F);
    struct Planting {
        const char* hill;
        float angle; // degrees from the hill's top, clockwise
        float height;
    };
    const Planting trees[] = {{"Hill1", -38, 150}, {"Hill2", 30, 130}, {"Hill3", -25, 170},
                              {"Hill4", -20, 230}, {"Hill4", 24, 180}, {"Hill5", -34, 200},
                              {"Hill5", 10, 250}, {"Hill5", 40, 170}};
    // Hills 1 to 3 are tagged as background and 4 and 5 as foreground.
    for (int i = 1; i <= 5; ++i)
        if (GameObject* hill = panel.child("Hill" + std::to_string(i)))
            hill->setTag(i <= 3 ? "BackGroundObjects" : "ForeGroundObjects");
    // Counts the trees really planted, not the rows of the table, so the names stay consecutive
    // when a hill is absent. It also picks the canopy colour, in turns of three.
    int n = 0;
    for (const Planting& p : trees) {
        GameObject* hill = panel.child(p.hill);
        if (!hill) continue;
        const float a = p.angle * 3.14159265f / 180;
        // A point on the rim of the ellipse that fills the hill's rectangle. Angle 0 gives (0.5,
        // 1), the top; 30 degrees gives about (0.75, 0.93), to the right; negative angles go left.
        // Because anchors are fractions, the tree stays on the rim at whatever size the hill has.
        const Vec2 anchor{0.5f + 0.5f * std::sin(a), 0.5f + 0.5f * std::cos(a)};
        const float w = p.height * 0.72f;
        ++n;
        // The pivot at 0.08 sinks the foot of the tree a little below the rim, 12 units for a tree
        // 150 high, so the trunk does not seem to hover on the curve. As a child of the hill, the
        // tree moves with it.
        Image& tree = spriteImage(scene, *hill, "Tree" + std::to_string(n),
                                  sprites::tree(static_cast<int>(w), static_cast<int>(p.height),
                                                canopies[n % 3], trunk),
                                  anchor, {0, 0}, {w, p.height}, {0.5f, 0.08f});
        // Trees on the background hills carry this tag too, so a tree's tag does not follow that
        // of its hill.
        tree.object().setTag("ForeGroundTrees");
    }
}

void buildSleepingZode(Scene& scene, GameObject& panel, const PresentationSetup& setup) {
    (void)setup;
    GameObject& holder = uiObject(scene, "SleepingZode", panel);
    // Left of the about button in the corner, also on a phone held upright.
    rectOf(holder).place({0.66f, 0}, {0, 130}, {190, 190}, {0.5f, 0});
    holder.setTag("ForeGroundObjects");
    auto& wake = holder.addComponent<ZodeWakeUp>();
    // Must stay at 2 or more, since the loop divides by one less than this. With 20 frames the
    // pictures run from 0 through 1/19, about 0.05, and so on to exactly 1.
    constexpr int frames = 20;
    for (int i = 0; i < frames; ++i) {
        // The frames lie exactly on top of one another, so the animation is a matter of which one
        // is shown.
        Image& frame = spriteImage(scene, holder, "Frame" + std::to_string(i + 1),
                                   sprites::sleeper(160, static_cast<float>(i) / (frames - 1)), {0.5f, 0.5f},
                                   {0, 0}, {190, 190});
        frame.object().setTag("ForeGroundObjects");
        wake.zodeSprites.emplace_back(&frame.object());
    }
    // Comes after the loop, so that the component has its full list of frames by then.
    wake.setZodeWakeupFirst();
    // The whole picture takes the tap.
    Image& hit = addImage(holder, Color{1, 1, 1, 0});
    // The frames let presses through, so the holder's own fully transparent image is what the
    // button responds to, whichever frame is showing.
    auto& button = holder.addComponent<Button>();
    button.targetGraphic = &hit;
    // The captured component sits on the same object as the button, so the reference holds for as
    // long as the button can be pressed.
    button.addOnClick([&wake] { wake.startZodeWakeupAnimation(); });
}

void buildWeather(Scene& scene, GameObject& panel, const PresentationSetup& setup) {
    DayNightCycle& cycle = *setup.cycle;
    GameObject& rain = uiObject(scene, "Rain", panel);
    rectOf(rain).stretch();
    // The storm darkens the landscape, not the controls: its veil lies over the hills and under the title
    // and the level buttons, while the drops fall over everything. Under the buttons it also stays out of
    // the frames in which only a button's sparks glimmer.
    GameObject& veil = uiObject(scene, "RainVeil", panel);
    // Taking the plate's index puts the veil directly beneath it, so the title must already be
    // built. When there is no plate, the veil keeps its place as the newest child.
    if (GameObject* plate = panel.child("TitlePlate")) veil.setSiblingIndex(plate->siblingIndex());
    rectOf(veil).stretch();
    addImage(veil, Color::rgb(0x1A1F3A, 0.25f)).raycastTarget = false;
    veil.setShown(false);
    // The veil is a sibling of the rain, not a child, so hiding the rain alone would leave the
    // screen dark. The cycle is given only the rain; this link makes the veil follow it.
    rain.addComponent<ShownTogether>().partner = &veil;
    // Two copies of one sheet of streaks, one above the other, so the fall loops without a seam.
    GameObject& sheet = uiObject(scene, "Drops", rain);
    // The sheet is as large as the panel and hangs from its bottom edge. Its second copy of the
    // drops reaches above the sheet, one whole panel height up.
    rectOf(sheet).anchorMin = {0, 0};
    rectOf(sheet).anchorMax = {1, 1};
    rectOf(sheet).pivot = {0.5f, 0};
    rectOf(sheet).sizeDelta = {0, 0};
    for (int copy = 0; copy < 2; ++copy)
        for (int i = 0; i < 70; ++i) {
            GameObject& drop = uiObject(scene, "Drop", sheet);
            // Both copies use the same index, hence the same column, height and length. A drop at
            // height 0.3 has its twin at 1.3, exactly one sheet higher. The lengths run from 34 to
            // just under 54.
            rectOf(drop).place({scatter(i, 7), scatter(i, 8) + static_cast<float>(copy)}, {0, 0},
                               {4, 34 + 20 * scatter(i, 9)});
            drop.localEuler = {0, 0, -12};
            addImage(drop, Color::rgb(0xDDE6FF, 0.55f), 2).raycastTarget = false;
        }
    // One animator moves the sheet, and the 140 drops go with it, so no drop needs an animation of
    // its own. The empty path in the curve means the animator's own object.
    auto& fall = sheet.addComponent<Animator>();
    AnimClip clip;
    clip.length = 0.9f;
    clip.loop = true;
    clip.curves.push_back({"", AnimProperty::PositionY, {{0, 0}, {0.9f, -1300}}});
    fall.addState("Fall", std::move(clip));
    fall.setDefaultState("Fall");
    rain.setShown(false);
    cycle.rain = &rain;

    GameObject& lightning = uiObject(scene, "Lightning", panel);
    rectOf(lightning).stretch();
    addImage(lightning, Color::rgb(0xF4F1FF, 0.4f)).raycastTarget = false;
    // Anchor and pivot are both at the top, so the bolt hangs down from 40 below the upper edge
    // whatever the screen's height.
    spriteImage(scene, lightning, "Bolt", sprites::bolt(220, 520), {0.22f, 1}, {0, -40}, {220, 520}, {0.5f, 1});
    lightning.setShown(false);
    cycle.lightning = &lightning;
}

void buildLevelButtonFace(Scene& scene, GameObject& button, Color colour, const PresentationSetup& setup) {
    // The pictures are static: drawn at the first call and shared by the faces built after it.
    // They must therefore not depend on the arguments; anything that differs between buttons
    // belongs in the tint or the text.
    static const SpriteHandle ringSprite = sprites::ring(128, 9);
    static const SpriteHandle figureSprite = sprites::figure(48, 64);
    static const SpriteHandle baseSprite = sprites::halfEllipse(88, 22);
    static const SpriteHandle sparkSprite = sprites::disc(20);

    button.addComponent<CanvasGroup>();
    // The menu builder looks this child up by name to lay its own veil and animator on it. Under
    // another name the menu would add a second object instead. The face has no image of its own,
    // which leaves that place free for the veil.
    GameObject& visual = uiObject(scene, "P_ButtonLevel", button);
    rectOf(visual).stretch();
    spriteImage(scene, visual, "kongxinquan_00001", ringSprite, {0.5f, 0.5f}, {0, 0}, {132, 132})
        .color = Color::rgb(0xFFFFFF, 0.9f);
    spriteImage(scene, visual, "_0018_vessa", figureSprite, {0.5f, 0.5f}, {0, 26}, {44, 58}).color = kCream;
    spriteImage(scene, visual, "Yarim_Elips", baseSprite, {0.5f, 0.5f}, {0, -6}, {80, 20}).color =
        Color::rgb(0xFFFFFF, 0.75f);
    // Only the look of the number is set here; the text itself stays empty. Its colour is chosen
    // to suit the button's colour, not the face's cream.
    GameObject& numberBox = uiObject(scene, "LevelNumber", visual);
    rectOf(numberBox).place({0.5f, 0.5f}, {0, -38}, {120, 56});
    auto& number = numberBox.addComponent<Text>();
    number.fontSize = 46;
    number.bold = true;
    number.color = ui::writingOn(colour);

    // The lock effect: sparks that glimmer round where the figure would stand.
    GameObject& lock = uiObject(scene, "closedParticle", visual);
    rectOf(lock).stretch();
    const Vec2 sparks[] = {{-34, 50}, {32, 44}, {-44, 8}, {42, 4}, {0, 58}};
    // Each spark gets its own speed, from 0.8 to 1.4, and its own delay, from 0 to 0.8, so the
    // five glimmer out of step instead of blinking as one.
    for (size_t i = 0; i < std::size(sparks); ++i) {
        Image& spark = spriteImage(scene, lock, "Spark" + std::to_string(i + 1), sparkSprite, {0.5f, 0.5f},
                                   sparks[i], {12, 12});
        spark.color = Color::rgb(0xFFF6C8, 0.8f);
        auto& glimmer = spark.object().addComponent<FadeInOutAnimation>();
        glimmer.reverse = true;
        glimmer.speed = 0.8f + 0.15f * static_cast<float>(i);
        glimmer.delay = 0.2f * static_cast<float>(i);
    }

    auto& fade = button.addComponent<LevelButtonFade>();
    fade.settingsStore = setup.settings;
    // A calm presentation shows every button at once, without the fade.
    fade.delayEnabled = !setup.reducedMotion;
    fade.animationEnabled = !setup.reducedMotion;
}

// The cover is created after the panel and so lies over it. The panel and the cover are each
// hidden as well as the whole overlay, so showing the overlay does not bring up either of them by
// itself.
void buildIntroVideoOverlay(Scene& scene, GameObject& canvas, GameScript& script, const PresentationSetup& setup) {
    GameObject& overlay = uiObject(scene, "IntroVideo", canvas);
    rectOf(overlay).stretch();
    auto& player = overlay.addComponent<IntroVideoPlayer>();
    player.gameScript = &script;
    // A calm presentation halves the cover fades.
    if (setup.reducedMotion) player.fadeSpeed *= 2;

    GameObject& panel = uiObject(scene, "VideoPanel", overlay);
    rectOf(panel).stretch();
    addImage(panel, kCover.withAlpha(0.92f));
    player.videoPanel = &panel;
    Text& title = addLabel(scene, panel, "Title", script.selectedLanguage.videoTitle, 72, kCream);
    rectOf(title.object()).place({0.5f, 1}, {0, -90}, {1400, 110});
    // The player and the controller share this one text, so a change made through either is seen
    // on screen.
    player.videoTitle = &title;
    script.videoTitleText = &title;

    GameObject& frame = uiObject(scene, "Frame", panel);
    rectOf(frame).place({0.5f, 0.5f}, {0, 60}, {960, 540});
    addImage(frame, kCream, 36).raycastTarget = false;
    GameObject& picture = uiObject(scene, "Picture", frame);
    // An inset of 20 on each side leaves the cream frame visible as a border and gives the picture
    // 920 by 500.
    rectOf(picture).stretch(20, 20, 20, 20);
    Image& screen = addImage(picture, Color{1, 1, 1, 1});
    // A 16:9 picture keeps its shape in that space: at the full height of 500 it is about 889
    // wide, with narrow cream strips at the sides.
    screen.preserveAspect = true;
    screen.raycastTarget = false;
    player.renderTexture = &screen;
    player.firstFrameTexture = sprites::stillPicture(480, 270);

    Text& description = addLabel(scene, panel, "Description", "", 40, kCream, false);
    rectOf(description.object()).place({0.5f, 0.5f}, {0, -290}, {1300, 80});
    player.videoDescription = &description;

    // Play and pause share one place, so only one of them should be shown at a time; at the start
    // it is play.
    Button& play = roundButton(scene, panel, "PlayButton", {-130, -420}, {200, 120}, Color::rgb(0x6FC2A0),
                               "\xE2\x96\xB6", 60);
    play.addOnClick([&player] { player.playVideo(); });
    Button& pause = roundButton(scene, panel, "PauseButton", {-130, -420}, {200, 120}, Color::rgb(0x94C6EE),
                                "\xE2\x9D\x9A\xE2\x9D\x9A", 48);
    pause.addOnClick([&player] { player.pauseVideo(); });
    Button& close = roundButton(scene, panel, "CloseButton", {130, -420}, {200, 120}, Color::rgb(0xE98A8A),
                                "\xE2\x9C\x95", 60);
    close.addOnClick([&player] { player.closeVideoPanel(); });
    player.playControl = &play.object();
    player.pauseControl = &pause.object();
    pause.object().setShown(false);
    panel.setShown(false);

    // The player sits beside the panel, so it prepares the clip while the cover still fades in.
    GameObject& playerObject = scene.createObject("VideoPlayer", &overlay);
    // The clip player draws into the same image that the overlay's player holds as its screen. Its
    // object has no rectangle because it shows nothing itself.
    playerObject.addComponent<ClipPlayer>().target = &screen;
    player.videoPlayerObject = &playerObject;

    GameObject& cover = uiObject(scene, "VideoCover", overlay);
    rectOf(cover).stretch();
    player.videoBlock = &addImage(cover, kCover.withAlpha(0));
    cover.setShown(false);
    overlay.setShown(false);
}

// Needs the transition's two block objects and the controller's two panels to be set already,
// since they are copied here once.
void buildCredits(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition) {
    GameObject& panel = uiObject(scene, "Credits", canvas);
    rectOf(panel).stretch();
    auto& credits = panel.addComponent<CreditsAnimationUp>();
    credits.gameCreditsPanel = &panel;
    credits.gameBlock = transition.gameBlockObject;
    credits.levelBlock = transition.levelBlockObject;
    credits.gamePanel = script.gamePanel;
    credits.levelPanel = script.levelObject;
    credits.gameScript = &script;

    GameObject& backdrop = uiObject(scene, "Background", panel);
    rectOf(backdrop).stretch();
    // The backdrop takes presses, so the screens beneath cannot be used while the credits are up.
    addImage(backdrop, kCover).raycastTarget = true;
    credits.background = &backdrop.addComponent<CanvasGroup>();

    const std::vector<std::string> lines = creditLines(scene, script);
    // Beside the backdrop, not in it: the lines stay at full strength while the backdrop half-darkens.
    GameObject& column = uiObject(scene, "Lines", panel);
    rectOf(column).stretch();
    float y = 420;
    // The first line is the large heading; after it, odd lines are bold gold and even lines plain
    // cream. The smaller step follows a gold line, which ties it to the cream line below: the
    // heights run 420, 250, 186, 76, 12, so each pair takes 174. Nothing limits the column's
    // length, and long credits go on below the screen's edge.
    for (size_t i = 0; i < lines.size(); ++i) {
        const bool heading = i == 0;
        Text& text = addLabel(scene, column, "Line" + std::to_string(i + 1), lines[i], heading ? 120 : 52,
                              i % 2 == 1 ? Color::rgb(0xF3D27A) : kCream, heading || i % 2 == 1);
        rectOf(text.object()).place({0.5f, 0.5f}, {0, y}, {1600, heading ? 160.0f : 70.0f});
        credits.texts.emplace_back(&text.object());
        y -= heading ? 170.0f : (i % 2 == 1 ? 64.0f : 110.0f);
    }
    panel.setShown(false);
}

// Lays the same lines out as a fixed page with a button to leave it, where buildCredits makes a
// column. It also adds the level selection's about button, which starts this version.
void buildCreditsSteps(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition) {
    GameObject& panel = uiObject(scene, "CreditsSteps", canvas);
    rectOf(panel).stretch();
    auto& credits = panel.addComponent<CreditsAnimation>();
    credits.gameCreditsPanel = &panel;
    credits.gameBlock = transition.gameBlockObject;
    credits.levelBlock = transition.levelBlockObject;
    credits.gamePanel = script.gamePanel;
    credits.levelPanel = script.levelObject;

    GameObject& backdrop = uiObject(scene, "Background", panel);
    rectOf(backdrop).stretch();
    addImage(backdrop, kCover).raycastTarget = true;
    credits.background = &backdrop.addComponent<CanvasGroup>();
    const std::vector<std::string> lines = creditLines(scene, script);
    // With no credits loaded the logo is left blank and the loop below does not run; the check is
    // needed because an empty list has no front.
    Text& logo = addLabel(scene, panel, "Logo", lines.empty() ? "" : lines.front(), 140, kCream);
    rectOf(logo.object()).place({0.5f, 1}, {0, -170}, {1200, 180});
    credits.logo = &logo;
    float y = 230;
    // Starts at 1 because the first line is already the logo. Odd lines are again the gold ones,
    // in tighter pairs of 142: heights 230, 172, 88, 30.
    for (size_t i = 1; i < lines.size(); ++i) {
        const bool heading = i % 2 == 1;
        Text& text = addLabel(scene, panel, "Line" + std::to_string(i), lines[i], 48,
                              heading ? Color::rgb(0xF3D27A) : kCream, heading);
        rectOf(text.object()).place({0.5f, 0.5f}, {0, y}, {1600, 64});
        // Each line gets a group of its own, so that its strength can be changed apart from the
        // others. The column version hands over the objects instead.
        credits.texts.emplace_back(&text.object().addComponent<CanvasGroup>());
        y -= heading ? 58.0f : 84.0f;
    }
    Button& back = roundButton(scene, panel, "GoToLevelButton", {0, -440}, {360, 120}, Color::rgb(0x6FC2A0),
                               "\xE2\x9C\x93", 60);
    back.addOnClick([&credits] { credits.clickGoToLevelButton(); });
    // The animation takes the button's picture rather than the button; roundButton has set it by
    // now.
    credits.goLevelButton = back.targetGraphic;
    // The page is complete and hidden before the check below, so it exists even without a level
    // selection to carry the about button.
    panel.setShown(false);

    // The level selection's about button, at the bottom right.
    if (!script.levelObject) return;
    GameObject& about = uiObject(scene, "AboutButton", *script.levelObject);
    // Under the level selection's cover, so that it fades with the rest of the screen.
    if (GameObject* cover = script.levelObject->child("LevelCover")) about.setSiblingIndex(cover->siblingIndex());
    // With the pivot in the lower right corner, that corner of the button sits 60 from both edges,
    // whatever the button's size.
    rectOf(about).place({1, 0}, {-60, 60}, {140, 140}, {1, 0});
    const Color aboutColour = Color::rgb(0x94C6EE);
    Image& look = addImage(about, aboutColour, 42);
    addLabel(scene, about, "Label", "i", 84, ui::writingOn(aboutColour));
    auto& button = about.addComponent<Button>();
    button.targetGraphic = &look;
    // The button lives under the level selection and the credits under the canvas, so the captured
    // references need both the credits page and the controller to last as long as the button does.
    button.addOnClick([&credits, &script] {
        script.playButtonClickSound();
        credits.startAnimation();
    });
}

// Call after buildGameMenu, which creates "Menu/Cloud". Before that the path finds nothing, and
// the function returns without adding the backdrop.
void wireMenuCloud(GameObject& canvas, GameScript& script, SettingsStore* settings) {
    GameObject* cloud = canvas.find("Menu/Cloud");
    if (!cloud) return;
    auto& backdrop = cloud->addComponent<CloudAnimation>();
    // The menu sets the cloud drifting and puts it back itself; the backdrop keeps the joystick away.
    backdrop.joystick = script.joystickContainer;
    backdrop.settingsStore = settings;
}

} // namespace quarro
