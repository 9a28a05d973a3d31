// Builder of the game scene's in-game menu: its pages, switches and questions over both panels.
#include "content/scenes/game_menu.h"

#include "content/scenes/play_scene_parts.h"
#include "content/scenes/ui_parts.h"

#include "engine/animation.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "flow/game_script.h"
#include "flow/menu.h"
#include "flow/quit_game_controller.h"
#include "flow/restart_level_controller.h"

#include <algorithm>
#include <functional>
#include <string>

namespace quarro {

namespace {

using namespace ui::palette;

// Light enough to read on the shade over a switch that is off.
const Color kCrossRed = Color::rgb(0xFFB0B0);
const Color kOffShade = Color::rgb(0x2A2540, 0.8f);

// The menu's pieces, each a named object under a parent, laid out in reference pixels.
class MenuKit {
  public:
    MenuKit(Scene& scene, GameScript& script) : scene_(scene), script_(script) {}

    GameObject& object(const std::string& name, GameObject& parent) {
        GameObject& o = scene_.createObject(name, &parent);
        o.addComponent<RectTransform>();
        return o;
    }

    GameObject& placed(const std::string& name, GameObject& parent, Vec2 anchor, Vec2 position, Vec2 size) {
        GameObject& o = object(name, parent);
        o.getComponent<RectTransform>()->place(anchor, position, size);
        return o;
    }

    Image& image(GameObject& o, Color colour, float radius, bool takesPointer = false) {
        auto& look = o.addComponent<Image>();
        look.color = colour;
        look.cornerRadius = radius;
        look.raycastTarget = takesPointer;
        return look;
    }

    Text& text(GameObject& parent, const std::string& name, const std::string& value, float size,
               Color colour, bool bold = true) {
        GameObject& o = object(name, parent);
        o.getComponent<RectTransform>()->stretch();
        return ui::addWords(o, value, size, colour, bold);
    }

    // A rounded button with an optional centred label; every press clicks. The kit is gone by the time
    // a press comes, so the press holds the controller itself.
    Button& button(const std::string& name, GameObject& parent, Vec2 position, Vec2 size, Color colour,
                   const std::string& label, float fontSize, std::function<void()> press) {
        GameObject& o = placed(name, parent, {0.5f, 0.5f}, position, size);
        Image& look = image(o, colour, std::min(size.x, size.y) * 0.3f, true);
        if (!label.empty()) text(o, "Label", label, fontSize, ui::writingOn(colour));
        auto& b = o.addComponent<Button>();
        b.targetGraphic = &look;
        b.addOnClick([&script = script_, press = std::move(press)] {
            script.playButtonClickSound();
            press();
        });
        return b;
    }

    // A full-screen page: a veil that keeps presses off what lies below, and a card in the middle.
    GameObject& card(const std::string& name, GameObject& parent, Vec2 size, GameObject*& cardOut) {
        GameObject& page = object(name, parent);
        page.getComponent<RectTransform>()->stretch();
        GameObject& veil = object("Veil", page);
        veil.getComponent<RectTransform>()->stretch();
        image(veil, kVeil, 0, true);
        GameObject& c = placed("Card", page, {0.5f, 0.5f}, {0, 0}, size);
        image(c, kCard, 56, true);
        cardOut = &c;
        return page;
    }

    // The off mark over a switch: the switch darkened, and a cross over it.
    GameObject& cross(GameObject& parent, float radius) {
        GameObject& mark = object("Cross", parent);
        mark.getComponent<RectTransform>()->stretch();
        image(mark, kOffShade, radius);
        text(mark, "Mark", "\xE2\x9C\x95", 170, kCrossRed);
        return mark;
    }

