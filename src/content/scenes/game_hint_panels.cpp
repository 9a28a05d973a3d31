// The game scene's coin account and hint panels: the backend service, the hint question and no-hint
// panels, the connection panel, the hint button's wiring, and the hint replay of a started level.
#include "content/scenes/scenes.h"
#include "content/scenes/ui_parts.h"
#include "engine/engine.h"
#include "services/account_hint_payment.h"
#include "engine/ui.h"
#include "flow/game_script.h"
#include "flow/panel_transition.h"
#include "play/hint_test.h"
#include "play/hints.h"
#include "play/player.h"
#include "presentation/game_intro_animation.h"
#include "presentation/intro_video_player.h"
#include "services/gs_connection_test_controller.h"
#include "services/local_backend_client.h"
#include "services/user_service.h"

#include <memory>

namespace quarro {

namespace {

using ui::addImage;
using ui::rectOf;
using ui::uiObject;

using namespace ui::palette;

const Color kYes = kGreen;
const Color kNo = Color::rgb(0xE98A8A);

Text& addLabel(Scene& scene, GameObject& parent, const std::string& name, const std::string& value, Vec2 at,
               Vec2 size, float fontSize, Color colour = kInk) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place({0.5f, 0.5f}, at, size);
    return ui::addWords(o, value, fontSize, colour);
}

// Holds references for use while the panel is being wired; code that needs the label later keeps a
// handle to it instead.
struct LabelledButton {
    Button& button;
    Text& label;
};

LabelledButton addButton(Scene& scene, GameObject& parent, const std::string& name, const std::string& value,
                         Vec2 at, Color colour) {
    GameObject& o = uiObject(scene, name, parent);
    rectOf(o).place({0.5f, 0.5f}, at, {320, 120});
    Image& look = addImage(o, colour, 36);
    auto& button = o.addComponent<Button>();
    button.targetGraphic = &look;
    // The writing colour is derived from the button's fill, so a new button colour needs no
    // separate text colour.
    Text& label = addLabel(scene, o, "Label", value, {0, 0}, {300, 110}, 50, ui::writingOn(colour));
    return {button, label};
}

// A hidden panel over the whole screen: a shade that takes the presses meant for what lies under it,
// and a card in the middle. Returns the card.
GameObject& addDialog(Scene& scene, GameObject& parent, const std::string& name, Handle<GameObject>& panel) {
    const ui::CardPage dialog = ui::cardPage(scene, parent, name, kShade, {940, 640}, kCream, 48);
    dialog.page.setShown(false);
    panel = &dialog.page;
    return dialog.card;
}

// The one backend service of the game: the one that survives from an earlier scene, or a new one.
UserService& backendService(Scene& scene, const GameSceneSetup& setup) {
    if (UserService* existing = UserService::instance.get()) return *existing;
    Engine& engine = scene.engine();
    std::unique_ptr<BackendClient> client;
    if (setup.makeBackend) {
        client = setup.makeBackend(engine);
    } else if (setup.dataDir.empty()) {
        // No data folder: an account of this run only, so that nothing is written where nobody asked.
        LocalBackendConfig config;
        config.packagesFile = LocalBackend::packagesFileIn(engine.resources().root());
        config.receiptKey = gameReceiptKey(engine, setup.services);
        client = std::make_unique<LocalBackendClient>(std::move(config), setup.backend, engine.log(),
                                                      engine.time());
    } else {
        client = createGameBackendClient(setup.backend, setup.dataDir, engine, gameReceiptKey(engine, setup.services),
                                         setup.services.storeLedger);
    }
    GameObject& holder = scene.createObject("BackendManager");
    return holder.addComponent<UserService>(GameScript::user, std::move(client));
}

void buildHintQuestionPanels(Scene& scene, GameObject& canvas, GameScript& script, GameHints& hints) {
    const ShowHintPanelLang& lang = script.selectedLanguage.showHintPanel;
    GameObject& container = uiObject(scene, "HintPanels", canvas);
    rectOf(container).stretch();
    // The texts are recorded here as well as placed on the cards, so the labels can be reached
    // after the panels are built.
    auto& labels = container.addComponent<HintPanelController>();

    GameObject& question = addDialog(scene, container, "BuyHintQuestionPanel", hints.buyHintQuestionPanel);
    labels.title = &addLabel(scene, question, "Title", lang.title, {0, 210}, {860, 120}, 64);
    labels.question = &addLabel(scene, question, "Message", lang.message, {0, 40}, {860, 200}, 46);
    LabelledButton yes = addButton(scene, question, "YesButton", lang.yes, {-190, -200}, kYes);
    LabelledButton no = addButton(scene, question, "NoButton", lang.no, {190, -200}, kNo);
    labels.yes = &yes.label;
    labels.no = &no.label;
    // The callback keeps a Handle and tests it at each press instead of holding a bare reference
    // to the hints.
    yes.button.addOnClick([h = Handle<GameHints>(&hints)] {
        if (h) h->giveHint();
    });
    no.button.addOnClick([h = Handle<GameHints>(&hints)] {
        if (h) h->hideHintPanel();
    });

    GameObject& none = addDialog(scene, container, "NoHintPanel", hints.noHintPanel);
    labels.noHint = &addLabel(scene, none, "Message", lang.noHintText, {0, 90}, {860, 260}, 50);
    LabelledButton ok = addButton(scene, none, "OkButton", lang.ok, {0, -200}, kYes);
    labels.ok = &ok.label;
    ok.button.addOnClick([h = Handle<GameHints>(&hints)] {
        if (h) h->hideNoHintPanel();
    });
}

GSConnectionTestController& buildConnectionPanel(Scene& scene, GameObject& canvas, GameScript& script,
                                                 GameHints& hints) {
    const GSConnectionTestPanelLang& lang = script.selectedLanguage.gSConnectionTestPanelLang;
    // This call must come first: it fills hints.gsConnectionTestPanel, which the next line
    // dereferences to attach the controller.
    GameObject& card = addDialog(scene, canvas, "GSConnectionTestPanel", hints.gsConnectionTestPanel);
    auto& panel = hints.gsConnectionTestPanel->addComponent<GSConnectionTestController>();
    panel.header = &addLabel(scene, card, "Title", lang.title, {0, 210}, {860, 120}, 64);
    panel.message = &addLabel(scene, card, "Message", lang.message, {0, 40}, {860, 200}, 46);
    LabelledButton retry = addButton(scene, card, "RetryButton", lang.retry, {0, -200}, kYes);
    panel.okButton = &retry.button.object();
    panel.okButtonText = &retry.label;
    retry.button.addOnClick([p = Handle<GSConnectionTestController>(&panel)] {
        if (p) p->closeGsConnectionTestPanel();
    });
    // The waiting text takes the same place as the retry button, so the two are meant to
    // alternate; it starts hidden.
    GameObject& waiting = uiObject(scene, "WaitingForConnection", card);
    rectOf(waiting).place({0.5f, 0.5f}, {0, -200}, {860, 120});
    panel.waitingForConnection = &waiting;
    panel.waitingForConnectionText = &addLabel(scene, waiting, "Text", lang.waiting, {0, 0}, {860, 110}, 46);
    waiting.setShown(false);
    return panel;
}

// Plays one hint path of the level that `--level` started, once its board is released; an
// introduction and an intro video on the way are pressed through as a tap would.
class HintReplayStarter : public Component {
  public:
    Handle<GameScript> script;
    Handle<HintTest> hintTest;
    int32_t path = 0; // index into the level's hint paths
    bool done = false;

