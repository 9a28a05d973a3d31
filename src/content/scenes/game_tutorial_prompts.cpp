// The game scene's tutorial panel: the hands and texts of the first levels over the board, the menu and
// the hint panels, wired to the prompt controller and its hand handlers.
#include "content/scenes/scenes.h"
#include "content/scenes/tutorial_hands.h"
#include "content/scenes/ui_parts.h"
#include "engine/render.h"
#include "engine/scene.h"
#include "engine/ui.h"
#include "flow/game_script.h"
#include "flow/menu.h"
#include "flow/tutorial_controller.h"
#include "play/hand_move.h"

namespace quarro {

namespace {

using ui::addImage;
using ui::rectOf;
using ui::uiObject;

// Builds a panel on the canvas and fills the fields of its TutorialController with level layers,
// pointing hands and text cards. ShownWith ties the panel to the game panel, while the layers and
// hands start hidden and wait for the controller. A hand laid over a menu or hint button carries a
// handler whose onPress runs on its click. The targets are looked up by path first, so the game
// panel, the menu and the hint panels must exist before the builder runs.
const Color kVeil = Color::rgb(0x2A2540, 0.12f);

// Shows `panel` while its own object is active: the prompts come and go with the game panel.
class ShownWith : public Component {
  public:
    // Empty until the builder assigns it after addComponent, so both callbacks test it first.
    Handle<GameObject> panel;
    void onEnable() override {
        if (panel) panel->setShown(true);
    }
    void onDisable() override {
        if (panel) panel->setShown(false);
    }
};

// The controller is given the card, not the writing inside it, so that both show and hide
// together. The parent is dereferenced untested: `text` must sit inside a card.
GameObject& cardOf(Text& text) {
    return *text.object().parent();
}

// A full-screen layer; with `catchesTouches` an image that takes the presses meant for what lies below.
GameObject& layer(Scene& scene, GameObject& parent, const std::string& name, bool catchesTouches) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).stretch();
    if (catchesTouches) {
        addImage(o, kVeil);
        // No click action is added, so a press that lands on the veil itself stops there and does
        // nothing.
        o.addComponent<Button>().pressedTint = Color{1, 1, 1, 1};
    }
    o.setShown(false);
    return o;
}

// The level-1 hands: each shows the swipe that makes its move, starting at the first character.
void buildSwipeHands(Scene& scene, GameObject& level, TutorialController& prompts, GameScript& script,
                     Camera* camera) {
    struct Swipe {
        const char* name;
        // A pointer to member lets one loop fill four different controller fields.
        Handle<GameObject> TutorialController::*hand;
        Vec2 gesture;
    };
    // The signs match the offsets of the joystick's buttons: Up is (-1, 1) here and (-96, 96) on
    // the pad.
    const Swipe swipes[] = {{"HandLeft", &TutorialController::handLeft, {-1, -1}},
                            {"HandRight", &TutorialController::handRight, {1, 1}},
                            {"HandUp", &TutorialController::handUp, {-1, 1}},
                            {"HandDown", &TutorialController::handDown, {1, -1}}};
    for (const Swipe& s : swipes) {
        HandMove& hand = buildHand(scene, level, s.name, Direction::UP);
        hand.board = &script;
        hand.camera = camera;
        hand.swipe = s.gesture;
        hand.reach = 230;
        hand.speed = 30;
        hand.object().setShown(false);
        prompts.*s.hand = &hand.object();
    }
}

template <class Handler>
Handler& pressHandler(HandMove& hand, GameScript& script, TutorialController& prompts) {
    // `Handler` can be any component with `gameScript`, `tutorialController` and `onPress()`.
    auto& handler = hand.object().addComponent<Handler>();
    handler.gameScript = &script;
    handler.tutorialController = &prompts;
    // The hand must already carry a Button, as the result is used untested. The hands sent here
    // are those built with `true` as the last argument of buildHandOn; the joystick pointers,
    // built with `false`, stay out. The click holds a Handle and tests it, so an empty one turns
    // the press into nothing.
    hand.object().getComponent<Button>()->addOnClick([h = Handle<Handler>(&handler)] {
        if (h) h->onPress();
    });
    hand.object().setShown(false);
    return handler;
}

