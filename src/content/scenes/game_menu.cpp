// Builder of the game scene's in-game menu: its pages, switches and questions over both panels.
#include "content/scenes/game_menu.h"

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

const Color kInk = Color::rgb(0x3B3452);
const Color kCream = Color::rgb(0xFFF8EE);
const Color kCard = Color::rgb(0xFFFDF8);
const Color kVeil = Color::rgb(0x2A2540, 0.45f);
const Color kCrossRed = Color::rgb(0xE06767);
const Color kPurple = Color::rgb(0x7F74B8, 0.95f);
const Color kGreen = Color::rgb(0x6FC2A0);
const Color kPeach = Color::rgb(0xF6B99A);
const Color kBlue = Color::rgb(0x94C6EE);
const Color kGold = Color::rgb(0xF3C05A);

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
        auto& t = o.addComponent<Text>();
        t.text = value;
        t.fontSize = size;
        t.color = colour;
        t.bold = bold;
        return t;
    }

    // A rounded button with an optional centred label; every press clicks. The kit is gone by the time
    // a press comes, so the press holds the controller itself.
    Button& button(const std::string& name, GameObject& parent, Vec2 position, Vec2 size, Color colour,
                   const std::string& label, float fontSize, std::function<void()> press) {
        GameObject& o = placed(name, parent, {0.5f, 0.5f}, position, size);
        Image& look = image(o, colour, std::min(size.x, size.y) * 0.3f, true);
        if (!label.empty()) text(o, "Label", label, fontSize, kCream);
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

    // The off mark over a switch.
    GameObject& cross(GameObject& parent) {
        GameObject& mark = object("Cross", parent);
        mark.getComponent<RectTransform>()->stretch();
        text(mark, "Mark", "\xE2\x9C\x95", 190, kCrossRed);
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

// Three sliders with their knobs: the settings page's sign.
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
    kit.text(coin, "Mark", "$", size * 0.62f, Color::rgb(0xB77A12));
}

// A loudspeaker drawn from a box and an arrowhead, with a sound wave.
void drawSpeaker(MenuKit& kit, GameObject& button) {
    GameObject& box = kit.placed("Box", button, {0.5f, 0.5f}, {-36, 0}, {30, 44});
    kit.image(box, kCream, 6);
    GameObject& cone = kit.placed("Cone", button, {0.5f, 0.5f}, {-8, 0}, {70, 100});
    kit.text(cone, "Shape", "\xE2\x97\x80", 92, kCream);
    GameObject& wave = kit.placed("Wave", button, {0.5f, 0.5f}, {36, 4}, {50, 100});
    kit.text(wave, "Shape", ")", 80, kCream);
}

// Four small arrows: the on-screen joystick's sign.
void drawJoystickSign(MenuKit& kit, GameObject& button) {
    struct Arrow {
        const char* name;
        const char* glyph;
        Vec2 at;
    };
    const Arrow arrows[] = {{"Up", "\xE2\x96\xB2", {0, 34}},
                            {"Down", "\xE2\x96\xBC", {0, -34}},
                            {"Left", "\xE2\x97\x80", {-36, 0}},
                            {"Right", "\xE2\x96\xB6", {36, 0}}};
    for (const Arrow& arrow : arrows) {
        GameObject& o = kit.placed(arrow.name, button, {0.5f, 0.5f}, arrow.at, {48, 48});
        kit.text(o, "Shape", arrow.glyph, 40, kCream);
    }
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

void buildSettingsPage(MenuKit& kit, GameObject& menuRoot, Menu& menu) {
    GameObject* card = nullptr;
    GameObject& page = kit.card("Settings", menuRoot, {1240, 480}, card);
    struct Switch {
        const char* name;
        Color colour;
        void (Menu::*press)();
        Handle<GameObject> Menu::*cross;
        void (*sign)(MenuKit&, GameObject&);
    };
    const Switch switches[] = {
        {"ButtonMusic", kGreen, &Menu::musicButtonClick, &Menu::musicOffCross,
         [](MenuKit& k, GameObject& b) { k.text(b, "Note", "\xE2\x99\xAB", 120, kCream); }},
        {"ButtonSound", kBlue, &Menu::soundButtonClick, &Menu::soundOffCross, &drawSpeaker},
        {"ButtonJoystick", kPurple, &Menu::joystickButtonClick, &Menu::joystickOffCross, &drawJoystickSign},
        {"ButtonUndo", kGold, &Menu::undoButtonClick, &Menu::undoOffCross,
         [](MenuKit& k, GameObject& b) { k.text(b, "Arrow", "\xE2\x86\xB6", 120, kCream); }}};
    float x = -420;
    for (const Switch& s : switches) {
        Button& button = kit.button(s.name, page, {x, -20}, {220, 220}, s.colour, "", 0,
                                    [&menu, press = s.press] { (menu.*press)(); });
        s.sign(kit, button.object());
        menu.*s.cross = &kit.cross(button.object());
        x += 280;
    }
    kit.button("ButtonBack", page, {570, 190}, {110, 110}, kPurple, "\xE2\x9C\x95", 58,
               [&menu] { menu.openCloseSettings(); });
    page.setShown(false);
}

// The coin packages and the ad removal are offered here once purchases are wired in; until then the
// page shows the shop's sign and can be closed.
void buildShopPage(MenuKit& kit, GameObject& menuRoot, Menu& menu) {
    GameObject* card = nullptr;
    GameObject& page = kit.card("Shop", menuRoot, {1000, 600}, card);
    drawCoin(kit, *card, {0, 60}, 200);
    GameObject& products = kit.object("Products", page);
    products.getComponent<RectTransform>()->place({0.5f, 0.5f}, {0, -170}, {900, 180});
    products.setShown(false);
    kit.button("ButtonBack", page, {450, 250}, {110, 110}, kPurple, "\xE2\x9C\x95", 58,
               [&menu] { menu.openCloseMarket(); });
    page.setShown(false);
    menu.iapStore = &page;
}

// A yes/no question card; its four texts are returned through `texts`.
struct QuestionTexts {
    Text *header, *question, *yes, *no;
};
GameObject& buildQuestion(MenuKit& kit, GameObject& parent, const std::string& name, QuestionTexts& texts,
                          std::function<void()> yes, std::function<void()> no) {
    GameObject* card = nullptr;
    GameObject& page = kit.card(name, parent, {1100, 560}, card);
    texts.header = &kit.text(*card, "Header", "", 72, kInk);
    texts.header->object().getComponent<RectTransform>()->place({0.5f, 1}, {0, -90}, {1000, 110});
    texts.question = &kit.text(*card, "Question", "", 46, kInk, false);
    texts.question->object().getComponent<RectTransform>()->place({0.5f, 0.5f}, {0, 30}, {960, 180});
    Button& yesButton =
        kit.button("ButtonYes", page, {-210, -170}, {340, 120}, kGreen, "", 0, std::move(yes));
    Button& noButton = kit.button("ButtonNo", page, {210, -170}, {340, 120}, kPeach, "", 0, std::move(no));
    texts.yes = &kit.text(yesButton.object(), "Label", "", 54, kCream);
    texts.no = &kit.text(noButton.object(), "Label", "", 54, kCream);
    page.setShown(false);
    return page;
}

void buildQuestions(MenuKit& kit, GameObject& mainPage, Menu& menu, GameScript& script,
                    SettingsStore* settings) {
    QuestionTexts restartTexts{};
    GameObject& restart = buildQuestion(
        kit, mainPage, "RestartQuestion", restartTexts, [&menu] { menu.restartClickYes(); },
        [&menu] { menu.restartClickNo(); });
    auto& restartController = restart.addComponent<RestartLevelController>();
    restartController.settingsStore = settings;
    restartController.restartLevelContainer = &restart;
    restartController.header = restartTexts.header;
    restartController.question = restartTexts.question;
    restartController.yes = restartTexts.yes;
    restartController.no = restartTexts.no;
    restartController.joystick = script.joystickContainer;
    restartController.setTexts(script.selectedLanguage.restartPanel);
    // The restart button and the answers show and hide the same question.
    menu.restartGameContainer = menu.restartPanel = &restart;

    QuestionTexts quitTexts{};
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
    GameObject& o = kit.placed("MenuButton", *script.levelObject, {1, 1}, {-125, -115}, {130, 130});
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
        GameObject& veil = kit.object("P_ButtonLevel", levelButton->object());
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
    buildSettingsPage(kit, root, menu);
    buildShopPage(kit, root, menu);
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