    void update(float) override {
        if (done || !script || !hintTest) return;
        // While the introduction runs, nothing else is checked. The range test relies on the order
        // of the enum's values: from WAITING to FOREGROUND_WAIT the state is moved on to the
        // fade-out, and in any other state the introduction is left to continue.
        if (GameIntroAnimation* intro = script->gameIntroAnimation.get(); intro && intro->isAnimating) {
            using State = GameIntroAnimation::AnimationState;
            if (intro->state >= State::WAITING && intro->state <= State::FOREGROUND_WAIT)
                intro->state = State::FOREGROUND_FADE_OUT;
            return;
        }
        // The intro video that opens with a new piece kind is closed as its close control would be.
        if (IntroVideoPlayer* video = scene().findComponent<IntroVideoPlayer>();
            video && video->object().activeInHierarchy()) {
            // The video may be open before it can be closed; until then this simply tries again on
            // the next frame.
            if (video->openClosePAnel) video->closeVideoPanel();
            return;
        }
        if (!boardReleased()) return;
        // Set before the start so that later frames do not start the hint again. The object was
        // hidden when it was built, so it is shown and given its path before startHint runs.
        done = true;
        hintTest->object().setShown(true);
        hintTest->selectedHint = path;
        hintTest->startHint();
    }

  private:
    // True when no panel transition is running, the game panel is visible and every character has
    // finished waiting for its introduction. A missing transition counts as finished.
    bool boardReleased() const {
        const PanelTransition* transition = script->panelTransition();
        if (transition && transition->anyAnimation) return false;
        // An empty list has to be refused here, since the loop below would find nothing to object
        // to and report the board as released.
        if (script->playerCubes.empty() || !script->gamePanel || !script->gamePanel->activeInHierarchy())
            return false;
        for (const auto& character : script->playerCubes) {
            const auto* player = character ? character->getComponent<PlayerBase>() : nullptr;
            if (!player || player->introAnimationWaiting) return false;
        }
        return true;
    }
};

} // namespace

void buildGameHintParts(Scene& scene, GameObject& canvas, GameScript& script, const GameSceneSetup& setup) {
    GameObject& camera = script.object();
    GameScript::user.mainCamera = &camera;
    auto& hints = camera.addComponent<GameHints>();
    hints.board = &script;
    hints.payment = std::make_shared<AccountHintPayment>(GameScript::user);
    hints.hintButton = script.hintButton;
    Handle<GameScript> owner(&script);
    hints.pauseGame = [owner] {
        if (owner) owner->pauseGame();
    };
    hints.unPauseGame = [owner] {
        if (owner) owner->unPauseGame();
    };
    if (Button* button = script.hintButton.get())
        button->addOnClick([h = Handle<GameHints>(&hints)] {
            if (h) h->useHint();
        });

    buildHintQuestionPanels(scene, canvas, script, hints);
    GSConnectionTestController& connection = buildConnectionPanel(scene, canvas, script, hints);

    UserService& service = backendService(scene, setup);
    service.gSConnectionTest = &connection;
    script.userService = &service;
    script.userCredit();
    buildGameServices(scene, canvas, script, setup, service);

    GameObject& replay = scene.createObject("HintTest");
    auto& hintTest = replay.addComponent<HintTest>();
    hintTest.gameScript = &script;
    replay.setShown(false);
    if (setup.hintReplay) {
        auto& starter = scene.createObject("HintReplay").addComponent<HintReplayStarter>();
        starter.script = &script;
        starter.hintTest = &hintTest;
        starter.path = *setup.hintReplay;
    }
}

} // namespace quarro
