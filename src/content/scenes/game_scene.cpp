// The game scene: the level selection, the board under the three-quarter camera, the game panel with its
// controls, the fade covers and the scene's sound sources, wired to the controller on the camera.
#include "content/scenes/board_framing.h"
#include "content/scenes/game_menu.h"
#include "content/scenes/game_presentation.h"
#include "content/scenes/play_scene_parts.h"
#include "content/scenes/scenes.h"
#include "content/scenes/ui_parts.h"
#include "content/sounds.h"
#include "engine/audio.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "content/templates.h"
#include "flow/dead_end_notice.h"
#include "flow/game_script.h"
#include "flow/keyboard_controls.h"
#include "flow/level_chapters.h"
#include "flow/panel_transition.h"
#include "store/player_controller.h"
#include "store/settings_store.h"
#include "level/level_controller.h"
#include "presentation/game_intro_animation.h"
#include "presentation/button_shake.h"
#include "presentation/caption_pop.h"
#include "presentation/game_over_animation.h"
#include "presentation/day_night_cycle.h"
#include "presentation/reduced_motion.h"

#include <algorithm>
#include <string>

namespace quarro {

namespace {

using ui::addImage;
using ui::addText;
using ui::labelledButton;
using ui::rectOf;
using ui::uiObject;

using namespace ui::palette;

const Color kLocked = Color::rgb(0xB9B3C9);
const Color kButtonColours[] = {Color::rgb(0x8FD3B6), Color::rgb(0xF6B99A), Color::rgb(0xB7A6EA),
                                Color::rgb(0x94C6EE), Color::rgb(0xF3D27A)};

// Six buttons and their gaps fit across a phone held upright (1080 reference pixels).
constexpr float kLevelButtonSize = 128;
constexpr float kLevelButtonSpacing = 28;

// Starts one level as soon as the level selection has faded in (the --level start).
class StartLevelOnOpen : public Component {
  public:
    Handle<GameScript> script;
    int32_t level = 0;

    void update(float) override {
        if (level <= 0 || !script) return;
        PanelTransition* transition = script->panelTransition();
        if (transition && transition->anyAnimation) return;
        script->selectLevel(level);
        level = 0;
    }
};

// A square button of the game panel's edges: a large sign with a small word under it.
Button& signButton(Scene& scene, GameObject& parent, const std::string& name, Vec2 anchor, Vec2 position,
                   Color colour, const std::string& sign, const std::string& word) {
    Button& button = labelledButton(scene, parent, name, anchor, position, {130, 130}, colour, "", 10);
    Text& glyph = addText(scene, button.object(), "Sign", sign, 64, kCream);
    rectOf(glyph.object()).stretch(0, 34, 0, 0);
    Text& label = addText(scene, button.object(), "Word", word, 24, kCream);
    rectOf(label.object()).place({0.5f, 0}, {0, 8}, {126, 34}, {0.5f, 0});
    return button;
}

// A padlock drawn from rounded boxes: the shackle is a ring cut by the body.
void addLock(Scene& scene, GameObject& button) {
    GameObject& lock = uiObject(scene, "Lock", button);
    rectOf(lock).stretch();
    addImage(lock, kLocked, 40).raycastTarget = false;
    // Small, where an open level's figure stands; the number stays readable below it.
    GameObject& shackle = uiObject(scene, "Shackle", lock);
    rectOf(shackle).place({0.5f, 0.5f}, {0, 38}, {38, 42});
    addImage(shackle, kCream, 19);
    GameObject& hole = uiObject(scene, "Hole", lock);
    rectOf(hole).place({0.5f, 0.5f}, {0, 38}, {22, 28});
    addImage(hole, kLocked, 11);
    GameObject& body = uiObject(scene, "Body", lock);
    rectOf(body).place({0.5f, 0.5f}, {0, 16}, {52, 38});
    addImage(body, kCream, 9);
    GameObject& keyhole = uiObject(scene, "Keyhole", lock);
    rectOf(keyhole).place({0.5f, 0.5f}, {0, 17}, {9, 16});
    addImage(keyhole, kLocked, 4);
}

// The marks of a level button that the controller shows: a star once the level is won, a bar under
// the newest open level.
void addProgressMarks(Scene& scene, GameObject& button) {
    GameObject& done = uiObject(scene, "Done", button);
    rectOf(done).place({1, 1}, {-6, -6}, {60, 60});
    addImage(done, kGold, 30).raycastTarget = false;
    addText(scene, done, "Star", "\xE2\x98\x85", 42, ui::writingOn(kGold));
    done.setShown(false);
    GameObject& next = uiObject(scene, "Next", button);
    rectOf(next).place({0.5f, 0}, {0, -26}, {96, 16});
    addImage(next, kGold, 8).raycastTarget = false;
    next.setShown(false);
}

// Arrows at the ends of the level row while a button lies (partly) beyond that end; a press pages along.
class ScrollArrows : public Component {
  public:
    Handle<ScrollView> view;
    Handle<GameObject> left, right;

