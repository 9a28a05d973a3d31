// The tutorial scene: the tutorial board under the three-quarter camera, its game panel, menu and hint
// question, the eighteen instruction panels with their hands, the intro and the fade cover.
#include "content/scenes/play_scene_parts.h"
#include "content/scenes/scenes.h"
#include "services/account_hint_payment.h"
#include "services/consent_and_messages.h"
#include "content/scenes/tutorial_hands.h"
#include "content/scenes/ui_parts.h"
#include "engine/engine.h"
#include "engine/render.h"
#include "engine/ui.h"
#include "flow/restart_level_controller.h"
#include "level/level_controller.h"
#include "play/hand_move.h"
#include "play/hints.h"
#include "tutorial/game_script_tutorial.h"
#include "tutorial/menu_tutorial.h"
#include "tutorial/tutorial_action_listener.h"
#include "tutorial/tutorial_intro.h"

#include <functional>
#include <string>

namespace quarro {

namespace {

using ui::addImage;
using ui::addText;
using ui::labelledButton;
using ui::rectOf;
using ui::QuestionTexts;
using ui::uiObject;

using namespace ui::palette;

const Color kCrossRed = Color::rgb(0xE06767);
// The tutorial's purple, lighter than the game's.
const Color kMenuPurple = Color::rgb(0x7F74B8, 0.95f);
// The instruction panels sit below the board, left of the joystick.
constexpr Vec2 kPromptAt{-140, 30};
constexpr Vec2 kPromptSize{720, 240};

// What the builders below hand to each other.
struct TutorialParts {
    // The references must stay valid while the builders run; handlers that live longer capture a
    // component or a handle, not this struct.
    Scene& scene;
    GameObject& canvas;
    GameScriptTutorial& script;
    TutorialActionListener& listener;
    // Null until buildMenu has created the menu.
    MenuTutorial* menu = nullptr;
};

// Adds `press` to the button and returns that same button, so a handler can be wrapped round a
// labelledButton call in one expression.
Button& pressable(Button& button, std::function<void()> press) {
    button.addOnClick(std::move(press));
    return button;
}

// Lays a cross over the whole button and returns it, so that the caller can keep it for showing
// and hiding. As a child of the button it moves and disappears with it.
GameObject& crossOn(Scene& scene, GameObject& button) {
    GameObject& mark = uiObject(scene, "Cross", button);
    rectOf(mark).stretch();
    addText(scene, mark, "Mark", "\xE2\x9C\x95", 190, kCrossRed);
    return mark;
}

// Has to run before the other builders: it fills in the script's game panel, hint button and
// joystick container and the listener's menu background, which buildMenu, buildHintQuestion and
// buildPanels read.
void buildGamePanel(TutorialParts& t) {
    Scene& scene = t.scene;
    GameScriptTutorial& script = t.script;
    GameObject& panel = uiObject(scene, "GamePanel", t.canvas);
    rectOf(panel).stretch();
    script.gamePanel = &panel;

    HintButtonParts hint = buildHintButton(scene, panel);
    script.hintButton = &hint.button;
    script.hintCount = &hint.count;
    // Script and listener hold the same button: the script as part of its panel, the listener as
    // the control of a tutorial step.
    t.listener.useHintPanelButton = &hint.button;

    GameObject& record = uiObject(scene, "RecordPanel", panel);
    rectOf(record).place({0.5f, 1}, {0, -50}, {280, 110}, {0.5f, 1});
    addImage(record, Color::rgb(0xE98A8A, 0.92f), 55).raycastTarget = false;
    record.setShown(false);
    script.recordPanel = &record;

    GameObject& pad = buildJoystickPad(scene, panel);
    pad.setShown(false);
    script.joystickContainer = &pad;
    // The arrows are looked up by child name and used at once, so these four names must match the
    // ones buildJoystickPad gives. buildPanels looks up the same names for its hands.
    t.listener.joystickLeftButton = pad.child("Left")->getComponent<Button>();
    t.listener.joystickRightButton = pad.child("Right")->getComponent<Button>();
    t.listener.joystickUpButton = pad.child("Up")->getComponent<Button>();
    t.listener.joystickDownButton = pad.child("Down")->getComponent<Button>();

    GameObject& over = uiObject(scene, "GameOver", panel);
    rectOf(over).place({0.5f, 0.5f}, {0, 40}, {960, 240});
    addImage(over, kCover, 70).raycastTarget = false;
    script.gameOverText = &addText(scene, over, "GameOverText", "", 96, kCream);
    over.setShown(false);
    script.gameOverTextObject = &over;

    // The menu's background lies under the menu button, so the button stays on top and closes the menu.
    GameObject& background = uiObject(scene, "MenuBackground", panel);
    // The negative insets make the veil reach 80 units past the panel on the left and on the
    // right.
    rectOf(background).stretch(-80, 0, -80, 0);
    Image& veil = addImage(background, kVeil);
    auto& backgroundButton = background.addComponent<Button>();
    backgroundButton.targetGraphic = &veil;
    // White for both tints leaves the veil's colour as it is; otherwise the whole screen would
    // change shade whenever the pointer rests on it or presses it.
    backgroundButton.pressedTint = backgroundButton.highlightedTint = Color{1, 1, 1, 1};
    background.setShown(false);
    // The listener keeps the button component; buildMenu goes from it to the object when the menu
    // needs the background itself.
    t.listener.menuBackgroundObject = &backgroundButton;

    // Created after the background on purpose: later children of a panel are drawn over earlier
    // ones, so moving this line up would put the button under the veil.
    t.listener.mainMenuButton = &buildMenuButton(scene, panel);
}

GameObject& buildRestartQuestion(Scene& scene, GameObject& parent, MenuTutorial& menu, QuestionTexts& texts) {
    const ui::CardPage question = ui::cardPage(scene, parent, "RestartQuestion", kVeil, {1100, 560}, kCard, 56);
    GameObject& page = question.page;
    GameObject& card = question.card;
    texts.header = &addText(scene, card, "Header", "", 72, kInk);
    rectOf(texts.header->object()).place({0.5f, 1}, {0, -90}, {1000, 110});
    texts.question = &addText(scene, card, "Question", "", 46, kInk, false);
    rectOf(texts.question->object()).place({0.5f, 0.5f}, {0, 30}, {960, 180});
    Button& yes = pressable(labelledButton(scene, page, "ButtonYes", {0.5f, 0.5f}, {-210, -170}, {340, 120}, kGreen,
                                           "", 54),
                            [&menu] { menu.restartClickYes(); });
    Button& no = pressable(labelledButton(scene, page, "ButtonNo", {0.5f, 0.5f}, {210, -170}, {340, 120}, kPeach, "",
                                          54),
                           [&menu] { menu.restartClickNo(); });
    texts.yes = &ui::labelOf(yes);
    texts.no = &ui::labelOf(no);
    page.setShown(false);
    return page;
}

// The menu has no close button and its settings page no back button: the script closes them, so that
// no page can be left before its step is done.
void buildMenu(TutorialParts& t, SettingsStore* settings) {
    Scene& scene = t.scene;
    GameObject& root = uiObject(scene, "Menu", t.canvas);
    rectOf(root).stretch();
    auto& menu = root.addComponent<MenuTutorial>();
    t.menu = &menu;
    menu.settingsStore = settings;
    menu.gamePanel = t.script.gamePanel;
    menu.joystickButtonContainer = t.script.joystickContainer;
    menu.bgCloud = &t.listener.menuBackgroundObject->object();
    t.script.menuPanel = &root;
    t.listener.menuPanel = &root;

    GameObject& main = uiObject(scene, "MainMenu", root);
    rectOf(main).stretch();
    GameObject& card = uiObject(scene, "Card", main);
    rectOf(card).place({0.5f, 0.5f}, {0, 0}, {820, 640});
    addImage(card, kCard, 56);
    Text& title = addText(scene, card, "Title", t.script.selectedLanguage.pause, 84, kInk);
    rectOf(title.object()).place({0.5f, 1}, {0, -100}, {600, 120});
    pressable(labelledButton(scene, main, "ButtonRestart", {0.5f, 0.5f}, {0, 40}, {560, 130}, kGreen,
                             t.script.selectedLanguage.restartPanel.title, 56),
              [&menu] { menu.restartButtonClick(); });
    Button& settingsButton =
        labelledButton(scene, main, "ButtonSettings", {0.5f, 0.5f}, {0, -170}, {170, 150}, kMenuPurple, "", 0);
    for (int i = 0; i < 3; ++i) {
        const float y = 34.0f - 34.0f * static_cast<float>(i);
        GameObject& bar = uiObject(scene, "Slider" + std::to_string(i + 1), settingsButton.object());
        rectOf(bar).place({0.5f, 0.5f}, {0, y}, {96, 12});
        addImage(bar, kCream, 6).raycastTarget = false;
        GameObject& knob = uiObject(scene, "Knob" + std::to_string(i + 1), settingsButton.object());
        rectOf(knob).place({0.5f, 0.5f}, {i == 1 ? 24.0f : -24.0f, y}, {28, 28});
        addImage(knob, kCream, 14).raycastTarget = false;
    }
    t.listener.settingsMenuButton = &settingsButton;
    main.setShown(false);

    // No veil of its own: the menu's background already lies under the pages, and the menu button
    // must stay pressable above it.
    GameObject& page = uiObject(scene, "Settings", root);
    rectOf(page).stretch();
    GameObject& settingsCard = uiObject(scene, "Card", page);
    rectOf(settingsCard).place({0.5f, 0.5f}, {0, 0}, {1000, 480});
    addImage(settingsCard, kCard, 56);
    struct Switch {
        const char* name;
        Color colour;
        const char* sign;
        Handle<GameObject> MenuTutorial::*cross;
        void (MenuTutorial::*press)();
    };
    const Switch switches[] = {
        {"ButtonMusic", kGreen, "\xE2\x99\xAB", &MenuTutorial::musicOffCross, &MenuTutorial::musicButtonClick},
        {"ButtonSound", kBlue, "\xE2\x97\x80)", &MenuTutorial::soundOffCross, &MenuTutorial::soundButtonClick},
        {"ButtonJoystick", kMenuPurple, "\xE2\x9C\xA5", &MenuTutorial::joystickOffCross, nullptr}};
    float x = -300;
    for (const Switch& s : switches) {
        Button& button = labelledButton(scene, page, s.name, {0.5f, 0.5f}, {x, 0}, {220, 220}, s.colour, s.sign, 110);
        if (s.press) button.addOnClick([&menu, press = s.press] { (menu.*press)(); });
        menu.*s.cross = &crossOn(scene, button.object());
        x += 300;
    }
    t.listener.joystickMenuButton = page.child("ButtonJoystick")->getComponent<Button>();
    page.setShown(false);

    QuestionTexts texts;
    GameObject& restart = buildRestartQuestion(scene, main, menu, texts);
    t.script.restartLevelContainer = &addRestartController(restart, texts, menu);
}

// The hint question of the hint step. It has only its "yes": the script waits for it.
void buildHintQuestion(TutorialParts& t) {
    Scene& scene = t.scene;
    GameObject& container = uiObject(scene, "HintPanels", t.canvas);
    rectOf(container).stretch();
    auto& labels = container.addComponent<HintPanelController>();
    t.script.hintContainerPanel = &labels;

    const ui::CardPage panel = ui::cardPage(scene, container, "BuyHintQuestionPanel", kShade, {1100, 640}, kCream, 48);
    GameObject& question = panel.page;
    GameObject& card = panel.card;
    labels.title = &addText(scene, card, "Title", "", 64, kInk);
    rectOf(labels.title->object()).place({0.5f, 0.5f}, {0, 210}, {1000, 120});
    labels.question = &addText(scene, card, "Message", "", 46, kInk);
    rectOf(labels.question->object()).place({0.5f, 0.5f}, {0, 40}, {1000, 200});
    Button& yes = labelledButton(scene, card, "YesButton", {0.5f, 0.5f}, {0, -200}, {320, 120}, kGreen, "", 50);
    labels.yes = &ui::labelOf(yes);
    question.setShown(false);
    t.script.buyHintQuestionPanel = &question;
    t.listener.useHintYesButton = &yes;

    auto& hints = t.script.object().addComponent<GameHints>();
    hints.board = &t.script;
    hints.payment = std::make_shared<AccountHintPayment>(t.script.user);
    hints.ownAccount = true;
    hints.hintButton = t.script.hintButton;
    hints.buyHintQuestionPanel = &question;
    Handle<GameScriptTutorial> owner(&t.script);
    hints.pauseGame = [owner] {
        if (owner) owner->pauseGame();
    };
    hints.unPauseGame = [owner] {
        if (owner) owner->unPauseGame();
    };
}

// The hand of one instruction panel: on a control, or a swipe from the first character.
struct PanelHand {
    const char* target; // a path under the canvas, or none for a swipe
    Direction pointing;
    // Only x is tested to tell whether there is a swipe, so a swipe straight up or down would
    // count as none.
    Vec2 swipe;
};

void buildPanels(TutorialParts& t, Camera& camera) {
    Scene& scene = t.scene;
    GameObject& panels = uiObject(scene, "TutorialPanels", t.canvas);
    rectOf(panels).stretch();
    TutorialActionListener& listener = t.listener;

    GameObject& title = uiObject(scene, "Title", panels);
    // At the top left, where the game panel shows the level number: clear of the hint and menu buttons.
    rectOf(title).place({0, 1}, {60, -50}, {480, 110}, {0, 1});
    addImage(title, kMenuPurple, 45).raycastTarget = false;
    listener.staticTitle = &addText(scene, title, "Text", "", 50, kCream);

    const Vec2 upRight{1, 1}, downRight{1, -1};
    const PanelHand hands[TutorialActionListener::kSteps] = {
        {nullptr, Direction::UP, upRight},
        {nullptr, Direction::UP, upRight},
        {nullptr, Direction::UP, downRight},
        {nullptr, Direction::UP, downRight},
        {"GamePanel/MenuButton", Direction::UP, {}},
        {"Menu/MainMenu/ButtonSettings", Direction::UP, {}},
        {"Menu/Settings/ButtonJoystick", Direction::UP, {}},
        {"GamePanel/MenuButton", Direction::UP, {}},
        {}, {}, {}, {},
        {"GamePanel/HintButton", Direction::UP, {}},
        {"HintPanels/BuyHintQuestionPanel/Card/YesButton", Direction::RIGHT, {}},
        {}, {}, {}, {}};
    for (size_t i = 0; i < TutorialActionListener::kSteps; ++i) {
        const std::string name = "Panel" + std::to_string(i + 1);
        Text& text = buildPromptCard(scene, panels, name, {0.5f, 0}, kPromptAt, kPromptSize, {0.5f, 0});
        GameObject& panel = *text.object().parent();
        listener.panelDescription[i] = &text;
        listener.guiList.emplace_back(&panel);
        const PanelHand& h = hands[i];
        GameObject* target = h.target ? t.canvas.find(h.target) : nullptr;
        // The hand comes and goes with its panel; it places itself from the panel's own rectangle.
        if (target) {
            buildHandOn(scene, panel, "Hand", *target, h.pointing, false);
        } else if (h.swipe.x != 0) {
            HandMove& hand = buildHand(scene, panel, "Hand", Direction::UP);
            hand.board = &t.script;
            hand.camera = &camera;
            hand.swipe = h.swipe;
            hand.reach = 230;
            hand.speed = 30;
        }
    }

    GameObject& joystickHands = uiObject(scene, "Hands", panels);
    rectOf(joystickHands).stretch();
    struct Pointer {
        const char* button;
        Direction pointing;
        Handle<GameObject> TutorialActionListener::*hand;
    };
    const Pointer pointers[] = {
        {"Left", Direction::DOWN, &TutorialActionListener::joystickHandLeft},
        {"Right", Direction::DOWN, &TutorialActionListener::joystickHandRight},
        {"Up", Direction::DOWN, &TutorialActionListener::joystickHandUp},
        {"Down", Direction::RIGHT, &TutorialActionListener::joystickHandDown}};
    for (const Pointer& p : pointers) {
        GameObject& target = *t.script.joystickContainer->child(p.button);
        HandMove& hand = buildHandOn(scene, joystickHands, std::string("JoystickHand") + p.button, target, p.pointing,
                                     false);
        hand.object().setShown(false);
        listener.*p.hand = &hand.object();
    }

    const ui::CardPage page = ui::cardPage(scene, panels, "Finish", kVeil, {1100, 560}, kCard, 56);
    GameObject& finish = page.page;
    GameObject& card = page.card;
    listener.finishDescription = &addText(scene, card, "Text", "", 60, kInk);
    rectOf(listener.finishDescription->object()).stretch(70, 200, 70, 60);
    Button& okButton = labelledButton(scene, finish, "OkButton", {0.5f, 0.5f}, {0, -170}, {360, 130}, kGreen, "", 56);
    listener.ok = &ui::labelOf(okButton);
    okButton.addOnClick([l = Handle<TutorialActionListener>(&listener)] {
        if (l) l->goToGame();
    });
    finish.setShown(false);
    listener.guiList.emplace_back(&finish);
}

void buildIntro(TutorialParts& t) {
    Scene& scene = t.scene;
    GameObject& panel = uiObject(scene, "TutorialIntro", t.canvas);
    rectOf(panel).stretch();
    auto& intro = panel.addComponent<TutorialIntro>();
    t.script.tutorialIntro = &intro;

    GameObject& backdrop = uiObject(scene, "Background", panel);
    rectOf(backdrop).stretch();
    addImage(backdrop, kCover.withAlpha(0.7f));
    intro.background = &backdrop.addComponent<CanvasGroup>();

    GameObject& card = uiObject(scene, "Card", panel);
    rectOf(card).place({0.5f, 0.5f}, {0, 60}, {1200, 420});
    addImage(card, kCard, 56);
    intro.canvasList.emplace_back(&card.addComponent<CanvasGroup>());
    intro.tutorialIntroTitle = &addText(scene, card, "Title", "", 66, kInk);
    rectOf(intro.tutorialIntroTitle->object()).stretch(70, 60, 70, 60);

    Button& ok = labelledButton(scene, panel, "OkButton", {0.5f, 0.5f}, {0, -250}, {420, 130}, kGreen, "", 56);
    intro.tutorialIntroOk = &ui::labelOf(ok);
    intro.canvasList.emplace_back(&ok.object().addComponent<CanvasGroup>());
    ok.addOnClick([i = Handle<TutorialIntro>(&intro)] {
        if (i) i->startHideAnimation();
    });
}

} // namespace

// Puts the script and the listener on the camera first, since the builders do little more than
// create objects and store handles to them in those two components. The language follows, then the
// pages, and last the cover and the message panel, because on the canvas a later child is drawn
// over an earlier one.
void buildTutorialScene(Scene& scene, SettingsStore* settings, const std::string& language) {
    GameObject& platform = scene.createObject("Platform");

    GameObject& cam = scene.createObject("Main Camera");
    Camera& camera = addPlayCamera(cam);
    auto& script = cam.addComponent<GameScriptTutorial>();
    script.platform = &platform;
    script.settingsStore = settings;
    script.languageName = language.empty() ? "English" : language;
    auto& listener = cam.addComponent<TutorialActionListener>();
    listener.settingsStore = settings;
    addSceneSources(cam);
    addBoardFraming(cam, camera, platform, script);
    scene.createObject("Light").addComponent<Light>().direction = kBoardLightDirection;

    // The language's pause and restart words are needed while the menu is built.
    if (std::optional<LanguageDO> lang = LevelController(scene.engine().resources(), scene.engine().log())
                                             .LoadLanguageData(script.languageName))
        script.selectedLanguage = *lang;

    // If the language could not be loaded, the script keeps its default texts and the scene is
    // built all the same.
    GameObject& canvas = scene.createObject("Canvas");
    canvas.addComponent<Canvas>();
    TutorialParts parts{scene, canvas, script, listener};
    // The order is fixed: the menu and the hint question read what the game panel stored, the
    // panels look up controls of all three, and the intro has to lie on top of them.
    buildGamePanel(parts);
    buildMenu(parts, settings);
    buildHintQuestion(parts);
    buildPanels(parts, camera);
    buildIntro(parts);

    GameObject& cover = uiObject(scene, "Cover", canvas);
    rectOf(cover).stretch();
    Image& block = addImage(cover, kCover);
    // The cover stays over the canvas even when it cannot be seen, so it must let the pointer
    // through, or no button below it could be pressed.
    block.raycastTarget = false;
    listener.gameBlock = &block;

    // The backend's messages reach the tutorial too, over everything.
    auto& messages = cam.addComponent<MessagePanelShower>();
    // Built after the cover; the other way round, the cover would hide the messages.
    messages.messageController = &buildMessagePanel(scene, canvas, script.selectedLanguage);
    messages.achievementTitle = script.selectedLanguage.iapPanel.messageTitle;
}

} // namespace quarro