  private:
    Scene& scene_;
    GameScript& script_;
};

// A clip that holds one value of one property of the animator's own object, or moves between two.
AnimClip tween(AnimProperty property, float from, float to, float length, bool loop = false) {
    AnimClip clip;
    clip.length = length;
    clip.loop = loop;
    clip.curves.push_back({"", property, {{0, from}, {length, to}}});
    return clip;
}

// Soft white puffs drifting along the top and bottom edges while the menu is open.
void buildCloud(MenuKit& kit, GameObject& menuRoot, Menu& menu) {
    GameObject& cloud = kit.object("Cloud", menuRoot);
    cloud.getComponent<RectTransform>()->stretch();
    GameObject& veil = kit.object("Veil", cloud);
    // Wider than the screen, so the drift never uncovers an edge.
    veil.getComponent<RectTransform>()->stretch(-80, 0, -80, 0);
    kit.image(veil, kVeil, 0, true);
    struct Puff {
        float x, y, size;
    };
    const Puff puffs[] = {{0.05f, 1, 420}, {0.3f, 1, 300},  {0.55f, 1, 380}, {0.85f, 1, 460},
                          {0.15f, 0, 380}, {0.45f, 0, 460}, {0.75f, 0, 340}, {1.0f, 0, 420}};
    for (size_t i = 0; i < std::size(puffs); ++i) {
        GameObject& puff = kit.placed("Puff" + std::to_string(i + 1), cloud, {puffs[i].x, puffs[i].y}, {0, 0},
                                      {puffs[i].size, puffs[i].size * 0.62f});
        kit.image(puff, Color::rgb(0xFFFFFF, 0.9f), puffs[i].size * 0.31f);
    }
    auto& animator = cloud.addComponent<Animator>();
    animator.addState("Still", tween(AnimProperty::PositionX, 0, 0, 1));
    AnimClip drift;
    drift.length = 8;
    drift.loop = true;
    drift.curves.push_back({"", AnimProperty::PositionX, {{0, 0}, {4, 60}, {8, 0}}});
    animator.addState("Drift", std::move(drift));
    animator.setDefaultState("Still");
    animator.addTransition("moveCloud", "Drift");
    cloud.setShown(false);
    menu.bgCloud = &cloud;
}

// Three sliders with their knobs: the settings page's sign, in cream on the purple button.
void drawSettingsSign(MenuKit& kit, GameObject& button) {
    for (int i = 0; i < 3; ++i) {
        const float y = 34.0f - 34.0f * static_cast<float>(i);
        GameObject& bar =
            kit.placed("Slider" + std::to_string(i + 1), button, {0.5f, 0.5f}, {0, y}, {96, 12});
        kit.image(bar, kCream, 6);
        const float knobX = i == 1 ? 24.0f : -24.0f;
        GameObject& knob =
            kit.placed("Knob" + std::to_string(i + 1), button, {0.5f, 0.5f}, {knobX, y}, {28, 28});
        kit.image(knob, kCream, 14);
    }
}

// A coin: the shop's sign.
void drawCoin(MenuKit& kit, GameObject& parent, Vec2 position, float size) {
    GameObject& coin = kit.placed("Coin", parent, {0.5f, 0.5f}, position, {size, size});
    kit.image(coin, Color::rgb(0xFFE7A3), size / 2);
    kit.text(coin, "Mark", "$", size * 0.62f, Color::rgb(0x8A5A00));
}

// A loudspeaker drawn from a box and an arrowhead, with a sound wave.
void drawSpeaker(MenuKit& kit, GameObject& button, Color colour) {
    GameObject& box = kit.placed("Box", button, {0.5f, 0.5f}, {-36, 0}, {30, 44});
    kit.image(box, colour, 6);
    GameObject& cone = kit.placed("Cone", button, {0.5f, 0.5f}, {-8, 0}, {70, 100});
    kit.text(cone, "Shape", "\xE2\x97\x80", 92, colour);
    GameObject& wave = kit.placed("Wave", button, {0.5f, 0.5f}, {36, 4}, {50, 100});
    kit.text(wave, "Shape", ")", 80, colour);
}

// Four small arrows toward the corners, as the on-screen joystick's buttons sit: its sign.
void drawJoystickSign(MenuKit& kit, GameObject& button, Color colour) {
    struct Arrow {
        const char* name;
        const char* glyph;
        Vec2 at;
    };
    const Arrow arrows[] = {{"Up", "\xE2\x97\xA4", {-30, 30}},
                            {"Down", "\xE2\x97\xA2", {30, -30}},
                            {"Left", "\xE2\x97\xA3", {-30, -30}},
                            {"Right", "\xE2\x97\xA5", {30, 30}}};
    for (const Arrow& arrow : arrows) {
        GameObject& o = kit.placed(arrow.name, button, {0.5f, 0.5f}, arrow.at, {48, 48});
        kit.text(o, "Shape", arrow.glyph, 40, colour);
    }
}

// The dead-end road sign: a road that runs into a bar across it.
void drawDeadEndSign(MenuKit& kit, GameObject& button, Color colour) {
    GameObject& road = kit.placed("Road", button, {0.5f, 0.5f}, {0, -14}, {24, 72});
    kit.image(road, colour, 5);
    GameObject& end = kit.placed("End", button, {0.5f, 0.5f}, {0, 34}, {84, 22});
    kit.image(end, colour, 6);
}

void buildMainPage(MenuKit& kit, GameObject& menuRoot, Menu& menu, GameScript& script) {
    GameObject& main = kit.object("MainMenu", menuRoot);
    main.getComponent<RectTransform>()->stretch();
    GameObject& card = kit.placed("Card", main, {0.5f, 0.5f}, {0, 0}, {820, 760});
    kit.image(card, kCard, 56, true);
    Text& title = kit.text(card, "Title", script.selectedLanguage.pause, 84, kInk);
    title.object().getComponent<RectTransform>()->place({0.5f, 1}, {0, -100}, {600, 120});

    const LanguageDO& lang = script.selectedLanguage;
    kit.button("ButtonRestart", main, {0, 110}, {560, 130}, kGreen, lang.restartPanel.title, 56,
               [&menu] { menu.restartButtonClick(); });
    kit.button("ButtonQuit", main, {0, -50}, {560, 130}, kPeach, lang.quitGamePanel.title, 56,
               [&menu] { menu.quitGameButtonClick(); });
    Button& settings = kit.button("ButtonSettings", main, {-110, -230}, {170, 150}, kPurple, "", 0,
                                  [&menu] { menu.openCloseSettings(); });
    drawSettingsSign(kit, settings.object());
    Button& shop = kit.button("ButtonShop", main, {110, -230}, {170, 150}, kGold, "", 0,
                              [&menu] { menu.openCloseMarket(); });
    drawCoin(kit, shop.object(), {0, 0}, 92);
    kit.button("ButtonClose", main, {370, 340}, {120, 120}, kPurple, "\xE2\x9C\x95", 64,
               [&menu] { menu.closeMenu(); });
    main.setShown(false);
}

// Under the switches: a wide button with the chosen language in its own words, which goes on to the next
// language at each press, and a line under it (the menu fills both in).
constexpr float kLanguageRowHeight = 230;
void buildLanguageRow(MenuKit& kit, GameObject& page, Menu& menu, float y) {
    Button& button = kit.button("ButtonLanguage", page, {0, y}, {520, 110}, kBlue, "", 0,
                                [&menu] { menu.languageButtonClick(); });
    menu.languageChoiceText = &kit.text(button.object(), "Label", "", 54, ui::writingOn(kBlue));
    GameObject& note = kit.placed("ButtonLanguageLabel", page, {0.5f, 0.5f}, {0, y - 95}, {860, 64});
    menu.languageNoteText = &kit.text(note, "Text", "", 40, kInk);
}

void buildSettingsPage(MenuKit& kit, GameObject& menuRoot, Menu& menu, const LanguageDO& words) {
    struct Switch {
        const char* name;
        Color colour;
        void (Menu::*press)();
        Handle<GameObject> Menu::*cross;
        void (*sign)(MenuKit&, GameObject&, Color);
        const std::string& label;
    };
    const Switch switches[] = {
        {"ButtonMusic", kGreen, &Menu::musicButtonClick, &Menu::musicOffCross,
         [](MenuKit& k, GameObject& b, Color c) { k.text(b, "Note", "\xE2\x99\xAB", 110, c); }, words.settingsPanel.music},
        {"ButtonSound", kBlue, &Menu::soundButtonClick, &Menu::soundOffCross, &drawSpeaker, words.settingsPanel.sound},
        {"ButtonJoystick", kPurple, &Menu::joystickButtonClick, &Menu::joystickOffCross, &drawJoystickSign,
         words.settingsPanel.joystick},
        {"ButtonUndo", kGold, &Menu::undoButtonClick, &Menu::undoOffCross,
         [](MenuKit& k, GameObject& b, Color c) { k.text(b, "Arrow", "\xE2\x86\xB6", 100, c); },
         words.gamePanel.undo},
        {"ButtonReducedMotion", kPeach, &Menu::reducedMotionButtonClick, &Menu::reducedMotionOffCross,
         [](MenuKit& k, GameObject& b, Color c) { k.text(b, "Wave", "\xE2\x88\xBF", 100, c); },
         words.settingsPanel.reducedMotion},
        {"ButtonDeadEnd", kBlue, &Menu::deadEndButtonClick, &Menu::deadEndOffCross, &drawDeadEndSign,
         words.settingsPanel.deadEndNotice}};
    // The switches in rows of three, each with its name under it; the card grows with the rows.
    constexpr size_t kColumns = 3;
    constexpr float kSize = 150, kColumnGap = 290, kRowGap = 300;
    const size_t rows = (std::size(switches) + kColumns - 1) / kColumns;
    const float height = kRowGap * static_cast<float>(rows) + 160 + kLanguageRowHeight;
    GameObject* card = nullptr;
    GameObject& page = kit.card("Settings", menuRoot, {940, height}, card);
    for (size_t i = 0; i < std::size(switches); ++i) {
        const Switch& s = switches[i];
        const size_t row = i / kColumns, inRow = std::min(kColumns, std::size(switches) - row * kColumns);
        const float x = kColumnGap * (static_cast<float>(i % kColumns) - static_cast<float>(inRow - 1) / 2);
        const float y = height / 2 - 210 - kRowGap * static_cast<float>(row);
        Button& button = kit.button(s.name, page, {x, y}, {kSize, kSize}, s.colour, "", 0,
                                    [&menu, press = s.press] { (menu.*press)(); });
        s.sign(kit, button.object(), ui::writingOn(s.colour));
        menu.*s.cross = &kit.cross(button.object(), kSize * 0.3f);
        // The switch's name under it, on the card.
        GameObject& label = kit.placed(std::string(s.name) + "Label", page, {0.5f, 0.5f}, {x, y - 120}, {270, 64});
        kit.text(label, "Text", s.label, 40, kInk);
    }
    buildLanguageRow(kit, page, menu, -height / 2 + 190);
    kit.button("ButtonBack", page, {400, height / 2 - 70}, {100, 100}, kPurple, "\xE2\x9C\x95", 54,
               [&menu] { menu.openCloseSettings(); });
    page.setShown(false);
}

// The shop: the coin count, and the "Products" area that the purchases fill with their buttons. Its
// "BgCloud" backdrop shows while the shop itself has paused the game (opened from the hint button).
void buildShopPage(MenuKit& kit, GameObject& menuRoot, Menu& menu, GameScript& script) {
    GameObject& page = kit.object("Shop", menuRoot);
    page.getComponent<RectTransform>()->stretch();
    GameObject& backdrop = kit.object("BgCloud", page);
    backdrop.getComponent<RectTransform>()->stretch();
    kit.image(backdrop, kVeil, 0, true);
    const float puffs[][3] = {{0.1f, 1, 380}, {0.5f, 1, 460}, {0.9f, 1, 400}, {0.2f, 0, 420}, {0.75f, 0, 480}};
    for (size_t i = 0; i < std::size(puffs); ++i) {
        GameObject& puff = kit.placed("Puff" + std::to_string(i + 1), backdrop, {puffs[i][0], puffs[i][1]}, {0, 0},
                                      {puffs[i][2], puffs[i][2] * 0.62f});
        kit.image(puff, Color::rgb(0xFFFFFF, 0.9f), puffs[i][2] * 0.31f);
    }
    backdrop.setShown(false);
    GameObject& veil = kit.object("Veil", page);
    veil.getComponent<RectTransform>()->stretch();
    kit.image(veil, kVeil, 0, true);
    // Narrow enough for a phone held upright (about 980 reference pixels across).
    GameObject& card = kit.placed("Card", page, {0.5f, 0.5f}, {0, 0}, {940, 900});
    kit.image(card, kCard, 56, true);
    drawCoin(kit, card, {-90, 340}, 120);
    Text& coins = kit.text(card, "CoinCount", "0", 84, kInk);
    coins.object().getComponent<RectTransform>()->place({0.5f, 0.5f}, {60, 340}, {220, 120});
    script.iapCoinText = &coins;
    GameObject& products = kit.object("Products", card);
    products.getComponent<RectTransform>()->place({0.5f, 0.5f}, {0, -60}, {880, 640});
    kit.button("ButtonBack", page, {400, 380}, {110, 110}, kPurple, "\xE2\x9C\x95", 58,
               [&menu] { menu.openCloseMarket(); });
    page.setShown(false);
    menu.iapStore = &page;
}

// A yes/no question card; its four texts are returned through `texts`.
GameObject& buildQuestion(MenuKit& kit, GameObject& parent, const std::string& name, ui::QuestionTexts& texts,
                          std::function<void()> yes, std::function<void()> no) {
    GameObject* card = nullptr;
    GameObject& page = kit.card(name, parent, {940, 560}, card);
    texts.header = &kit.text(*card, "Header", "", 72, kInk);
    texts.header->object().getComponent<RectTransform>()->place({0.5f, 1}, {0, -90}, {860, 110});
    texts.question = &kit.text(*card, "Question", "", 46, kInk, false);
    texts.question->object().getComponent<RectTransform>()->place({0.5f, 0.5f}, {0, 30}, {840, 180});
    Button& yesButton =
        kit.button("ButtonYes", page, {-200, -170}, {340, 120}, kGreen, "", 0, std::move(yes));
    Button& noButton = kit.button("ButtonNo", page, {200, -170}, {340, 120}, kPeach, "", 0, std::move(no));
    texts.yes = &kit.text(yesButton.object(), "Label", "", 54, ui::writingOn(kGreen));
    texts.no = &kit.text(noButton.object(), "Label", "", 54, ui::writingOn(kPeach));
    page.setShown(false);
    return page;
}

void buildQuestions(MenuKit& kit, GameObject& mainPage, Menu& menu, GameScript& script,
                    SettingsStore* settings) {
    ui::QuestionTexts restartTexts;
    GameObject& restart = buildQuestion(
        kit, mainPage, "RestartQuestion", restartTexts, [&menu] { menu.restartClickYes(); },
        [&menu] { menu.restartClickNo(); });
    RestartLevelController& restartController = addRestartController(restart, restartTexts, menu);
    restartController.settingsStore = settings;
    restartController.joystick = script.joystickContainer;
    restartController.setTexts(script.selectedLanguage.restartPanel);

    ui::QuestionTexts quitTexts;
    GameObject& quit = buildQuestion(
        kit, mainPage, "QuitQuestion", quitTexts, [&menu] { menu.quitGameClickYes(); },
        [&menu] { menu.quitGameClickNo(); });
    auto& quitController = quit.addComponent<QuitGameController>();
    quitController.title = quitTexts.header;
    quitController.question = quitTexts.question;
    quitController.yes = quitTexts.yes;
    quitController.no = quitTexts.no;
    quitController.setTexts(script.selectedLanguage.quitGamePanel);
    script.quitGamePanel = &quit;
}

// The level selection's own menu button, at the top right as on the game panel.
void buildLevelSelectionMenuButton(MenuKit& kit, GameScript& script, Menu& menu) {
    if (!script.levelObject) return;
    GameObject& o = kit.placed("MenuButton", *script.levelObject, {1, 1}, {-115, -115}, {130, 130});
    Image& look = kit.image(o, kPurple, 39, true);
    for (int i = 0; i < 3; ++i) {
        GameObject& bar = kit.placed("Bar" + std::to_string(i + 1), o, {0.5f, 0.5f},
                                     {0, 24.0f - 24.0f * static_cast<float>(i)}, {66, 12});
        kit.image(bar, kCream, 6);
    }
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &look;
    button.addOnClick([&script, &menu] {
        script.playButtonClickSound();
        menu.openCloseMenu();
    });
    // The controller shows it once the last level button has appeared.
    script.menuPanel = &o;
}

// A veil over each level button, thickened while a menu page covers the level selection.
void buildLevelButtonDraws(MenuKit& kit, GameScript& script) {
    for (const Handle<Button>& levelButton : script.levelButtons) {
        if (!levelButton) continue;
        // The button's face (built with the level selection) carries the veil when it is there.
        GameObject* face = levelButton->object().child("P_ButtonLevel");
        GameObject& veil = face ? *face : kit.object("P_ButtonLevel", levelButton->object());
        veil.getComponent<RectTransform>()->stretch();
        kit.image(veil, kVeil.withAlpha(0), 40);
        auto& animator = veil.addComponent<Animator>();
        animator.addState("Forward", tween(AnimProperty::Alpha, 0, 0, 0.25f));
        animator.addState("Backward", tween(AnimProperty::Alpha, 0, 0.5f, 0.25f));
        animator.addState("DrawForward", tween(AnimProperty::Alpha, 0.5f, 0, 0.25f));
        animator.setDefaultState("Forward");
        animator.addTransition("drawBackward", "Backward");
        animator.addTransition("drawLevelButton", "DrawForward");
    }
}

} // namespace

void buildGameMenu(Scene& scene, GameObject& canvas, GameScript& script, SettingsStore* settings) {
    MenuKit kit(scene, script);
    GameObject& root = kit.object("Menu", canvas);
    root.getComponent<RectTransform>()->stretch();
    auto& menu = root.addComponent<Menu>();
    menu.settingsStore = settings;
    menu.gamePanel = script.gamePanel;
    menu.levelPanel = script.levelObject;
    menu.joystickButtonContainer = script.joystickContainer;
    if (GameObject* levels = canvas.find("LevelSelection/LevelScroll/Levels")) menu.levelButton = levels;

    buildCloud(kit, root, menu);
    buildMainPage(kit, root, menu, script);
    buildSettingsPage(kit, root, menu, script.selectedLanguage);
    buildShopPage(kit, root, menu, script);
    buildQuestions(kit, *root.child("MainMenu"), menu, script, settings);
    buildLevelButtonDraws(kit, script);
    buildLevelSelectionMenuButton(kit, script, menu);

    if (GameObject* gameMenuButton = canvas.find("GamePanel/MenuButton"))
        if (auto* button = gameMenuButton->getComponent<Button>())
            button->addOnClick([&script, &menu] {
                script.playButtonClickSound();
                menu.openCloseMenu();
            });
}

} // namespace quarro