    void update(float) override {
        GameObject* content = view ? view->content.get() : nullptr;
        if (!content || content->children().empty()) return;
        // The ends of the chapter shown: the buttons of the other chapters are hidden.
        GameObject* firstShown = nullptr;
        GameObject* lastShown = nullptr;
        for (GameObject* child : content->children())
            if (child->shown()) {
                if (!firstShown) firstShown = child;
                lastShown = child;
            }
        if (!firstShown) return;
        const Screen& screen = engine().screen();
        const UiBox shown = engine().ui().boxOf(view->object(), screen);
        const UiBox first = engine().ui().boxOf(*firstShown, screen);
        const UiBox last = engine().ui().boxOf(*lastShown, screen);
        if (left) left->setShown(first.min.x < shown.min.x - 0.5f);
        if (right) right->setShown(last.max.x > shown.max.x + 0.5f);
    }
    void page(float direction) {
        if (!view) return;
        const Screen& screen = engine().screen();
        const float width = engine().ui().boxOf(view->object(), screen).size().x / screen.uiScale();
        const Vec2 p = view->contentPosition();
        view->setContentPosition({p.x - direction * width * 0.75f, p.y});
    }
};

// On the panel, not inside the scroll view, which would clip them away.
void addScrollArrows(Scene& scene, GameObject& panel, ScrollView& view) {
    auto& arrows = panel.addComponent<ScrollArrows>();
    arrows.view = &view;
    struct End {
        const char* name;
        float anchor, x, direction;
        const char* glyph;
    };
    // Under the row's ends (the row's middle is 20 below the panel's, its height 240), where they cover
    // no level button.
    const End ends[] = {{"ScrollLeft", 0, 110, -1, "\xE2\x97\x80"}, {"ScrollRight", 1, -110, 1, "\xE2\x96\xB6"}};
    for (const End& end : ends) {
        Button& button = labelledButton(scene, panel, end.name, {end.anchor, 0.5f}, {end.x, -200}, {96, 80},
                                        kPurple, end.glyph, 44);
        rectOf(button.object()).pivot = {0.5f, 0.5f};
        button.addOnClick([a = Handle<ScrollArrows>(&arrows), d = end.direction] {
            if (a) a->page(d);
        });
        (end.direction < 0 ? arrows.left : arrows.right) = &button.object();
    }
}

// The chapter bar above the level row: the levels of the chapter shown, and a press to the chapter
// before or after. Only shown when the game has more than one chapter.
class ChapterBar : public Component {
  public:
    Handle<GameScript> script;
    Handle<ScrollView> view;
    Handle<Text> label;
    Handle<GameObject> before, after;
    int32_t shownAs = -1;