template <class Handler>
void menuHandler(HandMove& hand, GameScript& script, TutorialController& prompts, Menu& menu) {
    // Only for handlers that also have `menuObject` and `menu`; the two hint hands go straight to
    // pressHandler.
    Handler& handler = pressHandler<Handler>(hand, script, prompts);
    handler.menuObject = &menu.object();
    handler.menu = &menu;
}

} // namespace

void buildGameTutorialPrompts(Scene& scene, GameObject& canvas, GameScript& script) {
    GameObject* gamePanel = script.gamePanel.get();
    GameObject* menuRoot = canvas.child("Menu");
    Menu* menu = menuRoot ? menuRoot->getComponent<Menu>() : nullptr;
    GameObject* menuButton = canvas.find("GamePanel/MenuButton");
    GameObject* settingsButton = canvas.find("Menu/MainMenu/ButtonSettings");
    GameObject* joystickSwitch = canvas.find("Menu/Settings/ButtonJoystick");
    GameObject* hintButton = canvas.find("GamePanel/HintButton");
    GameObject* yesButton = canvas.find("HintPanels/BuyHintQuestionPanel/Card/YesButton");
    // Tested before anything is created: if one target is missing, the scene is left untouched
    // instead of getting half a tutorial.
    if (!gamePanel || !menu || !menuButton || !settingsButton || !joystickSwitch || !hintButton || !yesButton)
        return;
    // Looked up once, so the camera has to be in the scene by now for the swipe hands to get it.
    Camera* camera = scene.findComponent<Camera>();

    // A child of the canvas, not of the game panel, so it would not follow the game panel's
    // visibility without ShownWith.
    GameObject& panel = uiObject(scene, "TutorialPanel", canvas);
    rectOf(panel).stretch();
    auto& prompts = panel.addComponent<TutorialController>();
    prompts.gameScript = &script;
    prompts.menu = menu;
    panel.setShown(false);
    gamePanel->addComponent<ShownWith>().panel = &panel;

    auto& visibility = gamePanel->addComponent<TutorialHintButtonVisibility>();
    visibility.gameScript = &script;
    visibility.hintButtonObject = hintButton;
    // Both names must match the children that buildHintButton creates.
    visibility.hintIcon = hintButton->child("Coin");
    visibility.hintText = hintButton->child("HintCount");
    prompts.hintButtonVisiblity = &visibility;

    // No veil here: the swipes this layer teaches are made on the board beneath it.
    GameObject& first = layer(scene, panel, "FirstTutorialLevel", false);
    prompts.firstTutorialLevel = &first;
    buildSwipeHands(scene, first, prompts, script, camera);

    // Kept outside the three level layers, so a joystick hand can show whichever of them is on.
    // Only the hands are hidden, not this container.
    GameObject& pointers = uiObject(scene, "JoystickPointers", panel);
    rectOf(pointers).stretch();
    struct Pointer {
        const char* name;
        const char* button;
        Direction pointing;
        Handle<GameObject> TutorialController::*hand;
    };
    const Pointer joystickHands[] = {
        {"JoyStickPointerHandLeft", "GamePanel/Joystick/Left", Direction::DOWN,
         &TutorialController::joyStickPointerHandLeft},
        {"JoyStickPointerHandRight", "GamePanel/Joystick/Right", Direction::DOWN,
         &TutorialController::joyStickPointerHandRight},
        {"JoyStickPointerHandUp", "GamePanel/Joystick/Up", Direction::DOWN,
         &TutorialController::joyStickPointerHandUp},
        {"JoyStickPointerHandDown", "GamePanel/Joystick/Down", Direction::RIGHT,
         &TutorialController::joyStickPointerHandDown}};
    // A joystick button that isn't found just leaves its hand out and the controller's field
    // unset, unlike the targets tested above, which stop the whole build.
    for (const Pointer& p : joystickHands)
        if (GameObject* target = canvas.find(p.button)) {
            HandMove& hand = buildHandOn(scene, pointers, p.name, *target, p.pointing, false);
            hand.object().setShown(false);
            prompts.*p.hand = &hand.object();
        }

    // The hands are children of the veiled layer and so lie above its veil: they can be pressed
    // while the real buttons below are covered, and their handlers act on the press.
    GameObject& second = layer(scene, panel, "SecondTutorialLevel", true);
    prompts.secondTutorialLevel = &second;
    HandMove& menuHand = buildHandOn(scene, second, "MenuButtonHand", *menuButton, Direction::UP, true);
    menuHandler<TutorialHandMenuClick>(menuHand, script, prompts, *menu);
    prompts.menuButtonHand = &menuHand.object();
    HandMove& settingsHand = buildHandOn(scene, second, "SettingsButtonHand", *settingsButton, Direction::UP, true);
    menuHandler<TutorialHandSettingsClick>(settingsHand, script, prompts, *menu);
    prompts.settingsButtonHand = &settingsHand.object();
    HandMove& switchHand = buildHandOn(scene, second, "JoystickButtonHand", *joystickSwitch, Direction::UP, true);
    menuHandler<TutorialHandJoystickClick>(switchHand, script, prompts, *menu);
    prompts.joystickButtonHand = &switchHand.object();

    GameObject& third = layer(scene, panel, "ThirdTutorialLevel", true);
    prompts.thirdTutorialLevel = &third;
    HandMove& hintHand = buildHandOn(scene, third, "HintButtonHand", *hintButton, Direction::UP, true);
    pressHandler<TutorialHandHintClick>(hintHand, script, prompts);
    prompts.hintButtonHand = &hintHand.object();
    HandMove& yesHand = buildHandOn(scene, third, "HintYesButtonHand", *yesButton, Direction::RIGHT, true);
    pressHandler<TutorialHandHintYesClick>(yesHand, script, prompts);
    prompts.hintYesButtonHand = &yesHand.object();

    // The texts: below the board, left of the joystick; while the menu is open, at the top, clear of its
    // pages.
    struct Prompt {
        const char* name;
        Handle<GameObject> TutorialController::*text;
        bool top;
    };
    const Prompt texts[] = {{"CrossOverAllCubeText", &TutorialController::crossOverAllCubeText, false},
                            {"PlayerFreeText", &TutorialController::playerFreeText, false},
                            {"MenuButtonHandText", &TutorialController::menuButtonHandText, false},
                            {"SettingsButtonHandText", &TutorialController::settingsButtonHandText, true},
                            {"JoystickButtonHandText", &TutorialController::joystickButtonHandText, true},
                            {"CloseMenuText", &TutorialController::closeMenuText, true},
                            {"TapJoystickText", &TutorialController::tapJoystickText, false},
                            {"UseHintButtonText", &TutorialController::useHintButtonText, false},
                            {"UseHintMovementText", &TutorialController::useHintMovementText, false},
                            {"BonusHintText", &TutorialController::bonusHintText, false},
                            {"FirstFallText", &TutorialController::firstFallText, false}};
    for (const Prompt& t : texts) {
        // Anchor and pivot are the same point. A top card hangs 30 below the upper edge; a bottom
        // card is shifted 140 to the left, so its 720 width runs from -500 to 220 about the
        // middle, leaving the right corner to the joystick.
        Text& text = t.top ? buildPromptCard(scene, panel, t.name, {0.5f, 1}, {0, -30}, {900, 140}, {0.5f, 1})
                           : buildPromptCard(scene, panel, t.name, {0.5f, 0}, {-140, 30}, {720, 240}, {0.5f, 0});
        prompts.*t.text = &cardOf(text);
    }
    // Comes after the loop, because only then does the controller hold its eleven cards. The
    // script's language must be chosen by this point.
    prompts.setTexts(script.selectedLanguage.tutorialPanel);
}

} // namespace quarro