    void update(float) override {
        if (!script) return;
        const int32_t chapter = shownChapter(script->levelButtons);
        if (chapter == shownAs) return;
        shownAs = chapter;
        const auto levels = static_cast<int32_t>(script->levelButtons.size());
        if (label) label->text = chapterLabel(chapter, levels);
        if (before) before->setShown(chapter > 0);
        if (after) after->setShown(chapter + 1 < chapterCount(levels));
    }
    void go(int32_t step) {
        if (!script) return;
        const auto levels = static_cast<int32_t>(script->levelButtons.size());
        const int32_t chapter = std::clamp(shownChapter(script->levelButtons) + step, 0, chapterCount(levels) - 1);
        showChapter(script->levelButtons, chapter);
        if (script->levelButtonContainer) script->levelButtonContainer->layout();
        // The chapter of the newest open level opens where that level shows; another at its start.
        if (chapterOf(script->lastLevel) == chapter)
            script->setLevelBackgroundToLastLevel();
        else if (view)
            view->setHorizontalNormalizedPosition(0);
    }
};

void addChapterBar(Scene& scene, GameObject& panel, GameScript& script, ScrollView& view) {
    const auto levels = static_cast<int32_t>(script.levelButtons.size());
    if (chapterCount(levels) < 2) return;
    GameObject& bar = uiObject(scene, "Chapters", panel);
    rectOf(bar).place({0.5f, 0.5f}, {0, 170}, {520, 84});
    auto& chapters = bar.addComponent<ChapterBar>();
    chapters.script = &script;
    chapters.view = &view;
    GameObject& plate = uiObject(scene, "Plate", bar);
    rectOf(plate).place({0.5f, 0.5f}, {0, 0}, {240, 72});
    addImage(plate, kCream.withAlpha(0.8f), 36).raycastTarget = false;
    Text& label = addText(scene, bar, "Label", chapterLabel(0, levels), 48, kInk);
    rectOf(label.object()).place({0.5f, 0.5f}, {0, 0}, {240, 72});
    chapters.label = &label;
    struct End {
        const char* name;
        float x;
        int32_t step;
        const char* glyph;
    };
    const End ends[] = {{"ChapterBefore", -200, -1, "\xE2\x97\x80"}, {"ChapterAfter", 200, 1, "\xE2\x96\xB6"}};
    for (const End& end : ends) {
        Button& button =
            labelledButton(scene, bar, end.name, {0.5f, 0.5f}, {end.x, 0}, {110, 84}, kPurple, end.glyph, 44);
        rectOf(button.object()).pivot = {0.5f, 0.5f};
        button.addOnClick([c = Handle<ChapterBar>(&chapters), step = end.step] {
            if (c) c->go(step);
        });
        (end.step < 0 ? chapters.before : chapters.after) = &button.object();
    }
}

void addCover(Scene& scene, GameObject& panel, const std::string& name, Handle<Image>& into) {
    GameObject& cover = uiObject(scene, name, panel);
    rectOf(cover).stretch();
    Image& image = addImage(cover, kCover.withAlpha(0));
    // The cover only darkens; the controls under it keep their presses.
    image.raycastTarget = false;
    into = &image;
}

// Level files "Levels/1", "Levels/2" ... up to the first missing number.
int32_t countLevels(const Resources& resources) {
    const std::vector<std::string> names = resources.list("Levels");
    int32_t n = 0;
    while (std::find(names.begin(), names.end(), std::to_string(n + 1)) != names.end())
        ++n;
    return n;
}

void buildLevelSelection(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition,
                         const PresentationSetup& presentation) {
    GameObject& panel = uiObject(scene, "LevelSelection", canvas);
    rectOf(panel).stretch();
    // White: the day/night cycle gives the sky its colour.
    addImage(panel, Color::rgb(0xFFFFFF));
    script.levelObject = transition.levelObject = &panel;
    buildSky(scene, panel, presentation);

    // Soft round hills behind the buttons.
    struct Hill {
        float x, y, size;
        unsigned colour;
    };
    const Hill hills[] = {{-0.05f, -520, 1300, 0xC9E6D3},
                          {0.45f, -640, 1500, 0xC9E6D3},
                          {1.0f, -560, 1300, 0xC9E6D3},
                          // The near two are wide and low, so that they still meet on a wide screen.
                          {0.2f, -1060, 1700, 0xAEDBBD},
                          {0.75f, -1100, 1800, 0xAEDBBD}};
    for (size_t i = 0; i < std::size(hills); ++i) {
        GameObject& hill = uiObject(scene, "Hill" + std::to_string(i + 1), panel);
        rectOf(hill).place({hills[i].x, 0}, {0, hills[i].y}, {hills[i].size, hills[i].size}, {0.5f, 0});
        addImage(hill, Color::rgb(hills[i].colour), hills[i].size / 2).raycastTarget = false;
    }
    buildHillScenery(scene, panel, presentation);
    buildSleepingZode(scene, panel, presentation);

    // A soft plate keeps the name readable against the night sky.
    GameObject& plate = uiObject(scene, "TitlePlate", panel);
    rectOf(plate).place({0.5f, 1}, {0, -150}, {560, 170});
    addImage(plate, kCream.withAlpha(0.7f), 85).raycastTarget = false;
    Text& title = addText(scene, panel, "Title", "Quarro", 132, kInk);
    rectOf(title.object()).place({0.5f, 1}, {0, -150}, {640, 180});

    GameObject& scroll = uiObject(scene, "LevelScroll", panel);
    rectOf(scroll).anchorMin = {0, 0.5f};
    rectOf(scroll).anchorMax = {1, 0.5f};
    rectOf(scroll).anchoredPosition = {0, -20};
    rectOf(scroll).sizeDelta = {-80, 240};
    addImage(scroll, Color::rgb(0xFFFFFF, 0.35f), 60);
    auto& view = scroll.addComponent<ScrollView>();
    script.levelScrollRect = &view;

    GameObject& row = uiObject(scene, "Levels", scroll);
    rectOf(row).sizeDelta = {0, 240};
    auto& layout = row.addComponent<LayoutRow>();
    layout.spacing = kLevelButtonSpacing;
    layout.paddingLeft = layout.paddingRight = 40;
    view.content = &row;
    script.levelButtonContainer = &layout;

    const int32_t levels = countLevels(scene.engine().resources());
    for (int32_t k = 0; k < levels; ++k) {
        const std::string number = std::to_string(k + 1);
        GameObject& b = uiObject(scene, "Level" + number, row);
        rectOf(b).sizeDelta = {kLevelButtonSize, kLevelButtonSize};
        const Color colour = kButtonColours[static_cast<size_t>(k) % std::size(kButtonColours)];
        Image& look = addImage(b, colour, 36);
        auto& button = b.addComponent<Button>();
        button.targetGraphic = &look;
        // The lock drawn over it is the locked look.
        button.disabledTint = Color{1, 1, 1, 1};
        addLock(scene, b);
        buildLevelButtonFace(scene, b, colour, presentation);
        addProgressMarks(scene, b);
        script.levelButtons.emplace_back(&button);
    }
    addScrollArrows(scene, panel, view);
    addChapterBar(scene, panel, script, view);

    Button& tutorial = labelledButton(scene, panel, "TutorialButton", {0, 0}, {60, 60}, {140, 140},
                                      Color::rgb(0xE99AB4), "?", 84);
    tutorial.addOnClick([&transition] { transition.gameToTutorialAnimation(); });
    buildWeather(scene, panel, presentation);
    presentation.cycle->levelButtons = &row;
    presentation.cycle->tutorialButton = &tutorial.object();

    addCover(scene, panel, "LevelCover", transition.levelBlockObject);
}

void buildJoystick(Scene& scene, GameObject& panel, GameScript& script, bool shown) {
    GameObject& pad = buildJoystickPad(scene, panel);
    script.joystickContainer = &pad;
    struct PadKey {
        const char* name;
        void (GameScript::*press)();
    };
    const PadKey keys[] = {{"Up", &GameScript::joystickUp},
                        {"Down", &GameScript::joystickDown},
                        {"Left", &GameScript::joystickLeft},
                        {"Right", &GameScript::joystickRight}};
    for (const PadKey& key : keys)
        pad.child(key.name)->getComponent<Button>()->addOnClick([&script, press = key.press] { (script.*press)(); });
    pad.setShown(shown);
}

void buildIntroduction(Scene& scene, GameObject& panel, GameScript& script, GameIntroAnimation& intro) {
    GameObject& introPanel = uiObject(scene, "Introduction", panel);
    rectOf(introPanel).stretch();
    intro.gameIntroPanel = &introPanel;

    GameObject& backdrop = uiObject(scene, "IntroBackground", introPanel);
    rectOf(backdrop).stretch();
    addImage(backdrop, kCover.withAlpha(0.75f)).raycastTarget = false;
    intro.background = &backdrop.addComponent<CanvasGroup>();

    GameObject& card = uiObject(scene, "IntroCard", introPanel);
    rectOf(card).place({0.5f, 0.5f}, {0, 60}, {940, 440});
    Image& picture = addImage(card, kCream, 48);
    picture.raycastTarget = false;
    script.introductionTextImage = &picture;
    intro.animationSpriteObjects.emplace_back(&picture);
    Text& text = addText(scene, card, "IntroText", "", 50, kInk, false);
    rectOf(text.object()).stretch(50, 40, 50, 40);
    script.introductionText = &text;
    intro.animationObjects.emplace_back(&text.object().addComponent<CanvasGroup>());

    Button& play = labelledButton(scene, introPanel, "PlayButton", {0.5f, 0.5f}, {0, -270}, {360, 120},
                                  Color::rgb(0x6FC2A0), script.selectedLanguage.play, 54);
    intro.playGameButton = &play.object().addComponent<CanvasGroup>();
    play.addOnClick([&intro] { intro.playGame(); });
    introPanel.setShown(false);
}

// The dead-end note: a small card at the top centre, under the record panel's place and between the
// level badge and the undo button, with a restart button at its right end. The notice shows it.
void buildDeadEndNote(Scene& scene, GameObject& panel, GameScript& script) {
    const GamePanelLang& words = script.selectedLanguage.gamePanel;
    GameObject& note = uiObject(scene, "DeadEndNote", panel);
    rectOf(note).place({0.5f, 1}, {0, -200}, {660, 160}, {0.5f, 1});
    addImage(note, kCream.withAlpha(0.94f), 40).raycastTarget = false;
    GameObject& edge = uiObject(scene, "Edge", note);
    rectOf(edge).place({0, 0.5f}, {0, 0}, {14, 120}, {0, 0.5f});
    addImage(edge, Color::rgb(0xF3C05A), 7).raycastTarget = false;
    Text& text = addText(scene, note, "NoteText", words.noWayToFinish, 44, kInk);
    rectOf(text.object()).stretch(34, 12, 190, 12);
    Button& restart = signButton(scene, note, "NoteRestartButton", {1, 0.5f}, {-16, 0}, Color::rgb(0x2E7356),
                                 "\xE2\x86\xBB", words.restart);
    auto& notice = script.object().addComponent<DeadEndNotice>();
    notice.script = &script;
    notice.note = &note;
    notice.templates = registerTemplates;
    restart.addOnClick([n = Handle<DeadEndNotice>(&notice)] {
        if (n) n->restartPressed();
    });
    note.setShown(false);
}

void buildGamePanel(Scene& scene, GameObject& canvas, GameScript& script, PanelTransition& transition,
                    GameIntroAnimation& intro, bool joystickShown) {
    GameObject& panel = uiObject(scene, "GamePanel", canvas);
    rectOf(panel).stretch();
    script.gamePanel = transition.gamePanel = &panel;

    // The level number, in a badge at the top left.
    GameObject& badge = uiObject(scene, "LevelBadge", panel);
    rectOf(badge).place({0, 1}, {50, -50}, {180, 130}, {0, 1});
    addImage(badge, kPurple, 40).raycastTarget = false;
    script.levelNumberText = &addText(scene, badge, "LevelNumber", "", 72, kCream);

    // Menu and hint buttons at the top right.
    buildMenuButton(scene, panel);
    HintButtonParts hint = buildHintButton(scene, panel);
    script.hintButton = &hint.button;
    script.hintCount = &hint.count;

    // Undo and restart down the right edge under the menu button, the level's introduction again under
    // the level number: a sign with its word under it.
    const GamePanelLang& words = script.selectedLanguage.gamePanel;
    Button& undo = signButton(scene, panel, "UndoButton", {1, 1}, {-60, -200}, Color::rgb(0x2F6AA8),
                              "\xE2\x86\xB6", words.undo);
    undo.addOnClick([&script] { script.undoMove(); });
    script.undoButton = &undo;
    script.undoShake = &undo.object().addComponent<ButtonShake>();
    Button& restart = signButton(scene, panel, "RestartButton", {1, 1}, {-60, -350}, Color::rgb(0x2E7356),
                                 "\xE2\x86\xBB", words.restart);
    restart.addOnClick([&script] { script.restartLevelNow(); });
    Button& info = signButton(scene, panel, "InfoButton", {0, 1}, {60, -200}, kPurple, "i",
                              words.info);
    info.addOnClick([&script] { script.openLevelInfo(); });
    info.object().setShown(false);
    script.infoButton = &info.object();

    // The record panel's stopwatch, at the top centre while a record piece counts.
    GameObject& record = uiObject(scene, "RecordPanel", panel);
    rectOf(record).place({0.5f, 1}, {0, -60}, {260, 110}, {0.5f, 1});
    const Color recordColour = Color::rgb(0xE98A8A);
    addImage(record, recordColour, 55).raycastTarget = false;
    addText(scene, record, "Stopwatch", "", 56, ui::writingOn(recordColour));
    record.setShown(false);
    script.recordPanel = &record;

    buildDeadEndNote(scene, panel, script);

    // The intro-video button, bottom left, for levels that bring a new piece kind.
    GameObject& video = uiObject(scene, "IntroVideoPanel", panel);
    rectOf(video).place({0, 0}, {60, 60}, {420, 120}, {0, 0});
    Button& watch = labelledButton(scene, video, "WatchVideoButton", {0.5f, 0.5f}, {0, 0}, {420, 120},
                                   Color::rgb(0x94C6EE), "", 40);
    script.watchVideoText = &ui::labelOf(watch);
    watch.addOnClick([&script] { script.openNewCubePanel(); });
    video.setShown(false);
    script.newCubeButtonPanel = &video;

    buildJoystick(scene, panel, script, joystickShown);
    buildIntroduction(scene, panel, script, intro);

    // The game-over caption over the middle of the board, on a solid band, with why under it.
    GameObject& over = uiObject(scene, "GameOver", panel);
    rectOf(over).place({0.5f, 0.5f}, {0, 40}, {1000, 320});
    auto& overGroup = over.addComponent<CanvasGroup>();
    overGroup.blocksRaycasts = false;
    addImage(over, kCover, 70).raycastTarget = false;
    Text& overText = addText(scene, over, "GameOverText", script.selectedLanguage.gameover, 96, kCream);
    rectOf(overText.object()).place({0.5f, 1}, {0, -24}, {940, 130}, {0.5f, 1});
    // Room for two lines: a long reason wraps rather than running past a narrow screen.
    Text& reason = addText(scene, over, "GameOverReason", "", 46, Color::rgb(0xFFD66B));
    rectOf(reason.object()).place({0.5f, 0}, {0, 24}, {940, 140}, {0.5f, 0});
    auto& overAnimation = over.addComponent<GameOverAnimation>();
    overAnimation.gameOverTextCanvas = &overGroup;
    overAnimation.gameOverText = &overText;
    overAnimation.canvasEndAlpha = 1;
    // Readable within a third of a second, well before the screen fades away.
    overAnimation.canvasAlphaAnimationSpeed = 3;
    overAnimation.textAlphaAnimationSpeed = 3;
    over.setShown(false);
    script.gameOverTextObject = &over;
    script.gameOverText = &overText;
    script.gameOverReasonText = &reason;

    // The win's flourish, while the cover darkens before the next level.
    GameObject& complete = uiObject(scene, "LevelComplete", panel);
    rectOf(complete).place({0.5f, 0.5f}, {0, 40}, {1000, 220});
    auto& completeGroup = complete.addComponent<CanvasGroup>();
    completeGroup.blocksRaycasts = false;
    addImage(complete, Color::rgb(0x3E8E6E), 70).raycastTarget = false;
    addText(scene, complete, "LevelCompleteText", words.levelComplete, 100, kCream);
    complete.addComponent<CaptionPop>().group = &completeGroup;
    complete.setShown(false);
    script.levelCompleteObject = &complete;

    // The level's introduction, read again without leaving the level.
    GameObject& infoPanel = uiObject(scene, "LevelInfoPanel", panel);
    rectOf(infoPanel).stretch();
    addImage(infoPanel, kCover.withAlpha(0.55f));
    GameObject& card = uiObject(scene, "Card", infoPanel);
    rectOf(card).place({0.5f, 0.5f}, {0, 0}, {1100, 620});
    addImage(card, kCream, 56);
    Text& infoText = addText(scene, card, "Text", "", 50, kInk, false);
    rectOf(infoText.object()).stretch(60, 170, 60, 50);
    Button& ok = labelledButton(scene, card, "OkButton", {0.5f, 0}, {0, 40}, {300, 110}, Color::rgb(0x6FC2A0),
                                words.ok, 50);
    ok.addOnClick([&script] { script.closeLevelInfo(); });
    infoPanel.setShown(false);
    script.levelInfoPanel = &infoPanel;
    script.levelInfoText = &infoText;

    addCover(scene, panel, "GameCover", transition.gameBlockObject);
    panel.setShown(false);
}

Handle<Button> buttonAt(Scene& scene, const std::string& path) {
    GameObject* o = scene.findAny(path);
    return o ? o->getComponent<Button>() : nullptr;
}

// Back, confirm and the menu by key and game controller, panel by panel, the topmost first.
void wireKeys(Scene& scene, GameObject& holder, GameScript& script) {
    auto& keys = holder.addComponent<KeyboardControls>();
    keys.game = &script;
    auto layer = [&](const std::string& panel, const std::string& back, const std::string& confirm,
                     const std::string& start = {}, bool takesMoves = false) {
        KeyboardControls::Layer l;
        l.panel = scene.findAny(panel);
        if (!l.panel) return;
        l.back = back.empty() ? nullptr : buttonAt(scene, panel + "/" + back);
        l.confirm = confirm.empty() ? nullptr : buttonAt(scene, panel + "/" + confirm);
        l.start = start.empty() ? nullptr : buttonAt(scene, start);
        l.takesMoves = takesMoves;
        keys.layers.push_back(std::move(l));
    };
    layer("Canvas/GamePanel/LevelInfoPanel", "Card/OkButton", "Card/OkButton");
    layer("Canvas/GSConnectionTestPanel", "Card/OkButton", "Card/RetryButton");
    layer("Canvas/HintPanels/BuyHintQuestionPanel", "Card/NoButton", "Card/YesButton");
    layer("Canvas/HintPanels/NoHintPanel", "Card/OkButton", "Card/OkButton");
    layer("Canvas/Menu/MainMenu/RestartQuestion", "ButtonNo", "ButtonYes", "Canvas/Menu/MainMenu/ButtonClose");
    layer("Canvas/Menu/MainMenu/QuitQuestion", "ButtonNo", "ButtonYes", "Canvas/Menu/MainMenu/ButtonClose");
    layer("Canvas/Menu/Settings", "ButtonBack", "", "Canvas/Menu/MainMenu/ButtonClose");
    layer("Canvas/Menu/Shop", "ButtonBack", "", "Canvas/Menu/MainMenu/ButtonClose");
    layer("Canvas/Menu/MainMenu", "ButtonClose", "ButtonClose", "Canvas/Menu/MainMenu/ButtonClose");
    // A level's intro clip: Escape or Return closes it, Tab reaches its play and pause control.
    layer("Canvas/IntroVideo/VideoPanel", "CloseButton", "CloseButton", "Canvas/GamePanel/MenuButton");
    layer("Canvas/GamePanel", "MenuButton", "", "Canvas/GamePanel/MenuButton", true);
    layer("Canvas/LevelSelection", "MenuButton", "", "Canvas/LevelSelection/MenuButton");
    // On the level selection Return starts the newest level that is open.
    if (!keys.layers.empty() && keys.layers.back().panel == scene.findAny("Canvas/LevelSelection"))
        keys.layers.back().confirmNow = [&script]() -> Button* {
            const int32_t newest = std::min(script.lastLevel, script.numberOfLevels - 1);
            if (newest < 0 || static_cast<size_t>(newest) >= script.levelButtons.size()) return nullptr;
            return script.levelButtons[static_cast<size_t>(newest)].get();
        };
}

} // namespace

void buildGameScene(Scene& scene, SettingsStore* settings, const std::string& language, int32_t startLevel,
                    const GameSceneSetup& setup) {
    GameObject& platform = scene.createObject("Platform");

    GameObject& cam = scene.createObject("Main Camera");
    Camera& camera = addPlayCamera(cam);
    auto& script = cam.addComponent<GameScript>();
    script.platform = &platform;
    script.settingsStore = settings;
    script.languageName = language.empty() ? "English" : language;
    auto& transition = cam.addComponent<PanelTransition>();
    transition.platform = &platform;
    transition.settingsStore = settings;
    addSceneSources(cam);
    addBoardFraming(cam, camera, platform, script);
    if (startLevel > 0) {
        auto& opener = cam.addComponent<StartLevelOnOpen>();
        opener.script = &script;
        opener.level = startLevel;
    }

    scene.createObject("Light").addComponent<Light>().direction = kBoardLightDirection;

    // The language's play and game-over words are needed while the panels are built.
    if (std::optional<LanguageDO> lang = LevelController(scene.engine().resources(), scene.engine().log())
                                             .LoadLanguageData(script.languageName))
        script.selectedLanguage = *lang;

    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    GameObject& introHolder = scene.createObject("GameIntro");
    auto& intro = introHolder.addComponent<GameIntroAnimation>();
    intro.platform = &platform;
    intro.panelTransition = &transition;
    script.gameIntroAnimation = &intro;

    PresentationSetup presentation;
    presentation.settings = settings;
    presentation.reducedMotion = settings && PlayerController(*settings).getReducedMotion();
    DayNightCycle& cycle = buildDayNightCycle(scene, script, settings, presentation.reducedMotion);
    presentation.cycle = &cycle;
    buildLevelSelection(scene, canvas, script, transition, presentation);
    const bool joystickShown = settings && PlayerController(*settings).getJoystickVisible();
    buildGamePanel(scene, canvas, script, transition, intro, joystickShown);
    if (DeadEndNotice* notice = cam.getComponent<DeadEndNotice>()) notice->settingsStore = settings;
    transition.joystickContainer = script.joystickContainer;
    cycle.joyStick = script.joystickContainer;
    if (script.hintButton) cycle.hintButton = &script.hintButton->object();
    if (script.levelNumberText) cycle.levelNumberText = &script.levelNumberText->object();
    // Under the menu, so that the menu can be opened over a playing clip.
    buildIntroVideoOverlay(scene, canvas, script, presentation);
    buildCredits(scene, canvas, script, transition);
    buildCreditsSteps(scene, canvas, script, transition);
    buildGameMenu(scene, canvas, script, settings);
    wireMenuCloud(canvas, script, settings);
    cycle.menu = canvas.child("Menu");
    // Drawn over the menu: its coin shop opens the connection panel too.
    buildGameHintParts(scene, canvas, script, setup);
    if (setup.tutorialPrompts) buildGameTutorialPrompts(scene, canvas, script);
    // The connection panel stays above the prompts: a hand may open it, and its button must take presses.
    if (GameObject* connection = canvas.child("GSConnectionTestPanel"))
        connection->setSiblingIndex(static_cast<int>(canvas.children().size()) - 1);
    wireKeys(scene, cam, script);
    applyReducedMotion(scene, presentation.reducedMotion);
}

} // namespace quarro
